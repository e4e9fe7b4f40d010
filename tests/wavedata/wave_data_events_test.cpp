#include "wavedata/wave_data.h"

#include "tests/support/scripted_chooser.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A container whose loader only records what it was asked to load.
class Recording_Data : public ZQ_WaveData {
public:
    int LoadFile(const std::string& path, int clear) override
    {
        loaded.push_back(path);
        EXPECT_EQ(clear, 1);
        return succeed ? 1 : 0;
    }
    std::vector<std::string> loaded;
    bool succeed = true;
};

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(WaveDataEvents, EventNumberFromTheFileName)
{
    struct Case {
        const char* name;
        int number;
    } cases[] = {
        {"/data/ev000123.sac", 123},
        {"/data/ev0012345", 12345},  // no extension
        {"/d.x/ev00012", 12},  // the dot of a folder is no extension
        {"", 0},
    };
    for (const Case& c : cases) {
        ZQ_WaveData data;
        data.file_name = c.name;
        EXPECT_EQ(data.GetEventNumber(), c.number) << c.name;
    }
    ZQ_WaveData data;
    data.event_number = 7;
    EXPECT_EQ(data.GetEventNumber(), 7);
}

TEST(WaveDataEvents, NextEventSkipsMissingNumbersAndRenamesAfterLoading)
{
    Temp_Dir dir;
    const std::string d = dir.Path();
    Touch(d + "ev000100.sac");
    Touch(d + "ev000103.sac");

    Recording_Data data;
    data.file_name = d + "ev000100.sac";
    EXPECT_EQ(data.LoadNextEvent(1, 2), 103);
    ASSERT_EQ(data.loaded, std::vector<std::string>{d + "ev000103.sac"});
    EXPECT_EQ(data.file_name, d + "ev000103.sac");
    EXPECT_EQ(data.event_number, 103);
    EXPECT_FALSE(Exists(d + "ev000100.sac"));
    EXPECT_TRUE(Exists(d + "S_000100.sac"));

    // A load that fails leaves the current file where it is.
    data.succeed = false;
    Touch(d + "ev000104.sac");
    EXPECT_EQ(data.LoadNextEvent(1, 1), -1);
    EXPECT_TRUE(Exists(d + "ev000103.sac"));
    EXPECT_EQ(data.file_name, d + "ev000103.sac");

    // Naming 1 deletes it once the next file has loaded.
    data.succeed = true;
    EXPECT_EQ(data.LoadNextEvent(1, 1), 104);
    EXPECT_FALSE(Exists(d + "ev000103.sac"));

    // Stepping below 0 and names too short for a number end with -1.
    EXPECT_EQ(data.LoadNextEvent(-200, 0), -1);
    data.file_name = d + "a.sac";
    EXPECT_EQ(data.LoadNextEvent(1, 0), -1);
}

TEST(WaveDataEvents, NextEventAsksEveryThousandMisses)
{
    Temp_Dir dir;
    Scripted_Chooser chooser;
    chooser.Answer(true);
    chooser.Answer(false);
    Recording_Data data;
    data.file_name = dir.Path() + "ev000001.sac";
    EXPECT_EQ(data.LoadNextEvent(1, 0), -1);
    EXPECT_EQ(chooser.Asked(), (std::vector<std::string>{"ask: event# 001001 was not found, continue?",
                                                         "ask: event# 002001 was not found, continue?"}));
    EXPECT_TRUE(data.loaded.empty());
}

}  // namespace
