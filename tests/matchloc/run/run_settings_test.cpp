// The settings checks a run makes before it loads anything: the sizes its
// settings give it (window samples, chunks, grid, memory) and the hours of
// its range, each refusal naming the field to change.
#include "matchloc/run/run_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "matchloc/match_loc.h"
#include "matchloc/run/run_memory.h"
#include "tests/support/temp_dir.h"

namespace {

// An hourly detection run at 50 samples per second, as the run has it after
// the correlation length is fixed (2^16 by FFT).
MatchLocParams Window_Scan()
{
    MatchLocParams p;
    p.run_flat = 3;
    p.f_naming = "YYYYMMDDHH.sta";
    p.f_naming_code = 2;
    p.scan_start = {2019, 1, 1, 0};
    p.scan_end = {2019, 1, 1, 2};
    p.len_fft = 65536;
    p.use_fft = 1;
    return p;
}

// The numbered files of a folder scanned over the full grid.
MatchLocParams Full_Grid()
{
    MatchLocParams p = Window_Scan();
    p.f_naming = "event";
    p.f_naming_code = 5;
    p.scan_start = {0, 0, 1, 0};
    p.scan_end = {0, 0, 5, 0};
    return p;
}

TEST(RunSettings, RefusesSizesNoRunCanHoldAndNamesTheField)
{
    struct Case {
        const char* what;
        std::function<MatchLocParams()> make;
        const char* reason;
    };
    auto scan = [](std::function<void(MatchLocParams&)> change) {
        return [change] {
            MatchLocParams p = Window_Scan();
            change(p);
            return p;
        };
    };
    auto full = [](std::function<void(MatchLocParams&)> change) {
        return [change] {
            MatchLocParams p = Full_Grid();
            change(p);
            return p;
        };
    };
    const Case cases[] = {
        {"rate 1e5", scan([](MatchLocParams& p) { p.sampl_rate = 100000; }), "sampl_rate= 100000: above 10000"},
        {"rate 1e6, full grid", full([](MatchLocParams& p) { p.sampl_rate = 1000000; }), "sampl_rate= 1000000"},
        {"rate 1e6, cut mode", scan([](MatchLocParams& p) {
             p.sampl_rate = 1000000;
             p.run_flat = 1;
         }),
         "sampl_rate= 1000000"},
        {"grid 500 x 500", scan([](MatchLocParams& p) { p.Grid_num_H = p.Grid_num_V = 500; }),
         "Grid_num_H 500, Grid_num_V 500: a grid of 1003003000 nodes, more than 16777216"},
        {"grid 500 x 500, full grid", full([](MatchLocParams& p) { p.Grid_num_H = p.Grid_num_V = 500; }),
         "Grid_num_H 500, Grid_num_V 500"},
        {"grid count beyond an int's square", scan([](MatchLocParams& p) { p.Grid_num_H = INT_MAX; }),
         "Grid_num_H 2147483647"},
        {"R_H 1e30", scan([](MatchLocParams& p) { p.R_H = 1e30f; }), "Search R_H= 1e+30 km"},
        {"R_H 1e6", scan([](MatchLocParams& p) { p.R_H = 1e6f; }), "Search R_H= 1e+06 km"},
        {"R_V 1e9, full grid", full([](MatchLocParams& p) { p.R_V = 1e9f; }), "Search R_V= 1e+09 km"},
        {"template window 1e30 s", scan([](MatchLocParams& p) { p.t_after = 1e30f; }), "t_after= 1e+30 s"},
        {"t_before 1e30 s, full grid", full([](MatchLocParams& p) { p.t_before = 1e30f; }), "t_before= 1e+30 s"},
        {"t_before far below 0", full([](MatchLocParams& p) {
             p.t_before = -1e9f;
             p.t_after = 2e9f;
         }),
         "t_before= -1000000000 s"},
        {"catalogue zone", scan([](MatchLocParams& p) { p.time_zone = 1e30f; }), "time_zone= 1e+30"},
        {"file-name zone", scan([](MatchLocParams& p) { p.tz_seed_fn = -25.0f; }), "tz_seed_fn= -25"},
        {"event window", scan([](MatchLocParams& p) { p.sac_len = INT_MAX; }), "sac_len= 2147483647 s"},
        {"event window start", full([](MatchLocParams& p) { p.sac_b = INT_MIN; }), "sac_b= -2147483648 s"},
        {"a day loaded at 1000 per second",
         scan([](MatchLocParams& p) {
             p.f_naming_code = 4;
             p.scan_end = {2019, 1, 3, 0};
             p.sampl_rate = 1000;
             p.t_load = 86400.0f;
             p.len_fft = 86400000;
             p.use_fft = 0;
         }),
         "t_load= 86400 s: chunks of 134217728 samples at 1000 samples per second, more than 67108864"},
        {"month 13 in the file", scan([](MatchLocParams& p) { p.scan_start.month = 13; }),
         "scan_start hour 2019 13 01 00: month 13 is not 1..12"},
        {"hour 24 in the file", scan([](MatchLocParams& p) { p.scan_end.hour = 24; }), "scan_end hour"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Check_Run_Settings(c.make(), &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_LT(error.size(), 300u) << c.what << ": " << error;
    }

    // The same limits leave ordinary runs alone.
    std::string error;
    EXPECT_TRUE(Check_Run_Settings(Window_Scan(), &error)) << error;
    EXPECT_TRUE(Check_Run_Settings(Full_Grid(), &error)) << error;
    MatchLocParams p = Window_Scan();
    p.sampl_rate = 10000;
    p.R_H = 20000.0f;
    p.Grid_num_H = p.Grid_num_V = 80;  // 4.2 million nodes
    p.time_zone = -12.0f;
    p.tz_seed_fn = 14.0f;
    EXPECT_TRUE(Check_Run_Settings(p, &error)) << error;
}

// A band-pass the filter cannot be designed for at sampl_rate refuses the
// modes that filter by it: templates wherever they are loaded (run_flat
// above 2), continuous data only where they are scanned. An export or a mode
// that reads no data filter runs as before with a data corner it never uses.
TEST(RunSettings, BandPassIsCheckedWhereTheModeFiltersByIt)
{
    const struct {
        int run_flat, f_naming_code, filt_flag;
        bool refused;
    } cases[] = {
        {3, 2, 1, true},   {3, 2, 2, true},   {3, 2, 0, false}, {3, 5, 1, true},  {5, 5, 1, true},
        {5, 2, 1, false},  {5, 2, 2, true},   {11, 2, 1, false}, {11, 2, 2, true}, {12, 2, 1, false},
        {12, 2, 3, true},  {11, 5, 1, false}, {1, 2, 3, false}, {2, 2, 3, false},
    };
    for (const auto& c : cases) {
        MatchLocParams p = c.f_naming_code == 5 ? Full_Grid() : Window_Scan();
        p.run_flat = c.run_flat;
        p.filt_flag = c.filt_flag;
        p.sampl_rate = 10;
        p.filter_fl = 1.0f;
        p.filter_fh = 6.0f;
        std::string error;
        EXPECT_EQ(Check_Run_Settings(p, &error), !c.refused)
            << "run_flat " << c.run_flat << ", code " << c.f_naming_code << ", filt_flag " << c.filt_flag << ": "
            << error;
        if (c.refused) {
            EXPECT_NE(error.find("the band-pass cannot be designed"), std::string::npos) << error;
        }
    }
}

TEST(RunMemory, EstimateAgainstTheMemoryNamesWhatTakesMost)
{
    const double GiB = 1024.0 * 1024.0 * 1024.0;
    EXPECT_GT(Physical_Memory_Bytes(), 64.0 * 1024 * 1024);

    // Days at 10000 samples per second: 864 million samples a trace, two
    // traces of 3.2 GiB each for a scan.
    MatchLocParams day = Window_Scan();
    day.sampl_rate = 10000;
    day.f_naming_code = 4;
    const Run_Memory m = Estimate_Run_Memory(day, Run_Shape::window_scan, 86400.0, day.len_fft, 1);
    EXPECT_EQ(m.window_samples, 864e6);
    EXPECT_GT(m.Bytes(), 6.4 * GiB);
    EXPECT_LT(m.Bytes(), 8.0 * GiB);
    std::string error;
    EXPECT_FALSE(Check_Run_Size(day, Run_Shape::window_scan, 86400.0, day.len_fft, 1, 4.0 * GiB, &error));
    EXPECT_NE(error.find("sampl_rate= 10000 with windows of 86400 s: 864000000 samples per trace: the run needs at "
                         "least 6."),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("more than the 4.0 GiB of memory"), std::string::npos) << error;
    EXPECT_TRUE(Check_Run_Size(day, Run_Shape::window_scan, 86400.0, day.len_fft, 1, 16.0 * GiB, &error)) << error;
    // Cutting the same day into pieces holds one trace at a time.
    EXPECT_TRUE(Check_Run_Size(day, Run_Shape::walk, 86400.0, day.len_fft, 1, 4.0 * GiB, &error)) << error;

    // A fine grid of 8 million nodes and its lags: the grid is named.
    MatchLocParams grid = Window_Scan();
    grid.Grid_num_H = grid.Grid_num_V = 100;
    EXPECT_FALSE(Check_Run_Size(grid, Run_Shape::full_grid, 0.0, grid.len_fft, 1, 0.25 * GiB, &error));
    EXPECT_NE(error.find("Grid_num_H 100, Grid_num_V 100: a grid of 8120601 nodes: the run needs"), std::string::npos)
        << error;
    EXPECT_TRUE(Check_Run_Size(grid, Run_Shape::full_grid, 0.0, grid.len_fft, 1, 4.0 * GiB, &error)) << error;
}

// The run file of a run that only walks its hours.
std::string Write_Inp(const Temp_Dir& dir, const std::string& extra_line = "sampl_rate= 10")
{
    const std::string inp = dir.Path() + "MatchLoc.inp";
    std::ofstream(inp) << "path_templ= none/\npath_cont= none/\npath_out= " << dir.Path()
                       << "out/\n1D_velmod= none.txt\nf_naming= YYYYMMDDHH.sta\nscan_start= 2019 01 01 00\n"
                          "scan_end= 2019 01 01 02\nnum_templ= 1\nchn_flag= 7\nphase= 2\n"
                       << extra_line
                       << "\nfilter_fl= 1\nfilter_fh= 4\nfilt_flag= 0\nlen_fft= 14\nt_before= 1\nt_after= 4\n"
                          "t_mask= 3\nCCmi= 0.5\nSNRmi= 3\nSearch R_H= 2\nGrid_num_H= 4\nSearch R_V= 2\n"
                          "Grid_num_V= 4\nrun_flat= 2\nout_flat= 3\ntime_zone= 0\ntz_seed_fn= 0\nMmi=0, Mmx=8\n";
    return inp;
}

// A command-line hour that is no hour is a run that does not start: one
// line on standard error, no log.
TEST(RunSettings, RefusedCommandLineHourStartsNoRun)
{
    const struct {
        const char* from;
        const char* to;
        const char* reason;
    } cases[] = {
        {"2019130100", "2019010102", "start hour 2019 13 01 00: month 13 is not 1..12"},
        {"soon", nullptr, "start hour \"soon\": not \"YYYYMMDDHH\" nor \"YYYY MM DD HH\""},
        {"", "2019 01 01", "end hour \"2019 01 01\": not \"YYYYMMDDHH\" nor \"YYYY MM DD HH\""},
        {"2019010100", "2019 02 30 00", "end hour 2019 02 30 00: day 30 is not 1..28"},
    };
    for (const auto& c : cases) {
        Temp_Dir dir;
        std::filesystem::create_directory(dir.Path() + "out");
        const std::string inp = Write_Inp(dir);
        CMatchLoc job;
        testing::internal::CaptureStderr();
        EXPECT_EQ(job.Run(inp, c.from, c.to), 0) << c.reason;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "Run not started: " + inp + ": " + c.reason + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path() + "out")) << c.reason;
    }

    // Blank hours leave the file's range, and sizes are checked like every
    // other setting: the refusal is the log's last line.
    Temp_Dir dir;
    std::filesystem::create_directory(dir.Path() + "out");
    CMatchLoc job;
    testing::internal::CaptureStderr();
    EXPECT_EQ(job.Run(Write_Inp(dir, "sampl_rate= 100000"), "", "  "), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Run not started: "), std::string::npos) << err;
    EXPECT_NE(err.find("sampl_rate= 100000: above 10000 samples per second"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "out/ML_2019010100_2019010102.log"));
}

}  // namespace
