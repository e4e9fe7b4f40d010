// The binary CC matrix read back from hand-written reports.
#include "matchloc/similarity/cc_matrix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "matchloc/match_loc.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<unsigned char> Bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string Report(int n, const std::string& blocks)
{
    std::string r = "Cross-Correlation of events waveforms in /ev/\nNumber of events=" + std::to_string(n) +
                    ", number of refference stations=3\nSAC path=\"/ev/\"\n";
    for (int i = 0; i < n; ++i) r += "ev" + std::to_string(i) + ".sacs\n";
    return r + blocks;
}

std::string Block(int i, int j, const char* h)
{
    return "Events[" + std::to_string(i) + ", " + std::to_string(j) + "]\n0.9000 +001 \"XXST1\"\nCC_mean_h = " + h +
           ", CC_mean_a = 0.1000, CC_max =0.9000, CC_min = 0.1000, numSta=1 /3\n\n";
}

// The 28 header bytes for n events, written out by hand.
std::vector<unsigned char> Header(unsigned char n)
{
    return {20, 0, 37, 0, 3, 0, 0, 0, n, 0, n, 0, 1, 0, 0, 0,
            0, 0, 0x7a, 0x44, 0, 0, 0x7a, 0x44, 0, 0, 0x7a, 0x44};
}

void Append_Cells(std::vector<unsigned char>* out, std::initializer_list<int> cells)
{
    for (int c : cells) {
        out->push_back(static_cast<unsigned char>(c & 0xff));
        out->push_back(static_cast<unsigned char>((c >> 8) & 0xff));
    }
}

}  // namespace

TEST(WriteCCMatrix, ByteExactFiles)
{
    struct Case {
        const char* what;
        int n;
        std::string blocks;
        std::initializer_list<int> cells;
    };
    const Case cases[] = {
        {"three events", 3, Block(0, 1, "0.9000") + Block(0, 2, "0.5000") + Block(1, 2, "0.7000"),
         {0, 9000, 5000, 0, 0, 7000, 0, 0, 0}},
        {"one event, no pair", 1, "", {0}},
        {"truncation, a negative CC, a pair without channels, a missing pair", 3,
         Block(0, 1, "0.99999") + "Events[0, 2]\nCC_mean = 0.0 (0.0, 0.0), numSta= 0 / 0\n\n" + Block(1, 2, "-0.2500"),
         {0, 9999, 0, 0, 0, -2500, 0, 0, 0}},
        {"header count above the blocks: full size", 4, Block(0, 1, "0.8123"),
         {0, 8123, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"indices outside the matrix and a summary before any pair are passed over", 2,
         "CC_mean_h = 0.5000, x\n" + Block(0, 7, "0.4000") + Block(-1, 1, "0.4000") + Block(0, 1, "0.3000"),
         {0, 3000, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir dir;
        const std::string report = dir.Path() + "CC_templates.txt";
        std::ofstream(report) << Report(c.n, c.blocks);
        CMatchLoc job;
        std::string error;
        EXPECT_EQ(job.WriteCCMatrix(report, nullptr, &error), c.n);
        EXPECT_FALSE(std::filesystem::exists(CC_Matrix_Path(report)));
        const std::string matrix = CC_Matrix_Path(report);
        EXPECT_EQ(matrix, dir.Path() + "CC_templates.lm3");
        EXPECT_EQ(job.WriteCCMatrix(report, matrix.c_str(), &error), c.n) << error;
        std::vector<unsigned char> expected = Header(static_cast<unsigned char>(c.n));
        Append_Cells(&expected, c.cells);
        EXPECT_EQ(Bytes(matrix), expected);
    }
}

TEST(WriteCCMatrix, RefusedReportsWriteNothing)
{
    Temp_Dir dir;
    const std::string matrix = dir.Path() + "m.lm3";
    const struct {
        const char* what;
        const char* text;  // null: no report file
    } cases[] = {
        {"no report", nullptr},
        {"count 0", "title\nNumber of events=0, number of refference stations=3\nSAC path=\"/\"\n"},
        {"no count line", "title only\n"},
        {"count beyond the 16-bit grid", "t\nNumber of events=40000, x\nSAC path=\"/\"\n"},
        {"fewer names than the count", "t\nNumber of events=5, x\nSAC path=\"/\"\na.sacs\nb.sacs\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string report = dir.Path() + "r.txt";
        std::filesystem::remove(report);
        if (c.text) std::ofstream(report) << c.text;
        CMatchLoc job;
        std::string error;
        EXPECT_EQ(job.WriteCCMatrix(report, matrix.c_str(), &error), 0);
        EXPECT_NE(error.find("r.txt"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(matrix));
    }
    // A matrix that cannot be created: 0 and the reason, nothing left.
    const std::string report = dir.Path() + "ok.txt";
    std::ofstream(report) << Report(2, Block(0, 1, "0.5"));
    CMatchLoc job;
    std::string error;
    const std::string nowhere = dir.Path() + "missing/m.lm3";
    EXPECT_EQ(job.WriteCCMatrix(report, nowhere.c_str(), &error), 0);
    EXPECT_NE(error.find(nowhere), std::string::npos) << error;
}

TEST(CCMatrix, PathAndCells)
{
    EXPECT_EQ(CC_Matrix_Path("/out/CC_templates.txt"), "/out/CC_templates.lm3");
    EXPECT_EQ(CC_Matrix_Path("ab"), "ab.lm3");
    EXPECT_EQ(CC_Matrix_Cell(0.8123f), 8123);
    EXPECT_EQ(CC_Matrix_Cell(1.0f), 10000);
    EXPECT_EQ(CC_Matrix_Cell(0.99999f), 9999);
    EXPECT_EQ(CC_Matrix_Cell(-0.5f), -5000);
    EXPECT_EQ(CC_Matrix_Cell(7.0f), 32767);
}
