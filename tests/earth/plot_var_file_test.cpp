// Saving and loading the values of a plotting variable.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "earth/plot_var1d.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace {

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool Same_Bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

ZQ_Var1D Over(std::vector<double>& values, int count, int kind)
{
    ZQ_Var1D v;
    v.Attach("v", "", values.data(), nullptr, count, kind, 0, 1, 1, 0, 0);
    return v;
}

TEST(PlotVarFile, TextFileOfRealValues)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "v.txt";
    std::vector<double> values{1.5, 2};
    ASSERT_EQ(Over(values, 2, 0).Save(path, 't', 8, 0), 1);
    EXPECT_EQ(Read_All(path), "0.000000e+00\n0 1.500000e+00\n1 2.000000e+00\n");

    std::vector<double> back(2, -1);
    double head = -1;
    ASSERT_EQ(Over(back, 2, 0).Load(path, &head, 't', 8), 1);
    EXPECT_EQ(back, values);
    EXPECT_EQ(head, 0);
}

TEST(PlotVarFile, SinglePrecisionBinaryOfComplexValues)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "c.bin";
    std::vector<double> pairs{0.1, -2.5, 1e10, 3};
    ASSERT_EQ(Over(pairs, 2, 1).Save(path, 'b', 4, 7.25), 1);
    EXPECT_EQ(Read_All(path).size(), 8u + 8 * 2);
    std::vector<double> back(4);
    double head = 0;
    ASSERT_EQ(Over(back, 2, 1).Load(path, &head, 'b', 4), 1);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(back[i], static_cast<float>(pairs[i]));
    EXPECT_EQ(head, 7.25);
}

TEST(PlotVarFile, RoundTripsKeepEveryBit)
{
    const double awkward[] = {std::numeric_limits<double>::denorm_min(), -0.0, std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::min(), 0.1, -1.0 / 3, 1e-300, 6.02214076e23,
                              std::numeric_limits<double>::infinity()};
    struct Case {
        char mode;
        int kind;
    };
    Temp_Dir dir;
    for (const Case c : {Case{'t', 0}, Case{'t', 1}, Case{'t', 2}, Case{'b', 0}, Case{'b', 1}, Case{'b', 2}}) {
        SCOPED_TRACE(std::string(1, c.mode) + " kind " + std::to_string(c.kind));
        const int numbers = c.kind == 0 ? 1 : c.kind + 1;
        std::vector<double> values(awkward, awkward + 9 / numbers * numbers);
        const int count = static_cast<int>(values.size()) / numbers;
        const std::string path = dir.Path() + "round";
        ASSERT_EQ(Over(values, count, c.kind).Save(path, c.mode, 8, -1e-310), 1);
        std::vector<double> back(values.size(), 42);
        double head = 0;
        std::string error;
        ASSERT_EQ(Over(back, count, c.kind).Load(path, &head, c.mode, 8, &error), 1) << error;
        EXPECT_TRUE(Same_Bits(back, values));
        EXPECT_TRUE(Same_Bits({head}, {-1e-310}));
    }
}

TEST(PlotVarFile, DamagedFilesAreRefusedAndChangeNothing)
{
    struct Case {
        const char* name;
        char mode;
        std::string bytes;
        const char* says;
    };
    const std::string bin(8 + 3 * 8, '\0');
    const Case cases[] = {
        {"text ends early", 't', "0\n0 1\n1 2\n", "ends after 2 of 3"},
        {"text not a number", 't', "0\n0 1\n1 x\n2 3\n", "line 3"},
        {"text one field", 't', "0\n0 1\n1\n2 3\n", "line 3"},
        {"text index not whole", 't', "0\n0 1\n1.5 2\n2 3\n", "whole index"},
        {"text empty", 't', "", "line 1"},
        {"text with a zero byte", 't', std::string("0\n0 1\n1 2\n2 3\0", 14), "not a text"},
        {"binary short", 'b', bin.substr(1), "31 bytes"},
        {"binary empty", 'b', "", "0 bytes"},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "bad";
        Write(path, c.bytes);
        std::vector<double> values{7, 8, 9};
        double head = 5;
        std::string error;
        EXPECT_EQ(Over(values, 3, 0).Load(path, &head, c.mode, 8, &error), 0);
        EXPECT_EQ(error.find(path), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(values, (std::vector<double>{7, 8, 9}));
        EXPECT_EQ(head, 5);
    }
}

TEST(PlotVarFile, FilesHoldingMoreValuesGiveTheFirstCount)
{
    // The variable's own count decides how much is read.
    std::string doubles(8, '\0');
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0}) doubles.append(reinterpret_cast<const char*>(&v), 8);
    std::string floats;
    const double head = 0.5;
    floats.append(reinterpret_cast<const char*>(&head), 8);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) floats.append(reinterpret_cast<const char*>(&v), 4);
    struct Case {
        const char* name;
        char mode;
        int size;
        std::string bytes;
        double head;
    };
    const Case cases[] = {
        {"text, two more lines", 't', 8, "0.5\n0 1\n1 2\n2 3\n3 4\n4 5\n", 0.5},
        {"text, then anything", 't', 8, "0.5\n0 1\n1 2\n2 3\nnot a value\n\x01\x02", 0.5},
        {"text without the last newline", 't', 8, "0.5\n0 1\n1 2\n2 3", 0.5},
        {"doubles, two more", 'b', 8, doubles, 0},
        {"doubles, one byte more", 'b', 8, doubles.substr(0, 8 + 3 * 8 + 1), 0},
        {"floats, one more", 'b', 4, floats, 0.5},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "long";
        Write(path, c.bytes);
        std::vector<double> values{7, 8, 9, 10};
        double read_head = -1;
        std::string error;
        EXPECT_EQ(Over(values, 3, 0).Load(path, &read_head, c.mode, c.size, &error), 1) << error;
        EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 10}));
        EXPECT_EQ(read_head, c.head);
    }
}

TEST(PlotVarFile, NothingToSaveOrNowhereToSave)
{
    Temp_Dir dir;
    std::vector<double> values{1};
    std::string error;
    const std::string nowhere = dir.Path() + "no/such/folder/v.txt";
    EXPECT_EQ(Over(values, 1, 0).Save(nowhere, 't', 8, 0, &error), 0);
    EXPECT_EQ(error.find(nowhere), 0u);
    EXPECT_EQ(ZQ_Var1D{}.Save(dir.Path() + "empty.txt", 't', 8, 0), 0);
    double head = 0;
    EXPECT_EQ(Over(values, 1, 0).Load(dir.Path() + "missing.txt", &head, 't', 8, &error), 0);
    EXPECT_NE(error.find("missing.txt"), std::string::npos);
}

}  // namespace
