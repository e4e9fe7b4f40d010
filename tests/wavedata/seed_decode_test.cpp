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

    // More differences than samples: only `count` are stored, all counted;
    // Xn is the last of the `count`.
    float few[8] = {0, 0, 0, 0, 0, -1, -1, -1};
    EXPECT_EQ(Decode_Steim2(Frame_Of_Nibbles(d, 111), true, 5, few, &why), 7);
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

// A frame that fails its own check is refused with the reason, whatever
// the samples it would give: a last sample other than Xn, a nibble word or
// integration constant marked as holding differences, a Steim-2 word whose
// decode nibble names no packing for its code.
TEST(SeedDecode, SteimFramesThatFailTheirOwnCheckAreRefused)
{
    const int d[7] = {-8, 7, -1, 0, 5, -3, 2};
    auto set_word = [](std::vector<std::uint8_t> f, int k, std::uint32_t w) {
        for (int b = 0; b < 4; ++b) f[static_cast<std::size_t>(4 * k + b)] = static_cast<std::uint8_t>(w >> (24 - 8 * b));
        return f;
    };
    const std::vector<std::uint8_t> good = Frame_Of_Nibbles(d, 110);
    const std::uint32_t w3 = (std::uint32_t{good[12]} << 24) | (std::uint32_t{good[13]} << 16) |
                             (std::uint32_t{good[14]} << 8) | good[15];
    struct Case {
        const char* what;
        std::vector<std::uint8_t> frame;
        int version;
        const char* why;
    };
    const Case cases[] = {
        {"Xn one off", Frame_Of_Nibbles(d, 111), 2, "Steim-2 integrity check failed: last sample 110, Xn 111"},
        {"Xn not the last sample, Steim-1",
         set_word(set_word(set_word(good, 0, (1u << 24) | (1u << 22)), 3, 0x01020304u), 4, 0x05060708u), 1,
         "Steim-1 integrity check failed: last sample 127, Xn 110"},
        {"nibble word marked", set_word(good, 0, (1u << 30) | (3u << 24)), 2, "frame 0: word 0 has code 1"},
        {"X0 marked", set_word(good, 0, (2u << 28) | (3u << 24)), 2, "frame 0: word 1 has code 2"},
        {"Xn marked", set_word(good, 0, (3u << 26) | (3u << 24)), 1, "frame 0: word 2 has code 3"},
        {"code 3 with decode nibble 3", set_word(good, 3, w3 | (3u << 30)), 2,
         "frame 0 word 3: code 3 with decode nibble 3"},
        {"code 2 with decode nibble 0", set_word(set_word(good, 0, 2u << 24), 3, w3 & 0x3FFFFFFFu), 2,
         "frame 0 word 3: code 2 with decode nibble 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float got[7];
        std::string why;
        const int n = c.version == 1 ? Decode_Steim1(c.frame, true, 7, got, &why)
                                     : Decode_Steim2(c.frame, true, 7, got, &why);
        EXPECT_EQ(n, -1);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

}  // namespace
