// The exact bytes the writer produces and the exact pixels the reader
// produces, recorded as hashes: a rewrite of the transforms, the colour
// conversion or the entropy coders for speed must change neither.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "imagefile/jpeg/jpeg.h"
#include "tests/imagefile/jpeg_test_support.h"

namespace {

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// Gradients, a hard-edged disc and full-range noise (so that every Huffman
// category and plenty of FF bytes turn up); bits 8 grey or palette, 24 colour.
void Paint(ImageDescriptor& image, int bits)
{
    const int w = static_cast<int>(Image_Width(&image)), h = static_cast<int>(Image_Height(&image));
    std::mt19937 rng(11);
    for (int i = 0; i < 256; ++i) {
        image.palette[4 * i] = static_cast<std::uint8_t>(i);
        image.palette[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
        image.palette[4 * i + 2] = static_cast<std::uint8_t>(i * 7);
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = Image_Row(&image, y);
        for (int x = 0; x < w * bits / 8; ++x) {
            const bool disc = (x - w) * (x - w) + (y - h / 2) * (y - h / 2) < h * h / 4;
            const int noise = static_cast<int>(rng() % (y < h / 3 ? 256 : 12));
            row[x] = static_cast<std::uint8_t>((disc ? 230 : 3 * x + 2 * y) + noise);
        }
    }
}

TEST(JpegStableOutput, SavedBytes)
{
    struct Case {
        int w, h, bits;
        bool grey;
        int quality, mode;
        std::uint64_t hash;
    } cases[] = {
        {67, 45, 24, false, 85, 0, 11526044238198065006ull}, {67, 45, 24, false, 85, 1, 11876955635004196624ull},
        {67, 45, 24, false, 85, 2, 626482206572959434ull},
        {67, 45, 24, false, 100, 0, 13797875109256619039ull}, {67, 45, 24, false, 3, 0, 14845021521051665604ull},
        {67, 45, 24, false, 3, 1, 3496367995270299356ull},
        {35, 21, 8, true, 75, 0, 13629872223374921659ull}, {35, 21, 8, true, 75, 1, 1257834643982169322ull},
        {35, 21, 8, true, 100, 2, 9871319401530423646ull},
        {50, 33, 8, false, 60, 0, 811155564688801429ull}, {50, 33, 8, false, 60, 1, 5965972744682017412ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.bits) + " q" +
                     std::to_string(c.quality) + " mode " + std::to_string(c.mode));
        ImageDescriptor image;
        ASSERT_EQ(AllocateImage(&image, c.w, c.h, c.bits), 0);
        Paint(image, c.bits);
        if (!c.grey) image.flags = 0;
        EXPECT_EQ(Fnv1a(SaveToMemory(image, c.quality, c.mode)), c.hash);
        FreeImage(&image);
    }
}

TEST(JpegStableOutput, DecodedPixels)
{
    struct Case {
        const char* name;
        std::uint64_t hash;
    } cases[] = {
        {"grey", 597757094976943440ull}, {"s444", 4768449190446345178ull},
        {"s422", 2782609493037636176ull}, {"s420", 2499778058622956340ull},
        {"s420_tall", 10171563735030123099ull}, {"progressive", 16218571024835273329ull},
        {"progressive_grey", 17363422308715358363ull}, {"optimized", 14430015557909262824ull},
        {"restart", 14457945465136364184ull}, {"restart_progressive", 14457945465136364184ull},
        {"qtable16", 6067956016616462859ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegTestImage decoded;
        ASSERT_EQ(DecodeJpegBytes(ReadBytes(JpegFixture(std::string(c.name) + ".jpg")), decoded), 0);
        EXPECT_EQ(Fnv1a(decoded.samples), c.hash);
    }
    // Our own saves: long codes and every category from the noise, and the
    // progressive coder's end-of-band runs.
    ImageDescriptor image;
    ASSERT_EQ(AllocateImage(&image, 203, 125, 24), 0);
    Paint(image, 24);
    const std::uint64_t ours[] = {15452462289199639041ull, 15452462289199639041ull};
    for (int mode : {0, 1}) {
        JpegTestImage decoded;
        ASSERT_EQ(DecodeJpegBytes(SaveToMemory(image, 95, mode), decoded), 0);
        EXPECT_EQ(Fnv1a(decoded.samples), ours[mode]) << "mode " << mode;
    }
    FreeImage(&image);
}

}  // namespace
