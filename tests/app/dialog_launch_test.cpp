// The dialog's "Input file...", "Run / Lunch" and "Go" wired to the launcher.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <utility>

#include "app/dialog_model.h"
#include "tests/app/dialog_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

struct Fake_Launcher final : Launcher {
    std::vector<std::string> arguments;
    std::vector<Child_End> ended;  // handed out by the next Take_Ended
    bool fail = false;
    int fail_after = -1;  // launches that start before every later one fails
    std::vector<Child_End> Take_Ended() override { return std::exchange(ended, {}); }
    bool Launch(const std::string& argument, std::string* error) override
    {
        if (fail || static_cast<int>(arguments.size()) == fail_after) {
            if (error) *error = "cannot start quorvel: no such file";
            return false;
        }
        arguments.push_back(argument);
        return true;
    }
};

class DialogLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::Set_Current_Chooser(&chooser);
        inp = dir.Path() + "run files/MatchLoc.inp";
        std::filesystem::create_directories(dir.Path() + "run files");
        std::ofstream(inp) << "path_templ= t/\n";
    }
    void TearDown() override { platform::Set_Current_Chooser(previous); }

    Temp_Dir dir;
    std::string inp;
    Fake_Window window;
    Fake_Timers timers;
    Fake_Runner runner;
    Fake_Chooser chooser;
    platform::Chooser* previous = nullptr;
    std::shared_ptr<Fake_Launcher> launcher = std::make_shared<Fake_Launcher>();
    int waits = 0;
    std::vector<std::string> opened;
    CQuorvelDlg dlg{window, timers, runner,
                    Quorvel_Commands(
                        launcher, [this](int) { ++waits; },
                        [this](const std::string& path, std::string*) {
                            opened.push_back(path);
                            return true;
                        })};
};

TEST_F(DialogLaunch, GoStartsOneChildPerDayWithThePathAsOneArgument)
{
    dlg.m_strMatchLocInp = inp;
    dlg.DoDataExchange(false);
    window.texts[1044] = "2019 03";
    window.texts[1052] = "day=1,31,+=1";
    dlg.OnBnClickedGo();
    ASSERT_EQ(launcher->arguments.size(), 30u);
    EXPECT_EQ(launcher->arguments.front(), inp + ";2019030100;2019030124;");
    EXPECT_EQ(launcher->arguments.back(), inp + ";2019033000;2019033024;");
    EXPECT_EQ(waits, 29);
    EXPECT_EQ(timers.armed.count(1) + timers.armed.count(2), 0u);  // "Go" runs nothing in the dialog
}

TEST_F(DialogLaunch, RefusalsAndStartFailuresAreShownAndStartNothing)
{
    dlg.m_strMatchLocInp = inp;
    dlg.DoDataExchange(false);
    window.texts[1044] = "2019 03";
    window.texts[1052] = "day=1,31,+=0";
    dlg.OnBnClickedGo();
    EXPECT_TRUE(launcher->arguments.empty());
    EXPECT_NE(dlg.m_strStatus.find("step"), std::string::npos) << dlg.m_strStatus;

    window.texts[1044] = "2019 03 01 00";
    window.texts[1045] = "2019 03 01 05";
    launcher->fail = true;
    dlg.OnBnClickedRunLaunch();
    EXPECT_NE(dlg.m_strStatus.find("cannot start"), std::string::npos);
    EXPECT_TRUE(timers.armed.empty());
}

TEST_F(DialogLaunch, RunLunchStartsOneChildAndArmsTimerOne)
{
    dlg.m_strMatchLocInp = inp;
    dlg.DoDataExchange(false);
    window.texts[1044] = "2019 03 01 00";
    window.texts[1045] = "2019 03 02 00";
    dlg.OnBnClickedRunLaunch();
    ASSERT_EQ(launcher->arguments.size(), 1u);
    EXPECT_EQ(launcher->arguments[0], inp + ";2019030100;2019030200;");
    EXPECT_EQ(timers.armed.count(1), 1u);
}

TEST_F(DialogLaunch, InputFilePresetsTheRangeFromTheChosenPath)
{
    std::filesystem::create_directories(dir.Path() + "Rescan");
    const std::string rescan = dir.Path() + "Rescan/MatchLoc.inp";
    std::ofstream(rescan) << "x= 1\n";
    chooser.answers.push_back(rescan);
    dlg.OnBnClickedInputFile();
    EXPECT_EQ(dlg.m_strMatchLocInp, rescan);
    EXPECT_EQ(dlg.m_strFrom, "0000 00 00 00");
    EXPECT_EQ(dlg.m_strTo, "0000 00 05 00");
    EXPECT_EQ(dlg.m_strRunRange, "num=0,9000,+=500");
    EXPECT_EQ(opened, std::vector<std::string>{rescan});  // opened for editing
}

TEST_F(DialogLaunch, StatusTellsHowTheChildOfRunLunchEnded)
{
    dlg.m_strMatchLocInp = inp;
    dlg.DoDataExchange(false);
    window.texts[1044] = "2019 03 01 00";
    window.texts[1045] = "2019 03 01 24";
    dlg.OnBnClickedRunLaunch();
    ASSERT_EQ(launcher->arguments.size(), 1u);
    EXPECT_EQ(timers.armed.count(kWatch_Timer), 1u);
    dlg.OnTimer(1);  // the child has the run: its end is not known yet
    EXPECT_EQ(dlg.m_strStatus, "Lunch a new run...");
    dlg.OnTimer(kWatch_Timer);  // still running
    EXPECT_EQ(dlg.m_strStatus, "Lunch a new run...");

    // A value being typed survives the status update.
    window.texts[1020] = "0.5";
    launcher->ended.push_back({launcher->arguments[0], W_EXITCODE(3, 0),
                               "toolkit noise\nRun stopped: " + inp + ": template t.sacs not loaded (see /o/ML.log)\n"});
    dlg.OnTimer(kWatch_Timer);
    EXPECT_EQ(dlg.m_strStatus, "Run 2019030100..2019030124 ended with exit status 3: Run stopped: " + inp +
                                   ": template t.sacs not loaded (see /o/ML.log)");
    EXPECT_EQ(window.texts[1003], dlg.m_strStatus);
    EXPECT_EQ(window.texts[1020], "0.5");
    EXPECT_EQ(timers.armed.count(kWatch_Timer), 0u);

    dlg.OnBnClickedRunLaunch();
    launcher->ended.push_back({launcher->arguments[1], W_EXITCODE(0, 0), ""});
    dlg.OnTimer(kWatch_Timer);
    EXPECT_EQ(dlg.m_strStatus, "Ended!");
}

TEST_F(DialogLaunch, StatusTellsHowTheChildrenOfGoEnded)
{
    dlg.m_strMatchLocInp = inp;
    dlg.DoDataExchange(false);
    window.texts[1044] = "2019 03";
    window.texts[1052] = "day=1,4,+=1";
    dlg.OnBnClickedGo();
    ASSERT_EQ(launcher->arguments.size(), 3u);
    EXPECT_EQ(dlg.m_strStatus, "Lunch new runs...");
    launcher->ended.push_back({launcher->arguments[1], W_EXITCODE(0, 0), ""});
    dlg.OnTimer(kWatch_Timer);
    EXPECT_EQ(dlg.m_strStatus, "Run 2019030200..2019030224 completed; 2 of 3 runs still going");
    launcher->ended.push_back({launcher->arguments[0], W_EXITCODE(1, 0), "Run not started: " + inp + ": why\n"});
    launcher->ended.push_back({launcher->arguments[2], W_EXITCODE(0, 0), ""});
    dlg.OnTimer(kWatch_Timer);
    EXPECT_EQ(dlg.m_strStatus,
              "1 of 3 runs failed; last: Run 2019030100..2019030124 ended with exit status 1: Run not started: " +
                  inp + ": why");
    EXPECT_EQ(timers.armed.count(kWatch_Timer), 0u);
}

TEST_F(DialogLaunch, InputFileKeepsValuesTypedInTheOtherFields)
{
    dlg.DoDataExchange(false);
    window.texts[1020] = "0.5";
    chooser.answers.push_back(inp);
    dlg.OnBnClickedInputFile();
    EXPECT_EQ(dlg.m_strMatchLocInp, inp);
    EXPECT_EQ(window.texts[1020], "0.5");  // read by the next command
}

TEST_F(DialogLaunch, SeriesStoppedByAStartFailureSaysSoOnceItsChildrenEnded)
{
    dlg.m_strMatchLocInp = inp;
    dlg.DoDataExchange(false);
    window.texts[1044] = "2019 03";
    window.texts[1052] = "day=1,4,+=1";
    launcher->fail_after = 2;
    dlg.OnBnClickedGo();
    ASSERT_EQ(launcher->arguments.size(), 2u);
    const std::string failure =
        "Cannot start the run \"" + inp + ";2019030300;2019030324;\": cannot start quorvel: no such file";
    EXPECT_EQ(dlg.m_strStatus, failure);
    for (const std::string& a : launcher->arguments) launcher->ended.push_back({a, W_EXITCODE(0, 0), ""});
    dlg.OnTimer(kWatch_Timer);
    EXPECT_EQ(dlg.m_strStatus, "1 of 3 runs failed; last: " + failure);
}

}  // namespace
