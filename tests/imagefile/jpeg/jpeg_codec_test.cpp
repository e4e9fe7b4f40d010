#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

#include "imagefile/core/image_errors.h"
#include "imagefile/jpeg/jpeg.h"
#include "imagefile/jpeg/jpeg_codec.h"
#include "tests/imagefile/jpeg_test_support.h"

namespace {

// The integer IDCT stays within 1 of the exact transform (T.81 A.3.3)
// computed in double precision.
TEST(JpegInverseDct, WithinOneOfTheExactTransform)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coefficient(-60, 60);
    std::uint16_t ones[64];
    for (auto& q : ones) q = 1;
    for (int trial = 0; trial < 200; ++trial) {
        std::int16_t coef[64] = {};
        for (int k = 0; k < 64; ++k)
            if (rng() % 3 == 0 || k == 0) coef[k] = static_cast<std::int16_t>(coefficient(rng) * (k == 0 ? 8 : 1));
        std::uint8_t out[64];
        JpegInverseDct(coef, ones, out, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                double sum = 0;
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u) {
                        const double cu = u ? 1 : M_SQRT1_2, cv = v ? 1 : M_SQRT1_2;
                        sum += cu * cv * coef[v * 8 + u] * std::cos((2 * x + 1) * u * M_PI / 16) *
                               std::cos((2 * y + 1) * v * M_PI / 16);
                    }
                const double exact = std::clamp(sum / 4 + 128, 0.0, 255.0);
                ASSERT_LE(std::abs(out[y * 8 + x] - exact), 1.0) << trial;
            }
    }
}

TEST(JpegInverseDct, DcOnlyBlock)
{
    std::int16_t coef[64] = {8};
    std::uint16_t quant[64];
    for (auto& q : quant) q = 1;
    std::uint8_t out[64];
    JpegInverseDct(coef, quant, out, 8);
    for (std::uint8_t v : out) EXPECT_EQ(v, 129);
}

TEST(JpegColour, ConversionPoints)
{
    struct Case {
        std::uint8_t y, cb, cr;
        int b, g, r;
    } cases[] = {{128, 128, 128, 128, 128, 128}, {255, 128, 255, 255, 164, 255}, {0, 128, 0, 0, 91, 0}};
    for (const Case& c : cases) {
        std::uint8_t bgr[3];
        JpegYccToBgr(&c.y, &c.cb, &c.cr, bgr, 1);
        EXPECT_EQ(bgr[0], c.b);
        EXPECT_EQ(bgr[1], c.g);
        EXPECT_EQ(bgr[2], c.r);
    }
}

TEST(JpegHuffTable, RefusesTablesThatAreNotPrefixCodes)
{
    const std::uint8_t values[256] = {1, 2, 3, 4};
    struct Case {
        std::uint8_t counts[16];
        bool isDc;
        bool ok;
    } cases[] = {
        {{3}, false, false},                       // three codes of one bit
        {{2}, false, true},                        // both one-bit codes
        {{0, 4, 1}, false, false},                 // 4 two-bit codes leave none for 3 bits
        {{0, 0, 0, 0, 0, 0, 0, 255, 2}, false, false},  // more than 256 values
        {{1, 1}, true, true},
    };
    for (const Case& c : cases) {
        JpegHuffTable table;
        EXPECT_EQ(BuildJpegHuffTable(table, c.counts, values, c.isDc), c.ok);
    }
    // A DC table may not hold a size category above 15.
    const std::uint8_t big[2] = {0, 16};
    const std::uint8_t counts[16] = {0, 2};
    JpegHuffTable table;
    EXPECT_FALSE(BuildJpegHuffTable(table, counts, big, true));
    EXPECT_TRUE(BuildJpegHuffTable(table, counts, big, false));
}

// Position of the first marker FF m at or after `from`.
size_t FindMarker(const std::vector<std::uint8_t>& bytes, int m, size_t from = 0)
{
    for (size_t i = from; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == m) return i;
    return bytes.size();
}

int LoadResult(const std::vector<std::uint8_t>& bytes)
{
    JpegTestImage decoded;
    return DecodeJpegBytes(bytes, decoded);
}

// Damaged headers and selectors end the load with -43.
TEST(JpegLoad, ChecksSelectorsAndScanParameters)
{
    const std::vector<std::uint8_t> s420 = ReadBytes(JpegFixture("s420.jpg"));
    const std::vector<std::uint8_t> prog = ReadBytes(JpegFixture("progressive.jpg"));
    struct Edit {
        const char* what;
        const std::vector<std::uint8_t>* base;
        int marker;
        size_t offset;  // from the marker
        std::uint8_t value;
    } edits[] = {
        {"DHT selector 4", &s420, 0xC4, 4, 0x04},
        {"DHT class 2", &s420, 0xC4, 4, 0x20},
        {"DQT selector 4", &s420, 0xDB, 4, 0x04},
        {"DQT precision 2", &s420, 0xDB, 4, 0x20},
        {"frame quant selector 5", &s420, 0xC0, 12, 5},
        {"scan DC selector 4", &s420, 0xDA, 6, 0x40},
        {"scan AC table undefined", &s420, 0xDA, 6, 0x03},
        {"scan unknown component", &s420, 0xDA, 5, 9},
        {"sampling 3x1 under 2x2", &s420, 0xC0, 14, 0x31},
        {"sampling 0", &s420, 0xC0, 11, 0x02},
        {"DC scan with Se 1", &prog, 0xDA, 12, 1},
        {"DC scan Ah 2 Al 0", &prog, 0xDA, 13, 0x20},
        {"DC scan Al 14", &prog, 0xDA, 13, 0x0E},
    };
    for (const Edit& e : edits) {
        std::vector<std::uint8_t> bytes = *e.base;
        const size_t at = FindMarker(bytes, e.marker);
        ASSERT_LT(at + e.offset, bytes.size()) << e.what;
        bytes[at + e.offset] = e.value;
        EXPECT_EQ(LoadResult(bytes), IMG_BAD_JPEG) << e.what;
    }
    std::vector<std::uint8_t> zeroWidth = s420;
    const size_t sof = FindMarker(zeroWidth, 0xC0);
    zeroWidth[sof + 7] = zeroWidth[sof + 8] = 0;
    ImageDescriptor image;
    ASSERT_EQ(AllocateImage(&image, 37, 23, 24), 0);
    EXPECT_EQ(JpegLoadMemory(zeroWidth.data(), zeroWidth.size(), &image), IMG_BAD_ARGUMENT);
    FreeImage(&image);
}

// Entropy-coded data cut short or damaged end with -62 (never a crash or a
// hang); a progressive file cut after its first complete scan still loads.
TEST(JpegLoad, DamagedDataEndsTheLoad)
{
    for (const char* name : {"s420.jpg", "restart.jpg", "grey.jpg"}) {
        const std::vector<std::uint8_t> whole = ReadBytes(JpegFixture(name));
        const size_t sos = FindMarker(whole, 0xDA);
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(sos + 40));
        EXPECT_EQ(LoadResult(cut), IMG_BAD_DATA) << name;
        EXPECT_EQ(JpegDetailCode(), -101) << name;
    }
    const std::vector<std::uint8_t> prog = ReadBytes(JpegFixture("progressive.jpg"));
    const size_t second = FindMarker(prog, 0xDA, FindMarker(prog, 0xDA) + 2);
    std::vector<std::uint8_t> firstScanOnly(prog.begin(), prog.begin() + static_cast<long>(second + 30));
    EXPECT_EQ(LoadResult(firstScanOnly), 0);
    EXPECT_EQ(JpegDetailCode(), -101);
    firstScanOnly.resize(FindMarker(prog, 0xDA) + 20);
    EXPECT_EQ(LoadResult(firstScanOnly), IMG_BAD_DATA);
}

// The detail code is the calling thread's: a damaged load on one thread
// tells another thread nothing.
TEST(JpegLoad, DetailCodeIsPerThread)
{
    const std::vector<std::uint8_t> whole = ReadBytes(JpegFixture("s420.jpg"));
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(FindMarker(whole, 0xDA) + 40));
    int failed = 0, other = 1;
    std::thread([&] {
        EXPECT_EQ(LoadResult(cut), IMG_BAD_DATA);
        failed = JpegDetailCode();
    }).join();
    std::thread([&] { other = JpegDetailCode(); }).join();
    EXPECT_EQ(failed, -101);
    EXPECT_EQ(other, 0);
}

}  // namespace
