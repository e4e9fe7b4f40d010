// The quorvel program's exit status and messages, started as a launcher
// starts it: the run argument as one argv element, no shell, and here with
// no display (but where one is set to show that a run under a memory limit
// makes no window, and that one with its window writes numbers as one
// without), so a run makes no window and the bare program cannot open its
// dialog.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog_model.h"
#include "app/posix_launcher.h"
#include "matchloc/match_loc.h"
#include "tests/app/dialog_fakes.h"
#include "tests/app/quorvel_program.h"
#include "tests/app/unattended_example.h"
#include "tests/support/temp_dir.h"
#include "tests/app/virtual_display.h"  // last: Xlib's macros

namespace {

TEST(QuorvelProgram, ExitStatusTellsWhetherTheRunStarted)
{
    Temp_Dir dir;
    const std::string folder = dir.Path() + "my runs/";
    std::filesystem::create_directories(folder);
    // Only the parameter file's own path holds blanks: its fields are one word.
    const std::string inp = folder + "Match Loc.inp";
    Write_Report_Hours_Run(dir.Path(), inp);

    const Outcome none = Start({}, dir.Path());
    EXPECT_NE(none.status, 0);
    EXPECT_NE(none.err.find("no display for the dialog"), std::string::npos) << none.err;

    const Outcome ran = Start({"-v", inp + ";2019 01 01 00;2019010101;"}, dir.Path());
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "out/ML_2019010100_2019010101.log"));

    const Outcome missing = Start({folder + "missing.inp;2019010100;2019010101;"}, dir.Path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(folder + "missing.inp"), std::string::npos) << missing.err;

    const Outcome refused = Start({inp + ";2019010102;2019010100;"}, dir.Path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("holds no window"), std::string::npos) << refused.err;
    // The log took the reason too, and the line says where it is.
    EXPECT_NE(refused.err.find("(see " + dir.Path() + "out/ML_2019010102_2019010100.log)"), std::string::npos)
        << refused.err;
}

TEST_F(UnattendedExample, CompleteRunEndsWithZeroAndSaysNothing)
{
    const Outcome run = Run_Hour(Inp(Out()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Catalogue_Lines(Read(Out() + "ML_detect.eqt")), 3);
    EXPECT_EQ(Detection_Lines(Read(Out() + "ML_detect.eqt")), Plain_Catalogue());
}

// Corners the band-pass cannot be designed for (at the example's 10 samples
// per second) would leave the data or the templates unfiltered: the run is
// refused before anything is scanned, in one line.
TEST_F(UnattendedExample, BandPassThatCannotBeDesignedRefusesTheRun)
{
    const struct {
        const char *fl, *fh, *why;
    } cases[] = {
        {"1.0", "6.0", "Corner frequency outside 0 to 5 Hz: fl = 1, fh = 6"},
        {"1.0", "5.0", "Corner frequency outside 0 to 5 Hz: fl = 1, fh = 5"},
        {"-1.0", "4.0", "Corner frequency outside 0 to 5 Hz: fl = -1, fh = 4"},
        {"4.0", "4.0", "Low corner 4 Hz not below high corner 4 Hz"},
        {"4.0", "2.0", "Low corner 4 Hz not below high corner 2 Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fl) + " " + c.fh);
        const std::string inp = Inp(Out(), QUORVEL_EXAMPLES "templates/", {{"filter_fl= ", c.fl}, {"filter_fh= ", c.fh}});
        const Outcome run = Run_Hour(inp);
        EXPECT_EQ(run.status, 1);
        const std::vector<std::string> lines = Run_Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("Run not started: " + inp + ": filter_fl= ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(std::string("the band-pass cannot be designed: ") + c.why), std::string::npos)
            << lines[0];
        EXPECT_EQ(Read(Log()).find("Bandpass filtering"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(Out() + "ML_detect.eqt"));
    }
}

TEST_F(UnattendedExample, OutputFolderThatIsNotThereRefusesTheRun)
{
    const std::string inp = Inp(dir.Path() + "gone/");
    const Outcome run = Run_Hour(inp);
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Run_Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0], "Run not started: " + inp + ": output folder " + dir.Path() +
                            "gone cannot be used: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "gone"));
}

TEST_F(UnattendedExample, CatalogueOnAFullDiskEndsWithFourAndKeepsTheLines)
{
    std::filesystem::create_symlink("/dev/full", Out() + "ML_detect.eqt");
    const std::string inp = Inp(Out());
    const Outcome run = Run_Hour(inp);
    EXPECT_EQ(run.status, 4);
    const std::vector<std::string> lines = Run_Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("Run lost output: " + inp + ": Catalogue " + Out() + "ML_detect.eqt: write failed", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("kept in " + Log()), std::string::npos) << lines[0];
    EXPECT_EQ(Catalogue_Lines(Read(Log())), 3);
}

TEST_F(UnattendedExample, EmptyTemplateFolderIsNotStartedInBothWords)
{
    const std::string templ = dir.Path() + "none/";
    std::filesystem::create_directories(templ);
    const std::string inp = Inp(Out(), templ);
    const Outcome run = Run_Hour(inp);
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Run_Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0], "Run not started: " + inp + ": no template to scan with (see " + Log() + ")");
    EXPECT_NE(Read(Log()).find(" Run not started: no template to scan with\n"), std::string::npos) << Read(Log());
}

// A file writer's own message on what it could not write goes to the run's
// log with the run's line on what was lost: standard error has one line.
TEST_F(UnattendedExample, EventFileThatCannotBeWrittenIsOneLineAndTheWritersMessageIsLogged)
{
    const std::string inp =
        Inp(Out(), QUORVEL_EXAMPLES "templates/", {{"out_flat= ", "4, sac_b=5, sac_len=60, m>=2.0, C>=0.70"}});
    const std::string taken = Out() + "2019_01_01_00_07_29900_m203_CC092.sacs";  // the hour's first event
    std::filesystem::create_directories(taken);
    const Outcome run = Run_Hour(inp);
    EXPECT_EQ(run.status, 4);
    const std::vector<std::string> lines = Run_Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("Run lost output: " + inp + ": event waveforms of the detection at ", 0), 0u) << lines[0];
    EXPECT_NE(Read(Log()).find(" Error in opening file for writing " + taken + "\n"), std::string::npos) << Read(Log());
}

TEST_F(UnattendedExample, TemplateThatCannotBeReadEndsWithThree)
{
    const std::string templ = dir.Path() + "templates/";
    std::filesystem::copy(QUORVEL_EXAMPLES "templates", templ);
    std::ofstream(templ + "20181101000000_M2.0.sacs") << "damaged";
    const std::string inp = Inp(Out(), templ);
    const Outcome run = Run_Hour(inp);
    EXPECT_EQ(run.status, 3);
    const std::vector<std::string> lines = Run_Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("Run stopped: " + inp + ": template " + templ + "20181101000000_M2.0.sacs not loaded", 0),
              0u)
        << lines[0];
    EXPECT_EQ(Catalogue_Lines(Read(Out() + "ML_detect.eqt")), 3);  // the other templates still scanned
}

TEST_F(UnattendedExample, RunOfARangeAnotherRunLogsKeepsItsOwnLog)
{
    CMatchLoc other;  // a run of the same range, still going in this process
    ASSERT_EQ(other.OpenLog(Log()), 1);
    other.Log("other run\n");
    const Outcome run = Run_Hour(Inp(Out()));
    EXPECT_EQ(run.status, 0) << run.err;
    other.FlushLog();
    EXPECT_EQ(Read(Log()), "other run\n");
    const std::string own = Read(Out() + "ML_2019010100_2019010101.2.log");
    EXPECT_NE(own.find("Started: "), std::string::npos);
    EXPECT_NE(own.find("Ended: "), std::string::npos);
}

// A run whose names match no data file read nothing: not started, its
// line says where it looked, and the log names each window (or range of
// numbers) without a file with the patterns looked for. Names in another
// layout than f_naming, an empty data folder, numbers past the folder's
// files; a data folder that is not there, or is a file, cannot be listed,
// and the line and the windows' log lines say so. So with day folders
// (path_cont holding "byday", f_naming a folder), where the day folder
// the windows looked in is not there, is a file, or cannot be read: the
// line gives its reason, counted once with the windows' own.
TEST_F(UnattendedExample, RunThatFindsNoDataFileIsNotStartedAndSaysWhereItLooked)
{
    const std::string renamed = dir.Path() + "renamed/", empty = dir.Path() + "empty/", numbered = dir.Path() + "num/";
    const std::string day_missing = dir.Path() + "byday_missing/", day_file = dir.Path() + "byday_file/",
                      day_locked = dir.Path() + "byday_locked/";
    for (const std::string& folder : {renamed, empty, numbered, day_missing, day_file})
        std::filesystem::create_directories(folder);
    const std::string missing = dir.Path() + "missing/", file = dir.Path() + "file/";
    std::ofstream(dir.Path() + "file") << "x\n";
    std::ofstream(day_file + "20190101") << "x\n";
    // NET.STA.CHN.YYYYMMDDHH.sac, where f_naming asks YYYYMMDDHH.sta.
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "continuous/")) {
        const std::string name = entry.path().filename().string();
        std::filesystem::copy(entry.path(), renamed + name.substr(11, 11) + name.substr(0, 10) + ".sac");
    }
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "templates/"))
        std::filesystem::copy(entry.path(), numbered + entry.path().filename().string());
    const std::string hours = "2019010100;2019010101;";
    const std::string windows = "matches *2019010100.XX.KAN*.*, *2019010100.XX.LUB*.*, *2019010100.XX.MOX*.*, "
                                "*2019010100.XX.TIA*.*\n";
    const std::string over_hours = "YYYYMMDDHH.sta over 2019010100 to 2019010101";
    const std::string window = " No data file for the window at 2019_01_01_00:00:00: ";
    const std::string by_day = "YYYYMMDD/YYYYMMDDHH.sta";
    struct Case {
        std::string folder, naming, range, reason, log_line;
    };
    std::vector<Case> cases = {
        {renamed, "YYYYMMDDHH.sta", hours, "no data file in " + renamed + " matches " + over_hours,
         " No data file for the window at 2019_01_01_00:00:00: none in " + renamed + " " + windows},
        {empty, "YYYYMMDDHH.sta", hours, "no data file in " + empty + " matches " + over_hours,
         " No data file for the window at 2019_01_01_00:00:00: none in " + empty + " " + windows},
        {numbered, "event.nt", "0000000005;0000000009;",
         "no data file in " + numbered +
             " matches event.nt over files 5 to 9: it holds 2 numbered data files (names ending in .sacs or .seed, "
             "numbered from 1 in name order)",
         ""},
        {missing, "YYYYMMDDHH.sta", hours, "cannot list folder " + missing + ": No such file or directory",
         window + "cannot list folder " + missing + ": No such file or directory\n"},
        {file, "YYYYMMDDHH.sta", hours, "cannot list folder " + file + ": Not a directory",
         window + "cannot list folder " + file + ": Not a directory\n"},
        {day_missing, by_day, hours, "cannot list folder " + day_missing + "20190101/: No such file or directory",
         window + "cannot list folder " + day_missing + "20190101/: No such file or directory\n"},
        {day_file, by_day, hours, "cannot list folder " + day_file + "20190101/: Not a directory",
         window + "cannot list folder " + day_file + "20190101/: Not a directory\n"},
    };
    // Root lists a folder whatever its mode. Readable again at the end, so
    // the test's folder can be removed.
    struct Unlock {
        std::string folder;
        ~Unlock()
        {
            std::error_code ec;
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
        }
    } const unlock{day_locked + "20190101"};
    if (getuid() != 0) {
        std::filesystem::create_directories(day_locked + "20190101");
        std::filesystem::permissions(day_locked + "20190101", std::filesystem::perms::none);
        cases.push_back({day_locked, by_day, hours, "cannot list folder " + day_locked + "20190101/: Permission denied",
                         window + "cannot list folder " + day_locked + "20190101/: Permission denied\n"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.range);
        const std::string inp = Inp(Out(), QUORVEL_EXAMPLES "templates/", {{"path_cont= ", c.folder}, {"f_naming= ", c.naming}});
        const Outcome run = Start({inp + ";" + c.range}, dir.Path());
        EXPECT_EQ(run.status, 1);
        const std::string log = Out() + "ML_" + c.range.substr(0, 10) + "_" + c.range.substr(11, 10) + ".log";
        const std::vector<std::string> lines = Run_Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0], "Run not started: " + inp + ": " + c.reason + " (see " + log + ")");
        EXPECT_NE(Read(log).find(c.log_line), std::string::npos) << Read(log);
        EXPECT_FALSE(std::filesystem::exists(Out() + "ML_detect.eqt"));
    }
}

// Windows (or numbers) without a file inside a range that has data
// elsewhere are gaps: named in the log, the run completes.
TEST_F(UnattendedExample, WindowsWithoutDataFileBesideOthersAreGaps)
{
    const std::string numbered = dir.Path() + "num/";
    std::filesystem::create_directories(numbered);
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "templates/"))
        std::filesystem::copy(entry.path(), numbered + entry.path().filename().string());
    const struct {
        std::string range, log_line;
        std::vector<std::pair<std::string, std::string>> lines;
    } cases[] = {
        {"2019010101;2019010103;", " No data file for the window at 2019_01_01_02:00:00: none in " QUORVEL_EXAMPLES
                                   "continuous/ matches *2019010102.XX.KAN*.*",
         {}},
        {"0000000001;0000000009;", " No data file numbered 3 to 9 in " + numbered + ": it holds 2 numbered data files",
         {{"path_cont= ", numbered}, {"f_naming= ", "event.nt"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const Outcome run = Start({Inp(Out(), QUORVEL_EXAMPLES "templates/", c.lines) + ";" + c.range}, dir.Path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const std::string log = Read(Out() + "ML_" + c.range.substr(0, 10) + "_" + c.range.substr(11, 10) + ".log");
        EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
    }
}

// Under a limit on its address space (`ulimit -v`, a batch scheduler's
// memory limit) a run ends in time, with status 1 or 3 and exactly its
// line naming the log when the limit is too small for it, else completed
// and silent: no window nobody sees waits on a toolkit thread that could
// not start, and OpenMP is not asked for a thread it cannot start (it
// would end the process with its own words). Limits from just above what
// the program needs to start at all to well above what the run needs, with
// a full team of threads asked for.
TEST_F(UnattendedExample, AddressSpaceLimitEndsTheRunInTimeWithItsStatusAndLine)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    const std::vector<std::string> team = {"OMP_NUM_THREADS=8", "OMP_PROC_BIND=true"};
    constexpr rlim_t kMiB = 1024 * 1024;
    // The least limit the bare program starts under (it says how to start
    // a run and ends with 2): its own libraries need that much.
    rlim_t least = 0;
    for (rlim_t limit = 8 * kMiB; limit <= 2048 * kMiB && least == 0; limit += 2 * kMiB) {
        const Limited_Outcome bare = Start_Limited({}, dir.Path(), limit, team, 60);
        ASSERT_TRUE(bare.in_time) << limit / kMiB << " MiB: killed after 60 s; " << bare.err;
        if (bare.status == 2) least = limit;
    }
    ASSERT_GT(least, 0u);
    const std::string inp = Inp(Out());
    int failed = 0;
    for (const rlim_t above : {4, 8, 12, 16, 20, 24, 32, 48, 64, 512}) {
        SCOPED_TRACE(std::to_string(least / kMiB + above) + " MiB");
        const Limited_Outcome run = Start_Limited({inp + ";2019010100;2019010101;"}, dir.Path(), least + above * kMiB,
                                                  team, 120);
        ASSERT_TRUE(run.in_time) << "killed after 120 s; " << run.err;
        if (Completed_Or_Ended_With_Its_Line(run, inp)) continue;
        ++failed;
        if (above == 512) ADD_FAILURE() << "the run did not complete with 512 MiB to spare";
    }
    EXPECT_GT(failed, 0) << "no limit was too small for the run";
}

// The example's two hours complete under every limit from 60000 kB up, as
// the README says: a window read ahead beside the scan took the room the
// scan's team of threads had been sized to, and now and then a run stopped
// with "not enough memory" (status 3) at limits well above that.
TEST_F(UnattendedExample, ExampleCompletesUnderEveryAddressSpaceLimitFromSixtyMegabytes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    const std::string inp = Inp(Out());
    const std::string log = Out() + "ML_2019010100_2019010102.log";
    for (rlim_t kb = 60000; kb <= 160000; kb += 4000) {
        SCOPED_TRACE(std::to_string(kb) + " kB");
        const Limited_Outcome run = Start_Limited({inp + ";2019010100;2019010102;"}, dir.Path(), kb * 1024,
                                                  {"OMP_NUM_THREADS=8", "OMP_PROC_BIND=true"}, 120);
        ASSERT_TRUE(run.in_time) << "killed after 120 s; " << run.err;
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Catalogue_Lines(Read(Out() + "ML_detect.eqt")), 5);
        std::filesystem::remove(Out() + "ML_detect.eqt");
        std::filesystem::remove(log);
    }
}

// Where a display is set, a run under an address-space limit shows no
// window either: the toolkit could not always start its threads there,
// and the window then waited for them for ever. It ends as without one.
TEST_F(UnattendedExample, AddressSpaceLimitWithADisplayShowsNoWindowAndEndsInTime)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    Virtual_Display display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    const std::string inp = Inp(Out());
    constexpr rlim_t kMiB = 1024 * 1024;
    // The window used to hang at 300 and 500 MB now and then.
    for (const rlim_t limit : {200, 300, 400, 500, 2048}) {
        SCOPED_TRACE(std::to_string(limit) + " MiB");
        std::filesystem::remove(Log());
        Window shown = 0;
        const Limited_Outcome run =
            Start_Limited({inp + ";2019010100;2019010101;"}, dir.Path(), limit * kMiB,
                          {"DISPLAY=" + display.Name(), "OMP_NUM_THREADS=8"}, 120,
                          [&](pid_t pid) { shown = display.Wait_For_Window(pid, 3000); });
        ASSERT_TRUE(run.in_time) << "killed after 120 s; " << run.err;
        EXPECT_EQ(shown, 0u) << "the run showed a window";
        Completed_Or_Ended_With_Its_Line(run, inp);
    }
}

// A limit on the data segment (`ulimit -d`) counts the heap and every
// writable mapping, thread stacks included: a run under one is a run under
// a memory limit. It used to wait for ever with a display, on a toolkit
// thread that could not start, and to end without one in OpenMP's words
// and no line. From too small for the scan to well above what it needs.
TEST_F(UnattendedExample, DataLimitEndsTheRunInTimeWithItsStatusAndLine)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a data limit";
#endif
    Virtual_Display display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    const std::string inp = Inp(Out());
    for (const bool with_display : {false, true}) {
        for (const rlim_t kb : {8000, 30000, 60000, 400000}) {
            SCOPED_TRACE(std::to_string(kb) + " kB" + (with_display ? " with a display" : ""));
            std::filesystem::remove(Log());
            std::vector<std::string> env = {"OMP_NUM_THREADS=8", "OMP_PROC_BIND=true"};
            if (with_display) env.push_back("DISPLAY=" + display.Name());
            Window shown = 0;
            const Limited_Outcome run = Start_Limited(
                {inp + ";2019010100;2019010101;"}, dir.Path(), kb * 1024, env, 120,
                [&](pid_t pid) { shown = with_display ? display.Wait_For_Window(pid, 3000) : 0; }, RLIMIT_DATA);
            ASSERT_TRUE(run.in_time) << "killed after 120 s; " << run.err;
            EXPECT_EQ(shown, 0u) << "the run showed a window";
            const bool completed = Completed_Or_Ended_With_Its_Line(run, inp);
            if (kb == 400000) {
                EXPECT_TRUE(completed);
            }
        }
    }
}

// Catalogues and logs read the same whatever the locale: numbers with a
// dot under one with a decimal comma (compiled here from the installed
// locale sources), in a run without a window and in one with its window, whose
// toolkit takes the locale of the environment.
TEST_F(UnattendedExample, NumbersAreWrittenWithADotWhateverTheLocale)
{
    const std::string locales = dir.Path() + "locale/";
    std::filesystem::create_directories(locales);
    const std::string compile = "localedef -i de_DE -f UTF-8 " + locales + "de_DE.UTF-8 > /dev/null 2>&1";
    if (std::system(compile.c_str()) != 0 || !std::filesystem::exists(locales + "de_DE.UTF-8/LC_NUMERIC"))
        GTEST_SKIP() << "no localedef or no de_DE locale sources (package locales)";
    {
        const Scoped_Env path("LOCPATH", locales.c_str());
        const locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr);
        ASSERT_NE(comma, nullptr);
        EXPECT_STREQ(nl_langinfo_l(RADIXCHAR, comma), ",");
        freelocale(comma);
    }
    Virtual_Display display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    const std::string inp = Inp(Out());
    const std::string catalogue = Out() + "ML_detect.eqt";
    // Each run's catalogue and log, the output folder emptied for the next.
    auto run = [&](const std::vector<std::string>& env) {
        const Outcome ran = Start({inp + ";2019010100;2019010101;"}, dir.Path(), env);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        const std::pair<std::string, std::string> written{Read(catalogue), Read(Log())};
        std::filesystem::remove(catalogue);
        std::filesystem::remove(Log());
        return written;
    };
    const auto plain = run({"LC_ALL=C"});
    ASSERT_GT(Catalogue_Lines(plain.first), 0) << plain.first;
    EXPECT_NE(plain.second.find(" filter_fl= 1.000000\n"), std::string::npos) << plain.second;
    const std::vector<std::string> comma = {"LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8"};
    std::vector<std::string> window = comma;
    window.push_back("DISPLAY=" + display.Name());
    const Scoped_Env lsan("LSAN_OPTIONS", Lsan_Options_Beside_DBus(dir.Path()).c_str());
    for (const auto& [how, env] : {std::pair{"without a window", comma}, std::pair{"with its window", window}}) {
        SCOPED_TRACE(how);
        const auto written = run(env);
        EXPECT_EQ(written.first, plain.first);
        EXPECT_NE(written.second.find(" filter_fl= 1.000000\n"), std::string::npos) << written.second;
    }
}

// "Go" and "Run / Lunch" of the dialog starting real children of the
// program: each scans the hours the launcher wrote for it (an end hour of 24
// and more included) and the status says how it ended.
TEST_F(UnattendedExample, DialogChildrenScanTheirHoursAndTellHowTheyEnded)
{
    const Scoped_Env offscreen("QT_QPA_PLATFORM", "offscreen");  // children open no window
    const std::string inp = Inp(Out());
    Launching_Dialog dialog(inp);
    Fake_Window& window = dialog.window;
    CQuorvelDlg& dlg = dialog.dlg;
    const std::shared_ptr<Posix_Launcher>& launcher = dialog.launcher;
    auto ended = [&] { return dialog.Ended(); };

    // "Go" over 1 January: one child, hours 00 to 24.
    window.texts[1044] = "2019 01";
    window.texts[1052] = "day=1,2,+=1";
    dlg.OnBnClickedGo();
    ASSERT_EQ(launcher->Children().size(), 1u);
    EXPECT_EQ(launcher->Children()[0].argument, inp + ";2019010100;2019010124;");
    EXPECT_EQ(ended(), "Ended!");
    EXPECT_TRUE(std::filesystem::exists(Out() + "ML_2019010100_2019010200.log"));
    EXPECT_EQ(Catalogue_Lines(Read(Out() + "ML_detect.eqt")), 5);  // every event of the example

    // "Run / Lunch" from the last hour of 2018 to hour 26 of that day.
    window.texts[1044] = "2018 12 31 23";
    window.texts[1045] = "2018 12 31 26";
    dlg.OnBnClickedRunLaunch();
    EXPECT_EQ(ended(), "Ended!");
    EXPECT_TRUE(std::filesystem::exists(Out() + "ML_2018123123_2019010102.log"));
    EXPECT_EQ(Catalogue_Lines(Read(Out() + "ML_detect.eqt")), 10);

    // A child that stops: its exit status, its line and its log.
    const std::string templ = dir.Path() + "templates/";
    std::filesystem::copy(QUORVEL_EXAMPLES "templates", templ);
    std::ofstream(templ + "20181101000000_M2.0.sacs") << "damaged";
    dlg.m_strMatchLocInp = Inp(Out(), templ);
    dlg.DoDataExchange(false);
    window.texts[1044] = "2019 01 01 00";
    window.texts[1045] = "2019 01 01 01";
    dlg.OnBnClickedRunLaunch();
    const std::string status = ended();
    EXPECT_EQ(status.rfind("Run 2019010100..2019010101 ended with exit status 3: Run stopped: " + inp +
                               ": template " + templ + "20181101000000_M2.0.sacs not loaded",
                           0),
              0u)
        << status;
    EXPECT_NE(status.find(Log()), std::string::npos) << status;

    // One that does not start: no log to name.
    dlg.m_strMatchLocInp = Inp(dir.Path() + "gone/");
    dlg.DoDataExchange(false);
    dlg.OnBnClickedRunLaunch();
    EXPECT_EQ(ended(), "Run 2019010100..2019010101 ended with exit status 1: Run not started: " + inp +
                           ": output folder " + dir.Path() + "gone cannot be used: No such file or directory");
}

// A child run goes on when the dialog that started it is gone, though
// its standard error then leads into a pipe nobody reads: its reason line
// must not kill it. The test stands in for the dialog's parent (a subreaper)
// to see how the child ended.
TEST(QuorvelProgram, RunOutlivesTheDialogThatStartedIt)
{
    const Temp_Dir dir;
    // The child waits on this until the dialog has gone.
    const std::string inp = dir.Path() + "late.inp";
    ASSERT_EQ(mkfifo(inp.c_str(), 0600), 0);
    const std::string pid_file = dir.Path() + "child.pid";
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t dialog = fork();
    if (dialog == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Posix_Launcher launcher(QUORVEL_APP);
        if (!launcher.Launch(inp + ";;;", nullptr)) _exit(1);
        std::ofstream(pid_file) << launcher.Children().at(0).pid;
        _exit(0);
    }
    ASSERT_GT(dialog, 0);
    int status = -1;
    ASSERT_EQ(waitpid(dialog, &status, 0), dialog);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const pid_t child = std::atoi(Read(pid_file).c_str());
    ASSERT_GT(child, 0);
    // Read only now, and refused: the child says why on standard error.
    pid_t ended = 0;
    for (int i = 0; i < 600 && ended == 0; ++i) {
        const int fd = open(inp.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            const char text[] = "not a parameter file\n";
            EXPECT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
            close(fd);
            break;
        }
        ended = waitpid(child, &status, WNOHANG);
        usleep(50000);
    }
    if (ended == 0) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Run_Status::not_started));
}

}  // namespace
