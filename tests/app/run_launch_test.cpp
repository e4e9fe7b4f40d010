#include "app/run_launch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// A parameter file whose path holds blanks.
struct Inp_File {
    Temp_Dir dir;
    std::string path = dir.Path() + "Match Loc.inp";
    Inp_File() { std::ofstream(path) << "# parameters\n"; }
};

// Records the arguments instead of starting children.
struct Fake_Launcher : Launcher {
    std::vector<std::string> args;
    int fail_at = -1;  // index of the launch that fails
    bool Launch(const std::string& argument, std::string* error) override
    {
        if (static_cast<int>(args.size()) == fail_at) {
            *error = "no such program";
            return false;
        }
        args.push_back(argument);
        return true;
    }
};

TEST(RunLaunch, InputFilePresetsByWholePath)
{
    struct Case {
        const char* path;
        bool numbered;
    } const cases[] = {
        {"D:\\rescan\\MatchLoc.inp", true},
        {"/data/Rescan/MatchLoc.inp", true},
        {"/data/run/MatchLoc_rescan.inp", true},
        {"D:\\runs\\MatchLoc.inp", false},
        {"/data/RESCAN/MatchLoc.inp", false},
    };
    for (const auto& c : cases) {
        const Input_File_Presets p = Input_File_Presets_For(c.path);
        SCOPED_TRACE(c.path);
        if (c.numbered) {
            EXPECT_EQ(p.from, "0000 00 00 00");
            EXPECT_EQ(p.to, "0000 00 05 00");
            EXPECT_EQ(p.run_range, "num=0,9000,+=500");
        } else {
            EXPECT_EQ(p.from, "");
            EXPECT_EQ(p.to, "");
            EXPECT_EQ(p.run_range, "day=1,31,+=1");
        }
    }
}

TEST(RunLaunch, GoChildrenTable)
{
    const Inp_File inp;
    struct Case {
        const char* from;
        const char* range;
        std::size_t count;
        std::vector<std::pair<const char*, const char*>> some;  // leading children, start and end
        std::pair<const char*, const char*> last;
    } const cases[] = {
        {"2019 03", "day=1,31,+=1", 30, {{"2019030100", "2019030124"}, {"2019030200", "2019030224"}},
         {"2019033000", "2019033024"}},
        {"2019 03 05 00", "day=1,2,+=0.25", 4,
         {{"2019030100", "2019030106"}, {"2019030106", "2019030112"}, {"2019030112", "2019030118"}},
         {"2019030118", "2019030124"}},
        // Hour steps: summing 1/24 in float would lose an hour by truncation.
        {"2019 03", "day=1,2,+=0.0416666667", 24, {{"2019030100", "2019030101"}, {"2019030101", "2019030102"}},
         {"2019030123", "2019030124"}},
        {"2019 12", "day=1.5,3,+=0.5", 3, {{"2019120112", "2019120124"}, {"2019120200", "2019120212"}},
         {"2019120212", "2019120224"}},
        {"2019 03", "day=1,3,+=1.5", 2, {{"2019030100", "2019030136"}}, {"2019030212", "2019030248"}},
        // An end hour of three digits would break the ten-digit form: whole days carry over.
        {"2019 03", "day=1,15,+=7", 2, {{"2019030100", "2019030800"}}, {"2019030800", "2019031500"}},
        // A numbered run scans both ends of its range: each child ends
        // before the next begins, and the last ends at the range's end.
        {"0000 00 00 00", "num=0,9000,+=500", 18, {{"0000000000", "0000000499"}, {"0000000500", "0000000999"}},
         {"0000008500", "0000009000"}},
        {"0000 00 00 00", "num=10101,10400,+=100", 3, {{"0000010101", "0000010200"}}, {"0000010301", "0000010400"}},
        {"0000 00 00 00", "num=0,1000,+=300", 4, {{"0000000000", "0000000299"}}, {"0000000900", "0000001000"}},
        {"0000 00 00 00", "num=0,999999,+=5000", 200, {{"0000000000", "0000004999"}}, {"0000995000", "0000999999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " / " + c.range);
        const Go_Plan plan = Plan_Go(inp.path, c.from, c.range);
        ASSERT_FALSE(plan.refused) << plan.status;
        EXPECT_EQ(plan.status, "Lunch new runs...");
        ASSERT_EQ(plan.arguments.size(), c.count);
        for (std::size_t i = 0; i < c.some.size(); ++i)
            EXPECT_EQ(plan.arguments[i], inp.path + ";" + c.some[i].first + ";" + c.some[i].second + ";");
        EXPECT_EQ(plan.arguments.back(), inp.path + ";" + c.last.first + ";" + c.last.second + ";");
    }
}

TEST(RunLaunch, GoRefusalsTable)
{
    const Inp_File inp;
    struct Case {
        const char* inp;  // nullptr: the existing file
        const char* from;
        const char* range;
        const char* status_part;
    } const cases[] = {
        {nullptr, "", "day=1,31,+=1", "You have to specify YYYY mm in the 1st \"YYYY mm DD hh\" text box!"},
        {"", "2019 03", "day=1,31,+=1", "No parameter file"},
        {"/no/such/MatchLoc.inp", "2019 03", "day=1,31,+=1", "/no/such/MatchLoc.inp"},
        {nullptr, "2019 03", "day=1,31,+=0", "step"},
        {nullptr, "2019 03", "day=1,31,+=-1", "step"},
        {nullptr, "2019 03", "day=1,31,+=0.01", "step"},
        {nullptr, "0000 00", "num=0,9000,+=0", "step"},
        {nullptr, "0000 00", "num=0,9000,+=-500", "step"},
        {nullptr, "0000 00", "num=9000,0,+=500", "end"},
        {nullptr, "2019 03", "day=5,5,+=1", "end"},
        {nullptr, "2019 03", "day=0,5,+=1", "first day"},
        {nullptr, "2019 03", "day=1,200,+=1", "beyond day 99"},
        {nullptr, "0000 00", "num=0,999999,+=1", "more than 1000"},
        {nullptr, "0000 00", "num=-500,500,+=500", "0..999999"},
        {nullptr, "0000 00", "num=0,9000", "Cannot read the range"},
        {nullptr, "0000 00", "num=0.5,9000,+=500", "Cannot read the range"},
        {nullptr, "2019 03", "every day", "Cannot read the range"},
        {nullptr, "2019 03", "day=1,nan,+=1", "Cannot read the range"},
        {nullptr, "2019", "day=1,31,+=1", "year and month"},
        {nullptr, "2019 13", "day=1,31,+=1", "year and month"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " / " + c.range);
        const Go_Plan plan = Plan_Go(c.inp ? c.inp : inp.path, c.from, c.range);
        EXPECT_TRUE(plan.refused);
        EXPECT_TRUE(plan.arguments.empty());
        EXPECT_NE(plan.status.find(c.status_part), std::string::npos) << plan.status;
    }
}

TEST(RunLaunch, RunLunchTable)
{
    const Inp_File inp;
    struct Case {
        const char* inp;  // nullptr: the existing file
        const char* from;
        const char* to;
        bool refused;
        const char* argument;  // after "<inp>;", "" for none
        bool run_in_dialog;
        const char* status_part;
    } const cases[] = {
        {nullptr, "2019 01 05 00", "2019 01 06 00", false, "2019010500;2019010600;", false, "Lunch a new run..."},
        {nullptr, "0000 00 00 00", "0000 00 05 00", false, "0000000000;0000000500;", false, "Lunch a new run..."},
        {nullptr, "", "", false, "", true, "In calculation, taking a few hours to days..."},
        {nullptr, "", "2019 01 06 00", false, "", true, "In calculation, taking a few hours to days..."},
        // A start alone would run the start hour in the child and the whole file in the dialog.
        {nullptr, "2019 01 05 00", "", true, "", false, "end"},
        {nullptr, "2019010500", "2019010600", true, "", false, "YYYY mm DD hh"},
        {nullptr, "ab", "", true, "", false, "YYYY mm DD hh"},
        {nullptr, "2019 01 05 00", "2019 01", true, "", false, "The end"},
        {nullptr, "2019 01 05 -1", "2019 01 06 00", true, "", false, "The start"},
        {"", "2019 01 05 00", "2019 01 06 00", true, "", false, ""},
        {"/no/such/MatchLoc.inp", "", "", true, "", false, "/no/such/MatchLoc.inp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " / " + c.to);
        const std::string path = c.inp ? c.inp : inp.path;
        const Run_Lunch_Plan plan = Plan_Run_Lunch(path, c.from, c.to);
        EXPECT_EQ(plan.refused, c.refused);
        EXPECT_EQ(plan.argument, *c.argument ? path + ";" + c.argument : "");
        EXPECT_EQ(plan.run_in_dialog, c.run_in_dialog);
        EXPECT_NE(plan.status.find(c.status_part), std::string::npos) << plan.status;
        if (!*c.status_part) {
            EXPECT_EQ(plan.status, "");
        }
    }
}

TEST(RunLaunch, SeriesIsPacedAndStopsAtAFailedStart)
{
    const Inp_File inp;
    const Go_Plan plan = Plan_Go(inp.path, "2019 03", "day=1,31,+=1");
    Fake_Launcher launcher;
    std::vector<int> waits;
    std::vector<std::string> shown;
    Launch_Report report = Launch_Runs(
        launcher, plan.arguments, [&](int units) { waits.push_back(units); },
        [&](const std::string& s) { shown.push_back(s); });
    EXPECT_FALSE(report.failed);
    EXPECT_EQ(report.started, 30);
    EXPECT_EQ(launcher.args, plan.arguments);
    EXPECT_EQ(waits, std::vector<int>(29, 10000));
    EXPECT_EQ(report.status, "Lunch new runs...");
    EXPECT_EQ(shown.size(), 30u);

    Fake_Launcher failing;
    failing.fail_at = 2;
    waits.clear();
    report = Launch_Runs(failing, plan.arguments, [&](int units) { waits.push_back(units); });
    EXPECT_TRUE(report.failed);
    EXPECT_EQ(report.started, 2);
    EXPECT_EQ(failing.args.size(), 2u);
    EXPECT_EQ(waits.size(), 2u);
    EXPECT_NE(report.status.find(plan.arguments[2]), std::string::npos) << report.status;
    EXPECT_NE(report.status.find("no such program"), std::string::npos) << report.status;
}

}  // namespace

namespace {

TEST(RunLaunch, RunHoursCountOnAsTheTimeFunctionsDo)
{
    const std::pair<const char*, const char*> cases[] = {
        // carried: calendar facts (2019 common, 2020 leap)
        {"2019010124", "2019010200"},
        {"2019013124", "2019020100"},
        {"2019022900", "2019030100"},
        {"2020023000", "2020030100"},
        {"2019 02 30 12", "2019030212"},
        {"2019013148", "2019020200"},
        {"2019010199", "2019010503"},
        {"2019123124", "2020010100"},
        {" 2019129999 ", "2020031203"},
        // already an hour of the calendar, or no date at all: as given
        {"2019010100", "2019010100"},
        {"2020022923", "2020022923"},
        {"2019 1 2 3", "2019 1 2 3"},
        {"0000 00 05 00", "0000 00 05 00"},
        {"0000000500", "0000000500"},
        {"", ""},
        {"abc", "abc"},
        {"2019-01-01", "2019-01-01"},
        {"2019010124x", "2019010124x"},
        {"2019130100", "2019130100"},
        {"2019010024", "2019010024"},
        {"2019 01 01 100", "2019 01 01 100"},
        {"2019 01 -1 30", "2019 01 -1 30"},
        {"9999123124", "9999123124"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(Carry_Run_Hour(text), want) << text;
}

TEST(RunLaunch, ReasonLineIsTheRunsOwnLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"\n  \n", ""},
        {"Run stopped: a.inp: template t not loaded (see /o/x.log)\n", "Run stopped: a.inp: template t not loaded (see /o/x.log)"},
        {"Run not started: a.inp: why\r\nQStandardPaths: toolkit noise\n", "Run not started: a.inp: why"},
        {"first\nlast line without end", "last line without end"},
    };
    for (const auto& [err, want] : cases) EXPECT_EQ(Reason_Line(err), want) << err;
}

Child_End End(const std::string& argument, int exit_code, const std::string& err = "")
{
    return {argument, W_EXITCODE(exit_code, 0), err};
}

TEST(RunLaunch, SeriesStatusTellsHowEachChildEnded)
{
    const std::string a = "/no/such.inp;2019030100;2019030124;";
    const std::string b = "/no/such.inp;2019030200;2019030224;";
    Child_Series one;
    one.started = 1;
    one.Note_End(End(a, 0));
    EXPECT_EQ(one.Status(), "Ended!");

    Child_Series failed;
    failed.started = 1;
    failed.Note_End(End(a, 3, "noise\nRun stopped: /no/such.inp: file gone (see /o/ML.log)\n"));
    EXPECT_EQ(failed.Status(),
              "Run 2019030100..2019030124 ended with exit status 3: Run stopped: /no/such.inp: file gone (see /o/ML.log)");

    Child_Series killed;
    killed.started = 1;
    killed.Note_End({a, SIGKILL, ""});
    EXPECT_EQ(killed.Status(), "Run 2019030100..2019030124 was killed by signal 9");

    Child_Series three;
    three.started = 3;
    three.Note_End(End(a, 1, "Run not started: /no/such.inp: unreadable\n"));
    EXPECT_EQ(three.Status(), "Run 2019030100..2019030124 ended with exit status 1: Run not started: "
                              "/no/such.inp: unreadable; 2 of 3 runs still going");
    three.Note_End(End(b, 0));
    EXPECT_EQ(three.Status(), "Run 2019030200..2019030224 completed; 1 of 3 runs still going");
    three.Note_End(End(b, 0));
    EXPECT_EQ(three.Status(), "1 of 3 runs failed; last: Run 2019030100..2019030124 ended with exit status 1: "
                              "Run not started: /no/such.inp: unreadable");
}

}  // namespace
