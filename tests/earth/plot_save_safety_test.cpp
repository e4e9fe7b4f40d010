// Saving a plot variable or a plot data set over a file the user already has:
// a failed save keeps the old file, and a save through a link writes the file
// the link leads to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "earth/plot_data.h"
#include "earth/plot_var1d.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace {

const std::string kOld = "old bytes the save must not lose\n";

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each saver writes well over a kilobyte.
struct Saver {
    const char* name;
    std::function<int(const std::string& path)> save;
};

const std::vector<Saver>& Savers()
{
    static const std::vector<Saver> savers = {
        {"plot variable, text",
         [](const std::string& path) {
             std::vector<double> values(500);
             for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.1 * static_cast<double>(i);
             ZQ_Var1D v;
             v.Attach("v", "", values.data(), nullptr, 500, 0, 0, 1, 1, 0, 0);
             return v.Save(path, 't', 8, 0);
         }},
        {"plot variable, binary",
         [](const std::string& path) {
             std::vector<double> values(500, 2.5);
             ZQ_Var1D v;
             v.Attach("v", "", values.data(), nullptr, 500, 0, 0, 1, 1, 0, 0);
             return v.Save(path, 'b', 8, 1);
         }},
        {"plot data set",
         [](const std::string& path) {
             ZQ_PlotData plot;
             plot.Resize(2, 200);
             plot.columns_used = 2;
             plot.title = "Model: layers";
             for (int c = 0; c < 2; ++c) {
                 plot.GetColumnVars()[c].count = 200;
                 for (int r = 0; r < 200; ++r) plot.GetColumns()[c][r] = r * (c + 1);
             }
             plot.GetXVar().count = 2;
             return plot.Save(path);
         }},
    };
    return savers;
}

TEST(PlotSaveSafety, FailedSaveKeepsTheOldFile)
{
    for (const Saver& s : Savers()) {
        SCOPED_TRACE(s.name);
        Temp_Dir dir;
        const std::string path = dir.Path() + "plot.out";
        Write(path, kOld);
        EXPECT_EQ(Run_On_Full_Disk(1024, [&] { return s.save(path); }), 0);
        EXPECT_EQ(Read_All(path), kOld);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"plot.out"});
        // With room again the same save succeeds.
        ASSERT_EQ(s.save(path), 1);
        EXPECT_GT(Read_All(path).size(), 1024u);
    }
}

TEST(PlotSaveSafety, SaveThroughALinkWritesTheFileItLeadsTo)
{
    for (const Saver& s : Savers()) {
        SCOPED_TRACE(s.name);
        Temp_Dir dir;
        ASSERT_EQ(s.save(dir.Path() + "direct.out"), 1);
        ASSERT_EQ(mkdir((dir.Path() + "real").c_str(), 0755), 0);
        const std::string target = dir.Path() + "real/plot.out";
        const std::string link = dir.Path() + "link.out";
        Write(target, kOld);
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        ASSERT_EQ(symlink("real/plot.out", link.c_str()), 0);
        ASSERT_EQ(s.save(link), 1);
        EXPECT_EQ(Read_All(target), Read_All(dir.Path() + "direct.out"));
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), "real/plot.out");
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(Names(dir.Path() + "real"), std::vector<std::string>{"plot.out"});
    }
}

// A plot file with a second name, another owner and a group of its own:
// the save writes both names and changes none of that; a failed one keeps
// the old bytes under both names.
TEST(PlotSaveSafety, SaveKeepsOwnerGroupModeAndHardLinks)
{
    for (const Saver& s : Savers()) {
        SCOPED_TRACE(s.name);
        Temp_Dir dir;
        ASSERT_EQ(s.save(dir.Path() + "direct.out"), 1);
        const std::string first = dir.Path() + "plot.out", second = dir.Path() + "other-name.out";
        Write(first, kOld);
        ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
        // Root makes it another user's; anyone else keeps it their own.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(first.c_str(), 65534, 4242), 0);
        }
        ASSERT_EQ(chmod(first.c_str(), 0664), 0);
        struct stat before {};
        ASSERT_EQ(stat(first.c_str(), &before), 0);
        EXPECT_EQ(Run_On_Full_Disk(1024, [&] { return s.save(first); }), 0);
        EXPECT_EQ(Read_All(second), kOld);
        ASSERT_EQ(s.save(first), 1);
        EXPECT_EQ(Read_All(second), Read_All(dir.Path() + "direct.out"));
        struct stat after {};
        ASSERT_EQ(stat(first.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, 0664u);
    }
}

TEST(PlotSaveSafety, WhatIsNoFileIsRefusedAndLeftAlone)
{
    for (const Saver& s : Savers()) {
        SCOPED_TRACE(s.name);
        Temp_Dir dir;
        const std::string folder = dir.Path() + "folder";
        const std::string dangling = dir.Path() + "dangling.out";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(symlink("nowhere/plot.out", dangling.c_str()), 0);
        EXPECT_EQ(s.save(folder), 0);
        EXPECT_EQ(s.save(dangling), 0);
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(std::filesystem::read_symlink(dangling).string(), "nowhere/plot.out");
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"dangling.out", "folder"}));
    }
}

}  // namespace
