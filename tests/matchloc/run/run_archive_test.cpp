// Detection on an archive with gaps: where one station's files are missing,
// damaged, begin late, end early or hold a stretch of missing samples (or
// short ones lying dense: three of every four, one of every two), an
// event whose windows at that station lie on the missing stretch is
// catalogued as if the station had no data around it at all (its files of
// the hour and the hours beside it taken away): same origin within two
// samples, CC within 0.01, same number of traces; the events elsewhere as on
// the complete data. In one run over the hours around the stretch and in
// runs of one hour each (the stretch at their borders), from SAC and SACS
// files. Fill is not data: it adds nothing to a stack, nor to the count that
// divides it, nor to the traces a catalogue line counts. A lone missing
// sample, or a few, between recorded ones is data, from SAC and miniSEED
// files; files of two kinds in one window keep their fill, and numbered
// files leave it out as the windows do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
using hour_files::Station_File;

constexpr int kRate = 20;
constexpr double kHour = 3600.0;
constexpr int kLub = 1;  // the station whose files are odd
constexpr int kHours = 5;  // files of 00h .. 04h

// Events of family 0 in 01h (just after its start, two mid-hour, one 20 s
// before its end) and just after 02h; two events 5.0 s apart either side
// of 04h, of family 0 then family 1, and the same pair mid-hour in 03h.
example::Options Archive_Options()
{
    example::Options o;
    o.rate = kRate;
    // Family 1 shares family 0's waveforms 2 km away: each template finds
    // the other's events too, a little weaker and off in time.
    o.families[1] = {"20181201120100_M2.8.sacs", 30.015f, 102.012f, 10.0f, 2.8f, 11};
    o.events = {{0, kHour + 20.2, 2.0f, 0.3, -0.2, 0.1},        {0, kHour + 1200.3, 2.0f, -0.3, 0.2, 0.0},
                {0, kHour + 2400.0, 2.0f, 0.0, 0.3, -0.1},      {0, 2 * kHour - 20.0, 2.0f, 0.2, 0.1, 0.1},
                {0, 2 * kHour + 0.2, 2.0f, -0.2, -0.1, 0.0},    {0, 3 * kHour + 1800.0, 1.2f, 0.0, 0.0, 0.0},
                {1, 3 * kHour + 1805.0, 1.2f, 0.0, 0.0, 0.0},   {0, 4 * kHour - 2.5, 1.2f, 0.0, 0.0, 0.0},
                {1, 4 * kHour + 2.5, 1.2f, 0.0, 0.0, 0.0}};
    return o;
}

// One catalogue line: origin (s from 00h), CC and traces.
using Line = example_run::Catalogue_Line;
using example_run::Catalogue_Lines;

// The line within a second of `origin`; traces -1 when there is none, -2
// when there are more.
Line Line_Near(const std::vector<Line>& lines, double origin)
{
    Line found{origin, 0.0, -1, {}};
    for (const Line& l : lines)
        if (std::fabs(l.origin - origin) <= 1.0) found = found.traces == -1 ? l : Line{origin, 0.0, -2, {}};
    return found;
}

std::string Clock(double t)
{
    return Format_Text("%02d:%02d:%05.2f", static_cast<int>(t / kHour), static_cast<int>(std::fmod(t, kHour) / 60.0),
                       std::fmod(t, 60.0));
}

// How `got` differs from `want` for the event at `origin`: origin within two
// samples, CC within `cc`, the same traces. Empty when alike.
std::string Line_Faults(const std::vector<Line>& got, const std::vector<Line>& want, double origin,
                        double cc = 0.0105)
{
    const Line g = Line_Near(got, origin), w = Line_Near(want, origin);
    const std::string at = Clock(origin) + ": ";
    if (w.traces < 0) return at + "not catalogued once in the reference\n";
    if (g.traces == -1) return at + "missed\n";
    if (g.traces == -2) return at + "catalogued more than once\n";
    std::string faults;
    if (std::fabs(g.origin - w.origin) > 2.0 / kRate + 0.006)
        faults += at + Format_Text("origin %.2f s, reference %.2f s\n", g.origin, w.origin);
    if (std::fabs(g.cc - w.cc) > cc) faults += at + Format_Text("CC %.4f, reference %.4f\n", g.cc, w.cc);
    if (g.traces != w.traces) faults += at + Format_Text("%d traces, reference %d\n", g.traces, w.traces);
    return faults;
}

class RunArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hours_ = new hour_files::Planted_Hours(Archive_Options()); }
    static void TearDownTestSuite() { delete hours_; }

    // Hour files 00h .. 04h of `kind` in a fresh data folder, hour h's as
    // files(h) says.
    static std::string Hour_Files(const Temp_Dir& data, Kind kind, const std::function<std::vector<Station_File>(int)>& files)
    {
        const std::string root = hours_->Data_Folder(data);
        for (int h = 0; h < kHours; ++h) hours_->Write_Hour(kind, root + "continuous/", h, 0, 3600, files(h));
        return root;
    }

    // The catalogue of one run over [first_hour, end_hour), or of runs of
    // one hour each over it when `by_hour`; at the files' rate, or at
    // `sampl_rate` when positive.
    static std::vector<Line> Run(const std::string& root, Kind kind, int first_hour, int end_hour, bool by_hour = false,
                                 int sampl_rate = 0)
    {
        if (by_hour) {
            std::vector<Line> all;
            for (int h = first_hour; h < end_hour; ++h) {
                const std::vector<Line> part = Run(root, kind, h, h + 1, false, sampl_rate);
                all.insert(all.end(), part.begin(), part.end());
            }
            return all;
        }
        Temp_Dir out;
        const std::string inp = hours_->Run_Inp(root, out.Path(), kind, "len_fft= 16", sampl_rate);
        CMatchLoc job;
        const std::string from = Format_Text("201901%02d%02d", 1, first_hour),
                          to = Format_Text("201901%02d%02d", 1, end_hour);
        EXPECT_EQ(job.Run(inp, from.c_str(), to.c_str()), 1);
        return Catalogue_Lines(out.Path());
    }

    // The 01h file of `kind` (SACS, or one miniSEED file of every station's
    // records) in a fresh data folder, its stations' as `files` says.
    static std::string Numbered_File(const Temp_Dir& data, Kind kind, const std::vector<Station_File>& files)
    {
        const std::string root = hours_->Data_Folder(data);
        if (kind == Kind::sacs) {
            hours_->Write_Hour(kind, root + "continuous/", 1, 0, 3600, files);
            return root;
        }
        Temp_Dir apart;
        hours_->Write_Hour(kind, apart.Path(), 1, 0, 3600, files);
        std::ofstream joined(root + "continuous/2019010101.mseed", std::ios::binary);
        for (const auto& f : std::filesystem::directory_iterator(apart.Path()))
            joined << example_run::Read_Text(f.path().string());
        return root;
    }

    // The catalogue of a run over the one numbered file in `root`/continuous/
    // (the full-grid scan).
    static std::vector<Line> Run_Numbered(const std::string& root)
    {
        Temp_Dir out;
        const std::string inp = example_run::Write_Inp(root, out.Path(), "len_fft= 16",
                                                       {{"f_naming=", "f_naming= event.nt"},
                                                        {"sampl_rate=", Format_Text("sampl_rate= %d", kRate)},
                                                        {"phase=", "phase= 1"},
                                                        {"Grid_num_H=", "Grid_num_H= 4"},
                                                        {"Grid_num_V=", "Grid_num_V= 4"}});
        CMatchLoc job;
        EXPECT_EQ(job.Run(inp, "0000 00 00 01", "0000 00 00 01"), 1);
        const std::vector<Line> lines = Catalogue_Lines(out.Path());
        EXPECT_FALSE(lines.empty()) << example_run::Read_Text(out.Path() + "ML_0000000001_0000000001.log");
        return lines;
    }

    static hour_files::Planted_Hours* hours_;
};

hour_files::Planted_Hours* RunArchive::hours_ = nullptr;

// LUB's files as a case has them: hour `hour`'s as `file` says.
std::function<std::vector<Station_File>(int)> Lub_Files(int hour, Station_File file)
{
    return [=](int h) {
        std::vector<Station_File> files(4);
        if (h == hour) files[kLub] = file;
        return files;
    };
}

// LUB without files from `first` to `last` hour.
std::function<std::vector<Station_File>(int)> Lub_Absent(int first, int last)
{
    return [=](int h) {
        std::vector<Station_File> files(4);
        files[kLub].absent = h >= first && h <= last;
        return files;
    };
}

// Every station's files (LUB's only, with `lub_only`) of hour `hour` (of
// every hour for -1) as `file` says.
std::function<std::vector<Station_File>(int)> Stations_Files(int hour, Station_File file, bool lub_only)
{
    return [=](int h) {
        std::vector<Station_File> files(4);
        for (std::size_t s = 0; s < files.size(); ++s)
            if ((hour < 0 || h == hour) && (!lub_only || s == kLub)) files[s] = file;
        return files;
    };
}

// What `got` lacks of the complete data's catalogue `want`: the events from
// 01h to 10 s before `end`, origin within two samples, CC within `cc`, the
// same traces.
std::string Faults_Against(const std::vector<Line>& got, const std::vector<Line>& want,
                           const std::vector<example::Planted>& events, double cc, double end)
{
    std::string faults;
    for (const example::Planted& e : events)
        if (e.origin >= kHour && e.origin < end - 10.0) faults += Line_Faults(got, want, e.origin, cc);
    return faults;
}

// A file that lacks `missing` of every `of` samples from `from` to `to` s
// after its hour: short stretches, but dense.
Station_File Dense(int from, int to, int missing, int of)
{
    Station_File f;
    for (int i = from * kRate; i < to * kRate; ++i)
        if (i % of < missing) f.lone_at.push_back(static_cast<double>(i) / kRate);
    return f;
}

struct Archive_Case {
    const char* what;
    Kind kind;
    int hour;            // LUB's odd file
    Station_File file;
    bool damaged;        // the file cut to 50 kB
    double stretch_from, stretch_to;  // s from 00h that LUB's data lack
};

}  // namespace

TEST_F(RunArchive, AStationsMissingStretchIsCataloguedAsIfItHadNoDataThere)
{
    const Archive_Case cases[] = {
        {"SAC, 01h absent", Kind::sac, 1, {0, 0.0, true}, false, kHour, 2 * kHour},
        {"SAC, 01h damaged", Kind::sac, 1, {}, true, kHour, 2 * kHour},
        {"SAC, 01h begins 40 s late", Kind::sac, 1, {40}, false, kHour, kHour + 40},
        {"SAC, 01h ends 30 s early", Kind::sac, 1, {0, 0.0, false, 30}, false, 2 * kHour - 30, 2 * kHour},
        {"SAC, 01h misses 01:19:50 to 01:20:30", Kind::sac, 1, {0, 0.0, false, 0, 1190, 1230}, false,
         kHour + 1190, kHour + 1230},
        {"SAC, 01h misses three of every four samples 01:19:50 to 01:20:30", Kind::sac, 1, Dense(1190, 1230, 3, 4),
         false, kHour + 1190, kHour + 1230},
        {"SAC, 01h misses one of every two samples 01:19:50 to 01:20:30", Kind::sac, 1, Dense(1190, 1230, 1, 2),
         false, kHour + 1190, kHour + 1230},
        {"SAC, 02h begins 30 s late", Kind::sac, 2, {30}, false, 2 * kHour, 2 * kHour + 30},
        {"SACS, 01h absent", Kind::sacs, 1, {0, 0.0, true}, false, kHour, 2 * kHour},
        {"SACS, 01h begins 40 s late", Kind::sacs, 1, {40}, false, kHour, kHour + 40},
        {"SACS, 01h misses 01:19:50 to 01:20:30", Kind::sacs, 1, {0, 0.0, false, 0, 1190, 1230}, false,
         kHour + 1190, kHour + 1230},
    };
    const std::vector<example::Planted>& events = hours_->Options().events;
    for (const Kind kind : {Kind::sac, Kind::sacs}) {
        Temp_Dir complete_data;
        const std::string complete_root = Hour_Files(complete_data, kind, Lub_Absent(-1, -1));
        const std::vector<Line> complete = Run(complete_root, kind, 0, 4);
        for (const Archive_Case& c : cases) {
            if (c.kind != kind) continue;
            SCOPED_TRACE(c.what);
            Temp_Dir data, reference_data;
            const std::string root = Hour_Files(data, kind, Lub_Files(c.hour, c.file));
            if (c.damaged) {
                const std::string name = root + "continuous/" + example::Hour_File_Name(c.hour, "LUB", "BHZ");
                std::filesystem::resize_file(name, 50 * 1024);
            }
            // The reference: LUB without files of the hour and the hours beside it.
            const std::string reference_root = Hour_Files(reference_data, kind, Lub_Absent(c.hour - 1, c.hour + 1));
            const std::vector<Line> reference = Run(reference_root, kind, 0, 4);
            for (const bool by_hour : {false, true}) {
                SCOPED_TRACE(by_hour ? "runs of one hour" : "one run over 00h to 04h");
                const std::vector<Line> got = Run(root, kind, 0, 4, by_hour);
                std::string faults;
                for (const example::Planted& e : events) {
                    if (e.origin >= 4 * kHour - 10.0) continue;  // past the range
                    // LUB's windows of an event lie within 10 s after its
                    // origin; the band-pass rings on for a few seconds where
                    // its data begin or end.
                    const bool lacking = e.origin >= c.stretch_from && e.origin + 10.0 <= c.stretch_to;
                    const bool apart = e.origin + 20.0 < c.stretch_from || e.origin > c.stretch_to;
                    if (lacking)
                        faults += Line_Faults(got, reference, e.origin);
                    else if (apart)
                        faults += Line_Faults(got, complete, e.origin);
                }
                EXPECT_EQ(faults, "");
            }
        }
    }
}

// Two events 5.0 s apart either side of an inner hour, of two templates that
// each find the other's events too, are catalogued as the same pair in the
// middle of an hour is: the second at its origin and with the CC it has
// there; also where LUB has no file of the hour after (its file before ends
// at the hour): the second's CC is then the mean over the others.
TEST_F(RunArchive, TwoEventsAcrossAnHourAreCataloguedAsMidHour)
{
    struct Case {
        const char* what;
        int lub_absent;  // hour of LUB's missing file, -1 for none
    };
    const Case cases[] = {{"complete", -1}, {"LUB without its 04h file", 4}};
    for (const Kind kind : {Kind::sac, Kind::sacs}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind == Kind::sac ? "SAC, " : "SACS, ") + c.what);
            Temp_Dir data;
            const std::string root = Hour_Files(data, kind, Lub_Absent(c.lub_absent, c.lub_absent));
            const std::vector<Line> lines = Run(root, kind, 3, 5);
            const double mid = 3 * kHour + 1805.0, border = 4 * kHour + 2.5;
            const Line at_mid = Line_Near(lines, mid), at_border = Line_Near(lines, border);
            ASSERT_GT(at_mid.traces, 0) << "mid-hour";
            ASSERT_GT(at_border.traces, 0) << "across the hour";
            EXPECT_NEAR(at_mid.origin, mid, 2.0 / kRate + 0.006);
            EXPECT_NEAR(at_border.origin, border, 2.0 / kRate + 0.006);
            EXPECT_NEAR(at_border.cc, at_mid.cc, 0.03);
            EXPECT_EQ(at_border.traces, at_mid.traces - (c.lub_absent >= 0 ? 1 : 0));
        }
    }
}

// Where all stations but one lack data at once (an outage of a network's
// telemetry), the one left is a template of one station and one pair there:
// it is not scanned, as for hours without the others' files; its lone
// correlation, at the threshold of the whole template, is not a detection.
TEST_F(RunArchive, AStretchWithOneStationLeftCataloguesNothing)
{
    const double from = kHour + 1500.0, to = kHour + 2100.0;  // no event planted there
    for (const Kind kind : {Kind::sac, Kind::sacs}) {
        SCOPED_TRACE(kind == Kind::sac ? "SAC" : "SACS");
        Temp_Dir data;
        const std::string root = Hour_Files(data, kind, [](int h) {
            std::vector<Station_File> files(4);
            if (h == 1)
                for (std::size_t s = 0; s < 3; ++s) files[s] = {0, 0.0, false, 0, 1500, 2100};
            return files;
        });
        std::string lines;
        for (const Line& l : Run(root, kind, 1, 2))
            if (l.origin > from && l.origin < to) lines += Clock(l.origin) + Format_Text(" CC %.2f, %d traces\n", l.cc, l.traces);
        EXPECT_EQ(lines, "");
    }
}

namespace {

constexpr int kPair_Hours = 5;  // a pair across 01h .. 05h

// The example's two families, whose waveforms differ. Across each hour h
// from 01h to 05h a pair 5.0 s apart: an event of family 0 at its template's
// hypocentre, then a weaker match of family 1 half a kilometre east of its
// own (a node of the fine grid, so it is refined to its origin, 100 samples
// after the first's); the same pair in the middle of the hour. Each hour
// shifts its pairs by another twentieth of a second, so that the five lie at
// every sample modulo 5.
example::Options Pair_Options()
{
    example::Options o;
    o.rate = kRate;
    o.events.clear();
    for (int h = 1; h <= kPair_Hours; ++h)
        for (const double first : {h * kHour - 2.5, h * kHour + 1800.0}) {
            const double at = first + 0.05 * (h - 1);
            o.events.push_back({0, at, 1.2f, 0.0, 0.0, 0.0});
            o.events.push_back({1, at + 5.0, 1.2f, 0.5, 0.0, 0.0});
        }
    return o;
}

}  // namespace

// Two events 5.0 s apart either side of an inner hour, of templates whose
// waveforms differ, are catalogued as the same pair in the middle of the
// hour is: both at their origins, the second with the CC it has there and
// as many traces; in one run and in runs of one hour each, from hour files
// of 3600 and 3700 s. A window's first chunk starts half a minute before
// the hour, where seconds from it held in floats put 5.0 s either side of
// 5; two origins 5.0 s apart are two events there as anywhere.
TEST(RunArchivePairs, EventsOfTwoTemplatesAcrossAnHourAreCataloguedAsMidHour)
{
    struct Case {
        const char* what;
        Kind kind;
        int file_seconds;
    };
    const Case cases[] = {{"SAC, 3600 s", Kind::sac, 3600}, {"SAC, 3700 s", Kind::sac, 3700},
                          {"SACS, 3700 s", Kind::sacs, 3700}};
    hour_files::Planted_Hours hours(Pair_Options());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir data;
        const std::string root = hours.Data_Folder(data);
        for (int h = 0; h <= kPair_Hours; ++h) hours.Write_Hour(c.kind, root + "continuous/", h, 0, c.file_seconds);
        auto run = [&](int first_hour, int end_hour) {
            Temp_Dir out;
            const std::string inp = hours.Run_Inp(root, out.Path(), c.kind, "len_fft= 16");
            CMatchLoc job;
            const std::string from = Format_Text("201901%02d%02d", 1, first_hour),
                              to = Format_Text("201901%02d%02d", 1, end_hour);
            EXPECT_EQ(job.Run(inp, from.c_str(), to.c_str()), 1);
            return Catalogue_Lines(out.Path());
        };
        std::vector<Line> by_hour;
        for (int h = 1; h <= kPair_Hours; ++h) {
            const std::vector<Line> part = run(h, h + 1);
            by_hour.insert(by_hour.end(), part.begin(), part.end());
        }
        struct Run_Lines {
            const char* what;
            int first_hour;
            std::vector<Line> lines;
        };
        const Run_Lines runs[] = {{"one run", 0, run(0, kPair_Hours + 1)}, {"runs of one hour", 1, by_hour}};
        for (const auto& [what, first_hour, lines] : runs) {
            SCOPED_TRACE(what);
            std::string faults;
            for (int h = 1; h <= kPair_Hours; ++h) {
                const double border = h * kHour - 2.5 + 0.05 * (h - 1), mid = border + 1802.5;
                const Line first = Line_Near(lines, border), second = Line_Near(lines, border + 5.0),
                           mid_second = Line_Near(lines, mid + 5.0);
                if (h > first_hour && (first.traces < 0 || std::fabs(first.origin - border) > 2.0 / kRate + 0.006))
                    faults += Clock(border) + ": not catalogued once at its origin\n";
                const std::string at = Clock(border + 5.0) + ": ";
                if (mid_second.traces < 0 || std::fabs(mid_second.origin - mid - 5.0) > 2.0 / kRate + 0.006) {
                    faults += Clock(mid + 5.0) + ": not catalogued once at its origin\n";
                    continue;
                }
                if (second.traces < 0) {
                    faults += at + (second.traces == -1 ? "missed\n" : "catalogued more than once\n");
                    continue;
                }
                if (std::fabs(second.origin - border - 5.0) > 2.0 / kRate + 0.006)
                    faults += at + Format_Text("origin %s\n", Clock(second.origin).c_str());
                if (std::fabs(second.cc - mid_second.cc) > 0.03)
                    faults += at + Format_Text("CC %.2f, mid-hour %.2f\n", second.cc, mid_second.cc);
                if (second.traces != mid_second.traces)
                    faults += at + Format_Text("%d traces, mid-hour %d\n", second.traces, mid_second.traces);
            }
            EXPECT_EQ(faults, "");
        }
    }
}

// A lone missing sample between recorded ones, or a few, is data: a sample
// that is not a number (filled by the line between its neighbours), a
// one-sample gap between miniSEED records (bridged by its line). Spread over
// the hours or under an event's windows (4 s after its origin), at every
// station or at LUB alone, they leave every event catalogued as on the
// complete data: origin within two samples, CC within 0.03, the same traces.
// Counted in the files' samples: so also where the run resamples them to a
// higher rate, which spreads one missing sample over several.
TEST_F(RunArchive, LoneMissingSamplesNeverDropAChannel)
{
    struct Case {
        const char* what;
        Kind kind;
        int hour;  // -1: every hour
        Station_File file;
        bool lub_only;
        int sampl_rate = kRate;
    };
    const double at_event = 1204.3;  // s after 01h: 4 s after the event at 01:20:00.3
    auto lone_every = [](double s) {
        Station_File f;
        f.lone_every = s;
        return f;
    };
    auto lone_at = [](std::vector<double> t) {
        Station_File f;
        f.lone_at = t;
        return f;
    };
    auto record_gap = [](int records) {
        Station_File f;
        f.record_gap = records;
        return f;
    };
    const Case cases[] = {
        {"SAC, a NaN every 2 s at every station", Kind::sac, -1, lone_every(2.0), false},
        {"SAC, a NaN every 2 s at LUB", Kind::sac, -1, lone_every(2.0), true},
        {"SAC, a NaN under an event at every station", Kind::sac, 1, lone_at({at_event}), false},
        {"SAC, a NaN under an event at LUB", Kind::sac, 1, lone_at({at_event}), true},
        {"SAC, three NaNs in a row under an event at every station", Kind::sac, 1,
         lone_at({at_event, at_event + 0.05, at_event + 0.1}), false},
        {"miniSEED, a sample left out after every 20th record at every station", Kind::mseed, -1, record_gap(20),
         false},
        {"miniSEED, a sample left out after every 5th record at every station", Kind::mseed, -1, record_gap(5), false},
        {"miniSEED, a sample left out after every record at LUB", Kind::mseed, -1, record_gap(1), true},
        {"miniSEED, a sample left out after every record at every station", Kind::mseed, -1, record_gap(1), false},
        {"miniSEED, a sample left out under an event at every station", Kind::mseed, 1, lone_at({at_event}), false},
        {"miniSEED, a sample left out under an event at LUB", Kind::mseed, 1, lone_at({at_event}), true},
        {"SAC at 50 samples a second, a NaN every 2 s at every station", Kind::sac, -1, lone_every(2.0), false, 50},
        {"miniSEED at 50 samples a second, a sample left out after every 20th record at every station", Kind::mseed,
         -1, record_gap(20), false, 50},
    };
    const std::vector<example::Planted>& events = hours_->Options().events;
    for (const Kind kind : {Kind::sac, Kind::mseed}) {
        Temp_Dir complete_data;
        const std::string complete_root = Hour_Files(complete_data, kind, Lub_Absent(-1, -1));
        std::map<int, std::vector<Line>> complete;  // by sampl_rate
        for (const Case& c : cases) {
            if (c.kind != kind) continue;
            SCOPED_TRACE(c.what);
            if (!complete.count(c.sampl_rate))
                complete[c.sampl_rate] = Run(complete_root, kind, 1, 3, false, c.sampl_rate);
            Temp_Dir data;
            const std::string root = Hour_Files(data, kind, Stations_Files(c.hour, c.file, c.lub_only));
            EXPECT_EQ(Faults_Against(Run(root, kind, 1, 3, false, c.sampl_rate), complete[c.sampl_rate], events, 0.03,
                                     3 * kHour),
                      "");
        }
    }
}

// A missing sample at the edge of an hour file, with the next or the former
// file recorded beside it, is judged as one inside a file: the last sample
// of 03h or the first of 04h not a number at every station, both, and with
// a sample between the files missing too (one stretch of three) leave the
// event whose windows at KAN span 04h (2.5 s before it) catalogued as on
// the complete data, in one run and in runs of one hour; so do miniSEED
// files that leave those samples out, and files of 20 samples a second
// brought to 50 (counted in the files' samples). A stretch of four across
// the files is fill there: KAN is not counted for that event.
TEST_F(RunArchive, AMissingSampleAtAFilesEdgeIsJudgedAsOneInside)
{
    struct Case {
        const char* what;
        Kind kind;
        Station_File last_of_03h, first_of_04h;
        bool bridged;
        int sampl_rate = kRate;
    };
    const double last = kHour - 1.0 / kRate;
    auto lone_at = [](std::vector<double> t, int late_ms = 0) {
        Station_File f;
        f.lone_at = t;
        f.late_ms = late_ms;
        return f;
    };
    const Case cases[] = {
        {"SAC, the last sample of 03h", Kind::sac, lone_at({last}), {}, true},
        {"SAC, the first sample of 04h", Kind::sac, {}, lone_at({0.0}), true},
        {"SAC, both", Kind::sac, lone_at({last}), lone_at({0.0}), true},
        {"SAC, both and one between", Kind::sac, lone_at({last}), lone_at({0.05}, 50), true},
        {"SAC, two of 03h, one between and one of 04h", Kind::sac, lone_at({last - 0.05, last}),
         lone_at({0.05}, 50), false},
        {"SACS, both", Kind::sacs, lone_at({last}), lone_at({0.0}), true},
        {"miniSEED, both", Kind::mseed, lone_at({last}), lone_at({0.0}), true},
        {"miniSEED, the first sample of 04h", Kind::mseed, {}, lone_at({0.0}), true},
        {"SAC at 50 samples a second, both", Kind::sac, lone_at({last}), lone_at({0.0}), true, 50},
        {"miniSEED at 50 samples a second, the first sample of 04h", Kind::mseed, {}, lone_at({0.0}), true, 50},
    };
    const double across = 4 * kHour - 2.5;  // KAN's windows span 04h
    std::map<std::pair<Kind, int>, std::vector<Line>> complete;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto key = std::make_pair(c.kind, c.sampl_rate);
        if (!complete.count(key)) {
            Temp_Dir complete_data;
            complete[key] = Run(Hour_Files(complete_data, c.kind, Lub_Absent(-1, -1)), c.kind, 3, 5, false, c.sampl_rate);
        }
        const std::vector<Line>& want = complete[key];
        Temp_Dir data;
        const std::string root = Hour_Files(data, c.kind, [&](int h) {
            return std::vector<Station_File>(4, h == 3 ? c.last_of_03h : h == 4 ? c.first_of_04h : Station_File{});
        });
        for (const bool by_hour : {false, true}) {
            SCOPED_TRACE(by_hour ? "runs of one hour" : "one run over 03h to 05h");
            const std::vector<Line> got = Run(root, c.kind, 3, 5, by_hour, c.sampl_rate);
            std::string faults;
            for (const example::Planted& e : hours_->Options().events)
                if (c.bridged && e.origin >= 3 * kHour && e.origin < 5 * kHour - 10.0)
                    faults += Line_Faults(got, want, e.origin, 0.03);
            const Line g = Line_Near(got, across), w = Line_Near(want, across);
            if (!c.bridged && g.traces != w.traces - 1)
                faults += Format_Text("%s: %d traces, complete %d\n", Clock(across).c_str(), g.traces, w.traces);
            EXPECT_EQ(faults, "");
        }
    }
}

// A sample that is not a number stored in a miniSEED file of the next hour
// (FLOAT32 records hold it), 0.5 s after 04h, is filled as one in the
// window's own files is, at whichever station: the miniSEED reader groups
// the window's traces by station, so all but the last station's 04h traces
// land among the other stations' traces. The event whose windows at KAN
// span 04h (2.5 s before it), and every other event of 03h and 04h, are
// catalogued as on the complete data, with the same traces.
TEST_F(RunArchive, ANotANumberInTheNextHoursMiniSeedFileIsFilledAtEveryStation)
{
    Temp_Dir complete_data;
    const std::vector<Line> want = Run(Hour_Files(complete_data, Kind::mseed, Lub_Absent(-1, -1)), Kind::mseed, 3, 5);
    Station_File nan;
    nan.lone_at = {0.5};
    nan.nan_stored = true;
    const std::vector<example::Station>& stations = hours_->Options().stations;
    for (std::size_t s = 0; s < stations.size(); ++s) {
        SCOPED_TRACE(stations[s].name);
        Temp_Dir data;
        const std::string root = Hour_Files(data, Kind::mseed, [&](int h) {
            std::vector<Station_File> files(stations.size());
            if (h == 4) files[s] = nan;
            return files;
        });
        const std::vector<Line> got = Run(root, Kind::mseed, 3, 5);
        std::string faults;
        for (const example::Planted& e : hours_->Options().events)
            if (e.origin >= 3 * kHour && e.origin < 5 * kHour - 10.0) faults += Line_Faults(got, want, e.origin, 0.03);
        EXPECT_EQ(faults, "");
    }
}

// A window that reads files of two kinds keeps the unrecorded stretches of
// each: LUB's 01h file as miniSEED with a gap of a minute under an event, or
// beginning 900 s late, the other stations' files as SAC, is catalogued as
// the same data all as miniSEED.
TEST_F(RunArchive, FilesOfTwoKindsKeepTheirFill)
{
    struct Case {
        const char* what;
        Station_File file;
    };
    const Case cases[] = {{"a gap 01:19:40 to 01:20:40", {0, 0.0, false, 0, 1180, 1240}}, {"begins 900 s late", {900}}};
    const std::vector<example::Planted>& events = hours_->Options().events;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir all_mseed, mixed;
        const std::vector<Line> want = Run(Hour_Files(all_mseed, Kind::mseed, Lub_Files(1, c.file)), Kind::mseed, 1, 3);
        const std::string root = Hour_Files(mixed, Kind::sac, Lub_Absent(1, 1));
        std::vector<Station_File> lub_alone(4, Station_File{0, 0.0, true});
        lub_alone[kLub] = c.file;
        hours_->Write_Hour(Kind::mseed, root + "continuous/", 1, 0, 3600, lub_alone);
        EXPECT_EQ(Faults_Against(Run(root, Kind::sac, 1, 3), want, events, 0.0105, 3 * kHour), "");
    }
}

// Where LUB's miniSEED files record at 50 samples a second and the other
// stations' at 20 (sampl_rate 20), loading LUB's file into a window's data
// brings only its own traces anywhere: the others stay as they were read,
// not taken to 50 samples a second and back (which moves their samples
// between the native ones). So the run catalogues as it does with LUB's
// files as SAC, read apart from the others.
TEST_F(RunArchive, AFileOfAnotherRateLeavesTheOthersAsTheyWere)
{
    example::Options o = Archive_Options();
    o.rate = 50;
    hour_files::Planted_Hours fast(o);
    std::vector<Station_File> lub_alone(4, Station_File{0, 0.0, true});
    lub_alone[kLub] = {};
    auto files = [&](const Temp_Dir& data, Kind lub_kind) {
        const std::string root = Hour_Files(data, Kind::mseed, Lub_Absent(0, kHours - 1));
        for (int h = 0; h < 4; ++h) fast.Write_Hour(lub_kind, root + "continuous/", h, 0, 3600, lub_alone);
        return root;
    };
    Temp_Dir lub_mseed, lub_sac;
    const std::vector<Line> want = Run(files(lub_sac, Kind::sac), Kind::mseed, 1, 3);
    const std::vector<Line> got = Run(files(lub_mseed, Kind::mseed), Kind::mseed, 1, 3);
    EXPECT_EQ(Faults_Against(got, want, hours_->Options().events, 0.0105, 3 * kHour), "");
}

// Numbered files (the full-grid scan) leave fill out as the windows do: an
// hour container where LUB's samples are all not numbers, or lack a minute
// under an event, is catalogued as the container without LUB there (the
// same origin, CC and traces); one with lone samples that are not numbers,
// or a numbered miniSEED file with a sample left out after every 20th
// record, as the complete file.
TEST_F(RunArchive, NumberedFilesLeaveFillOut)
{
    struct Case {
        const char* what;
        Kind kind;
        std::vector<Station_File> files;
        double stretch_from, stretch_to;  // s from 00h that LUB's data lack
        double cc;                        // CC within this of the reference
    };
    auto lub = [](Station_File f) {
        std::vector<Station_File> files(4);
        files[kLub] = f;
        return files;
    };
    Station_File lone, gaps;
    lone.lone_every = 2.0;
    gaps.record_gap = 20;
    const Case cases[] = {
        {"SACS, LUB not numbers", Kind::sacs, lub({0, 0.0, false, 0, 0, 3600}), kHour, 2 * kHour, 0.0105},
        {"SACS, LUB lacks 01:19:40 to 01:20:40", Kind::sacs, lub({0, 0.0, false, 0, 1180, 1240}), kHour + 1180,
         kHour + 1240, 0.0105},
        {"SACS, a NaN every 2 s", Kind::sacs, std::vector<Station_File>(4, lone), 0, 0, 0.03},
        {"miniSEED, a sample left out after every 20th record", Kind::mseed, std::vector<Station_File>(4, gaps), 0, 0,
         0.03},
    };
    const std::vector<example::Planted>& events = hours_->Options().events;
    for (const Kind kind : {Kind::sacs, Kind::mseed}) {
        Temp_Dir complete_data, without_data;
        const std::vector<Line> complete = Run_Numbered(Numbered_File(complete_data, kind, {}));
        const std::vector<Line> without = Run_Numbered(Numbered_File(without_data, kind, lub({0, 0.0, true})));
        for (const Case& c : cases) {
            if (c.kind != kind) continue;
            SCOPED_TRACE(c.what);
            Temp_Dir data;
            const std::vector<Line> got = Run_Numbered(Numbered_File(data, kind, c.files));
            std::string faults;
            for (const example::Planted& e : events) {
                if (e.origin < kHour || e.origin >= 2 * kHour - 10.0) continue;
                const bool lacking = e.origin >= c.stretch_from && e.origin + 10.0 <= c.stretch_to;
                const bool apart = e.origin + 20.0 < c.stretch_from || e.origin > c.stretch_to;
                if (lacking)
                    faults += Line_Faults(got, without, e.origin, c.cc);
                else if (apart)
                    faults += Line_Faults(got, complete, e.origin, c.cc);
            }
            EXPECT_EQ(faults, "");
        }
    }
}
