#include "signal/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

TEST(Paths, TakeApart)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* ext;
        const char* title;
        const char* stripped;
    } cases[] = {
        {"C:\\data\\a.sac", "C:\\data\\", "sac", "a.sac", "a"},
        {"data/x/y.sacs", "data/x/", "sacs", "y.sacs", "y"},
        {"a.sac", "", "sac", "a.sac", "a"},
        {"a.b\\c", "a.b\\", "b\\c", "c", "c"},  // the last '.' of the whole path counts
        {".sacs", "", "", ".sacs", ""},
        {"C:\\data\\ev.01.sacs", "C:\\data\\", "sacs", "ev.01.sacs", "ev.01"},
        {"/data/out/", "/data/out/", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Path_Folder(c.path), c.folder) << c.path;
        EXPECT_EQ(Path_Ext(c.path), c.ext) << c.path;
        EXPECT_EQ(Path_Title(c.path, 0), c.title) << c.path;
        EXPECT_EQ(Path_Title(c.path, 1), c.stripped) << c.path;
    }
}

TEST(Paths, EndsWithNoCase)
{
    EXPECT_TRUE(Ends_With_NoCase("X.SACS", ".sacs"));
    EXPECT_TRUE(Ends_With_NoCase("a.Seed", "SEED"));
    EXPECT_FALSE(Ends_With_NoCase("sacs", ".sacs"));
    EXPECT_FALSE(Ends_With_NoCase("x.sac", ".sacs"));
    EXPECT_TRUE(Ends_With_NoCase("anything", ""));
}

TEST(Paths, FileExistsOnlyForReadableRegularFiles)
{
    Temp_Dir dir;
    std::ofstream(dir.Path() + "a.inp") << "x\n";
    std::filesystem::create_directory(dir.Path() + "sub");
    EXPECT_EQ(File_Exists(dir.Path() + "a.inp"), 1);
    EXPECT_EQ(File_Exists(dir.Path() + "sub"), 0);
    EXPECT_EQ(File_Exists(dir.Path()), 0);
    EXPECT_EQ(File_Exists(dir.Path() + "missing.inp"), 0);
    EXPECT_EQ(File_Exists(""), 0);
}

}  // namespace
