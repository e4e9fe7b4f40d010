// The quorvel program's exit status and messages, started as a launcher
// starts it: the run argument as one argv element, no shell, and here with
// no display, so a run goes offscreen and the bare program cannot open its
// dialog.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "tests/support/temp_dir.h"

namespace {

TEST(QuorvelProgram, ExitStatusTellsWhetherTheRunStarted)
{
    Temp_Dir dir;
    const std::string folder = dir.Path() + "my runs/";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(dir.Path() + "out");
    // A run that only reports the hours (run_flat 2): no template needed,
    // and here a data folder without files. Only
    // the parameter file's own path holds blanks: its fields are one word.
    const std::string inp = folder + "Match Loc.inp";
    std::filesystem::create_directories(dir.Path() + "data");
    std::ofstream(inp) << Report_Hours_Inp(dir.Path());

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

int Catalogue_Lines(const std::string& text)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.rfind("2019 01 01 ", 0) == 0;
    return n;
}

// The bundled example as a batch scheduler runs it: one hour of it, the
// output in a folder of the test, the exit status and the one line on
// standard error telling how each run ended.
class UnattendedExample : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(Out()); }

    std::string Out() const { return dir.Path() + "out/"; }
    std::string Log() const { return Out() + "ML_2019010100_2019010101.log"; }

    // The example's parameter file with absolute folders.
    std::string Inp(const std::string& path_out, const std::string& templates = QUORVEL_EXAMPLES "templates/",
                    const std::vector<std::pair<std::string, std::string>>& more = {})
    {
        std::string text = Read(QUORVEL_EXAMPLES "MatchLoc.inp");
        const auto put = [&](const std::string& key, const std::string& value) {
            const std::size_t at = text.find("\n" + key);
            ASSERT_NE(at, std::string::npos) << key;
            text.replace(at + 1, text.find('\n', at + 1) - at - 1, key + value);
        };
        put("path_templ= ", templates);
        put("path_cont= ", QUORVEL_EXAMPLES "continuous/");
        put("path_out= ", path_out);
        put("1D_velmod= ", QUORVEL_EXAMPLES "model.txt");
        for (const auto& [key, value] : more) put(key, value);
        const std::string path = dir.Path() + "MatchLoc.inp";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    Outcome Run_Hour(const std::string& inp) { return Start({inp + ";2019010100;2019010101;"}, dir.Path()); }

    Temp_Dir dir;
};

TEST_F(UnattendedExample, CompleteRunEndsWithZeroAndSaysNothing)
{
    const Outcome run = Run_Hour(Inp(Out()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Catalogue_Lines(Read(Out() + "ML_detect.eqt")), 3);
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
