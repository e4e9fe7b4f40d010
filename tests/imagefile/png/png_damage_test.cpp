// Damaged and hostile PNG files, and writes that fail part way: each is an
// error with its detail code, never a half image reported as success.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <thread>
#include <vector>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_errors.h"
#include "imagefile/png/png_codec.h"
#include "imagefile/png/png_file.h"
#include "tests/imagefile/failing_io.h"
#include "tests/imagefile/image_fixtures.h"

namespace {

struct Image {
    ImageDescriptor d{};
    ~Image() { FreeImage(&d); }
};

uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Offset of the first chunk of `type` (its length field).
size_t Find_Chunk(const std::vector<uint8_t>& png, const char* type)
{
    for (size_t at = 8; at + 8 <= png.size(); at += 12 + Be32(png, at))
        if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
    return 0;
}

void Fix_Crc(std::vector<uint8_t>& png, size_t at)
{
    const uint32_t n = Be32(png, at);
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[at + 4], 4 + n));
    for (int i = 0; i < 4; ++i) png[at + 8 + n + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

TEST(PngDamage, ErrorsAndDetailCodes)
{
    const std::vector<uint8_t> good = Read_Bytes(Fixture_Path("png_c2_d8.png"));
    ASSERT_FALSE(good.empty());
    using Edit = void (*)(std::vector<uint8_t>&);
    struct Case {
        const char* what;
        Edit edit;
        int result, detail;
        int rows = 7;  // of the destination
    } cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, 0, 0},
        {"bad IEND CRC loads", [](std::vector<uint8_t>& p) { p[p.size() - 1] ^= 1; }, 0, 0},
        {"empty ancillary chunks load",
         [](std::vector<uint8_t>& p) {
             for (const char* type : {"sBIT", "tRNS", "bKGD"}) {
                 std::vector<uint8_t> c = {0, 0, 0, 0, uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]), uint8_t(type[3]), 0, 0, 0, 0};
                 Fix_Crc(c, 0);
                 p.insert(p.begin() + 33, c.begin(), c.end());
             }
         },
         0, 0},
        {"bad signature", [](std::vector<uint8_t>& p) { p[1] = 'X'; }, IMG_PNG_ERROR, -110},
        {"bad IDAT CRC", [](std::vector<uint8_t>& p) {
             const size_t at = Find_Chunk(p, "IDAT");
             p[at + 8 + Be32(p, at)] ^= 0x40;
         }, IMG_PNG_ERROR, -111},
        {"corrupt deflate data",
         [](std::vector<uint8_t>& p) {
             const size_t at = Find_Chunk(p, "IDAT");
             p[at + 8] = 0xFF;  // no longer a zlib header
             Fix_Crc(p, at);
         },
         IMG_PNG_ERROR, -115},
        {"interlace 2", [](std::vector<uint8_t>& p) { p[28] = 2, Fix_Crc(p, 8); }, IMG_PNG_ERROR, -106},
        {"bit depth 3", [](std::vector<uint8_t>& p) { p[24] = 3, Fix_Crc(p, 8); }, IMG_PNG_ERROR, -103},
        {"zero width", [](std::vector<uint8_t>& p) { std::memset(&p[16], 0, 4), Fix_Crc(p, 8); }, IMG_PNG_ERROR, -109},
        {"upper-case unknown chunk",
         [](std::vector<uint8_t>& p) {
             const size_t at = Find_Chunk(p, "IEND");
             std::memcpy(&p[at + 4], "XYZW", 4);
             Fix_Crc(p, at);
         },
         IMG_PNG_ERROR, -100},
        {"IDAT before IHDR", [](std::vector<uint8_t>& p) { std::memcpy(&p[12], "IDAT", 4); }, IMG_PNG_ERROR, -102},
        {"height beyond the data",
         [](std::vector<uint8_t>& p) { p[23] = static_cast<uint8_t>(p[23] + 1), Fix_Crc(p, 8); }, IMG_PNG_ERROR, -112, 8},
        // A destination of the rows present reads no further.
        {"height beyond the data, rows present taken",
         [](std::vector<uint8_t>& p) { p[23] = static_cast<uint8_t>(p[23] + 1), Fix_Crc(p, 8); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> png = good;
        c.edit(png);
        Image image;
        ASSERT_EQ(AllocateImage(&image.d, 13, c.rows, 24), 0);
        EXPECT_EQ(PngLoadMemory(png.data(), png.size(), &image.d), c.result);
        EXPECT_EQ(PngDetailCode(), c.detail);
    }

    // Cut anywhere, the file never loads as a success.
    for (size_t n = 0; n < good.size() - 12; ++n) {
        Image image;
        ASSERT_EQ(AllocateImage(&image.d, 13, 7, 24), 0);
        EXPECT_EQ(PngLoadMemory(good.data(), n, &image.d), IMG_PNG_ERROR) << n;
    }
}

TEST(PngDamage, DepthThatDoesNotPairIsRefusedUntouched)
{
    const std::string path = Fixture_Path("png_c2_d8.png");
    for (int bits : {1, 8}) {
        Image image;
        ASSERT_EQ(AllocateImage(&image.d, 13, 7, bits), 0);
        std::memset(image.d.pixels, 0x5A, image.d.header->biSizeImage);
        EXPECT_EQ(PngLoad(path.c_str(), &image.d), IMG_BAD_DEPTH);
        for (uint32_t i = 0; i < image.d.header->biSizeImage; ++i) ASSERT_EQ(image.d.pixels[i], 0x5A);
    }
}

TEST(PngDamage, EveryShortWriteIsAnError)
{
    Image image;
    ASSERT_EQ(AllocateImage(&image.d, 40, 30, 24), 0);
    for (uint32_t i = 0; i < image.d.header->biSizeImage; ++i) image.d.pixels[i] = static_cast<uint8_t>(i * 7);
    FailingIO whole(SIZE_MAX);
    ASSERT_EQ(Run_Guarded([&] { return Png_Save_To(whole, &image.d, 1); }), 0);
    size_t total = 0;
    {
        MemWriter probe;
        ASSERT_EQ(Run_Guarded([&] { return Png_Save_To(probe, &image.d, 1); }), 0);
        total = probe.Size();
    }
    for (size_t limit = 0; limit < total; ++limit) {
        FailingIO failing(limit);
        EXPECT_EQ(Run_Guarded([&] { return Png_Save_To(failing, &image.d, 1); }), IMG_SHORT_WRITE) << limit;
    }
}

// The detail code is the calling thread's: a damaged load on one thread
// tells another thread nothing.
TEST(PngDamage, DetailCodeIsPerThread)
{
    std::vector<uint8_t> png = Read_Bytes(Fixture_Path("png_c2_d8.png"));
    png[1] = 'X';  // bad signature: -110
    int failed = 0, other = 1;
    std::thread([&] {
        Image image;
        ASSERT_EQ(AllocateImage(&image.d, 13, 8, 24), 0);
        EXPECT_EQ(PngLoadMemory(png.data(), png.size(), &image.d), IMG_PNG_ERROR);
        failed = PngDetailCode();
    }).join();
    std::thread([&] { other = PngDetailCode(); }).join();
    EXPECT_EQ(failed, -110);
    EXPECT_EQ(other, 0);
}

}  // namespace
