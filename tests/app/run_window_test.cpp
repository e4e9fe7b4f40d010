// The window a run shows where a display is set (here a virtual one): a
// child of "Run / Lunch" whose window is closed before its run begins ends
// with its one line, and the dialog that started it shows that reason; in
// that window "Run / Lunch" and "Go" start nothing before its own run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/quorvel_program.h"
#include "tests/app/virtual_display.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(RunWindow, ClosedBeforeItsRunBeginsTheRunSaysSoInItsLineAndTheDialogStatus)
{
    Virtual_Display display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    const Scoped_Env shown("DISPLAY", display.Name().c_str());
    const Scoped_Env no_wayland("WAYLAND_DISPLAY", nullptr);
    const Scoped_Env no_platform("QT_QPA_PLATFORM", nullptr);

    // Begun, the run would write its log and complete.
    Temp_Dir dir;
    const std::string inp = dir.Path() + "MatchLoc.inp";
    Write_Report_Hours_Run(dir.Path(), inp);
    const std::string log = dir.Path() + "out/ML_2019010100_2019010101.log";
    const Scoped_Env lsan("LSAN_OPTIONS", Lsan_Options_Beside_DBus(dir.Path()).c_str());
    Launching_Dialog dialog(inp);
    dialog.window.texts[1044] = "2019 01 01 00";
    dialog.window.texts[1045] = "2019 01 01 01";

    const std::string line = "Run not started: " + inp + ": its window was closed before the run began";
    const struct {
        const char* way;
        void (*close)(Virtual_Display&, Window);
    } ways[] = {
        {"Return (Close)", [](Virtual_Display& d, Window w) { d.Press_Key(w, XK_Return); }},
        {"Escape", [](Virtual_Display& d, Window w) { d.Press_Key(w, XK_Escape); }},
        {"the window manager's close", [](Virtual_Display& d, Window w) { d.Ask_To_Close(w); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        std::string status;
        // The run begins about a second after its window shows; on a loaded
        // machine it may begin before the close arrives: then once more.
        for (int attempt = 0; attempt < 3; ++attempt) {
            dialog.dlg.OnBnClickedRunLaunch();
            ASSERT_FALSE(dialog.launcher->Children().empty()) << dialog.dlg.m_strStatus;
            const Window w = display.Wait_For_Window(dialog.launcher->Children().back().pid, 20000);
            ASSERT_NE(w, 0u) << "the run showed no window";
            way.close(display, w);
            status = dialog.Ended();
            if (status.find(" completed") == std::string::npos) break;
            std::filesystem::remove(log);
        }
        EXPECT_EQ(status, "Run 2019010100..2019010101 ended with exit status 1: " + line);
        const Child_Run child = dialog.launcher->Children().back();
        ASSERT_TRUE(WIFEXITED(child.status));
        EXPECT_EQ(WEXITSTATUS(child.status), 1);
        EXPECT_EQ(child.err, line + "\n");
        EXPECT_FALSE(std::filesystem::exists(log));  // nothing scanned, no log begun
    }
}

// Clicked in a run's window before its timer, "Run / Lunch" handed the range
// to a grandchild and took the timer's place: the run ended as if its window
// had been closed. The buttons that start runs wait for the window's own run.
TEST(RunWindow, ButtonsThatStartRunsStartNothingBeforeItsOwnRun)
{
    const Scoped_Env offscreen("QT_QPA_PLATFORM", "offscreen");  // children open no window
    Temp_Dir dir;
    const std::string inp = dir.Path() + "MatchLoc.inp";
    Write_Report_Hours_Run(dir.Path(), inp);

    // As the program sets up a run argument's window.
    Launching_Dialog run(inp);
    run.dlg.m_strFrom = "2019 01 01 00";  // hours as the dialog writes them
    run.dlg.m_strTo = "2019 01 01 01";
    run.dlg.m_bAutoClose = 1;
    run.dlg.OnInitDialog();
    auto state = [](const Fake_Window& w, int id) {
        const auto it = w.enabled.find(id);
        return std::string(it == w.enabled.end() ? "as built" : it->second ? "enabled" : "disabled");
    };
    EXPECT_EQ(state(run.window, 1002), "disabled");
    EXPECT_EQ(state(run.window, 1004), "disabled");
    run.window.texts[1052] = "day=1,2,+=1";
    run.dlg.OnBnClickedRunLaunch();
    run.dlg.OnBnClickedGo();
    EXPECT_TRUE(run.launcher->Children().empty());
    EXPECT_EQ(run.timers.armed, (std::map<unsigned, int>{{2u, 1000}}));

    run.dlg.OnTimer(2);
    ASSERT_EQ(run.runner.runs.size(), 1u);
    EXPECT_EQ(run.runner.runs[0].from, "2019 01 01 00");
    EXPECT_EQ(run.runner.runs[0].to, "2019 01 01 01");
    EXPECT_EQ(run.dlg.Last_Run_Result(), 0);  // its status, not "closed before the run"
    EXPECT_EQ(run.window.end_result, 1);
    // Had Auto close been turned off, the window would stay with its buttons
    // working again.
    EXPECT_EQ(state(run.window, 1002), "enabled");
    EXPECT_EQ(state(run.window, 1004), "enabled");

    // The main dialog's buttons are as they were.
    Launching_Dialog main_dialog("");
    main_dialog.dlg.OnInitDialog();
    EXPECT_EQ(state(main_dialog.window, 1002), "as built");
    EXPECT_EQ(state(main_dialog.window, 1004), "as built");
    main_dialog.dlg.m_strMatchLocInp = inp;
    main_dialog.dlg.DoDataExchange(false);
    main_dialog.window.texts[1044] = "2019 01 01 00";
    main_dialog.window.texts[1045] = "2019 01 01 01";
    main_dialog.dlg.OnBnClickedRunLaunch();
    EXPECT_EQ(main_dialog.launcher->Children().size(), 1u) << main_dialog.dlg.m_strStatus;
    EXPECT_EQ(main_dialog.Ended(), "Ended!");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "out/ML_2019010100_2019010101.log"));
}

}  // namespace
