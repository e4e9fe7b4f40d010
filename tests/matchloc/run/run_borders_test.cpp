// Where the windows of a detection run meet, and where runs meet, every
// event is catalogued once, the window or run that keeps it chosen by the
// origin that is catalogued. Hour files at 20 samples per second of four
// stations' vertical motion hold an event at every hour from 01h to 21h, its
// origin from 1 s before the hour to 1 s after it in steps of 0.1 s (spread
// over the day, so that a few hours in a row hold offsets far apart). Runs
// over parts of the day, in the hour windows of the FFT scan and in windows
// of t_load 3600, 3610 and 1800 s, from SAC and SACS files of 3600 and 3700 s,
// catalogue each event of their range once, within two samples of its
// origin, and none outside it: one run over the part (its hours inside the
// range) and one run per hour of it (each hour the end of one run and the
// start of the next). Two runs split at an hour catalogue what one run over
// both does. A file of a later or earlier period that holds none of the
// samples a window reads is a gap; a damaged file that two windows read is
// one problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "examples/example_data.h"
#include "matchloc/match_loc.h"
#include "platform/format_text.h"
#include "tests/matchloc/example_run.h"
#include "tests/matchloc/run/hour_files.h"
#include "tests/support/temp_dir.h"

namespace {

using hour_files::Kind;

constexpr int kRate = 20;
constexpr int kSwept = 21;       // events at 01h .. 21h
constexpr int kSplitHour = 23;   // two runs meet here; two events close to it
constexpr double kHour = 3600.0;

// Offset (s) from hour h (1..21) of the event there.
double Offset_At(int h) { return -1.0 + 0.1 * ((8 * h) % kSwept); }

// The example's stations and first family at 20 samples per second, phases
// P. Events of magnitudes 1.0 to 2.0 at small offsets from the template
// hypocentre (off the grid nodes) at each hour from 01h to 21h; then, for the
// runs split at 23h, one 0.3 s after 22h, two 3.5 s apart around 23h (one
// window's merge makes them one detection) and one 0.4 s before 24h.
example::Options Border_Options()
{
    example::Options o;
    o.rate = kRate;
    o.families.resize(1);
    o.events.clear();
    const float magnitudes[] = {1.0f, 1.5f, 2.0f};
    for (int h = 1; h <= kSwept; ++h)
        o.events.push_back({0, h * kHour + Offset_At(h), magnitudes[h % 3], 0.3 * ((h % 5) - 2),
                            -0.2 * ((h % 3) - 1), 0.1 * ((h % 4) - 1.5)});
    o.events.push_back({0, (kSplitHour - 1) * kHour + 0.3, 1.5f, 0.3, 0.2, -0.1});
    o.events.push_back({0, kSplitHour * kHour - 1.6, 1.2f, -0.3, 0.2, 0.1});
    o.events.push_back({0, kSplitHour * kHour + 1.9, 1.8f, 0.2, -0.3, 0.0});
    o.events.push_back({0, (kSplitHour + 1) * kHour - 0.4, 2.0f, 0.0, 0.4, 0.2});
    return o;
}

// "2019MMDDHH" of an hour counted from 2019-01-01 00h.
std::string Hour_Text(int hour) { return Format_Text("201901%02d%02d", 1 + hour / 24, hour % 24); }

// What a catalogue shows of the planted events: each event of the range
// [first_hour, end_hour) once within `samples` samples of its origin
// (catalogue times have 0.01 s), none outside it, no line that is no planted
// event. Returns the faults found, one per line; empty when there are none.
std::string Catalogue_Faults(const std::vector<double>& origins, const std::vector<example::Planted>& events,
                             int first_hour, int end_hour, int samples = 2)
{
    const double close = samples / static_cast<double>(kRate) + 0.006;
    std::string faults;
    std::vector<bool> planted(origins.size(), false);
    for (const example::Planted& e : events) {
        const bool inside = e.origin >= first_hour * kHour && e.origin < end_hour * kHour;
        int near = 0, at = 0;
        for (std::size_t k = 0; k < origins.size(); ++k) {
            const double d = std::fabs(origins[k] - e.origin);
            at += d <= close;
            if (d <= 1.0) {
                ++near;
                planted[k] = true;
            }
        }
        const std::string when = Format_Text("%02d:%02d:%05.2f", static_cast<int>(e.origin / kHour) % 24,
                                             static_cast<int>(std::fmod(e.origin, kHour) / 60.0),
                                             std::fmod(e.origin, 60.0));
        if (!inside && near > 0)
            faults += "outside the range, catalogued: " + when + "\n";
        else if (inside && near == 0)
            faults += "missed: " + when + "\n";
        else if (inside && near > 1)
            faults += Format_Text("catalogued %d times: ", near) + when + "\n";
        else if (inside && at != 1)
            faults += Format_Text("more than %d samples off: ", samples) + when + "\n";
    }
    for (std::size_t k = 0; k < origins.size(); ++k)
        if (!planted[k]) faults += Format_Text("no planted event: %.2f s\n", origins[k]);
    return faults;
}

class RunBorders : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hours_ = new hour_files::Planted_Hours(Border_Options()); }
    static void TearDownTestSuite() { delete hours_; }

    // A data folder whose continuous/ holds the hour files of `kind`, each
    // of `seconds` from its hour, for hours [first, last].
    static std::string Hour_Files(const Temp_Dir& data, Kind kind, int seconds, int first, int last)
    {
        const std::string root = hours_->Data_Folder(data);
        for (int h = std::max(first, 0); h <= last; ++h) hours_->Write_Hour(kind, root + "continuous/", h, 0, seconds);
        return root;
    }

    // The same for files that differ by station, hour files from `first`
    // to `last` of `seconds`, hour h's as files(h) says.
    template <class Files>
    static std::string Hour_Files(const Temp_Dir& data, Kind kind, int seconds, int first, int last, Files files)
    {
        const std::string root = hours_->Data_Folder(data);
        for (int h = first; h <= last; ++h) hours_->Write_Hour(kind, root + "continuous/", h, 0, seconds, files(h));
        return root;
    }

    struct Run_Result {
        std::vector<double> origins;  // catalogued, s from 00h
        std::string lines;            // the catalogue's detection lines
        std::string log;
        Run_Status status = Run_Status::completed;
        std::string reason;
        int problems = 0;
    };

    // One run over [first_hour, end_hour) of the files in `root` with the
    // correlation-length line `length` into a fresh output folder.
    static Run_Result Run(const std::string& root, Kind kind, const char* length, int first_hour, int end_hour)
    {
        Temp_Dir out;
        const std::string inp = hours_->Run_Inp(root, out.Path(), kind, length);
        CMatchLoc job;
        const std::string from = Hour_Text(first_hour), to = Hour_Text(end_hour);
        EXPECT_EQ(job.Run(inp, from.c_str(), to.c_str()), 1);
        Run_Result r;
        r.origins = example_run::Catalogue_Origins(out.Path());
        std::istringstream cat(example_run::Read_Text(out.Path() + "ML_detect.eqt"));
        for (std::string line; std::getline(cat, line);)
            if (!line.empty() && line[0] != '!' && line[0] != 'y') r.lines += line + "\n";
        r.log = example_run::Read_Text(out.Path() + "ML_" + from + "_" + to + ".log");
        r.status = job.Outcome().Status();
        r.reason = job.Outcome().Reason();
        r.problems = job.Outcome().Problems();
        return r;
    }

    // What two runs that meet at hour h, [h - 1, h) and [h, h + 1), catalogue
    // together: Catalogue_Faults over both.
    static std::string Split_Faults(const std::string& root, Kind kind, const char* length, int h, int samples = 2)
    {
        const Run_Result before = Run(root, kind, length, h - 1, h);
        const Run_Result after = Run(root, kind, length, h, h + 1);
        std::vector<double> two = before.origins;
        two.insert(two.end(), after.origins.begin(), after.origins.end());
        return Catalogue_Faults(two, hours_->Options().events, h - 1, h + 1, samples);
    }

    static hour_files::Planted_Hours* hours_;
};

hour_files::Planted_Hours* RunBorders::hours_ = nullptr;

// Hours [first_hour, end_hour) of the day from files of one kind.
struct Sweep_Part {
    Kind kind;
    int file_seconds;
    int first_hour, end_hour;
};

// A window set-up and the parts of the day it scans. The FFT scan's hour
// windows (the default) sweep every hour both inside a run and at its ends,
// from all four kinds of files; the windows of t_load, whose time-domain
// correlation costs more, a third of the hours each, so that the three of
// them together sweep every offset.
struct Window_Kind {
    const char* name;
    const char* length;  // the correlation-length line
    std::vector<Sweep_Part> parts;
};

const Window_Kind kWindow_Kinds[] = {
    {"fft_hours",
     "len_fft= 16",
     {{Kind::sac, 3700, 0, 7}, {Kind::sacs, 3600, 6, 13}, {Kind::sac, 3600, 12, 18}, {Kind::sacs, 3700, 17, 22}}},
    {"t_load_3600", "len_fft= 16 t_load= 3600", {{Kind::sacs, 3600, 0, 8}}},
    {"t_load_3610", "len_fft= 16 t_load= 3610", {{Kind::sac, 3700, 7, 15}}},
    {"t_load_1800", "len_fft= 16 t_load= 1800", {{Kind::sac, 3600, 14, 18}, {Kind::sacs, 3700, 17, 22}}},
};

void PrintTo(const Window_Kind& w, std::ostream* os) { *os << w.name; }

class RunBordersSweep : public RunBorders, public ::testing::WithParamInterface<Window_Kind> {};

}  // namespace

TEST_P(RunBordersSweep, EveryEventOnceAtItsOriginInsideTheRangeNoneOutside)
{
    const Window_Kind& w = GetParam();
    const std::vector<example::Planted>& events = hours_->Options().events;
    for (const Sweep_Part& part : w.parts) {
        const std::string what = Format_Text("%s files of %d s, %02dh to %02dh", part.kind == Kind::sac ? "SAC" : "SACS",
                                             part.file_seconds, part.first_hour, part.end_hour);
        SCOPED_TRACE(what);
        Temp_Dir data;
        const std::string root = Hour_Files(data, part.kind, part.file_seconds, part.first_hour - 1, part.end_hour);
        // The hours inside one run.
        const Run_Result whole = Run(root, part.kind, w.length, part.first_hour, part.end_hour);
        EXPECT_EQ(whole.status, Run_Status::completed) << whole.reason;
        EXPECT_EQ(Catalogue_Faults(whole.origins, events, part.first_hour, part.end_hour), "") << "one run";
        // Each hour the end of one run and the start of the next.
        for (int h = part.first_hour; h < part.end_hour; ++h) {
            const Run_Result hour = Run(root, part.kind, w.length, h, h + 1);
            EXPECT_EQ(hour.status, Run_Status::completed) << hour.reason;
            EXPECT_EQ(Catalogue_Faults(hour.origins, events, h, h + 1), "") << "run of " << h << "h";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowKinds, RunBordersSweep, ::testing::ValuesIn(kWindow_Kinds),
                         [](const ::testing::TestParamInfo<Window_Kind>& kind) { return std::string(kind.param.name); });

// Two runs that meet at an hour read the data around it that the other
// reads, so they compute the same origins there: together they catalogue
// what one run over both ranges does, the two events close to the hour as
// the one detection a window makes of them, in hour windows and in windows
// of t_load 1800 s, which do not meet at the hour.
TEST_F(RunBorders, TwoRunsSplitAtAnHourCatalogueWhatOneRunDoes)
{
    struct Case {
        Kind kind;
        int file_seconds;
        const char* length;
    };
    const Case cases[] = {{Kind::sac, 3700, "len_fft= 16"}, {Kind::sacs, 3600, "len_fft= 16 t_load= 1800"}};
    const int first = kSplitHour - 2, end = kSplitHour + 2;
    std::vector<example::Planted> single;  // the events found as themselves
    for (const example::Planted& e : hours_->Options().events)
        if (std::fabs(e.origin - kSplitHour * kHour) > 5.0) single.push_back(e);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Temp_Dir data;
        const std::string root = Hour_Files(data, c.kind, c.file_seconds, first - 1, end);
        const Run_Result one = Run(root, c.kind, c.length, first, end);
        const Run_Result before = Run(root, c.kind, c.length, first, kSplitHour);
        const Run_Result after = Run(root, c.kind, c.length, kSplitHour, end);
        for (const Run_Result* r : {&one, &before, &after}) EXPECT_EQ(r->status, Run_Status::completed) << r->reason;
        std::vector<double> two = before.origins;
        two.insert(two.end(), after.origins.begin(), after.origins.end());
        // 22h and 24h once each, the pair at 23h once, 21h's event (before the range) not.
        ASSERT_EQ(one.origins.size(), 3u);
        EXPECT_EQ(example_run::Events_Found(single, one.origins), 2);
        ASSERT_EQ(two.size(), one.origins.size());
        for (const double o : one.origins) {
            int same = 0;
            for (const double t : two) same += std::fabs(t - o) <= 1.0 / kRate + 0.006;
            EXPECT_EQ(same, 1) << Format_Text("origin %.2f s", o);
        }
    }
}

// Where a station's files begin 30 s late, its fill decides nothing by where
// a run starts: runs split at 02h write, byte for byte, the catalogue lines
// of one run over both hours (origins, locations and offsets alike), in hour
// windows and in windows of t_load 3600 s.
TEST_F(RunBorders, RunsSplitWhereAStationBeginsLateWriteTheLinesOfOneRun)
{
    struct Case {
        Kind kind;
        const char* length;
    };
    const Case cases[] = {{Kind::sac, "len_fft= 16"}, {Kind::sacs, "len_fft= 16 t_load= 3600"}};
    const int first = 1, split = 2, end = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Temp_Dir data;
        const std::string root = Hour_Files(data, c.kind, 3600, first - 1, end, [](int) {
            std::vector<hour_files::Station_File> files(hours_->Options().stations.size());
            files[1].late = 30;  // LUB
            return files;
        });
        const Run_Result one = Run(root, c.kind, c.length, first, end);
        const Run_Result before = Run(root, c.kind, c.length, first, split);
        const Run_Result after = Run(root, c.kind, c.length, split, end);
        for (const Run_Result* r : {&one, &before, &after}) EXPECT_EQ(r->status, Run_Status::completed) << r->reason;
        EXPECT_FALSE(one.lines.empty());
        EXPECT_EQ(before.lines + after.lines, one.lines);
    }
}

// A SACS container whose record of one station begins later than the
// others (0.5 s and 30 s, b 0) with its own reference time there is read as
// the same data with one reference time for all and b the offset: each
// record at its own start, in hour windows over containers of 3600 and 3700
// s (whose windows read the container before for their lead) and in windows
// of t_load 3600 s. The catalogues are the same, byte for byte.
TEST_F(RunBorders, SacsRecordsWithTheirOwnReferenceTimesLieAtThem)
{
    struct Case {
        int file_seconds;
        const char* length;
        int late, late_ms;
    };
    const Case cases[] = {{3600, "len_fft= 16", 0, 500},
                          {3700, "len_fft= 16", 0, 500},
                          {3600, "len_fft= 16 t_load= 3600", 0, 500},
                          {3600, "len_fft= 16", 30, 0},
                          {3700, "len_fft= 16", 30, 0},
                          {3600, "len_fft= 16 t_load= 3600", 30, 0}};
    const int first = 1, end = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(Format_Text("%s, %d s containers, LUB %d.%03d s late", c.length, c.file_seconds, c.late,
                                 c.late_ms));
        std::string lines[2];
        for (const bool own : {false, true}) {
            Temp_Dir data;
            const std::string root = Hour_Files(data, Kind::sacs, c.file_seconds, first - 1, end, [&](int) {
                std::vector<hour_files::Station_File> files(hours_->Options().stations.size());
                files[1].late = c.late;  // LUB
                files[1].late_ms = c.late_ms;
                files[1].own_reference = own;
                return files;
            });
            const Run_Result r = Run(root, Kind::sacs, c.length, first, end);
            EXPECT_EQ(r.status, Run_Status::completed) << r.reason;
            lines[own] = r.lines;
        }
        EXPECT_FALSE(lines[0].empty());
        EXPECT_EQ(lines[1], lines[0]);
    }
}

// Windows next to each other read the same data near their border, but
// where a station's files begin late, filtered and correlated in chunks
// that end or begin there, they may date an event near it a little apart:
// the window after takes over what the one before kept or left to it, so
// each event is catalogued once all the same.
TEST_F(RunBorders, WindowsDatingAnEventApartCatalogueItOnce)
{
    const int first = 1, end = 22;
    Temp_Dir data;
    const std::string root = Hour_Files(data, Kind::sac, 3600, first - 1, end, [](int) {
        std::vector<hour_files::Station_File> files(hours_->Options().stations.size());
        files[1].late = 30;  // LUB
        return files;
    });
    const Run_Result r = Run(root, Kind::sac, "len_fft= 16", first, end);
    EXPECT_EQ(r.status, Run_Status::completed) << r.reason;
    std::string faults;
    std::istringstream lines(Catalogue_Faults(r.origins, hours_->Options().events, first, end));
    // With a station's first 30 s missing, origins may be more than two samples off.
    for (std::string line; std::getline(lines, line);)
        if (line.find("samples off") == std::string::npos) faults += line + "\n";
    EXPECT_EQ(faults, "");
}

// Files whose first sample lies a part of a sample after the hour (0.28,
// 0.5 and 0.72 of a sample), a different part every hour, and in SACS files
// for every station too: every window and every run gives a file's sample
// the same time, whichever file it reads first and wherever the run starts.
// Runs that meet at an hour catalogue an event near it once, and runs that
// start an hour apart catalogue the same origins near the hour they share.
// (The samples are rounded to the window's grid, up to half a sample apart
// between stations: origins within three samples.)
TEST_F(RunBorders, FilesStartingBetweenSamplesAreTimedAlikeByEveryWindowAndRun)
{
    struct Case {
        Kind kind;
        int file_seconds;
        const char* length;
        int station_step;  // how the parts go on from one station to the next
    };
    const Case cases[] = {{Kind::sac, 3700, "len_fft= 16", 0}, {Kind::sacs, 3600, "len_fft= 16 t_load= 3600", 1}};
    const int hours[] = {4, 9, 12, 17};  // events 0.1 s after, 0.1 s before, 0.2 s after and at the hour
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Temp_Dir data;
        const std::string root = Hour_Files(data, c.kind, c.file_seconds, 1, 18, [&](int h) {
            std::vector<hour_files::Station_File> files;
            for (int s = 0; s < static_cast<int>(hours_->Options().stations.size()); ++s)
                files.push_back({0, 0.014 + 0.011 * ((h + c.station_step * s) % 3)});
            return files;
        });
        for (const int h : hours) {
            SCOPED_TRACE(Format_Text("%02dh", h));
            EXPECT_EQ(Split_Faults(root, c.kind, c.length, h, 3), "") << "runs meeting at the hour";
            const Run_Result early = Run(root, c.kind, c.length, h - 2, h + 1);
            const Run_Result late = Run(root, c.kind, c.length, h - 1, h + 1);
            std::vector<double> near_early, near_late;
            for (const double o : early.origins)
                if (std::fabs(o - h * kHour) < 5.0) near_early.push_back(o);
            for (const double o : late.origins)
                if (std::fabs(o - h * kHour) < 5.0) near_late.push_back(o);
            const std::string runs = Format_Text("runs from %02dh and %02dh", h - 2, h - 1);
            EXPECT_EQ(near_early.size(), near_late.size()) << runs;
            for (std::size_t k = 0; k < std::min(near_early.size(), near_late.size()); ++k)
                EXPECT_NEAR(near_early[k], near_late[k], 1.0 / kRate + 0.006) << runs;
        }
    }
}

// A station whose file of an hour begins late, or that has no file for
// the hour (its files end) or for the hour before (its files begin): each
// window reads that station's files around its ends as its neighbour does
// (the window of the hour the end of the hour before's file, up to that
// file's end; the window before the next hour's file), so runs that meet at
// the hour catalogue an event near it once (the files run on 100 s past
// the hour; LUB's file of the hour begins 10 or 30 s after it, or is not
// there).
TEST_F(RunBorders, AStationsFilesThatBeginLateEndOrBeginAreReadAlikeAroundTheHour)
{
    enum class Lub { late, ends, begins };
    struct Case {
        const char* what;
        Kind kind;
        const char* length;
        Lub lub;
        int late;  // s
    };
    const Case cases[] = {{"hour windows, SAC, late", Kind::sac, "len_fft= 16", Lub::late, 30},
                          {"t_load 3600, SACS, late", Kind::sacs, "len_fft= 16 t_load= 3600", Lub::late, 30},
                          {"t_load 1800, SAC, late", Kind::sac, "len_fft= 16 t_load= 1800", Lub::late, 10},
                          {"hour windows, SAC, ends", Kind::sac, "len_fft= 16", Lub::ends, 0},
                          {"t_load 3600, SACS, ends", Kind::sacs, "len_fft= 16 t_load= 3600", Lub::ends, 0},
                          {"hour windows, SAC, begins", Kind::sac, "len_fft= 16", Lub::begins, 0},
                          {"t_load 1800, SAC, begins", Kind::sac, "len_fft= 16 t_load= 1800", Lub::begins, 0}};
    const int hours[] = {4, 9, 17};  // events 0.1 s after, 0.1 s before and at the hour
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir data;
        const std::string root = Hour_Files(data, c.kind, 3700, 2, 18, [&](int h) {
            std::vector<hour_files::Station_File> files(hours_->Options().stations.size());
            const int at = c.lub == Lub::begins ? h + 1 : h;
            if (std::find(std::begin(hours), std::end(hours), at) != std::end(hours))
                files[1] = {c.late, 0.0, c.lub != Lub::late};
            return files;
        });
        for (const int h : hours) {
            SCOPED_TRACE(Format_Text("%02dh", h));
            EXPECT_EQ(Split_Faults(root, c.kind, c.length, h), "") << "runs meeting at the hour";
        }
    }
}

// A file that holds none of the samples a window reads from it, because it
// begins late or ends early, is a gap in the data, logged, whatever the
// windows and whether it is of the window's own period or another: the run
// completes and catalogues what the data hold.
TEST_F(RunBorders, FilesHoldingNoneOfAWindowsSamplesAreGaps)
{
    struct Case {
        const char* what;
        const char* length;
        int odd_hour;       // its files hold [from, to) s of the hour
        int from, to;
        int first_hour, end_hour;
        int found;          // events of the range catalogued (once each)
        int station = -1;   // the one whose file is odd; every one's when -1
    };
    const Case cases[] = {
        // Windows of 3610 s read the first seconds of the next hour. The
        // event just after 02h has no data: 01h's and 03h's are found.
        {"t_load 3610, the 02h files begin 60 s late", "len_fft= 16 t_load= 3610", 2, 60, 3600, 0, 3, 2},
        // The window from 00:56:40 reads 01h up to 01:26:40. The event just
        // before 01h has no data.
        {"t_load 1800, the 01h files begin 28 min late", "len_fft= 16 t_load= 1800", 1, 1680, 3600, 0, 2, 0},
        // The window from 02h reads the end of 01h before its start.
        {"hour windows, the 01h files end 60 s early", "len_fft= 16", 1, 0, 3540, 2, 3, 2},
        // The window from 00:56:40 reads TIA's own 00h file, which ends at
        // 00:50; the others find the event before 01h.
        {"t_load 1800, TIA's 00h file ends at 00:50", "len_fft= 16 t_load= 1800", 0, 0, 3000, 0, 2, 1, 3},
    };
    const std::vector<example::Planted>& events = hours_->Options().events;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir data;
        const std::string root = Hour_Files(data, Kind::sac, 3600, c.first_hour - 1, c.end_hour);
        if (c.station < 0) {
            hours_->Write_Hour(Kind::sac, root + "continuous/", c.odd_hour, c.from, c.to);
        } else {
            std::vector<hour_files::Station_File> files(hours_->Options().stations.size());
            files[static_cast<std::size_t>(c.station)] = {c.from, 0.0, false, 3600 - c.to};
            hours_->Write_Hour(Kind::sac, root + "continuous/", c.odd_hour, 0, 3600, files);
        }
        const Run_Result r = Run(root, Kind::sac, c.length, c.first_hour, c.end_hour);
        EXPECT_EQ(r.status, Run_Status::completed) << r.reason;
        EXPECT_NE(r.log.find("none of its samples in the window"), std::string::npos) << r.log;
        std::vector<example::Planted> inside;
        for (const example::Planted& e : events)
            if (e.origin >= c.first_hour * kHour && e.origin < c.end_hour * kHour) inside.push_back(e);
        EXPECT_EQ(example_run::Events_Found(inside, r.origins), c.found);
        EXPECT_EQ(static_cast<int>(r.origins.size()), c.found);
    }
}

// A damaged file is a fault however many windows read it, and one problem:
// LUB's 01h file, read by the 00h window past its end (the files hold the
// hour) and by the 01h window as its own; KAN's 00h file, before the range,
// read by the 01h window before its start (the files hold the hour and
// 100 s, KAN's 01h file begins 30 s late), in hour windows and in windows
// of t_load 1800.
TEST_F(RunBorders, ADamagedFileTwoWindowsReadIsOneProblem)
{
    struct Case {
        const char* what;
        const char* length;
        int file_seconds;
        int hour;
        const char* station;
        int first_hour, end_hour;
    };
    const Case cases[] = {{"in the range", "len_fft= 16", 3600, 1, "LUB", 0, 2},
                          {"before the range", "len_fft= 16", 3700, 0, "KAN", 1, 3},
                          {"before the range, t_load 1800", "len_fft= 16 t_load= 1800", 3700, 0, "KAN", 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir data;
        const std::string root = Hour_Files(data, Kind::sac, c.file_seconds, 0, 3, [](int h) {
            std::vector<hour_files::Station_File> files(hours_->Options().stations.size());
            if (h == 1) files[0].late = 30;
            return files;
        });
        const std::string name = example::Hour_File_Name(c.hour, c.station, "BHZ");
        std::ofstream(root + "continuous/" + name, std::ios::binary | std::ios::trunc) << "damaged";
        const Run_Result r = Run(root, Kind::sac, c.length, c.first_hour, c.end_hour);
        EXPECT_EQ(r.status, Run_Status::stopped);
        EXPECT_NE(r.reason.find(name), std::string::npos) << r.reason;
        EXPECT_EQ(r.problems, 1) << r.log;
    }
}
