#include "signal/choosers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scripted_chooser.h"
#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

TEST(Choosers, HeadlessCancelsEverything)
{
    std::string folder = "kept";
    EXPECT_EQ(Browse_Folder("Pick", &folder), 0);
    EXPECT_EQ(folder, "kept");
    EXPECT_EQ(Select_Folder("Pick", 1), "");
    EXPECT_EQ(Select_File("Pick", "(*.inp)|*.inp||"), "");
}

TEST(Choosers, SelectFolderEndsWithTheSeparatorOfThePath)
{
    Scripted_Chooser chooser;
    chooser.Pick("D:\\wave");
    chooser.Pick("D:/wave");
    chooser.Pick("/data/wave");
    chooser.Pick("/");
    chooser.Cancel();
    chooser.Pick_Without_Path();
    EXPECT_EQ(Select_Folder("Template folder", 0), "D:\\wave\\");
    EXPECT_EQ(Select_Folder("x", 0), "D:/wave/");
    EXPECT_EQ(Select_Folder("x", 0), "/data/wave/");
    EXPECT_EQ(Select_Folder("x", 0), "/");
    EXPECT_EQ(Select_Folder("x", 0), "");
    EXPECT_EQ(Select_Folder("x", 0), "");  // an item without a file-system path
    ASSERT_EQ(chooser.Asked().size(), 6u);
    EXPECT_EQ(chooser.Asked()[0], "folder: Template folder");
}

TEST(Choosers, BrowseFolderKeepsTheBufferUnlessAPathIsChosen)
{
    Scripted_Chooser chooser;
    chooser.Pick_Without_Path();
    chooser.Pick("/data/in");
    std::string folder = "before";
    EXPECT_EQ(Browse_Folder("t", &folder), 0);
    EXPECT_EQ(folder, "before");
    EXPECT_EQ(Browse_Folder("t", &folder), 1);
    EXPECT_EQ(folder, "/data/in");
}

TEST(Choosers, SelectFolderAsksBeforeAFolderOfSg2Files)
{
    Temp_Dir dir;
    std::ofstream(dir.Path() + "a.sg2") << "x";
    std::ofstream(dir.Path() + "B.SG2") << "x";
    std::ofstream(dir.Path() + ".hidden.sg2") << "x";
    std::ofstream(dir.Path() + "c.sac") << "x";
    std::filesystem::create_directory(dir.Path() + "d.sg2");
    std::string folder = dir.Path().substr(0, dir.Path().size() - 1);  // as a chooser gives it
    std::string question = "ask: 2 sg2 file found in " + dir.Path() + ", are you sure?";

    Scripted_Chooser chooser;
    chooser.Pick(folder);
    chooser.Answer(false);
    EXPECT_EQ(Select_Folder("Output", 1), "");
    chooser.Pick(folder);
    chooser.Answer(true);
    EXPECT_EQ(Select_Folder("Output", 1), dir.Path());
    chooser.Pick(folder);
    EXPECT_EQ(Select_Folder("Output", 0), dir.Path());  // no warning asked for
    EXPECT_EQ(chooser.Asked(), (Strings{"folder: Output", question, "folder: Output", question,
                                        "folder: Output"}));
}

TEST(Choosers, SelectFile)
{
    Scripted_Chooser chooser;
    chooser.Pick("/data/MatchLoc.inp");
    chooser.Cancel();
    chooser.Pick_Without_Path();
    EXPECT_EQ(Select_File("Parameter file", "(*.inp)|*.inp||"), "/data/MatchLoc.inp");
    EXPECT_EQ(Select_File("Parameter file", "(*.inp)|*.inp||"), "");
    EXPECT_EQ(Select_File("Parameter file", "(*.inp)|*.inp||"), "");
    EXPECT_EQ(chooser.Asked()[0], "file: Parameter file (*.inp)|*.inp||");
}

}  // namespace
