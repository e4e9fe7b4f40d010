#include "imagefile/gif/gif_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "imagefile/core/codec_error.h"
#include "imagefile/gif/gif_codec.h"
#include "imagefile/core/image_errors.h"
#include "tests/imagefile/format_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Gif_Fixture(const std::string& name) { return Fixture_Path("gif/" + name); }

// giflib's decoding (gif2rgb) of a file of the given size.
Rgb Giflib_Decode(const std::string& path, int width, int height, const std::string& out)
{
    const std::string command = "/usr/bin/gif2rgb -1 -o '" + out + "' '" + path + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    Rgb rgb{width, height, Read_Bytes(out)};
    return rgb;
}

// The codes of a file's image data, read at `width` bits (no widening).
std::vector<int> Codes(const std::vector<uint8_t>& file, size_t dataStart, int width)
{
    std::vector<uint8_t> data;
    for (size_t at = dataStart; at < file.size() && file[at] != 0; at += file[at] + 1u)
        data.insert(data.end(), file.begin() + long(at) + 1, file.begin() + long(at) + 1 + file[at]);
    std::vector<int> codes;
    for (size_t bit = 0; bit + size_t(width) <= 8 * data.size(); bit += size_t(width)) {
        int code = 0;
        for (int i = 0; i < width; ++i) code |= (data[(bit + i) / 8] >> ((bit + i) % 8) & 1) << i;
        codes.push_back(code);
    }
    return codes;
}

// Literal-code files written by another generator (one that lets the code
// width grow to 12 bits), decoded by Pillow.
TEST(GifLoad, MatchesPillowForLiteralCodeFiles)
{
    struct Case {
        const char* name;
        int loadBits, interlaced, transparent;
    } cases[] = {
        {"lit_1", 1, 0, -1},           {"lit_4_interlaced", 8, 1, -1}, {"lit_8_local", 8, 0, -1},
        {"lit_8_transparent", 8, 0, 3}, {"lit_8_grow", 8, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Gif_Fixture(std::string(c.name) + ".gif");
        GifInfo info{};
        ASSERT_EQ(GifReadInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.loadBits, c.loadBits);
        EXPECT_EQ(info.interlaced, c.interlaced);
        EXPECT_EQ(info.transparentIndex, c.transparent);
        EXPECT_EQ(info.version, 89);
        OwnedImage image(info.width, info.height, info.loadBits);
        ASSERT_EQ(GifLoad(path.c_str(), &image.d), 0);
        EXPECT_EQ(Max_Difference(To_Rgb(image.d), Read_Ppm(Gif_Fixture(std::string(c.name) + ".ppm"))), 0);

        const std::vector<uint8_t> bytes = Read_Bytes(path);
        OwnedImage fromMemory(info.width, info.height, info.loadBits);
        const int expected = bytes.size() < 100 ? IMG_SHORT_MEMORY_BLOCK : 0;
        EXPECT_EQ(GifLoadMemory(bytes.data(), bytes.size(), &fromMemory.d), expected);
    }
}

TEST(GifLoad, RefusesLzwStringCodesAndUnpairedDepths)
{
    OwnedImage image(32, 32, 8);
    EXPECT_EQ(GifLoad(Gif_Fixture("pil_lzw.gif").c_str(), &image.d), IMG_LZW_NEEDED);
    // A 256-colour file cannot go into a two-entry table.
    OwnedImage bilevel(32, 32, 1);
    EXPECT_EQ(GifLoad(Gif_Fixture("lit_8_local.gif").c_str(), &bilevel.d), IMG_BAD_DEPTH);
    OwnedImage rgb(32, 32, 24);
    EXPECT_EQ(GifLoad(Gif_Fixture("lit_1.gif").c_str(), &rgb.d), IMG_BAD_DEPTH);
}

// Damaged files: what is found before the damage is kept.
TEST(GifLoad, DamagedFiles)
{
    Temp_Dir dir;
    const std::vector<uint8_t> good = Read_Bytes(Gif_Fixture("lit_8_transparent.gif"));
    auto write = [&](const std::vector<uint8_t>& bytes) { return Write_Made_File(dir.Path() + "damaged.gif", bytes); };
    const size_t table = 13 + 3 * 256;
    GifInfo info{};

    // A graphic control extension without its transparency bit.
    std::vector<uint8_t> opaque = good;
    opaque[table + 3] = 0;
    ASSERT_EQ(GifReadInfo(write(opaque).c_str(), &info), 0);
    EXPECT_EQ(info.transparentIndex, -1);

    // An extension that never ends: -62 and the grey ramp.
    std::vector<uint8_t> endless(good.begin(), good.begin() + long(table));
    endless.insert(endless.end(), {0x21, 0xFE, 10, 'a', 'b'});
    OwnedImage image(13, 7, 8);
    Fill_Pattern(image.d, 200);
    EXPECT_EQ(GifReadInfo(write(endless).c_str(), &info), IMG_BAD_DATA);
    EXPECT_EQ(GifLoad(write(endless).c_str(), &image.d), IMG_BAD_DATA);
    EXPECT_TRUE(IsGrayImage(&image.d));

    // No image descriptor at all.
    std::vector<uint8_t> empty(good.begin(), good.begin() + long(table));
    empty.push_back(';');
    EXPECT_EQ(GifReadInfo(write(empty).c_str(), &info), IMG_BAD_GIF);

    // Data cut after a few rows: those rows are decoded, the result says so.
    const Rgb expected = Read_Ppm(Gif_Fixture("lit_8_transparent.ppm"));
    std::vector<uint8_t> cut(good.begin(), good.end() - 50);
    OwnedImage partial(13, 7, 8);
    EXPECT_EQ(GifLoad(write(cut).c_str(), &partial.d), IMG_BAD_DATA);
    const Rgb got = To_Rgb(partial.d);
    EXPECT_TRUE(std::equal(got.pixels.begin(), got.pixels.begin() + 3 * 13 * 2, expected.pixels.begin()));
}

TEST(GifInterlace, RowOrderIsThePassOrder)
{
    std::vector<int64_t> ten;
    for (int k = 0; k < 10; ++k) ten.push_back(Gif_Interlaced_Row(k, 10));
    EXPECT_EQ(ten, (std::vector<int64_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
    for (int64_t h = 1; h < 120; ++h) {
        std::vector<int64_t> passes;
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int64_t y = start; y < h; y += step) passes.push_back(y);
        for (int64_t k = 0; k < h; ++k) ASSERT_EQ(Gif_Interlaced_Row(k, h), passes[size_t(k)]) << h << " " << k;
    }
}

// Our saves against Pillow and giflib, and back through our own loader.
TEST(GifSave, ReadIdenticallyByPillowAndGiflib)
{
    const bool pillow = Have_Pillow(), giflib = Have_Program("/usr/bin/gif2rgb");
    if (!pillow && !giflib) GTEST_SKIP() << "neither Pillow nor gif2rgb is installed";
    struct Case {
        int bits, colors, flags;
    } cases[] = {
        {1, 0, GIF_LITERAL},
        {1, 0, GIF_LITERAL | GIF_INTERLACED},
        {8, 16, GIF_LITERAL | GIF_SIXTEEN},
        {8, 16, GIF_LITERAL | GIF_SIXTEEN | GIF_INTERLACED | GIF_TRANSPARENT},
        {8, 0, GIF_LITERAL},
        {8, 200, GIF_LITERAL | GIF_INTERLACED},
        {8, 256, GIF_LITERAL | GIF_TRANSPARENT},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, flags " << c.flags);
        OwnedImage image(37, 23, c.bits);
        Fill_Pattern(image.d, c.colors);
        const std::string path = dir.Path() + "save.gif";
        ASSERT_EQ(GifSave(path.c_str(), &image.d, c.flags, 5), 0);
        const Rgb ours = To_Rgb(image.d);
        if (pillow) {
            EXPECT_EQ(Max_Difference(Pillow_Decode(path, dir.Path() + "p.ppm"), ours), 0);
        }
        if (giflib) {
            EXPECT_EQ(Max_Difference(Giflib_Decode(path, 37, 23, dir.Path() + "g.rgb"), ours), 0);
        }
        OwnedImage back(37, 23, c.bits);
        ASSERT_EQ(GifLoad(path.c_str(), &back.d), 0);
        EXPECT_EQ(Max_Difference(To_Rgb(back.d), ours), 0);
        GifInfo info{};
        ASSERT_EQ(GifReadInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.transparentIndex, c.flags & GIF_TRANSPARENT ? 5 : -1);
        EXPECT_EQ(info.version, c.flags & GIF_TRANSPARENT ? 89 : 87);
    }
}

// A clear code before every 2^c - 2 pixels keeps every code c + 1 bits wide.
TEST(GifSave, ClearCodesKeepTheCodeWidth)
{
    struct Case {
        int bits, flags, codeSize;
    } cases[] = {{8, 9, 8}, {1, 8, 2}, {8, 12, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        OwnedImage image(300, 3, c.bits);
        Fill_Pattern(image.d, c.flags & GIF_SIXTEEN ? 16 : 0);
        void* block = nullptr;
        size_t size = 0;
        ASSERT_EQ(GifSaveMemory(&image.d, c.flags, -1, &block, &size), 0);
        const std::vector<uint8_t> file(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
        FreeImageMemory(block);
        const size_t start = 13 + 3 * (size_t{1} << (c.bits == 1 ? 1 : c.codeSize)) + 11;
        EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
        EXPECT_EQ(file[start - 2], c.flags & GIF_INTERLACED ? 0x40 : 0);
        ASSERT_EQ(file[start - 1], c.codeSize);
        const std::vector<int> codes = Codes(file, start, c.codeSize + 1);
        const int clear = 1 << c.codeSize, group = clear - 2;
        const size_t pixels = 900, expected = pixels + (pixels + group - 1) / group + 1;
        ASSERT_GE(codes.size(), expected);
        for (size_t i = 0; i < expected - 1; ++i)
            EXPECT_EQ(codes[i] == clear, i % size_t(group + 1) == 0) << "code " << i;
        EXPECT_EQ(codes[expected - 1], clear + 1);
    }
}

TEST(GifSave, Refusals)
{
    OwnedImage twenty(8, 8, 8);
    Fill_Pattern(twenty.d, 20);
    OwnedImage highPixel(8, 8, 8);
    Fill_Pattern(highPixel.d, 16);
    highPixel.d.pixels[3] = 20;  // a value a 16-colour table cannot code
    OwnedImage rgb(8, 8, 24);
    struct Case {
        ImageDescriptor* image;
        int flags, transparent, result;
    } cases[] = {
        {&twenty.d, GIF_LITERAL | GIF_INTERLACED | GIF_SIXTEEN, -1, IMG_BAD_ARGUMENT},
        {&highPixel.d, GIF_LITERAL | GIF_SIXTEEN, -1, IMG_BAD_ARGUMENT},
        {&twenty.d, GIF_LITERAL | GIF_TRANSPARENT, 256, IMG_BAD_TRANSPARENT},
        {&twenty.d, GIF_LITERAL | GIF_TRANSPARENT, -1, IMG_BAD_TRANSPARENT},
        {&twenty.d, GIF_INTERLACED, -1, IMG_LZW_NEEDED},
        {&rgb.d, GIF_LITERAL, -1, IMG_BAD_DEPTH},
    };
    Temp_Dir dir;
    const std::string path = dir.Path() + "refused.gif";
    for (const Case& c : cases) {
        EXPECT_EQ(GifSave(path.c_str(), c.image, c.flags, c.transparent), c.result) << c.flags;
        EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
}

// Every write is checked: a destination that fills up at any point fails.
TEST(GifSave, ShortWritesAreReported)
{
    OwnedImage image(40, 30, 8);
    Fill_Pattern(image.d, 200);
    Expect_Short_Writes_Reported([&](ImageIO& io) { return Gif_Save_To(io, &image.d, GIF_LITERAL | GIF_TRANSPARENT, 1); },
                                 97);
}

}  // namespace
