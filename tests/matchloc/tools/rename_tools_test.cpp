#include "matchloc/tools/rename_tools.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Any_Message_Names(const Rename_Result& r, const std::string& name)
{
    for (const auto& m : r.messages)
        if (m.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(RenameNoReplace, KeepsAnExistingTargetAndMovesOtherwise)
{
    Temp_Dir dir;
    Write(dir.Path() + "a", "source");
    Write(dir.Path() + "b", "target");
    EXPECT_EQ(Rename_No_Replace(dir.Path() + "a", dir.Path() + "b"), EEXIST);
    EXPECT_EQ(Read(dir.Path() + "a"), "source");
    EXPECT_EQ(Read(dir.Path() + "b"), "target");

    EXPECT_EQ(Rename_No_Replace(dir.Path() + "a", dir.Path() + "c"), 0);
    EXPECT_FALSE(fs::exists(dir.Path() + "a"));
    EXPECT_EQ(Read(dir.Path() + "c"), "source");
}

TEST(RenameInFolder, RefusesNamesThatLeaveTheFolder)
{
    Temp_Dir dir;
    fs::create_directory(dir.Path() + "sub");
    const std::string folder = dir.Path() + "sub/";
    Write(folder + "a.sac", "x");
    for (const char* to : {"../a.sac", "/tmp/a.sac", "..", ".", ""}) {
        const std::string message = Rename_In_Folder(folder, "a.sac", to);
        EXPECT_NE(message.find("a.sac"), std::string::npos) << to;
        EXPECT_NE(message.find("would leave the folder"), std::string::npos) << message;
    }
    const std::string outside = Rename_In_Folder(folder, "../sub/a.sac", "b.sac");
    EXPECT_NE(outside.find("\"../sub/a.sac\" in " + folder + ": not a plain file name"), std::string::npos) << outside;
    EXPECT_TRUE(fs::exists(folder + "a.sac"));
    EXPECT_FALSE(fs::exists(dir.Path() + "a.sac"));
    const std::string missing = Rename_In_Folder(folder, "missing.sac", "b.sac");
    EXPECT_NE(missing.find("missing.sac: cannot rename to b.sac (No such file"), std::string::npos) << missing;
}

// Expected names checked with Python's datetime (the date plus the zone
// difference as a timedelta).
TEST(LocalToUTCName, CrossesDayMonthAndYearEnds)
{
    struct Case {
        const char* name;
        float from, to;
        const char* expected;
    };
    const Case cases[] = {
        {"2016_05_16_03_30_00012.sac", 8, 0, "2016_05_15_19_30_00012.sac"},
        {"20170101053000007.seed", 8, 0, "2016_12_31_21_30_00007.seed"},  // year end
        {"2016_03_01_02_00_00001", 8, 0, "2016_02_29_18_00_00001"},        // leap day
        {"2015_03_01_07_59_00001.SAC", 8, 0, "2015_02_28_23_59_00001.SAC"},
        {"2016_12_31_23_00_00003.sac", 0, 8, "2017_01_01_07_00_00003.sac"},
        {"2016_02_28_20_00_00004.sac", 0, 8, "2016_02_29_04_00_00004.sac"},
        {"2016_04_30_20_00_00005.sac", 0, 8, "2016_05_01_04_00_00005.sac"},
        {"2016_ 5_16_ 3_30_   12.sac", 8, 0, "2016_05_15_19_30_00012.sac"},  // old blank form
        {"README.txt", 8, 0, ""},
        {"2016_13_01_00_00_00001.sac", 8, 0, ""},
        {"2016_05_16_03_30.sac", 8, 0, ""},
        // No such day or time: passed over, not moved to a real one.
        {"2019_02_29_10_00_00000.sacs", 8, 0, ""},
        {"2100_02_29_10_00_00000.sacs", 8, 0, ""},
        {"2019_06_31_10_00_00000.sacs", 8, 0, ""},
        {"2019_06_30_24_00_00000.sacs", 8, 0, ""},
        {"2000_02_29_10_00_00000.sacs", 8, 0, "2000_02_29_02_00_00000.sacs"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Local_To_UTC_Name(c.name, c.from, c.to), c.expected) << c.name;
}

TEST(RenameLocalToUTC, RenamesEachFileOnceAndSkipsWhatItCannot)
{
    Temp_Dir dir;
    const std::string f = dir.Path();
    Write(f + "2016_05_16_03_30_00012.sac", "a");
    fs::create_directory(f + "2016_05_15_19_30_00012.sac");  // target taken
    Write(f + "20170101053000007.seed", "b");
    Write(f + "README.txt", "c");

    const Rename_Result r = Rename_Local_To_UTC(f, 8.0f, 0.0f);
    EXPECT_EQ(r.renamed, 1);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_TRUE(Any_Message_Names(r, "2016_05_16_03_30_00012.sac: 2016_05_15_19_30_00012.sac exists already"));
    EXPECT_TRUE(Any_Message_Names(r, "README.txt: no date and time in its name"));
    EXPECT_EQ(Read(f + "2016_05_16_03_30_00012.sac"), "a");
    // The renamed file parses again, yet it is shifted only once.
    EXPECT_EQ(Read(f + "2016_12_31_21_30_00007.seed"), "b");
    EXPECT_EQ(Read(f + "README.txt"), "c");
    EXPECT_EQ(Rename_Local_To_UTC("", 8.0f, 0.0f).renamed, 0);
}

TEST(RenameSACFiles, RenamesLongNamesOfTheDayRange)
{
    Temp_Dir dir;
    const std::string year = dir.Path() + "2016/";
    const std::string leap = year + "20160229/";
    const std::string last = year + "20161231/";
    fs::create_directories(leap);
    fs::create_directories(last);
    Write(leap + "2016.060.00.00.00.0000.XY.ABCD.00.BHZ.D.SAC", "z00");
    Write(leap + "2016.060.00.00.00.0000.XY.ABCD.10.BHZ.D.SAC", "z10");  // same new name
    Write(leap + "20160229.XY.ABCE.BHZ.sac", "short");                  // 24 characters
    Write(leap + "2016.060.00.00.00.0000.XY", "damaged");               // no station
    Write(last + "XY.ABCD.D.2016.366.00000.BHN.SAC", "n");

    const Rename_Result r = Rename_SAC_Files(year, "0101 1231");
    EXPECT_EQ(r.collected, 4);
    EXPECT_EQ(r.renamed, 2);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(Read(leap + "20160229.XY.ABCD.BHZ.sac"), "z00");
    EXPECT_EQ(Read(leap + "2016.060.00.00.00.0000.XY.ABCD.10.BHZ.D.SAC"), "z10");
    EXPECT_EQ(Read(leap + "20160229.XY.ABCE.BHZ.sac"), "short");
    EXPECT_TRUE(
        Any_Message_Names(r, "2016.060.00.00.00.0000.XY.ABCD.10.BHZ.D.SAC: 20160229.XY.ABCD.BHZ.sac exists already"));
    EXPECT_TRUE(Any_Message_Names(r, "2016.060.00.00.00.0000.XY: no network, station and channel in its name"));
    EXPECT_EQ(Read(last + "20161231.XY.ABCD.BHN.sac"), "n");
    // Each day's line counts the files renamed, not the names collected.
    EXPECT_EQ(r.status, leap + ": 1 SAC files have been comverted to SACex file\n" + last +
                            ": 1 SAC files have been comverted to SACex file\n2016 completed\n");

    // A range that ends before the leap day leaves it alone.
    Write(leap + "2016.060.00.00.00.0000.XY.EFGH.00.BHZ.D.SAC", "e");
    const Rename_Result early = Rename_SAC_Files(dir.Path() + "2016", "0101 0228");
    EXPECT_EQ(early.renamed, 0);
    EXPECT_EQ(early.status, "2016 completed\n");
}

TEST(RenameSACFolder, RenamesOldDayFoldersWithoutReplacing)
{
    Temp_Dir dir;
    const std::string f = dir.Path();
    fs::create_directory(f + "20160229.060.000000.000");
    fs::create_directory(f + "20161231.366.000000.000");
    fs::create_directory(f + "20150101.001.000000.000");
    Write(f + "20150101.001.000000.000/kept", "k");
    fs::create_directory(f + "20150101");  // target exists

    const Rename_Result r = Rename_SAC_Folder(f);
    EXPECT_EQ(r.renamed, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(fs::is_directory(f + "20160229"));
    EXPECT_TRUE(fs::is_directory(f + "20161231"));
    EXPECT_EQ(Read(f + "20150101.001.000000.000/kept"), "k");
    EXPECT_TRUE(Any_Message_Names(r, "20150101.001.000000.000: 20150101 exists already"));
    EXPECT_EQ(r.status, "2015 completed\n2016 completed\n2 folders renamed\n");
}

// The years present are handled, whichever they are; names whose date is no
// day, or whose day of year disagrees with it, are named and left alone.
TEST(RenameSACFolder, HandlesEveryYearPresentAndCountsTheFoldersRenamed)
{
    Temp_Dir dir;
    const std::string f = dir.Path();
    for (const char* name : {"20190101.001.000000.000", "20201231.366.000000.000", "19991231.365.000000.000",
                             "20190229.060.000000.000", "20190301.061.000000.000", "2019030.1060.000000.000"})
        fs::create_directory(f + name);
    Write(f + "20210704.185.000000.000", "a file of that name");

    const Rename_Result r = Rename_SAC_Folder(f);
    EXPECT_EQ(r.renamed, 4);
    EXPECT_EQ(r.skipped, 2);
    for (const char* name : {"20190101", "20201231", "19991231"}) EXPECT_TRUE(fs::is_directory(f + name)) << name;
    EXPECT_EQ(Read(f + "20210704"), "a file of that name");
    for (const char* name : {"20190229.060.000000.000", "20190301.061.000000.000", "2019030.1060.000000.000"})
        EXPECT_TRUE(fs::is_directory(f + name)) << name;
    EXPECT_TRUE(Any_Message_Names(r, "20190229.060.000000.000: its date and day of year name no day"));
    EXPECT_TRUE(Any_Message_Names(r, "20190301.061.000000.000: its date and day of year name no day"));
    EXPECT_EQ(r.status, "1999 completed\n2019 completed\n2020 completed\n2021 completed\n4 folders renamed\n");
}
