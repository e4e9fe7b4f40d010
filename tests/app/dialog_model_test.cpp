#include "app/dialog_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/dialog_fields.h"
#include "tests/app/dialog_fakes.h"
#include "tests/support/temp_dir.h"

namespace {

class DialogModel : public ::testing::Test {
protected:
    void SetUp() override { previous = platform::Set_Current_Chooser(&chooser); }
    void TearDown() override { platform::Set_Current_Chooser(previous); }

    // Types `text` into edit `id` and reads the controls.
    bool Type(int id, const std::string& text)
    {
        window.texts[id] = text;
        return dlg.DoDataExchange(true);
    }

    Fake_Window window;
    Fake_Timers timers;
    Fake_Runner runner;
    Fake_Chooser chooser;
    platform::Chooser* previous = nullptr;
    Dialog_Commands commands;  // nothing wired: every later command unavailable
    CQuorvelDlg dlg{window, timers, runner, commands};
};

// The dialog's design: every exchanged control with its caption, default and
// range, typed in from the design table rather than from the code's table.
struct Row {
    int id;
    const char* caption;
    const char* shown;  // the default as the control shows it
    bool ranged;
    double lo, hi;
    int max_chars;
};
const Row kDesign[] = {
    {1001, "", "", false, 0, 0, 0},  // no limit: set by choosers only
    {1003, "", "", false, 0, 0, 0},
    {1005, "Auto close", "0", false, 0, 0, 0},
    {1006, "Time before P : ", "0.5", true, 0, 100, 0},
    {1007, "Time after P : ", "2.5", false, 0, 0, 0},
    {1008, "Taper : ", "0", true, 0, 0.5, 0},
    {1039, "CC detect : ", "0.4", true, 0.1, 1, 0},
    {1012, "", "", false, 0, 0, 0},
    {1018, "", "", false, 0, 0, 0},
    {1020, "Time shift (second) : ", "1", true, 0.1, 5, 0},
    {1021, "Time window (tS*?) : ", "2.5", false, 0, 0, 0},
    {1022, "E-W", "1", false, 0, 0, 0},
    {1023, "N-S", "1", false, 0, 0, 0},
    {1024, "U-D", "1", false, 0, 0, 0},
    {1027, "<= Max. num. of events ", "200", true, 0, 50000, 0},  // minimum 0: takes the template count
    {1028, "Num. ref. station : ", "3", true, 1, 20, 0},
    {1032, "", "", false, 0, 0, 0},
    {1044, "YYYY mm DD hh :", "", false, 0, 0, 13},
    {1045, "TO", "", false, 0, 0, 13},
    {1047, "Sampling rate : ", "50", true, 10, 1000, 0},
    {1048, "Bandpaas filte : ", "0", true, 0, 10, 0},
    {1049, "", "10", true, 1, 500, 0},
    {1051, "Time zone : ", "8", true, -12, 12, 0},
    {1052, "Auto lunch within\r given month", "day=1,31,+=1", false, 0, 0, 0},
    {1055, "IIR Filter (fL, fH) : ", "0", true, 0, 5, 0},
    {1056, "", "0", true, 0, 100, 0},
    {1040, "CC Rep.Evt : ", "0.95", true, 0.5, 1, 0},
    {1057, "MM DD:", "0101 1231", false, 0, 0, 0},
    {1033, "", "0", false, 0, 0, 0},
    {1060, "Range to Run", "0", false, 0, 0, 0},
    {1061, "", "100", false, 0, 0, 0},
    {1062, "Magnitude", "0", false, 0, 0, 0},
    {1063, "", "8", false, 0, 0, 0},
};

TEST_F(DialogModel, FieldsInExchangeOrderWithCaptionsDefaultsAndRanges)
{
    const auto& specs = Dialog_Field_Specs();
    ASSERT_EQ(specs.size(), std::size(kDesign));
    dlg.OnInitDialog();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const Row& r = kDesign[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(specs[i].id, r.id);
        EXPECT_STREQ(specs[i].caption, r.caption);
        EXPECT_EQ(specs[i].ranged, r.ranged);
        if (r.ranged) {
            EXPECT_EQ(specs[i].min, r.lo);
            EXPECT_EQ(specs[i].max, r.hi);
        }
        EXPECT_EQ(specs[i].max_chars, r.max_chars);
        const bool check = specs[i].type == Field_Type::check;
        EXPECT_EQ(check ? std::to_string(window.checks[r.id]) : window.texts[r.id], r.shown);
    }
    // Read back unchanged, nothing refused.
    EXPECT_TRUE(dlg.DoDataExchange(true));
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(DialogModel, ValidationMessagesAndFocus)
{
    struct Case {
        int id;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {1039, "0.05", "Enter a number between 0.1 and 1."},
        {1008, "0.51", "Enter a number between 0 and 0.5."},
        {1051, "-12.5", "Enter a number between -12 and 12."},
        // Without a range the message names the field.
        {1006, "x", "Time before P: Enter a number."},
        {1007, "", "Time after P: Enter a number."},
        {1006, "1e60", "Time before P: Enter a number."},
        {1021, "2,5", "Time window (tS*?): Enter a number."},
        {1049, "ten", "Bandpaas filte (high): Enter a number."},
        {1056, "x", "IIR Filter fH: Enter a number."},
        {1063, "8..0", "Magnitude (to): Enter a number."},
        {1047, "abc", "Sampling rate: Enter an integer."},
        {1047, "50.5", "Sampling rate: Enter an integer."},
        {1047, "9", "Enter an integer between 10 and 1000."},
        {1028, "99999", "Enter an integer between 1 and 20."},
        {1027, "-1", "Enter an integer between 0 and 50000."},
        {1060, "1.5", "Range to Run (from): Enter an integer."},
        {1061, "-1", "Range to Run (to): Enter an integer."},
        {1061, "4294967296", "Range to Run (to): Enter an integer."},
        {1044, "2019 01 01 000", "YYYY mm DD hh: Enter no more than 13 characters."},
        {1045, "2019 01 01 000", "TO: Enter no more than 13 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Fake_Window w;
        Fake_Timers t;
        CQuorvelDlg d(w, t, runner, commands);
        d.OnInitDialog();
        w.texts[c.id] = c.typed;
        EXPECT_FALSE(d.DoDataExchange(true));
        ASSERT_EQ(w.messages.size(), 1u);
        EXPECT_EQ(w.messages[0], c.message);
        EXPECT_EQ(w.focus, c.id);
    }
    // Blanks around numbers and the limits themselves are accepted.
    dlg.OnInitDialog();
    window.texts[1039] = " 0.1 ";
    window.texts[1028] = "20";
    window.texts[1044] = "2019 01 01 00";
    EXPECT_TRUE(dlg.DoDataExchange(true));
    EXPECT_FLOAT_EQ(dlg.m_fCCDetect, 0.1f);
    EXPECT_EQ(dlg.m_nNumRefSta, 20);
}

TEST_F(DialogModel, FailedExchangeKeepsTheFailingFieldAndThoseAfter)
{
    dlg.OnInitDialog();
    window.texts[1006] = "7";     // before the bad one
    window.texts[1039] = "0.05";  // bad
    window.texts[1020] = "3";     // after
    EXPECT_FALSE(dlg.DoDataExchange(true));
    EXPECT_FLOAT_EQ(dlg.m_fTimeBeforeP, 7.0f);
    EXPECT_FLOAT_EQ(dlg.m_fCCDetect, 0.4f);
    EXPECT_FLOAT_EQ(dlg.m_fTimeShift, 1.0f);

    // "Close" stays open while a field is bad, and closes once it is mended.
    dlg.OnOK();
    EXPECT_EQ(window.end_result, 0);
    window.texts[1039] = "0.5";
    dlg.OnOK();
    EXPECT_EQ(window.end_result, 1);
}

TEST_F(DialogModel, StartedWithoutArgumentIsIdle)
{
    dlg.OnInitDialog();
    EXPECT_EQ(window.texts[1003], "");
    EXPECT_FALSE(window.enabled[1001]);
    EXPECT_TRUE(window.enabled[1044]);
    EXPECT_TRUE(window.enabled[1045]);
    EXPECT_TRUE(timers.armed.empty());
    EXPECT_EQ(dlg.m_nTimerID, 0u);
    ASSERT_EQ(window.combos[1054].size(), 3u);
    EXPECT_EQ(window.combos[1054][window.selection[1054]], "1: Check event SACs");
    ASSERT_EQ(window.combos[1058].size(), 10u);
    EXPECT_EQ(window.combos[1058][window.selection[1058]], "0: Seed to SAC");
    EXPECT_EQ(window.combos[1058][2], "2:  SAC to SACex");
    // One line each: a line break would shift and cut the label.
    EXPECT_EQ(window.combos[1058][7], "7: Renaming seed/SACs frm BTM(+8) to UTM");
    EXPECT_EQ(window.combos[1058][8], "8: Sac to SACs");
    for (const auto& id : {1054, 1058})
        for (const std::string& item : window.combos[id])
            EXPECT_EQ(item.find_first_of("\r\n"), std::string::npos) << item;
}

TEST_F(DialogModel, CommandLineRunStartsOnTimerTwoAndClosesItself)
{
    dlg.m_strMatchLocInp = "/abs/p.inp";
    dlg.m_strFrom = "2019010100";
    dlg.m_strTo = "2019010200";
    dlg.m_bAutoClose = 1;
    dlg.OnInitDialog();
    EXPECT_FALSE(window.enabled[1044]);
    EXPECT_FALSE(window.enabled[1045]);
    EXPECT_EQ(window.texts[1003], "In calculation, taking a few hours to days...");
    EXPECT_EQ(timers.armed, (std::map<unsigned, int>{{2u, 1000}}));
    EXPECT_EQ(dlg.Last_Run_Result(), -1);

    // The run's exit status is carried to the program's.
    runner.status = Run_Status::output_lost;
    dlg.OnTimer(2);
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].inp, "/abs/p.inp");
    EXPECT_EQ(runner.runs[0].from, "2019010100");
    EXPECT_EQ(runner.runs[0].to, "2019010200");
    EXPECT_TRUE(timers.armed.empty());
    EXPECT_EQ(dlg.m_nTimerID, 0u);
    EXPECT_EQ(window.end_result, 1);
    EXPECT_EQ(window.wait_depth, 0);
    EXPECT_EQ(dlg.Last_Run_Result(), 4);
    // A tick that arrives after the run does not run again.
    dlg.OnTimer(2);
    EXPECT_EQ(runner.runs.size(), 1u);

    // Empty hours are passed as empty texts, not as null.
    Fake_Window w;
    Fake_Timers t;
    Fake_Runner r;
    CQuorvelDlg d(w, t, r, commands);
    d.m_strMatchLocInp = "p.inp";
    d.OnInitDialog();
    d.OnTimer(2);
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_FALSE(r.runs[0].from_null);
    EXPECT_EQ(r.runs[0].from, "");
    EXPECT_EQ(w.end_result, 0);  // Auto close off
}

TEST_F(DialogModel, TimerOneRunsHereOnlyWhenNoChildTookTheRun)
{
    struct Case {
        const char* from;
        const char* to;
        bool runs_here;
    };
    const Case cases[] = {
        {"", "", true},
        {"", "2019 01 06 00", true},
        {"2019 01 05 00", "2019 01 06 00", false},
        {"2019 01 05 00", "", false},  // the child has it: no second run here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "|" + c.to);
        Fake_Window w;
        Fake_Timers t;
        Fake_Runner r;
        CQuorvelDlg d(w, t, r, commands);
        d.OnInitDialog();
        d.m_strMatchLocInp = "p.inp";
        d.m_strFrom = c.from;
        d.m_strTo = c.to;
        d.Start_Timer(1);
        EXPECT_EQ(t.armed, (std::map<unsigned, int>{{1u, 500}}));
        d.OnTimer(1);
        ASSERT_EQ(r.runs.size(), c.runs_here ? 1u : 0u);
        if (c.runs_here) {
            EXPECT_TRUE(r.runs[0].from_null && r.runs[0].to_null);
        }
        // A child's end is told by the watch, not 500 ms after its start.
        EXPECT_EQ(w.texts[1003], c.runs_here ? "Ended!" : "");
        EXPECT_TRUE(t.armed.empty());
    }
}

TEST_F(DialogModel, TemplatesPathCountsTemplatesAndKeepsValidationOpen)
{
    for (int files : {250, 3}) {
        SCOPED_TRACE(files);
        Temp_Dir dir;
        const std::string templ = dir.Path() + "templ/";
        std::filesystem::create_directories(templ + "x.sacs");  // a folder: not counted
        std::ofstream(templ + ".hidden.sacs") << "x";          // a dot name: not counted
        std::ofstream(templ + "notes.txt") << "x";
        for (int i = 0; i < files; ++i) std::ofstream(templ + "ev" + std::to_string(i) + ".SACS") << "x";
        Fake_Window w;
        Fake_Timers t;
        CQuorvelDlg d(w, t, runner, commands);
        d.OnInitDialog();
        chooser.answers = {templ};
        d.OnBnClickedTemplatesPath();
        EXPECT_EQ(chooser.titles.back(), "Select the path of template files");
        EXPECT_EQ(d.m_strTemplPath, templ);
        EXPECT_EQ(d.m_strOutPath, dir.Path());
        EXPECT_EQ(d.m_nNumTemplates, static_cast<unsigned>(files));
        EXPECT_EQ(d.m_nMaxEvents, static_cast<unsigned>(files));
        EXPECT_EQ(d.m_nRangeFrom, 1u);
        EXPECT_EQ(d.m_nRangeTo, files < 100 ? static_cast<unsigned>(files) : 100u);
        EXPECT_EQ(w.texts[1033], std::to_string(files));
        // Three templates (below the typed minimum of 10) do not lock the dialog.
        EXPECT_TRUE(d.DoDataExchange(true));
        EXPECT_TRUE(w.messages.empty());
    }

    // A cancelled chooser changes nothing; a set output path is kept.
    dlg.m_strOutPath = "/keep/";
    chooser.answers = {""};
    dlg.OnBnClickedTemplatesPath();
    EXPECT_EQ(dlg.m_strTemplPath, "");
    EXPECT_EQ(dlg.m_nRangeTo, 100u);
    EXPECT_EQ(dlg.m_strOutPath, "/keep/");
}

TEST_F(DialogModel, FolderButtonsKeepValuesTypedInTheOtherFields)
{
    Temp_Dir dir;
    const std::string templ = dir.Path() + "templ/";
    std::filesystem::create_directories(templ);
    for (int id : {1019, 1015}) {
        SCOPED_TRACE(id);
        dlg.OnInitDialog();
        window.texts[1020] = "0.5";  // typed, not yet read
        window.texts[1062] = "1.5";
        chooser.answers = {templ};
        ASSERT_TRUE(dlg.On_Command(id));
        EXPECT_EQ(window.texts[1020], "0.5");
        EXPECT_FLOAT_EQ(dlg.m_fTimeShift, 0.5f);
        EXPECT_EQ(window.texts[1062], "1.5");
        EXPECT_FLOAT_EQ(dlg.m_fMagMin, 1.5f);
        dlg.m_fTimeShift = 1.0f;
        dlg.m_fMagMin = 0.0f;
    }
}

TEST_F(DialogModel, RunHereThatDidNotCompleteSaysHowItEnded)
{
    dlg.OnInitDialog();
    dlg.m_strMatchLocInp = "p.inp";
    runner.status = Run_Status::stopped;
    runner.reason = "Run stopped: p.inp: template t not loaded (see /o/ML.log)\n";
    dlg.Start_Timer(1);
    dlg.OnTimer(1);
    EXPECT_EQ(window.texts[1003],
              "Run ended with exit status 3: Run stopped: p.inp: template t not loaded (see /o/ML.log)");
}

// Hours the launcher writes reach the run carried into the calendar.
TEST_F(DialogModel, CommandLineRunGetsItsHoursCarried)
{
    dlg.m_strMatchLocInp = "p.inp";
    dlg.m_strFrom = "2019022812";
    dlg.m_strTo = "2019 02 28 36";
    dlg.OnInitDialog();
    dlg.OnTimer(2);
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].from, "2019022812");
    EXPECT_EQ(runner.runs[0].to, "2019030112");
}

TEST_F(DialogModel, EventMaximumAcceptsATemplateCountAboveItsTypedTop)
{
    dlg.OnInitDialog();
    dlg.m_nNumTemplates = 60000;
    dlg.m_nMaxEvents = 60000;
    dlg.DoDataExchange(false);
    EXPECT_TRUE(dlg.DoDataExchange(true));
    window.texts[1027] = "60001";
    EXPECT_FALSE(dlg.DoDataExchange(true));
    EXPECT_EQ(window.messages.back(), "Enter an integer between 0 and 60000.");
}

TEST_F(DialogModel, OutPathStoresTheChoiceAndKeepsItWhenCancelled)
{
    dlg.OnInitDialog();
    chooser.answers = {"/data/out"};
    dlg.OnBnClickedOutPath();
    EXPECT_EQ(chooser.titles.back(), "Select the output path for detected event");
    EXPECT_EQ(dlg.m_strOutPath, "/data/out/");
    EXPECT_EQ(window.texts[1012], "/data/out/");
    chooser.answers = {""};
    dlg.OnBnClickedOutPath();
    EXPECT_EQ(dlg.m_strOutPath, "/data/out/");
    EXPECT_EQ(window.texts[1012], "/data/out/");
}

TEST_F(DialogModel, CommandsNotBuiltYetSayItAndStopOnABadField)
{
    const std::pair<int, const char*> buttons[] = {
        {1000, "\"Input file...\" is not available yet."}, {1002, "\"Run / Lunch\" is not available yet."},
        {1004, "\"Go\" is not available yet."},            {1016, "\"Test Run\" is not available yet."},
        {1017, "\"Full Run..\" is not available yet."},    {1029, "\"Clusterize\" is not available yet."},
        {1030, "\"Run..\" is not available yet."},         {1031, "\"Inp file..\" is not available yet."},
        {1046, "\"Do...\" is not available yet."},         {1053, "\"Do...\" is not available yet."},
    };
    dlg.OnInitDialog();
    for (const auto& [id, status] : buttons) {
        window.texts[1003] = "";
        EXPECT_TRUE(dlg.On_Command(id));
        EXPECT_EQ(window.texts[1003], status) << id;
    }
    // A bad field stops every command that reads the controls.
    for (const auto& [id, status] : buttons) {
        window.texts[1003] = "";
        window.texts[1039] = "5";
        window.messages.clear();
        dlg.On_Command(id);
        const bool reads = id != 1000;
        EXPECT_EQ(window.messages.size(), reads ? 1u : 0u) << id;
        EXPECT_EQ(window.texts[1003], reads ? "" : status) << id;
    }
    EXPECT_FALSE(dlg.On_Command(4242));
}

TEST_F(DialogModel, WiredCommandsGetTheValidatedMembers)
{
    Dialog_Commands wired;
    float seen = 0;
    int item = -1;
    wired.clusterize = [&](CQuorvelDlg& d) { seen = d.m_fCCDetect; };
    wired.do_convert = [&](CQuorvelDlg& d) { item = d.Selected_Item(1058); };
    CQuorvelDlg d(window, timers, runner, wired);
    d.OnInitDialog();
    window.texts[1039] = "0.7";
    window.selection[1058] = 8;
    d.OnBnClickedClusterize();
    d.OnBnClickedDoConvert();
    EXPECT_FLOAT_EQ(seen, 0.7f);
    EXPECT_EQ(item, 8);
    EXPECT_EQ(window.texts[1003], "");
}

TEST_F(DialogModel, TwoSACexAsksForItsFilesAndReportsTheOutcome)
{
    dlg.OnInitDialog();
    chooser.answers = {"/run/p.inp", "/t/templ.sacs", "/c/day.sacs"};
    dlg.OnBnClicked2SACex();
    EXPECT_EQ(chooser.titles, (std::vector<std::string>{"Select the MatchLoc.inp file.", "Select template SACex file",
                                                         "Select SACex file to scan"}));
    ASSERT_EQ(runner.scans.size(), 1u);
    EXPECT_EQ(runner.scans[0], (std::vector<std::string>{"/run/p.inp", "/c/day.sacs", "/t/templ.sacs"}));
    EXPECT_EQ(window.texts[1003], "2 SACex: ended; log /out/ML.log");
    EXPECT_EQ(window.wait_depth, 0);

    // A cancelled template or target stops before any work; the parameter
    // file chosen before is kept.
    for (std::deque<std::string> answers : {std::deque<std::string>{""}, std::deque<std::string>{"/t/a.sacs", ""}}) {
        chooser.answers = answers;
        dlg.OnBnClicked2SACex();
        EXPECT_EQ(runner.scans.size(), 1u);
    }
    EXPECT_EQ(dlg.m_strMatchLocInp, "/run/p.inp");

    // An unreadable parameter file is reported.
    runner.result = 0;
    runner.scan_message = "/run/p.inp: cannot be opened";
    chooser.answers = {"/t/templ.sacs", "/c/day.sacs"};
    dlg.OnBnClicked2SACex();
    EXPECT_EQ(window.texts[1003], "2 SACex: /run/p.inp: cannot be opened");

    // Without a parameter file nothing is asked further.
    Fake_Window w;
    CQuorvelDlg d(w, timers, runner, commands);
    d.OnInitDialog();
    chooser.titles.clear();
    chooser.answers = {""};
    d.OnBnClicked2SACex();
    EXPECT_EQ(chooser.titles.size(), 1u);
}

TEST_F(DialogModel, AboutDestroyAndShowStatus)
{
    dlg.OnSysCommand(0x10);
    dlg.OnSysCommand(0x13);
    dlg.OnSysCommand(0xF060);
    EXPECT_EQ(window.abouts, 2);

    dlg.OnInitDialog();
    const int repaints = window.repaints;
    dlg.m_fTaper = 0.25f;
    dlg.ShowStatus("working");
    EXPECT_EQ(window.texts[1003], "working");
    EXPECT_EQ(window.texts[1008], "0.25");
    EXPECT_EQ(window.repaints, repaints + 1);
    dlg.ShowStatus(nullptr);
    EXPECT_EQ(window.texts[1003], "working");

    dlg.m_StationList.push_back(std::make_unique<CStationObj>("XX", "STA"));
    dlg.Start_Timer(1);
    dlg.OnDestroy();
    EXPECT_TRUE(timers.armed.empty());
    EXPECT_TRUE(dlg.m_StationList.empty());

    dlg.OnCancel();
    EXPECT_EQ(window.end_result, 2);
}

}  // namespace
