#include "imagefile/bmp/bmp_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "imagefile/bmp/bmp_codec.h"
#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_errors.h"
#include "tests/imagefile/failing_io.h"
#include "tests/imagefile/format_test_support.h"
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

// A BMP file of the given header fields, colour table and pixel bytes.
std::vector<uint8_t> Bmp(int width, int height, int bits, int compression, std::vector<uint8_t> table,
                         std::vector<uint8_t> pixels, uint32_t colorsUsed = 0)
{
    std::vector<uint8_t> f(54);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    const uint32_t off = 54 + static_cast<uint32_t>(table.size());
    put32(2, off + static_cast<uint32_t>(pixels.size()));
    put32(10, off);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    f[26] = 1, f[28] = static_cast<uint8_t>(bits);
    put32(30, static_cast<uint32_t>(compression));
    put32(46, colorsUsed);
    f.insert(f.end(), table.begin(), table.end());
    f.insert(f.end(), pixels.begin(), pixels.end());
    f.resize(std::max<size_t>(f.size(), 100));  // memory sources hold at least 100 bytes
    return f;
}

TEST(BmpLoad, HandMadeVariantsAndHostileHeaders)
{
    // Hostile sizes are judged against a limit that holds on any machine.
    const Size_Limit limit(uint64_t{1} << 30);
    const std::vector<uint8_t> grey16 = [] {
        std::vector<uint8_t> t;
        for (int i = 0; i < 16; ++i) t.insert(t.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        return t;
    }();
    const std::vector<uint8_t> masks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int imageBits, width, height;
        int result;
        std::vector<uint8_t> topRow;  // first bytes of image row 0 after the load
        std::vector<uint8_t> bottomRow;
    } cases[] = {
        {"565 widens by repeating bits",
         Bmp(2, 1, 16, 3, masks565, {0xFF, 0xFF, 0x10, 0x84}), 24, 2, 1, 0, {255, 255, 255, 132, 130, 132}, {}},
        {"RLE8 end of bitmap keeps the later rows",
         Bmp(2, 2, 8, 1, grey16, {2, 5, 0, 1}), 8, 2, 2, 0, {0x77, 0x77}, {5, 5}},
        {"RLE8 delta", Bmp(2, 2, 8, 1, grey16, {0, 2, 1, 1}), 8, 2, 2, IMG_UNSUPPORTED, {}, {}},
        {"RLE8 run past the padded row", Bmp(2, 1, 8, 1, grey16, {5, 1, 0, 0}), 8, 2, 1, IMG_UNSUPPORTED, {}, {}},
        {"RLE4 nibbles", Bmp(3, 1, 4, 2, grey16, {3, 0x12, 0, 0, 0, 1}), 8, 3, 1, 0, {1, 2, 1}, {}},
        {"4-bit file in a 24-bit image", Bmp(2, 1, 4, 0, grey16, {0x12, 0, 0, 0}), 24, 2, 1, IMG_BAD_DEPTH, {}, {}},
        {"24-bit file in an 8-bit image", Bmp(1, 1, 24, 0, {}, {1, 2, 3, 0}), 8, 1, 1, IMG_BAD_DEPTH, {}, {}},
        {"negative width", Bmp(-4, 1, 8, 0, {}, {}), 8, 1, 1, IMG_BAD_BMP, {}, {}},
        {"zero height", Bmp(4, 0, 8, 0, {}, {}), 8, 1, 1, IMG_BAD_BMP, {}, {}},
        {"row too large to exist", Bmp(0x7FFFFFFF, 1, 32, 0, {}, {}), 24, 1, 1, IMG_BAD_BMP, {}, {}},
        {"bit count without a row type", Bmp(1, 1, 7, 0, {}, {}), 8, 1, 1, IMG_BAD_DEPTH, {}, {}},
        {"8 bits with RLE4 compression", Bmp(1, 1, 8, 2, {}, {}), 8, 1, 1, IMG_UNSUPPORTED, {}, {}},
        // The file's palette claims 256 colours; the 1-bit image's table holds 2.
        {"1-bit palette larger than the table", Bmp(8, 1, 1, 0, std::vector<uint8_t>(1024, 0xEE), {0xA5, 0, 0, 0}, 256),
         1, 8, 1, 0, {0xA5}, {}},
        // A file cut inside its second row keeps the first row and loads.
        {"cut short", [&] { auto f = Bmp(4, 2, 8, 0, grey16, {1, 2, 3, 4, 5, 6}); f.resize(54 + 64 + 6); return f; }(),
         8, 4, 2, 0, {0x77, 0x77, 0x77, 0x77}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        ASSERT_EQ(AllocateImage(&image.d, c.width, c.height, c.imageBits), 0);
        std::memset(image.d.pixels, 0x77, image.d.header->biSizeImage);
        const int before = image.d.colorCount;
        EXPECT_EQ(BmpLoadMemory(c.file.data(), c.file.size(), &image.d), c.result);
        const uint8_t* top = image.d.pixels + (c.height - 1) * image.d.rowBytes;
        for (size_t i = 0; i < c.topRow.size(); ++i) EXPECT_EQ(top[i], c.topRow[i]) << i;
        for (size_t i = 0; i < c.bottomRow.size(); ++i) EXPECT_EQ(image.d.pixels[i], c.bottomRow[i]) << i;
        EXPECT_LE(image.d.colorCount, before);
        if (c.imageBits == 1) {
            EXPECT_EQ(image.d.colorCount, 2);
            EXPECT_EQ(image.d.pixels[0], 0xA5);  // the table did not run into the pixels
        }
    }
}

TEST(BmpSave, Rle8RowsAndFailures)
{
    struct Case {
        std::vector<uint8_t> row;
        std::vector<uint8_t> coded;
    } cases[] = {
        {{5, 5, 5, 1, 2, 3, 4, 4}, {3, 5, 0, 3, 1, 2, 3, 0, 2, 4, 0, 0}},
        {{7, 8, 0, 0}, {1, 7, 1, 8, 2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        Bmp_Encode_Rle8_Row(c.row.data(), c.row.size(), out);
        EXPECT_EQ(out, c.coded);
    }

    Temp_Dir dir;
    Image rgb;
    ASSERT_EQ(AllocateImage(&rgb.d, 5, 3, 24), 0);
    const std::string path = dir.Path() + "x.bmp";
    EXPECT_EQ(BmpSave(path.c_str(), &rgb.d, 1), IMG_UNSUPPORTED);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Every write is checked, headers included.
    Image grey;
    ASSERT_EQ(AllocateImage(&grey.d, 37, 5, 8), 0);
    for (int rle : {0, 1}) {
        MemWriter probe;
        ASSERT_EQ(Run_Guarded([&] { return Bmp_Save_To(probe, &grey.d, rle); }), 0);
        for (size_t limit = 0; limit < probe.Size(); ++limit) {
            FailingIO failing(limit);
            EXPECT_EQ(Run_Guarded([&] { return Bmp_Save_To(failing, &grey.d, rle); }), IMG_SHORT_WRITE) << limit;
        }
    }
}

}  // namespace
