#include "wavedata/cm6.h"
#include "wavedata/gse2_writer.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/text_file.h"

namespace {

std::string Pack(std::vector<int> v)
{
    std::string out;
    EXPECT_TRUE(Pack_Cm6(v.data(), static_cast<int>(v.size()), &out, 2));
    return out;
}

// Independent CM6 decoder following the GSE2.1 description: 6-bit
// characters, continuation bit 32, sign bit 16 in the first character.
std::vector<std::int64_t> Decode_Cm6(const std::string& text)
{
    const std::string alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::vector<std::int64_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') { ++i; continue; }
        int c = static_cast<int>(alphabet.find(text[i++]));
        const bool neg = c & 16;
        std::int64_t m = c & 15;
        while (c & 32) {
            while (text[i] == '\n') ++i;
            c = static_cast<int>(alphabet.find(text[i++]));
            m = (m << 5) | (c & 31);
        }
        out.push_back(neg ? -m : m);
    }
    // two integration passes
    for (int p = 0; p < 2; ++p)
        for (std::size_t k = 1; k < out.size(); ++k) out[k] += out[k - 1];
    return out;
}

}  // namespace

TEST(Cm6, WorkedExampleAndCharacterCounts)
{
    EXPECT_EQ(Pack({0, 1, -1, 16, -16, 600}), "+-HUHlFUo6");
    // one value, so the differences are the value itself
    struct { int v; std::size_t chars; } cases[] = {{15, 1}, {16, 2}, {511, 2}, {512, 3}, {-512, 3},
                                                     {(1 << 29) - 1, 6}};
    for (auto c : cases) EXPECT_EQ(Pack({c.v}).size(), c.chars) << c.v;
    // a second difference beyond 29 bits cannot be carried
    std::string out = "x";
    std::vector<int> big = {1 << 29};
    EXPECT_FALSE(Pack_Cm6(big.data(), 1, &out, 2));
    EXPECT_EQ(out, "x");
}

TEST(Cm6, DifferenceAndIntegrateAreInverse)
{
    std::vector<int> v = {5, -7, 2147483647, -2147483647 - 1, 3};
    const auto orig = v;
    Difference_Ints(v.data(), 5);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], -12);
    Integrate_Ints(v.data(), 5);
    EXPECT_EQ(v, orig);
}

TEST(Cm6, WriteSplitsLinesAndRoundTrips)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "/cm6.txt";
    std::vector<float> s(300);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>((i * 7919) % 13) - 6.0f;  // small: 1 char each
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    EXPECT_EQ(Write_Cm6(f, s.data(), 300), 300);
    std::fclose(f);
    const auto lines = Lines(Read_All(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 132u);
    EXPECT_EQ(lines[1].size(), 132u);
    EXPECT_EQ(lines[2].size(), 36u);

    std::vector<float> wide = {1.9f, -2.9f, 100000.5f, -3e6f, 123456.0f, 0.0f, 7.0f};
    f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    Write_Cm6(f, wide.data(), 7);
    std::fclose(f);
    EXPECT_EQ(Decode_Cm6(Read_All(path)), (std::vector<std::int64_t>{1, -2, 100000, -3000000, 123456, 0, 7}));
}

TEST(Gse2, ChecksumFollowsTheModuloRule)
{
    // Straight from the definition: reduce each sample and the running sum
    // modulo 10^8 (sign of the dividend), absolute value at the end.
    auto reference = [](const std::vector<int>& v) {
        long long cs = 0;
        for (int x : v) {
            long long s = x;
            if (s >= 100000000 || s <= -100000000) s = s % 100000000;
            cs += s;
            if (cs >= 100000000 || cs <= -100000000) cs = cs % 100000000;
        }
        return static_cast<int>(cs < 0 ? -cs : cs);
    };
    const std::vector<std::vector<int>> cases = {
        {1, 2, 3},
        {-5, -6},
        {99999999, 1, 5},
        {2147483647, 2147483647, -2147483647 - 1},
        {-99999999, -99999999, 3},
    };
    for (const auto& v : cases) EXPECT_EQ(Gse2_Checksum(v.data(), static_cast<int>(v.size())), reference(v));
    const std::vector<int> v = {99999999, 1, 5};
    EXPECT_EQ(Gse2_Checksum(v.data(), 3), 5);
    const std::vector<int> w = {-7, 2};
    EXPECT_EQ(Gse2_Checksum(w.data(), 2), 5);
}

TEST(Gse2, StartTimeIsLoweredToAWholeSecond)
{
    ZQ_WaveHeader h;
    h.ACQUISITION_DATE = "2013/04/20";
    h.ACQUISITION_TIME = "08:02:47.123";
    const Gse2_Start s = Gse2_Start_Time(h, 100, 250);
    EXPECT_EQ(s.first, 200);
    EXPECT_EQ(s.hour, 8);
    EXPECT_EQ(s.minute, 2);
    EXPECT_EQ(s.second, 49);
    EXPECT_EQ(s.file_name, "201304200802.GSE");
    // a rate below 1 per second leaves first alone instead of dividing by 0
    EXPECT_EQ(Gse2_Start_Time(h, 0, 250).first, 250);
}

TEST(Gse2, WritesIntAndCm6Messages)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    data.GetWaveHeader().ACQUISITION_DATE = "2013/04/20";
    data.GetWaveHeader().ACQUISITION_TIME = "08:02:47";
    auto tr = std::make_unique<ZQ_WaveTrace>();
    tr->GetTraceHeader().LINE_ID = "BHZ01:BHZ";
    tr->GetTraceHeader().SAMPLE_INTERVAL = 0.01;
    std::vector<float> s(25);
    for (int i = 0; i < 25; ++i) s[static_cast<std::size_t>(i)] = static_cast<float>(i * 1000 - 7000) + 0.7f;
    ASSERT_TRUE(tr->SetSize(25));
    std::copy(s.begin(), s.end(), tr->GetData());
    data.AddTrace(std::move(tr));

    std::vector<int> ints(25);
    Samples_To_Ints(s.data(), 25, ints.data());
    const std::string chk = "CHK2 " + std::to_string(Gse2_Checksum(ints.data(), 25));

    ASSERT_TRUE(Write_Gse2(dir.Path() + "/x.gse", &data.GetWaveHeader(), data.GetTraceList(), 0, 0, "INT"));
    auto lines = Lines(Read_All(dir.Path() + "/201304200802.GSE"));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "BEGIN GSE2.1");
    EXPECT_EQ(lines[2], "MSG_ID 2013/04/20_08:02 QRX_NDC");
    EXPECT_EQ(lines[3], "DATA_TYPE WAVEFORM GSE2.1:INT");
    EXPECT_EQ(lines[5].substr(0, 44), "WID2 2013/04/20 08:02:47.000 BHZ01 BHZ      ");
    EXPECT_NE(lines[5].find("INT 00000025 0100.000000"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[6].substr(0, 14), "STA2 Unkown   ");
    EXPECT_EQ(lines[7], "DAT2");
    EXPECT_EQ(lines[8].size(), 20u * 9u);
    EXPECT_EQ(lines[8].substr(0, 18), "-0006999 -0005999 ");
    EXPECT_EQ(lines[9].size(), 5u * 9u);
    EXPECT_EQ(lines[10], chk);
    EXPECT_NEAR(data.GetTrace(0)->GetTraceHeader().calibration_factor, 500000.0 / 3.141592653589793, 1e-9);

    ASSERT_TRUE(Write_Gse2(dir.Path() + "/x.gse", &data.GetWaveHeader(),
                           data.GetTraceList(), 0, 0, "CM6"));
    lines = Lines(Read_All(dir.Path() + "/201304200802.GSE"));
    ASSERT_EQ(lines.size(), 10u);
    std::vector<std::int64_t> expect(ints.begin(), ints.end());
    EXPECT_EQ(Decode_Cm6(lines[8]), expect);
    EXPECT_EQ(lines[9], chk);
}
