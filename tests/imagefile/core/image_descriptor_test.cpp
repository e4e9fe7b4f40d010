#include "imagefile/core/image_descriptor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "imagefile/core/image_errors.h"

namespace {

struct Image {
    ImageDescriptor d{};
    ~Image() { FreeImage(&d); }
};

TEST(AllocateImage, ResultsSizesAndGreyRamp)
{
    struct Case {
        int width, height, bits;
        int result, heldBits, rowBytes, colors;
    } cases[] = {
        {20, 3, 1, 0, 1, 4, 2},           {33, 3, 1, 0, 1, 8, 2},
        {3, 2, 24, 0, 24, 12, 0},         {5, 2, 4, 0, 8, 8, 256},
        {7, 1, 16, 0, 16, 16, 0},         {5, 5, 2, IMG_BAD_DEPTH, 0, 0, 0},
        {5, 5, 32, IMG_BAD_DEPTH, 0, 0, 0}, {0, 5, 32, IMG_BAD_DEPTH, 0, 0, 0},
        {5, 5, 0, IMG_BAD_DEPTH, 0, 0, 0},  {0, 5, 8, IMG_BAD_ARGUMENT, 0, 0, 0},
        {5, -3, 8, IMG_BAD_ARGUMENT, 0, 0, 0}, {-5, 3, 8, IMG_BAD_ARGUMENT, 0, 0, 0},
        // Sizes whose block does not fit 32 bits are refused as too large,
        // not wrapped and not taken for a failed allocation.
        {0x7FFFFFFF, 0x7FFFFFFF, 24, IMG_TOO_LARGE, 0, 0, 0},
        {65536, 65536, 8, IMG_TOO_LARGE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Image image;
        image.d.colorCount = 99;
        ASSERT_EQ(AllocateImage(&image.d, c.width, c.height, c.bits), c.result) << c.width << "x" << c.bits;
        if (c.result != 0) {
            EXPECT_EQ(image.d.header, nullptr);
            EXPECT_EQ(image.d.colorCount, 0);
            continue;
        }
        const BITMAPINFOHEADER& h = *image.d.header;
        EXPECT_EQ(h.biBitCount, c.heldBits);
        EXPECT_EQ(image.d.rowBytes, c.rowBytes);
        EXPECT_EQ(image.d.colorCount, c.colors);
        EXPECT_EQ(h.biClrUsed, uint32_t(c.colors));
        EXPECT_EQ(h.biSizeImage, uint32_t(c.rowBytes * c.height));
        EXPECT_EQ(image.d.right, uint32_t(c.width - 1));
        EXPECT_EQ(image.d.bottom, uint32_t(c.height - 1));
        const bool grey = c.heldBits != 24;
        EXPECT_EQ(image.d.flags, grey ? uint32_t(IMG_GRAY_SCALE) : 0u);
        EXPECT_EQ(IsGrayImage(&image.d), grey ? 1 : 0);
        for (int i = 0; i < c.colors; ++i)
            EXPECT_EQ(image.d.palette[4 * i + 2], i * (c.colors == 2 ? 255 : 1));
        EXPECT_EQ(CheckImage1or8or16or24(&image.d), 0);
    }
}

// Images as large as the area limits allow are allocated when the memory is
// there; the size limit is the caller's, and a refusal by it is not a
// failed allocation.
TEST(ImageSizeLimit, LargeImagesAllocateAndTheLimitIsTheCallers)
{
    const uint64_t physical = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    EXPECT_GE(ImageSizeLimit(), physical / 4);
    EXPECT_GE(ImageSizeLimit(), uint64_t{1} << 30);
    Image large;
    if (ImageSizeLimit() < 19000ull * 57000 + 1064) GTEST_SKIP() << "under 4.4 GB of memory";
    ASSERT_EQ(AllocateImage(&large.d, 19000, 19000, 24), IMG_OK);
    EXPECT_EQ(large.d.header->biSizeImage, 19000u * 57000u);
    FreeImage(&large.d);

    const uint64_t before = SetImageSizeLimit(uint64_t{1} << 20);
    EXPECT_EQ(ImageSizeLimit(), uint64_t{1} << 20);
    EXPECT_EQ(AllocateImage(&large.d, 1000, 1000, 24), IMG_TOO_LARGE);
    EXPECT_EQ(large.d.header, nullptr);
    EXPECT_EQ(AllocateImage(&large.d, 500, 500, 8), IMG_OK);
    FreeImage(&large.d);
    EXPECT_EQ(SetImageSizeLimit(0), uint64_t{1} << 20);
    EXPECT_EQ(ImageSizeLimit(), before);
}

// Blocks from 32 MiB on are mapped by the library itself: on either side of
// that size a block comes zero-filled, is live over exactly the bytes asked
// for (not the whole mapping) and is freed.
TEST(AllocateImage, BlocksEitherSideOfTheMappedSize)
{
    for (const int height : {8191, 8192}) {
        SCOPED_TRACE(height);
        Image image;
        ASSERT_EQ(AllocateImage(&image.d, 4096, height, 8), IMG_OK);
        const uint8_t* pixels = image.d.pixels;
        const size_t bytes = image.d.header->biSizeImage;
        EXPECT_EQ(bytes, 4096u * uint32_t(height));
        EXPECT_TRUE(std::all_of(pixels, pixels + bytes, [](uint8_t b) { return b == 0; }));
        image.d.pixels[bytes - 1] = 1;
        EXPECT_EQ(CheckImage8or24(&image.d), IMG_OK);
        // One row more than the block holds is past its end.
        image.d.header->biHeight = height + 1;
        EXPECT_EQ(CheckImage8or24(&image.d), IMG_BAD_ARGUMENT);
        image.d.header->biHeight = height;
        const ImageDescriptor stale = image.d;
        FreeImage(&image.d);
        EXPECT_EQ(image.d.header, nullptr);
        ImageDescriptor copy = stale;
        EXPECT_EQ(CheckImage8or24(&copy), IMG_UNREADABLE_PIXELS);
    }
}

TEST(CheckImage, AreaLimitsAndDepths)
{
    Image wide8, wide1;
    ASSERT_EQ(AllocateImage(&wide8.d, 40000, 1, 8), 0);
    ASSERT_EQ(AllocateImage(&wide1.d, 40000, 1, 1), 0);
    for (uint32_t right : {32767u, 32768u}) {
        wide8.d.right = wide1.d.right = right;
        EXPECT_EQ(CheckImage1or8or24(&wide8.d), right == 32767u ? 0 : IMG_BAD_ARGUMENT);
        EXPECT_EQ(CheckImage1or8or24(&wide1.d), 0);
    }

    Image image;
    ASSERT_EQ(AllocateImage(&image.d, 20, 10, 8), 0);
    image.d.left = 10;
    image.d.right = 2;
    EXPECT_EQ(CheckImage8or24(&image.d), 0);
    EXPECT_EQ(image.d.left, 2u);
    EXPECT_EQ(image.d.right, 10u);
    image.d.bottom = 10;
    EXPECT_EQ(CheckImage8or24(&image.d), IMG_BAD_ARGUMENT);
    image.d.bottom = 9;
    EXPECT_EQ(CheckImage(&image.d, 1u << 24), IMG_BAD_DEPTH);
    image.d.header->biCompression = 1;
    EXPECT_EQ(CheckImage(&image.d, 1u << 24), IMG_COMPRESSED_PIXELS);
    image.d.header->biCompression = 0;

    // A header claiming more rows than the block holds is refused.
    image.d.header->biHeight = 11;
    EXPECT_EQ(CheckImage8or24(&image.d), IMG_BAD_ARGUMENT);
    image.d.header->biHeight = 10;

    uint8_t foreign[64] = {};
    ImageDescriptor stray = image.d;
    stray.pixels = foreign;
    EXPECT_EQ(CheckImage8or24(&stray), IMG_UNREADABLE_PIXELS);
    stray.pixels = nullptr;
    EXPECT_EQ(CheckImage8or24(&stray), IMG_UNREADABLE_PIXELS);
    stray.pixels = image.d.pixels;
    stray.header = nullptr;
    EXPECT_EQ(CheckImage8or24(&stray), IMG_BAD_ARGUMENT);
}

TEST(IsGrayImage, RampOfTheImagesOwnDepth)
{
    Image one;
    ASSERT_EQ(AllocateImage(&one.d, 4, 4, 1), 0);
    EXPECT_EQ(IsGrayImage(&one.d), 1);
    for (int c = 0; c < 3; ++c) {
        one.d.palette[c] = 255;
        one.d.palette[4 + c] = 0;
    }
    EXPECT_EQ(IsGrayImage(&one.d), 0);

    Image eight;
    ASSERT_EQ(AllocateImage(&eight.d, 4, 4, 8), 0);
    eight.d.colorCount = 16;
    EXPECT_EQ(IsGrayImage(&eight.d), 1);  // levels 0..15
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) eight.d.palette[4 * i + c] = uint8_t(17 * i);
    EXPECT_EQ(IsGrayImage(&eight.d), 0);  // 0, 17, .., 255 is not the 8-bit ramp
    eight.d.colorCount = 257;             // more than the table holds
    EXPECT_EQ(IsGrayImage(&eight.d), 0);

    Image sixteen;
    ASSERT_EQ(AllocateImage(&sixteen.d, 4, 4, 16), 0);
    EXPECT_EQ(IsGrayImage(&sixteen.d), 1);
    sixteen.d.flags = 0;
    EXPECT_EQ(IsGrayImage(&sixteen.d), 0);
}

TEST(GrayStep, PerDepth)
{
    const int expected[] = {255, 255, 85, 36, 17, 8, 4, 2, 1, 1, 1};
    for (int bits = 0; bits <= 10; ++bits) EXPECT_EQ(GrayStep(bits), expected[bits]) << bits;
}

TEST(FreeImage, ClearedAndForeignDescriptors)
{
    ImageDescriptor cleared{};
    FreeImage(&cleared);
    EXPECT_EQ(cleared.header, nullptr);

    BITMAPINFOHEADER foreign{};
    ImageDescriptor stray{};
    stray.header = &foreign;
    FreeImage(&stray);  // not ours: left alone
    EXPECT_EQ(stray.header, &foreign);
}

}  // namespace
