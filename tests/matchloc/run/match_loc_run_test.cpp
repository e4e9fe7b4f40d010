// Detection runs from a parameter file: the settings a run derives, the log
// with its parameter echo, the refusals, and whole runs over a generated
// hour of the example data set.
#include "matchloc/match_loc.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "examples/example_data.h"
#include "matchloc/run/run_settings.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Read_Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RunSettings, HourTextsAreWholeHoursOrRefused)
{
    struct Case {
        const char* text;
        DateTimeRec want;    // from 1999-09-09 09h; kept when refused
        const char* reason;  // null: read
    };
    const DateTimeRec keep{1999, 9, 9, 9};
    const Case cases[] = {
        {"2019 01 02 00", {2019, 1, 2, 0}, nullptr},
        {"2019010300", {2019, 1, 3, 0}, nullptr},
        {"2019 1 2 3", {2019, 1, 2, 3}, nullptr},
        {" 2019010300 ", {2019, 1, 3, 0}, nullptr},
        {"2020 02 29 23", {2020, 2, 29, 23}, nullptr},
        {"0000 00 05 00", {0, 0, 5, 0}, nullptr},  // file numbers of numbered-file mode
        {"", keep, nullptr},
        {"  ", keep, nullptr},
        {"2019 01", keep, "end hour \"2019 01\": not \"YYYYMMDDHH\" nor \"YYYY MM DD HH\""},
        {"20190211", keep, "end hour \"20190211\": not"},
        {"2019", keep, "end hour \"2019\": not"},
        {"abcde", keep, "end hour \"abcde\": not"},
        {"2019010100x", keep, "end hour \"2019010100x\": not"},
        {"2019-01-01", keep, "not"},
        {"2019130100", keep, "end hour 2019 13 01 00: month 13 is not 1..12"},
        {"2019 02 29 00", keep, "day 29 is not 1..28"},
        {"2019010124", keep, "hour 24 is not 0..23"},
        {"2019 04 31 00", keep, "day 31 is not 1..30"},
        {"0000 00 100 00", keep, "day 100 is not 0..99"},
    };
    for (const Case& c : cases) {
        DateTimeRec t = keep;
        std::string error;
        EXPECT_EQ(Read_Run_Hour(c.text, "end", &t, &error), c.reason == nullptr) << c.text;
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
        }
        EXPECT_EQ(t.year, c.want.year) << c.text;
        EXPECT_EQ(t.month, c.want.month) << c.text;
        EXPECT_EQ(t.day, c.want.day) << c.text;
        EXPECT_EQ(t.hour, c.want.hour) << c.text;
    }
    DateTimeRec t = keep;
    std::string error;
    EXPECT_TRUE(Read_Run_Hour(nullptr, "start", &t, &error));
    EXPECT_EQ(t.year, 1999);
}

TEST(RunSettings, NamingCodesAndCorrelationLength)
{
    const std::pair<const char*, int> codes[] = {
        {"YYYY_MM_DD_HH.sta", 1}, {"YYYYMMDDHH.sta", 2}, {"YYYY_MM_DD.nt", 3},
        {"YYYYMMDD", 4},          {"event.nt", 5},       {"", 5}};
    for (const auto& [naming, code] : codes) EXPECT_EQ(File_Naming_Code(naming), code) << naming;

    // The reader turns an exponent into t_load = exponent / rate: 1 s at 10
    // samples per second. That is no window length and is dropped.
    MatchLocParams p;
    p.sampl_rate = 10;
    p.len_fft = 14;
    p.t_load = 1.0f;
    std::string error;
    ASSERT_TRUE(Fix_Correlation_Length(&p, &error));
    EXPECT_EQ(p.len_fft, 16384);
    EXPECT_EQ(p.use_fft, 1);
    EXPECT_EQ(p.t_load, 0.0f);
    // A sample count keeps the t_load it gave.
    p.len_fft = 3000;
    p.t_load = 300.0f;
    ASSERT_TRUE(Fix_Correlation_Length(&p, &error));
    EXPECT_EQ(p.use_fft, 0);
    EXPECT_EQ(p.t_load, 300.0f);
}

TEST(RunSettings, EchoOfPolygonAndLogName)
{
    MatchLocParams p;
    p.path_out = "/o/";
    p.scan_start = {2019, 1, 2, 0};
    p.scan_end = {2019, 1, 3, 0};
    EXPECT_EQ(Run_Log_Name(p), "/o/ML_2019010200_2019010300.log");
    p.pline = {{102.0, 29.0}, {103.5, 29.0}};
    EXPECT_EQ(Parameter_Echo(p).find("Pline"), std::string::npos);
    p.pline.push_back({103.5, 30.5});
    const std::string echo = Parameter_Echo(p);
    EXPECT_NE(echo.find("Rmx=100.0\nPline 3\n102.000000 29.000000\n103.500000 29.000000\n103.500000 30.500000\n"),
              std::string::npos)
        << echo;
}

// One hour of the example, written once for the whole suite.
class RunSequence : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data_ = new Temp_Dir;
        example::Options o;
        o.hours = 1;
        o.events = {{0, 450.0, 2.1f, 0.8, -0.6, 0.4}, {1, 1450.0, 1.7f, 0.0, 0.0, 0.0},
                    {0, 2505.0, 2.6f, -1.0, 0.5, -0.5}};
        std::string error;
        written_ = example::Write_Example(data_->Path(), o, &error);
        if (!written_) std::fprintf(stderr, "%s\n", error.c_str());
        events_ = o.events;
    }
    static void TearDownTestSuite()
    {
        delete data_;
        data_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(written_);
        std::filesystem::create_directory(out.Path() + "out");
    }

    // The parameter file's data lines by key; a test replaces some.
    std::map<std::string, std::string> Lines() const
    {
        const std::string d = data_->Path();
        return {{"01", "path_templ= " + d + "templates/"},
                {"02", "path_cont= " + d + "continuous"},
                {"03", "path_out= " + out.Path() + "out/"},
                {"04", "1D_velmod= " + d + "model.txt"},
                {"05", "f_naming= YYYYMMDDHH.sta"},
                {"06", "scan_start= 2018 01 01 00"},
                {"07", "scan_end= 2018 01 01 05"},
                {"08", "num_templ= 5"},
                {"09", "chn_flag= 7"},
                {"10", "phase= 2"},
                {"11", "sampl_rate= 10"},
                {"12", "filter_fl= 1.0"},
                {"13", "filter_fh= 4.0"},
                {"14", "filt_flag= 3"},
                {"15", "len_fft= 14"},
                {"16", "t_before= 1.0"},
                {"17", "t_after= 4.0"},
                {"18", "t_mask= 3.0"},
                {"19", "CCmi= 0.5 0.6 0.8, remove_mean=0"},
                {"20", "SNRmi= 3"},
                {"21", "Search R_H= 2.0"},
                {"22", "Grid_num_H= 20"},
                {"23", "Search R_V= 2"},
                {"24", "Grid_num_V= 20"},
                {"25", "run_flat= 3"},
                {"26", "out_flat= 3, sac_b=5, sac_len=60, m>=2.0, C>=0.70"},
                {"27", "time_zone= 0.00"},
                {"28", "tz_seed_fn= 0.00"},
                {"29", "Mmi=0.0, Mmx=8.0, Hmi=0.0, Hmx=30.0, Rmx=150.0"}};
    }

    std::string Write_Inp(const std::map<std::string, std::string>& lines)
    {
        const std::string path = out.Path() + "MatchLoc.inp";
        std::ofstream f(path, std::ios::binary);
        f << "# test run\n";
        for (const auto& [key, line] : lines) f << line << "\n";
        return path;
    }

    std::string Log_Path() const { return out.Path() + "out/ML_2019010100_2019010101.log"; }

    static Temp_Dir* data_;
    static bool written_;
    static std::vector<example::Planted> events_;
    Temp_Dir out;
};

Temp_Dir* RunSequence::data_ = nullptr;
bool RunSequence::written_ = false;
std::vector<example::Planted> RunSequence::events_;

TEST_F(RunSequence, WholeRunFindsThePlantedEventsAndLogsItsSettings)
{
    const std::string inp = Write_Inp(Lines());
    CMatchLoc job;
    ASSERT_EQ(job.Run(inp, "2019 01 01 00", "2019010101"), 1);
    EXPECT_FALSE(job.IsLogOpen());

    // The echo reads like the file, with the caller's hours and len_fft as read.
    const std::string log = Read_Text(Log_Path());
    const std::string d = data_->Path();
    const std::string echo = "path_templ= \"" + d + "templates/\"\n" +
                             " path_cont= \"" + d + "continuous/\"\n" +
                             "  path_out= \"" + out.Path() + "out/\"\n" +
                             " 1D_velmod= \"" + d + "model.txt\"\n"
                             "  f_naming= \"YYYYMMDDHH.sta\"\n"
                             "scan_start= 2019 01 01 00\n"
                             "  scan_end= 2019 01 01 01\n"
                             " num_templ= 5\n"
                             "  chn_flag= 7\n"
                             "     phase= 2\n"
                             "sampl_rate= 10\n"
                             " filter_fl= 1.000000\n"
                             " filter_fh= 4.000000\n"
                             " filt_flag= 3\n"
                             "   len_fft= 14\n"
                             "  t_before= 1.000000\n"
                             "   t_after= 4.000000\n"
                             "    t_mask= 3.000000\n"
                             "      CCmi= 0.500000,0.600000,0.800000,remove_mean=0\n"
                             "     SNRmi= 3.000000\n"
                             "Search R_H= 2.000000\n"
                             "Grid_num_H= 20\n"
                             "Search R_V= 2.000000\n"
                             "Grid_num_V= 20\n"
                             "  run_flat= 3\n"
                             "  out_flat= 3, sac_b=5, sac_len=60, m>=2.0, CC>=0.70\n"
                             " time_zone= 0.00\n"
                             "tz_seed_fn= 0.00\n"
                             "Mmi=0.0, Mmx=8.0, Hmi=0.0, Hmx=30.0, Rmx=150.0\n"
                             "Started: ";
    EXPECT_EQ(log.substr(0, echo.size()), echo);
    EXPECT_EQ(log.find("faile to load"), std::string::npos);
    EXPECT_NE(log.find("number of template: 2\n"), std::string::npos);
    EXPECT_NE(log.find("\nStart bandpass filtering [1.000000, 4.000000] to template waveforms "), std::string::npos);
    EXPECT_NE(log.find("\nFiltering, cuting, saving 20181201120000_M2.8.sacs\n"), std::string::npos);
    EXPECT_NE(log.find("\nEnd bandpass filtering "), std::string::npos);
    EXPECT_NE(log.find("\nStart scanning 2019_01_01_00:00:00: (0 16384) with "), std::string::npos);
    const std::size_t ended = log.rfind("Ended: ");
    ASSERT_NE(ended, std::string::npos);
    EXPECT_EQ(log.find('\n', ended), log.size() - 1);

    // One catalogue line per planted event: origin, magnitude, template.
    std::ifstream cat(out.Path() + "out/ML_detect.eqt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(cat, line);)
        if (!line.empty() && line[0] != '!' && line[0] != 'y') lines.push_back(line);
    ASSERT_EQ(lines.size(), events_.size()) << Read_Text(out.Path() + "out/ML_detect.eqt");
    example::Options o;
    for (const example::Planted& e : events_) {
        int hits = 0;
        for (const std::string& line : lines) {
            int y, mo, dd, h, mi;
            float sec, lat, lon, depth, mag;
            char wave_t[64] = {};
            ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %d %d %f %f %f %f %f", &y, &mo, &dd, &h, &mi, &sec, &lat,
                                  &lon, &depth, &mag),
                      10);
            const std::size_t q = line.rfind('"', line.size() - 2);
            std::snprintf(wave_t, sizeof wave_t, "%s", line.substr(q + 1, line.size() - q - 2).c_str());
            const double at = (Julian_Day(y, mo, dd, h, mi, sec, 0.0f) - example::First_Hour()) * 86400.0;
            if (std::fabs(at - e.origin) > 3.0) continue;
            ++hits;
            // Within a sample and the catalogue's rounding.
            EXPECT_NEAR(at, e.origin, 0.15) << line;
            EXPECT_NEAR(mag, e.magnitude, 0.15) << line;
            EXPECT_STREQ(wave_t, o.families[static_cast<std::size_t>(e.family)].file) << line;
        }
        EXPECT_EQ(hits, 1) << "event at " << e.origin << " s";
    }
}

TEST_F(RunSequence, ModelThatCannotBeReadFallsBackToIaspei91)
{
    auto lines = Lines();
    const std::string missing = out.Path() + "no_such_model.txt";
    lines["04"] = "1D_velmod= " + missing;
    lines["25"] = "run_flat= 2";
    CMatchLoc job;
    ASSERT_EQ(job.Run(Write_Inp(lines), "2019010100", "2019010101"), 1);
    const std::string log = Read_Text(Log_Path());
    EXPECT_NE(log.find("faile to load " + missing + ", IASPEI91 is used\n " + "cannot open " + missing), std::string::npos) << log;
    EXPECT_EQ(job.Model().GetLayerCount(), 21);
    // run_flat 2 loads no template; the hour walk still looks for data.
    EXPECT_EQ(log.find("Load templates"), std::string::npos);
    EXPECT_NE(log.find("\nPath of waveform files: "), std::string::npos);
    EXPECT_NE(log.find("Ended: "), std::string::npos);
}

TEST_F(RunSequence, RunModesByRunFlatAndFileNaming)
{
    // Export from run_flat 11; a naming without date pattern goes to the
    // numbered files, which need a range of numbers.
    {
        auto lines = Lines();
        lines["25"] = "run_flat= 11";
        CMatchLoc job;
        ASSERT_EQ(job.Run(Write_Inp(lines), "2019010100", "2019010101"), 1);
        EXPECT_TRUE(std::filesystem::exists(out.Path() + "out/Template.eqt"));
        EXPECT_FALSE(std::filesystem::exists(out.Path() + "out/ML_detect.eqt"));
    }
    {
        // A mode that cannot walk the range has scanned nothing: not started.
        auto lines = Lines();
        lines["05"] = "f_naming= event.nt";
        CMatchLoc job;
        testing::internal::CaptureStderr();
        EXPECT_EQ(job.Run(Write_Inp(lines), "2019010100", "2019010101"), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(job.Outcome().Status(), Run_Status::not_started);
        EXPECT_EQ(err.rfind("Run not started: ", 0), 0u) << err;
        EXPECT_NE(err.find("names no date pattern"), std::string::npos) << err;
        const std::string log = Read_Text(Log_Path());
        EXPECT_NE(log.find(" Run not started: f_naming \"event.nt\" names no date pattern for scan_start 2019 01 01 00\n"),
                  std::string::npos)
            << log;
    }
}

TEST_F(RunSequence, RefusedSettingsStopWithOneLine)
{
    struct Case {
        const char* what;
        const char* key;
        const char* line;
        const char* reason;
        const char* to = "2019010101";
    };
    const Case cases[] = {
        {"exponent 0", "15", "len_fft= 0", "len_fft= 0: an exponent must lie in 1..26"},
        {"exponent 31", "15", "len_fft= 31", "len_fft= 31: an exponent"},
        {"negative length", "15", "len= -3000", "len_fft= -3000: an exponent"},
        {"t_load steps by 50 s", "15", "len_fft= 14 t_load= 150", "t_load= 150.0 s: windows would advance by 50.0 s"},
        {"range without a window", "15", "len_fft= 14", "holds no window", "2019010100"},
        {"no horizontal grid", "22", "Grid_num_H= 0", "Grid_num_H 0, Grid_num_V 20: each must be at least 1"},
        {"no vertical grid", "24", "Grid_num_V= -1", "Grid_num_H 20, Grid_num_V -1"},
        {"threshold 0", "19", "CCmi= 0 0.6 0.8", "CCmi 0.000000,0.600000,0.800000: each threshold must be above 0"},
        {"no template window", "17", "t_after= -1.0", "the template window must be longer than 0 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lines = Lines();
        lines[c.key] = c.line;
        CMatchLoc job;
        testing::internal::CaptureStderr();
        EXPECT_EQ(job.Run(Write_Inp(lines), "2019010100", c.to), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // The cases run one after another add to one log.
        const std::string log = Read_Text(out.Path() + "out/ML_2019010100_" + c.to + ".log");
        const std::size_t at = log.rfind("Run not started: ");
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_NE(log.find(c.reason, at), std::string::npos) << log;
        EXPECT_EQ(log.find('\n', at), log.size() - 1) << "the refusal is the log's last line";
        EXPECT_EQ(log.find("Started: "), std::string::npos);
        EXPECT_FALSE(job.IsLogOpen());
        EXPECT_FALSE(std::filesystem::exists(out.Path() + "out/ML_detect.eqt"));
    }

    // A parameter file that cannot be read: no log, its name and fault on stderr.
    std::filesystem::remove_all(out.Path() + "out");
    std::filesystem::create_directory(out.Path() + "out");
    CMatchLoc job;
    testing::internal::CaptureStderr();
    EXPECT_EQ(job.Run(out.Path() + "missing.inp", nullptr, nullptr), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Run not started: ", 0), 0u) << err;
    EXPECT_NE(err.find(out.Path() + "missing.inp"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::is_empty(out.Path() + "out"));
}

TEST_F(RunSequence, OutputThatCannotBeWrittenRefusesTheRun)
{
    // Each case spoils the output of a scanning run; the run then refuses
    // to start with one line on standard error and writes nothing.
    const std::string o = out.Path() + "out/";
    struct Case {
        const char* what;
        std::string path_out;
        std::function<void()> spoil;
        std::string reason;
    };
    const Case cases[] = {
        {"folder missing", out.Path() + "gone/", [] {}, "output folder " + out.Path() + "gone cannot be used: No such file"},
        {"folder is a file", out.Path() + "file/", [&] { std::ofstream(out.Path() + "file") << "x"; },
         "output folder " + out.Path() + "file is not a folder"},
        {"disk full", o, [&] { std::filesystem::create_symlink("/dev/full", Log_Path()); },
         "run log " + Log_Path() + ": lines not written: No space left on device"},
        {"catalogue is a folder", o, [&] { std::filesystem::create_directory(o + "ML_detect.eqt"); },
         "catalogue " + o + "ML_detect.eqt is a folder"},
        {"folder read-only", o, [&] { std::filesystem::permissions(o, std::filesystem::perms::owner_write,
                                                                   std::filesystem::perm_options::remove); },
         "output folder " + out.Path() + "out cannot be written: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(o);
        std::filesystem::create_directory(o);
        c.spoil();
        if (std::string(c.what) == "folder read-only" && access(o.c_str(), W_OK) == 0) {
            std::filesystem::permissions(o, std::filesystem::perms::owner_all);
            continue;  // the superuser writes anyway
        }
        auto lines = Lines();
        lines["03"] = "path_out= " + c.path_out;
        const std::string inp = Write_Inp(lines);
        CMatchLoc job;
        testing::internal::CaptureStderr();
        EXPECT_EQ(job.Run(inp, "2019010100", "2019010101"), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(job.Outcome().Status(), Run_Status::not_started);
        EXPECT_EQ(err.rfind("Run not started: " + inp + ": " + c.reason, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        std::filesystem::permissions(o, std::filesystem::perms::owner_all);
        EXPECT_FALSE(std::filesystem::is_regular_file(o + "ML_detect.eqt"));
    }
}

TEST_F(RunSequence, DetectionsTheFullDiskCannotTakeAreKeptInTheLog)
{
    std::filesystem::create_symlink("/dev/full", out.Path() + "out/ML_detect.eqt");
    const std::string inp = Write_Inp(Lines());
    CMatchLoc job;
    testing::internal::CaptureStderr();
    EXPECT_EQ(job.Run(inp, "2019010100", "2019010101"), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(job.Outcome().Status(), Run_Status::output_lost);
    EXPECT_EQ(err.rfind("Run lost output: " + inp + ": Catalogue " + out.Path() + "out/ML_detect.eqt: write failed", 0),
              0u)
        << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_NE(err.find("kept in " + Log_Path()), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Every planted event's line is in the log, under the reason.
    const std::string log = Read_Text(Log_Path());
    int kept = 0;
    for (std::size_t at = log.find("these detections are not in the catalogue:\n"); at != std::string::npos;
         at = log.find("these detections are not in the catalogue:\n", at + 1))
        for (std::size_t line = log.find('\n', at) + 1; log.compare(line, 14, "2019 01 01 00 ") == 0;
             line = log.find('\n', line) + 1)
            ++kept;
    EXPECT_EQ(kept, static_cast<int>(events_.size())) << log;
    EXPECT_NE(log.find("Ended: "), std::string::npos);
}

TEST_F(RunSequence, TemplatesAndWindowsThatCannotBeUsedTellHowTheRunEnded)
{
    // A template file that cannot be read is skipped: the run goes on with
    // the others and ends as stopped.
    const std::string templ = out.Path() + "templ/";
    std::filesystem::create_directory(templ);
    for (const auto& f : std::filesystem::directory_iterator(data_->Path() + "templates"))
        std::filesystem::copy_file(f.path(), templ + f.path().filename().string());
    std::ofstream(templ + "0_damaged.sacs") << "not a SACS file";
    auto lines = Lines();
    lines["01"] = "path_templ= " + templ;
    const std::string inp = Write_Inp(lines);
    {
        CMatchLoc job;
        testing::internal::CaptureStderr();
        EXPECT_EQ(job.Run(inp, "2019010100", "2019010101"), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
        EXPECT_EQ(err.rfind("Run stopped: " + inp + ": template " + templ + "0_damaged.sacs not loaded", 0), 0u)
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        std::ifstream cat(out.Path() + "out/ML_detect.eqt");
        int detections = 0;
        for (std::string line; std::getline(cat, line);) detections += line.rfind("2019", 0) == 0;
        EXPECT_EQ(detections, static_cast<int>(events_.size()));
    }
    // No template at all: nothing can be scanned, the run did not start.
    for (const auto& f : std::filesystem::directory_iterator(templ)) std::filesystem::remove(f.path());
    CMatchLoc job;
    testing::internal::CaptureStderr();
    EXPECT_EQ(job.Run(inp, "2019010100", "2019010101"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(job.Outcome().Status(), Run_Status::not_started);
    EXPECT_EQ(err.rfind("Run not started: " + inp + ": no template to scan with", 0), 0u) << err;
}

TEST_F(RunSequence, SecondRunOfTheSameRangeKeepsItsOwnLog)
{
    auto lines = Lines();
    lines["25"] = "run_flat= 2";
    const std::string inp = Write_Inp(lines);
    CMatchLoc first;
    ASSERT_EQ(first.OpenLog(Log_Path()), 1);  // a run of this range still going
    first.Log("first run\n");
    CMatchLoc second;
    ASSERT_EQ(second.Run(inp, "2019010100", "2019010101"), 1);
    first.FlushLog();
    EXPECT_EQ(Read_Text(Log_Path()), "first run\n");
    const std::string log = Read_Text(out.Path() + "out/ML_2019010100_2019010101.2.log");
    EXPECT_EQ(log.rfind("path_templ= ", 0), 0u) << log;
    EXPECT_NE(log.find("Ended: "), std::string::npos) << log;
}

TEST_F(RunSequence, RerunAfterAKilledRunKeepsItsLog)
{
    auto lines = Lines();
    lines["25"] = "run_flat= 2";
    const std::string inp = Write_Inp(lines);
    // A run of this range killed outright, in the middle of a line.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CMatchLoc killed;
        if (killed.OpenLog(Log_Path()) != 1) _exit(1);
        killed.Log("killed run's first line\nkilled run's last, cut o");
        killed.FlushLog();
        for (;;) pause();
    }
    const std::string killed = "killed run's first line\nkilled run's last, cut o";
    for (int i = 0; i < 1000 && Read_Text(Log_Path()) != killed; ++i) usleep(10000);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(Read_Text(Log_Path()), killed);

    CMatchLoc rerun;
    ASSERT_EQ(rerun.Run(inp, "2019010100", "2019010101"), 1);
    EXPECT_EQ(rerun.LogPath(), Log_Path());
    const std::string log = Read_Text(Log_Path());
    ASSERT_EQ(log.rfind(killed + "\npath_templ= ", 0), 0u) << log;
    EXPECT_NE(log.find("Ended: "), std::string::npos) << log;
}

// The run holds no buffer of the correlation length itself: with 2^26
// samples (len_fft 26) and a mode that scans nothing, its peak memory stays
// far below one such buffer (256 MiB).
TEST_F(RunSequence, RunHoldsNoBufferOfTheCorrelationLength)
{
    auto lines = Lines();
    lines["15"] = "len_fft= 26";
    lines["25"] = "run_flat= 2";
    const std::string inp = Write_Inp(lines);
    auto peak_kib = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1L;
    };
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;  // the peak starts again from what is resident now
    if (!reset || peak_kib() < 0) GTEST_SKIP() << "peak memory cannot be reset here";
    const long before = peak_kib();
    CMatchLoc job;
    ASSERT_EQ(job.Run(inp, "2019010100", "2019010101"), 1);
    EXPECT_EQ(job.Outcome().Status(), Run_Status::completed);
    EXPECT_LT(peak_kib() - before, 64 * 1024);
}

}  // namespace
