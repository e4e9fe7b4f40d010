#include "wavedata/seed_decode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One big-endian Steim-2 frame: integration constants 100 and the last
// sample, then one word of code 3, prefix 2: seven 4-bit differences.
std::vector<std::uint8_t> Frame_Of_Nibbles(const int (&d)[7], std::int32_t last)
{
    std::uint32_t w = 2u << 28;
    for (int k = 0; k < 7; ++k) w |= (static_cast<std::uint32_t>(d[k]) & 0xFu) << (24 - 4 * k);
    w |= 2u << 30;
    const std::uint32_t words[16] = {3u << 24, 100, static_cast<std::uint32_t>(last), w};
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t x : words)
        for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<std::uint8_t>(x >> s));
    return bytes;
}

TEST(SeedDecode, SteimTwoNibblesCountsAndShortFrames)
{
    const int d[7] = {-8, 7, -1, 0, 5, -3, 2};
    const auto frame = Frame_Of_Nibbles(d, 110);
    // The first difference is replaced by the integration constant.
    const float want[7] = {100, 107, 106, 106, 111, 108, 110};
    float got[7] = {};
    std::string why;
    EXPECT_EQ(Decode_Steim2(frame, true, 7, got, &why), 7);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(got[k], want[k]) << k;

    // More differences than samples: only `count` are stored, all counted.
    float few[8] = {0, 0, 0, 0, 0, -1, -1, -1};
    EXPECT_EQ(Decode_Steim2(frame, true, 5, few, &why), 7);
    EXPECT_EQ(few[4], 111.0f);
    EXPECT_EQ(few[5], -1.0f);

    // Fewer differences than the header's count, or no whole frame: failure.
    float many[9];
    EXPECT_EQ(Decode_Steim2(frame, true, 9, many, &why), -1);
    EXPECT_NE(why.find("hold 7 samples"), std::string::npos) << why;
    EXPECT_EQ(Decode_Steim1(std::span(frame).first(63), true, 1, many, &why), -1);
    EXPECT_EQ(Decode_Int32(std::span(frame).first(7), true, 2, many, &why), -1);
    EXPECT_EQ(Decode_Seed_Samples(2, frame, true, 1, many, &why), -1);
    EXPECT_NE(why.find("encoding 2"), std::string::npos);
}

}  // namespace
