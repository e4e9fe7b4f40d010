// One rule for the samples missing where two hour files join, whatever the
// files' format and the rate a run scans them at: they are judged on the
// samples the files recorded, at the files' own rate, before any
// resampling. 1 to 3 missing samples within ten are bridged and the
// catalogue is the complete data's; 4 or more, or missing samples lying
// dense, are fill and the one station whose windows of the event at the
// join lie on them drops out of its line. Where the files overlap, a sample
// one lacks is the other's. The same samples in SAC and miniSEED files give
// the same catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "matchloc/match_loc.h"
#include "platform/format_text.h"
#include "tests/matchloc/example_run.h"
#include "tests/matchloc/run/hour_files.h"
#include "tests/support/temp_dir.h"

namespace {

using hour_files::Kind;
using hour_files::Station_File;
using Line = example_run::Catalogue_Line;

constexpr double kMid = 1800.0;
constexpr double kAcross = 3600.0 - 2.5;  // KAN's windows of it span 01h

// How the samples go missing: as samples that are not numbers in SAC files
// or gaps between miniSEED records, or at the files' ends (a file that ends
// early, one that begins late or early), in SAC or miniSEED files.
enum class Format { sac_nan, sac_short, mseed_gaps, mseed_short };

bool At_Ends(Format f) { return f == Format::sac_short || f == Format::mseed_short; }
Kind Kind_Of(Format f) { return f == Format::sac_nan || f == Format::sac_short ? Kind::sac : Kind::mseed; }
const char* Name(Format f)
{
    switch (f) {
    case Format::sac_nan: return "SAC, not numbers";
    case Format::sac_short: return "SAC, short files";
    case Format::mseed_gaps: return "miniSEED, record gaps";
    case Format::mseed_short: return "miniSEED, short files";
    }
    return "";
}

// The files of 00h and 01h of every station, with the hours' seconds they
// hold.
struct Join {
    Station_File of_00h, of_01h;
    int end_00h = 3600;
};

// A pattern of missing samples at the join of 00h and 01h, in the files'
// samples at `rate`; `bridged` whether the rule bridges it.
struct Pattern {
    const char* what;
    bool bridged;
    bool at_ends;  // can be made by files that end early or begin late
    Join (*make)(Format, int rate);
    // How far the CC of a bridged one may lie from the complete data's:
    // three in a row stand for 0.3 s of the wave at 10 samples a second.
    double cc = 0.03;
};

// Samples from the end of 00h (1: its last) and from the start of 01h (0:
// its first), missing.
Join Missing(Format f, int rate, std::vector<int> before, std::vector<int> after)
{
    Join j;
    const double dt = 1.0 / rate;
    if (At_Ends(f)) {
        // Contiguous at the join: the files' ends.
        j.of_00h.early_ms = static_cast<int>(before.size()) * 1000 / rate;
        j.of_01h.late_ms = static_cast<int>(after.size()) * 1000 / rate;
        return j;
    }
    for (int k : before) j.of_00h.lone_at.push_back(3600.0 - k * dt);
    for (int k : after) j.of_01h.lone_at.push_back(k * dt);
    return j;
}

const Pattern kPatterns[] = {
    {"one", true, true, [](Format f, int r) { return Missing(f, r, {1}, {}); }},
    {"three within ten", true, true,
     [](Format f, int r) { return At_Ends(f) ? Missing(f, r, {1}, {0, 1}) : Missing(f, r, {5, 1}, {3}); }, 0.06},
    {"four", false, true, [](Format f, int r) { return Missing(f, r, {2, 1}, {0, 1}); }},
    {"five", false, true, [](Format f, int r) { return Missing(f, r, {3, 2, 1}, {0, 1}); }},
    {"one of every five", false, false,
     [](Format, int r) {
         Join j;
         for (int k = 1; k <= 10; k += 5) j.of_00h.lone_at.push_back(3600.0 - k / static_cast<double>(r));
         for (int k = 3; k <= 10; k += 5) j.of_01h.lone_at.push_back(k / static_cast<double>(r));
         return j;
     }},
    {"00h runs 100 s on, lacking what 01h holds", true, true,
     [](Format f, int r) {
         Join j = At_Ends(f) ? Missing(f, r, {}, {0, 1, 2, 3, 4}) : Missing(f, r, {}, {});
         j.end_00h = 3700;
         if (!At_Ends(f))
             for (int k = 0; k < 5; ++k) j.of_00h.lone_at.push_back(3600.0 + k / static_cast<double>(r));
         return j;
     }},
    {"01h begins 5 samples early, 00h lacks its last 6", true, true,
     [](Format f, int r) {
         Join j = Missing(f, r, {6, 5, 4, 3, 2, 1}, {});
         j.of_01h.late_ms = -5 * 1000 / r;
         return j;
     }},
};

struct Rates {
    int files, scanned;
};

class RunJoinRule : public ::testing::TestWithParam<Rates> {
protected:
    // The catalogue of a run over 00h, the files of 00h and 01h of `kind`
    // as `join` has them.
    std::vector<Line> Run(hour_files::Planted_Hours& hours, Kind kind, const Join& join)
    {
        Temp_Dir data, out;
        const std::string root = hours.Data_Folder(data);
        hours.Write_Hour(kind, root + "continuous/", 0, 0, join.end_00h, std::vector<Station_File>(4, join.of_00h));
        hours.Write_Hour(kind, root + "continuous/", 1, 0, 3600, std::vector<Station_File>(4, join.of_01h));
        const std::string inp = hours.Run_Inp(root, out.Path(), kind, "len_fft= 16", GetParam().scanned);
        CMatchLoc job;
        EXPECT_EQ(job.Run(inp, "2019010100", "2019010101"), 1);
        return example_run::Catalogue_Lines(out.Path());
    }
};

// The line within a second of `origin`; traces -1 when there is none.
Line Near(const std::vector<Line>& lines, double origin)
{
    for (const Line& l : lines)
        if (std::fabs(l.origin - origin) <= 1.0) return l;
    return {origin, 0.0, -1, {}};
}

TEST_P(RunJoinRule, MissingSamplesAtAJoinAreJudgedAsTheFilesRecordedThem)
{
    const Rates rates = GetParam();
    example::Options o;
    o.rate = rates.files;
    o.events = {{0, kMid, 2.0f, 0.0, 0.0, 0.0}, {0, kAcross, 2.0f, 0.0, 0.0, 0.0}};
    hour_files::Planted_Hours hours(o);

    const std::vector<Line> complete = Run(hours, Kind::sac, {});
    ASSERT_EQ(complete.size(), 2u);
    ASSERT_EQ(Near(complete, kAcross).traces, 4);
    // The same samples in miniSEED files: the same catalogue.
    const std::vector<Line> complete_mseed = Run(hours, Kind::mseed, {});
    ASSERT_EQ(complete_mseed.size(), complete.size());
    for (std::size_t i = 0; i < complete.size(); ++i) EXPECT_EQ(complete_mseed[i].text, complete[i].text);

    const double two_samples = 2.0 / std::min(rates.files, rates.scanned) + 0.006;
    for (const Format f : {Format::sac_nan, Format::sac_short, Format::mseed_gaps, Format::mseed_short}) {
        for (const Pattern& p : kPatterns) {
            if (At_Ends(f) && !p.at_ends) continue;
            SCOPED_TRACE(Format_Text("%d Hz files scanned at %d Hz, %s: %s", rates.files, rates.scanned, Name(f), p.what));
            const std::vector<Line> got = Run(hours, Kind_Of(f), p.make(f, rates.files));
            EXPECT_EQ(got.size(), 2u);
            const Line mid = Near(got, kMid), across = Near(got, kAcross);
            EXPECT_EQ(mid.text, complete[0].text);
            const Line want = complete[1];
            EXPECT_EQ(across.traces, p.bridged ? 4 : 3) << across.text;
            EXPECT_NEAR(across.origin, want.origin, two_samples) << across.text;
            if (p.bridged) {
                EXPECT_NEAR(across.cc, want.cc, p.cc) << across.text << "\n" << want.text;
            }
        }
    }
}

// The sanitizer build takes a shrinking and a growing ratio: the same code
// paths at a third of the time.
#if defined(__SANITIZE_ADDRESS__)
#define JOIN_RATES Rates{10, 20}, Rates{50, 20}
#else
#define JOIN_RATES Rates{10, 20}, Rates{20, 10}, Rates{50, 20}, Rates{50, 10}, Rates{20, 20}, Rates{10, 10}
#endif
INSTANTIATE_TEST_SUITE_P(Rates, RunJoinRule, ::testing::Values(JOIN_RATES),
                         [](const ::testing::TestParamInfo<Rates>& rates) {
                             return Format_Text("%dHzAt%d", rates.param.files, rates.param.scanned);
                         });

}  // namespace

namespace {

// The same samples in SAC and miniSEED files give the same catalogue, also
// where a run brings them to a coarser rate and the window reads the hour
// before its own (its files cut at other samples than the window's start).
TEST(RunJoinRuleFormats, TheSameSamplesGiveTheSameCatalogueInEveryFormat)
{
    for (const Rates rates : {Rates{50, 20}, Rates{50, 10}, Rates{20, 10}, Rates{10, 20}}) {
        SCOPED_TRACE(Format_Text("%d Hz files scanned at %d Hz", rates.files, rates.scanned));
        example::Options o;
        o.rate = rates.files;
        o.events = {{0, 3600.0 + 40.0, 2.0f, 0.0, 0.0, 0.0}, {0, 3600.0 + kMid, 2.0f, 0.0, 0.0, 0.0},
                    {0, 7200.0 - 2.5, 2.0f, 0.0, 0.0, 0.0}};
        hour_files::Planted_Hours hours(o);
        std::vector<std::vector<Line>> catalogues;
        for (const Kind kind : {Kind::sac, Kind::mseed}) {
            Temp_Dir data, out;
            const std::string root = hours.Data_Folder(data);
            for (int h = 0; h < 3; ++h) hours.Write_Hour(kind, root + "continuous/", h, 0, 3600);
            // A low corner whose settling time is no whole number of samples:
            // the window then reads from an instant between them.
            const std::string inp = example_run::Write_Inp(
                root, out.Path(), "len_fft= 16",
                {{"f_naming=", hour_files::Planted_Hours::Naming(kind)},
                 {"sampl_rate=", Format_Text("sampl_rate= %d", rates.scanned)},
                 {"filter_fl=", "filter_fl= 1.3"},
                 {"phase=", "phase= 1"},
                 {"Grid_num_H=", "Grid_num_H= 4"},
                 {"Grid_num_V=", "Grid_num_V= 4"}});
            CMatchLoc job;
            EXPECT_EQ(job.Run(inp, "2019010101", "2019010102"), 1);
            catalogues.push_back(example_run::Catalogue_Lines(out.Path()));
        }
        ASSERT_EQ(catalogues[0].size(), 3u);
        ASSERT_EQ(catalogues[1].size(), catalogues[0].size());
        for (std::size_t i = 0; i < catalogues[0].size(); ++i) EXPECT_EQ(catalogues[1][i].text, catalogues[0][i].text);
    }
}

}  // namespace

namespace {

// What a run over 01h (hours 00h to 02h as files(h) writes them) at
// `sampl_rate` catalogues.
std::vector<Line> Run_01h(hour_files::Planted_Hours& hours, int sampl_rate,
                          const std::function<void(const std::string& folder, int hour)>& write)
{
    Temp_Dir data, out;
    const std::string root = hours.Data_Folder(data);
    for (int h = 0; h < 3; ++h) write(root + "continuous/", h);
    CMatchLoc job;
    EXPECT_EQ(job.Run(hours.Run_Inp(root, out.Path(), Kind::sac, "len_fft= 16", sampl_rate), "2019010101",
                      "2019010102"),
              1);
    return example_run::Catalogue_Lines(out.Path());
}

// How `got` differs from `want`: line for line, origin within two samples,
// CC within `cc`, the same traces.
std::string Differences(const std::vector<Line>& got, const std::vector<Line>& want, int rate, double cc)
{
    if (got.size() != want.size()) return Format_Text("%zu lines, %zu wanted", got.size(), want.size());
    std::string faults;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (std::fabs(got[i].origin - want[i].origin) > 2.0 / rate + 0.006 || std::fabs(got[i].cc - want[i].cc) > cc ||
            got[i].traces != want[i].traces)
            faults += got[i].text + "\n  wanted " + want[i].text + "\n";
    return faults;
}

// Events in 01h: mid-hour and 2.5 s from each end, in files at `rate`.
example::Options Events_Of_01h(int rate)
{
    example::Options o;
    o.events = {{0, 3600.0 + kMid, 2.0f, 0.0, 0.0, 0.0}, {0, 3600.0 + 2.5, 2.0f, 0.0, 0.0, 0.0},
                {0, 7200.0 - 2.5, 2.0f, 0.0, 0.0, 0.0}};
    o.rate = rate;
    return o;
}

// A channel's files of two rates (an hour at 20 samples a second between
// hours at 50), and files whose first sample lies 3 ms after the hour, give
// what they recorded: the catalogue of the same ground motion in files at
// the scan's rate on the second.
TEST(RunJoinRuleFormats, FilesOfAnotherRateOrTimingKeepWhatTheyRecorded)
{
    hour_files::Planted_Hours at_20(Events_Of_01h(20)), at_50(Events_Of_01h(50));
    const std::vector<Line> complete = Run_01h(at_20, 20, [&](const std::string& folder, int h) {
        at_20.Write_Hour(Kind::sac, folder, h, 0, 3600);
    });
    ASSERT_EQ(complete.size(), 3u);
    const std::vector<Line> two_rates = Run_01h(at_20, 20, [&](const std::string& folder, int h) {
        (h == 1 ? at_20 : at_50).Write_Hour(Kind::sac, folder, h, 0, 3600);
    });
    EXPECT_EQ(Differences(two_rates, complete, 20, 0.02), "");

    const std::vector<Line> on_the_second = Run_01h(at_20, 10, [&](const std::string& folder, int h) {
        at_20.Write_Hour(Kind::sac, folder, h, 0, 3600);
    });
    ASSERT_EQ(on_the_second.size(), 3u);
    Station_File lagging;
    lagging.lag = 0.003;
    const std::vector<Line> lagged = Run_01h(at_20, 10, [&](const std::string& folder, int h) {
        at_20.Write_Hour(Kind::sac, folder, h, 0, 3600, std::vector<Station_File>(4, lagging));
    });
    EXPECT_EQ(Differences(lagged, on_the_second, 10, 0.01), "");
}

// Where a channel's rate changes between files (an hour at 20 samples a
// second between hours at 50, or at 50 between hours at 20), the samples
// between the two files are counted at the coarser rate, and each file's
// own at its own: one missing at either side, or both, is bridged, four or
// five are fill, and what a file lacks within is not added to the time
// between.
TEST(RunJoinRuleFormats, SamplesMissingWhereTheRateChangesAreJudgedAsRecorded)
{
    hour_files::Planted_Hours at_20(Events_Of_01h(20)), at_50(Events_Of_01h(50));
    const std::vector<Line> complete = Run_01h(at_20, 20, [&](const std::string& folder, int h) {
        (h == 1 ? at_20 : at_50).Write_Hour(Kind::sac, folder, h, 0, 3600);
    });
    ASSERT_EQ(complete.size(), 3u);
    struct Case {
        const char* what;
        bool fine_between;  // 01h at 50 samples a second, 00h and 02h at 20
        int late_ms, early_ms;  // of 01h
        int before_ms, after_ms;  // 00h ends so much early, 02h begins so late
        std::vector<double> lone_after;  // samples missing in 02h, s after the hour
        bool bridged;
    } const cases[] = {
        {"the 20 Hz file lacks its first and last sample", false, 50, 50, 0, 0, {}, true},
        {"one missing at either side of each join", false, 50, 50, 20, 20, {}, true},
        {"five 20 Hz samples missing at each join", false, 250, 250, 0, 0, {}, false},
        {"the 50 Hz file's first two missing just after the 20 Hz one", false, 0, 0, 0, 0, {0.0, 0.02}, true},
        {"three missing near the 20 Hz file's start just after the 50 Hz one", true, 0, 0, 0, 0, {0.1, 0.15, 0.2},
         true},
        {"three missing at the 20 Hz end, one at the 50 Hz start", false, 0, 150, 0, 20, {}, false},
        {"one missing at the 50 Hz end, three at the 20 Hz start", true, 0, 20, 0, 150, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hour_files::Planted_Hours& middle = c.fine_between ? at_50 : at_20;
        hour_files::Planted_Hours& outer = c.fine_between ? at_20 : at_50;
        const std::vector<Line> got = Run_01h(at_20, 20, [&](const std::string& folder, int h) {
            Station_File f;
            f.late_ms = h == 1 ? c.late_ms : h == 2 ? c.after_ms : 0;
            f.early_ms = h == 1 ? c.early_ms : h == 0 ? c.before_ms : 0;
            if (h == 2) f.lone_at = c.lone_after;
            (h == 1 ? middle : outer).Write_Hour(Kind::sac, folder, h, 0, 3600, std::vector<Station_File>(4, f));
        });
        if (c.bridged) {
            EXPECT_EQ(Differences(got, complete, 20, 0.03), "");
        } else {
            // The event whose windows span the join of 01h and 02h.
            EXPECT_LT(Near(got, 7200.0 - 2.5).traces, Near(complete, 7200.0 - 2.5).traces);
        }
    }
}

}  // namespace
