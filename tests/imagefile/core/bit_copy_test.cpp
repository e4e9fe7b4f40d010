#include "imagefile/core/bit_copy.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

int Bit(const std::vector<uint8_t>& v, unsigned i) { return v[i / 8] >> (7 - i % 8) & 1; }

TEST(BitCopy, WorkedExamples)
{
    uint8_t source[1] = {0xA0};  // 101
    uint8_t two[2] = {0, 0};
    InsertBits(two, source, 6, 3);
    EXPECT_EQ(two[0], 0x02);
    EXPECT_EQ(two[1], 0x80);
    uint8_t out[1] = {0xFF};
    ExtractBits(out, two, 6, 3);
    EXPECT_EQ(out[0], 0xA0);

    uint8_t run[2] = {0, 0};
    SetBitRun(5, run, 6, 16);
    EXPECT_EQ(run[0], 0x07);
    EXPECT_EQ(run[1], 0xE0);
    uint8_t cut[2] = {0, 0};
    SetBitRun(5, cut, 6, 8);
    EXPECT_EQ(cut[0], 0x07);
    EXPECT_EQ(cut[1], 0x00);
}

// Against a bit-by-bit reading of the definitions, over random offsets and
// counts, with the bytes around the copy checked too.
TEST(BitCopy, MatchesBitByBitReference)
{
    std::mt19937 random(7);  // 32-bit results
    for (int trial = 0; trial < 2000; ++trial) {
        const unsigned offset = static_cast<unsigned>(random() % 8);
        const unsigned count = static_cast<unsigned>(random() % 201);
        std::vector<uint8_t> source(32), destination(32);
        for (auto& b : source) b = uint8_t(random());
        for (auto& b : destination) b = uint8_t(random());

        std::vector<uint8_t> inserted = destination;
        InsertBits(inserted.data(), source.data(), offset, count);
        for (unsigned i = 0; i < 32 * 8; ++i) {
            const bool inside = i >= offset && i < offset + count;
            ASSERT_EQ(Bit(inserted, i), inside ? Bit(source, i - offset) : Bit(destination, i))
                << "insert offset " << offset << " count " << count << " bit " << i;
        }

        std::vector<uint8_t> extracted = destination;
        ExtractBits(extracted.data(), source.data(), offset, count);
        const unsigned touched = (count + 7) / 8 * 8;
        for (unsigned i = 0; i < 32 * 8; ++i) {
            const int expected = i < count ? Bit(source, offset + i) : i < touched ? 0 : Bit(destination, i);
            ASSERT_EQ(Bit(extracted, i), expected) << "extract offset " << offset << " count " << count;
        }

        const auto start = static_cast<unsigned>(random() % 100), limit = static_cast<unsigned>(random() % 240);
        std::vector<uint8_t> run = destination;
        SetBitRun(start, run.data(), count, limit);
        for (unsigned i = 0; i < 32 * 8; ++i) {
            const bool inside = i >= start && i < start + count && i < limit;
            ASSERT_EQ(Bit(run, i), inside ? 1 : Bit(destination, i)) << "run " << start << " " << count;
        }
    }
}

}  // namespace
