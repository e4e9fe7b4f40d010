#include "imagefile/bmp_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "imagefile/bmp_codec.h"
#include "imagefile/image_errors.h"
#include "tests/imagefile/failing_io.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

struct Image {
    ImageDescriptor d{};
    ~Image() { FreeImage(&d); }
};

// The image depth that takes a file of `bits`.
int Image_Bits_For(int bits) { return bits == 1 ? 1 : bits <= 8 ? 8 : 24; }

// Pillow's decoding of files that Pillow and ImageMagick wrote, and of the
// variants written by the fixture script. Five-bit and six-bit channels widen
// by repeating their bits, where Pillow scales by 255/31 and rounds down: one
// level apart at most.
TEST(BmpLoad, MatchesPillowForEveryVariant)
{
    struct Case {
        const char* name;
        int bits;
        int tolerance;
    } cases[] = {
        {"bmp_pil_1", 1, 0},     {"bmp_pil_8", 8, 0},     {"bmp_pil_grey8", 8, 0}, {"bmp_pil_24", 24, 0},
        {"bmp_pil_32", 32, 0},   {"bmp_im_1", 1, 0},      {"bmp_im_4", 4, 0},      {"bmp_im_8", 8, 0},
        {"bmp_im_rle8", 8, 0},   {"bmp_im_565", 16, 1},   {"bmp_im_555", 16, 1},   {"bmp_im_32", 32, 0},
        {"bmp_im_v5_24", 24, 0}, {"bmp_os2_8", 8, 0},     {"bmp_os2_24", 24, 0},   {"bmp_topdown_24", 24, 0},
        {"bmp_rle4", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Fixture_Path(std::string(c.name) + ".bmp");
        BITMAPINFOHEADER info{};
        ASSERT_EQ(BmpReadInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.biSize, 40u);
        EXPECT_EQ(info.biBitCount, c.bits);
        const Rgb expected = Read_Ppm(Fixture_Path(std::string(c.name) + ".ppm"));
        ASSERT_EQ(info.biWidth, expected.width);
        ASSERT_EQ(info.biHeight, expected.height);

        Image image;
        ASSERT_EQ(AllocateImage(&image.d, info.biWidth, info.biHeight, Image_Bits_For(c.bits)), 0);
        ASSERT_EQ(BmpLoad(path.c_str(), &image.d), 0);
        EXPECT_LE(Max_Difference(To_Rgb(image.d), expected), c.tolerance);
        EXPECT_GE(Max_Difference(To_Rgb(image.d), expected), 0);

        // The same bytes from memory.
        const std::vector<uint8_t> bytes = Read_Bytes(path);
        Image fromMemory;
        ASSERT_EQ(AllocateImage(&fromMemory.d, info.biWidth, info.biHeight, Image_Bits_For(c.bits)), 0);
        if (bytes.size() < 100) {
            EXPECT_EQ(BmpLoadMemory(bytes.data(), bytes.size(), &fromMemory.d), IMG_SHORT_MEMORY_BLOCK);
            continue;
        }
        ASSERT_EQ(BmpLoadMemory(bytes.data(), bytes.size(), &fromMemory.d), 0);
        EXPECT_EQ(0, std::memcmp(fromMemory.d.pixels, image.d.pixels, image.d.header->biSizeImage));
        EXPECT_EQ(fromMemory.d.colorCount, image.d.colorCount);
    }
}

}  // namespace
