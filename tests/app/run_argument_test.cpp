#include "app/run_argument.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    const char* what;
    std::vector<const char*> args;  // after the program name
    bool run;
    const char* inp;
    const char* from;
    const char* to;
};

TEST(RunArgument, CommandLineTable)
{
    const Case cases[] = {
        {"no argument", {}, false, "", "", ""},
        {"plain path without ';'", {"/run/MatchLoc.inp"}, false, "", "", ""},
        {"';' first", {";2019010100;2019010200;"}, false, "", "", ""},
        {"ten-digit hours", {"C:\\run\\MatchLoc.inp;2019010100;2019010200;"}, true, "C:\\run\\MatchLoc.inp",
         "2019010100", "2019010200"},
        {"absolute path is no switch", {"/abs/path/MatchLoc.inp;2019010100;2019010200;"}, true,
         "/abs/path/MatchLoc.inp", "2019010100", "2019010200"},
        {"hours with blanks, path with blanks", {"/my runs/Match Loc.inp;2019 01 02 00;2019 01 03 00;"}, true,
         "/my runs/Match Loc.inp", "2019 01 02 00", "2019 01 03 00"},
        {"empty hours", {"p.inp;;;"}, true, "p.inp", "", ""},
        {"third ';' missing", {"p.inp;2019010100;2019010200"}, true, "p.inp", "2019010100", "2019010200"},
        {"only the first ';'", {"p.inp;2019010100"}, true, "p.inp", "2019010100", ""},
        {"nothing after the path", {"p.inp;"}, true, "p.inp", "", ""},
        {"text after the third ';' ignored", {"p.inp;a;b;c;d"}, true, "p.inp", "a", "b"},
        {"switches skipped", {"-v", "--x", "p.inp;2019010100;2019010101;"}, true, "p.inp", "2019010100",
         "2019010101"},
        {"only the first non-switch counts", {"plain", "p.inp;1;2;"}, false, "", "", ""},
        {"an empty argument is no argument", {""}, false, "", "", ""},
        {"an empty argument does not hide the run", {"", "-v", "p.inp;1;2;"}, true, "p.inp", "1", "2"},
        {"a field longer than 127 characters stays whole",
         {"/a/very/long/folder/name/that/goes/on/and/on/and/on/and/on/and/on/and/on/and/on/and/on/and/on/and/on/"
          "and/on/and/on/MatchLoc.inp;;;"},
         true,
         "/a/very/long/folder/name/that/goes/on/and/on/and/on/and/on/and/on/and/on/and/on/and/on/and/on/and/on/"
         "and/on/and/on/MatchLoc.inp",
         "", ""},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"quorvel"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Run_Argument r = Parse_Run_Argument(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(r.run, c.run) << c.what;
        EXPECT_EQ(r.inp, c.inp) << c.what;
        EXPECT_EQ(r.from, c.from) << c.what;
        EXPECT_EQ(r.to, c.to) << c.what;
    }
}

// A dialog nobody sees is never closed: without a run the program must not
// open one.
TEST(RunArgument, DialogCanBeSeen)
{
    const struct {
        const char* display;
        const char* wayland;
        const char* platform;
        bool seen;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"", "", "", false},
        {":0", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true},
        {nullptr, nullptr, "xcb", true},
        {":0", nullptr, "offscreen", false},
        {nullptr, nullptr, "minimal", false},
        {":0", nullptr, "offscreen:fontconfig", false},
        {":0", nullptr, "offscreen;xcb", false},
        {":0", nullptr, "xcb;offscreen", true},
        // The toolkit matches platform names in any case.
        {":0", nullptr, "Offscreen", false},
        {nullptr, nullptr, "MINIMAL", false},
        {":0", nullptr, "OffScreen:fontconfig;xcb", false},
        {nullptr, nullptr, "XCB", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dialog_Can_Be_Seen(c.display, c.wayland, c.platform), c.seen)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.platform ? c.platform : "-");
}

}  // namespace
