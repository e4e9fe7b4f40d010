// Windows of a detection run split the scan range, not the data: events
// planted just before an hour, just after one and at the end of the range
// are each catalogued once, from hour files that hold the hour plus the 100 s
// of the program's own hour cutter and from files cut at the hour, SAC and
// SACS alike, and when t_load makes windows overlap by less than a template
// reaches. Where the next hour's files are missing or begin late the run
// scans what it can and reports nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "examples/example_data.h"
#include "matchloc/match_loc.h"
#include "platform/format_text.h"
#include "tests/matchloc/example_run.h"
#include "tests/matchloc/run/hour_files.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kRate = 50;
constexpr int kHours = 3;  // the range: 2019-01-01 00h to 03h

// The example's four stations recording family 0 on their vertical
// components, phases P. Events: 1.5 s before 01h (every phase after the
// hour, the first template window starting a little before it), 0.5 s after
// 02h, and 1 s before the range's end.
example::Options Edge_Options()
{
    example::Options o;
    o.rate = kRate;
    o.hours = kHours;
    o.families.resize(1);
    o.events = {{0, 3600.0 - 1.5, 2.2f, 0.3, -0.2, 0.1},
                {0, 7200.0 + 0.5, 2.0f, -0.4, 0.2, 0.0},
                {0, 10800.0 - 1.0, 2.3f, 0.2, 0.3, -0.2}};
    return o;
}

using hour_files::Kind;

// How the files of the hour after the range are there.
enum class After { hour_file, missing, late };

struct Case {
    const char* what;
    Kind kind;
    int file_seconds;    // each hour file holds its hour and this much in all
    const char* t_load;  // the line of the correlation length
    After after;
    int first_hour;      // of the range
    int end_hour;        // of the range
    int loads_of_02h;    // times the files of 02h are read
    bool found[3];       // each event catalogued once; else not at all
};

class WindowEdges : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hours_ = new hour_files::Planted_Hours(Edge_Options()); }
    static void TearDownTestSuite() { delete hours_; }

    // The hour files of `c` from its first hour into `folder`, each holding
    // c.file_seconds from its hour on (the hour after the range as c.after says).
    static void Write_Hours(const Case& c, const std::string& folder)
    {
        for (int hour = c.first_hour; hour <= kHours; ++hour) {
            if (hour == kHours && c.after == After::missing) break;
            const int from = hour == kHours && c.after == After::late ? 30 : 0;
            hours_->Write_Hour(c.kind, folder, hour, from, c.file_seconds);
        }
    }

    static hour_files::Planted_Hours* hours_;
};

hour_files::Planted_Hours* WindowEdges::hours_ = nullptr;

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

TEST_F(WindowEdges, EveryEventNearAnHourOrTheRangesEndIsCataloguedOnce)
{
    const Case cases[] = {
        {"SAC, hour plus 100 s", Kind::sac, 3700, "len_fft= 16", After::hour_file, 0, 3, 1, {true, true, true}},
        {"SAC, the hour", Kind::sac, 3600, "len_fft= 16", After::hour_file, 0, 3, 2, {true, true, true}},
        {"SACS, hour plus 100 s", Kind::sacs, 3700, "len_fft= 16", After::hour_file, 0, 3, 1, {true, true, true}},
        {"SACS, the hour", Kind::sacs, 3600, "len_fft= 16", After::hour_file, 0, 3, 2, {true, true, true}},
        // Windows of 3605 s overlap by less than the templates reach past an
        // origin (time-domain correlation: one window only).
        {"SAC, hour plus 100 s, t_load 3605", Kind::sac, 3700, "len_fft= 16 t_load= 3605", After::hour_file, 0, 1,
         0, {true, false, false}},
        // No data past the range's end: its last origins cannot be scanned.
        {"SAC, the hour, none after the range", Kind::sac, 3600, "len_fft= 16", After::missing, 2, 3, 1,
         {false, true, false}},
        {"SAC, the hour, the next begins 30 s late", Kind::sac, 3600, "len_fft= 16", After::late, 2, 3, 1,
         {false, true, false}},
    };
    const example::Options o = Edge_Options();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir data, out;
        const std::string root = hours_->Data_Folder(data);
        Write_Hours(c, root + "continuous/");
        const std::string start = Format_Text("20190101%02d", c.first_hour);
        const std::string end = Format_Text("20190101%02d", c.end_hour);
        const std::string inp = example_run::Write_Inp(root, out.Path(), c.t_load,
                                                       {{"f_naming=", hour_files::Planted_Hours::Naming(c.kind)},
                                                        {"sampl_rate=", "sampl_rate= 50"},
                                                        {"phase=", "phase= 1"},
                                                        {"Grid_num_H=", "Grid_num_H= 4"},
                                                        {"Grid_num_V=", "Grid_num_V= 4"}});
        CMatchLoc job;
        ASSERT_EQ(job.Run(inp, start.c_str(), end.c_str()), 1);
        const std::string log = example_run::Read_Text(out.Path() + "ML_" + start + "_" + end + ".log");
        EXPECT_EQ(job.Outcome().Status(), Run_Status::completed) << job.Outcome().Reason() << "\n" << log;

        const std::vector<double> origins = example_run::Catalogue_Origins(out.Path());
        const std::string catalogue = example_run::Read_Text(out.Path() + "ML_detect.eqt");
        std::size_t found = 0;
        for (std::size_t e = 0; e < o.events.size(); ++e) {
            EXPECT_EQ(example_run::Events_Found({o.events[e]}, origins), c.found[e] ? 1 : 0)
                << "event " << e << "\n" << catalogue;
            found += c.found[e];
        }
        EXPECT_EQ(origins.size(), found) << catalogue;
        // A window reads the next hour's files only when its own end at the hour.
        const std::string hour_02 = c.kind == Kind::sac ? "\tloading 2019010102.XX.KAN.BHZ.sac "
                                                        : "\tloading 2019010102.sacs ";
        EXPECT_EQ(Count(log, hour_02), c.loads_of_02h) << log;
    }
}
