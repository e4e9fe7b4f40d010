#include "platform/list_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

TEST(WildcardMatch, WindowsMeaning)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"a.sacs", "*.sacs", true},      {"A.SACS", "*.sacs", true},
        {"a.sacs.bak", "*.sacs", false}, {"a.sac", "*.sacs", false},
        {"noext", "*.*", true},          {"a.b.c", "*.*", true},
        {"x2019y", "*2019*.*", true},    {"x2019y.sta", "*2019*.*", true},
        {"ab", "a?", true},              {"a", "a?", false},
        {"abc", "a?", false},            {"20190101.XY.AB.sac", "2019????.*.AB.*", true},
        {"", "*", true},                 {"a", "", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*c", false},
        {"mississippi", "m*iss*ppi", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::Wildcard_Match(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(ListFiles, SortedMatchesWithoutFoldersOrDotNames)
{
    Temp_Dir dir;
    for (const char* name : {"b.sacs", "A.sacs", "a.SACS", "c.txt", ".x.sacs", "_1.sacs", "Z.sacs"})
        std::ofstream(dir.Path() + name) << "x";
    std::filesystem::create_directory(dir.Path() + "f.sacs");
    auto cwd = std::filesystem::current_path();

    // Byte order after lower-casing puts '_' (95) before every letter, where
    // raw byte order would put it between 'Z' and 'a'; ties by the raw bytes.
    EXPECT_EQ(platform::List_Files(dir.Path(), "*.sacs"),
              (Strings{"_1.sacs", "A.sacs", "a.SACS", "b.sacs", "Z.sacs"}));
    platform::List_Options all;
    all.skip_dot_names = false;
    all.skip_folders = false;
    EXPECT_EQ(platform::List_Files(dir.Path().substr(0, dir.Path().size() - 1), "*.SACS", all),
              (Strings{".x.sacs", "_1.sacs", "A.sacs", "a.SACS", "b.sacs", "f.sacs", "Z.sacs"}));
    EXPECT_EQ(platform::List_Files(dir.Path(), "*.*").size(), 6u);
    EXPECT_EQ(std::filesystem::current_path(), cwd);

    std::string error = "stale";
    EXPECT_TRUE(platform::List_Files(dir.Path(), "*.none", {}, &error).empty());
    EXPECT_EQ(error, "");
    EXPECT_TRUE(platform::List_Files(dir.Path() + "missing/", "*", {}, &error).empty());
    EXPECT_NE(error.find("missing"), std::string::npos);
}

// A FIFO's opening waits for a writer: a caller that reads every file
// listed asks for regular files only and hears of the rest. By default the
// listing is as it was.
TEST(ListFiles, RegularFilesOnlyLeavesOutFifosAndLinksToNothing)
{
    Temp_Dir dir;
    std::ofstream(dir.Path() + "a.sac") << "x";
    ASSERT_EQ(::mkfifo((dir.Path() + "f.sac").c_str(), 0644), 0);
    std::filesystem::create_symlink("a.sac", dir.Path() + "l.sac");
    std::filesystem::create_symlink("gone.sac", dir.Path() + "d.sac");
    std::filesystem::create_directory(dir.Path() + "dir.sac");

    EXPECT_EQ(platform::List_Files(dir.Path(), "*.sac"), (Strings{"a.sac", "d.sac", "f.sac", "l.sac"}));
    Strings others{"kept"};
    platform::List_Options regular;
    regular.regular_files_only = true;
    regular.not_regular = &others;
    EXPECT_EQ(platform::List_Files(dir.Path(), "*.sac", regular), (Strings{"a.sac", "l.sac"}));
    EXPECT_EQ(others, (Strings{"kept", "d.sac", "f.sac"}));
    // Folders not skipped are no regular files either.
    others.clear();
    regular.skip_folders = false;
    EXPECT_EQ(platform::List_Files(dir.Path(), "*.sac", regular), (Strings{"a.sac", "l.sac"}));
    EXPECT_EQ(others, (Strings{"d.sac", "dir.sac", "f.sac"}));
}

}  // namespace
