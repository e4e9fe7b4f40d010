#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "imagefile/core/image_errors.h"
#include "imagefile/jpeg/jpeg.h"
#include "tests/imagefile/jpeg_test_support.h"

namespace {

// Files written by cjpeg decode as djpeg -dct int -nosmooth decodes them:
// grey and green exactly, red and blue within 1 (our colour tables truncate
// toward zero where djpeg's round down).
TEST(JpegLoad, MatchesDjpegOnCjpegFiles)
{
    const char* names[] = {"grey",      "s444",        "s422",         "s420",
                           "s420_tall", "progressive", "progressive_grey", "optimized",
                           "restart",   "restart_progressive", "qtable16"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        JpegTestImage ours;
        ASSERT_EQ(DecodeJpegBytes(ReadBytes(JpegFixture(std::string(name) + ".jpg")), ours), 0);
        const JpegTestImage djpeg = ReadPnm(ReadBytes(JpegFixture(std::string(name) + ".pnm")));
        ASSERT_EQ(ours.width, djpeg.width);
        ASSERT_EQ(ours.height, djpeg.height);
        ASSERT_EQ(ours.channels, djpeg.channels);
        int worst[3] = {};
        for (int y = 0; y < ours.height; ++y)
            for (int x = 0; x < ours.width; ++x)
                for (int c = 0; c < ours.channels; ++c) {
                    const int d = std::abs(ours.At(x, y, c) - djpeg.At(x, y, c));
                    if (d > worst[c]) worst[c] = d;
                }
        EXPECT_EQ(worst[1 % ours.channels], 0);
        EXPECT_LE(worst[0], ours.channels == 1 ? 0 : 1);
        EXPECT_LE(worst[2 % ours.channels], ours.channels == 1 ? 0 : 1);
    }
}

TEST(JpegReadInfo, DescribesTheFrame)
{
    struct Case {
        const char* file;
        unsigned frameType, components, sampling0, width, height;
    } cases[] = {{"grey.jpg", 0, 1, 0x11, 37, 23},         {"s420.jpg", 0, 3, 0x22, 37, 23},
                 {"s422.jpg", 0, 3, 0x21, 37, 23},         {"progressive.jpg", 2, 3, 0x22, 100, 75},
                 {"qtable16.jpg", 1, 3, 0x22, 37, 23},     {"arithmetic.jpg", 9, 3, 0x22, 37, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        JpegInfo info;
        ASSERT_EQ(JpegReadInfo(JpegFixture(c.file).c_str(), &info), 0);
        EXPECT_EQ(info.frameType, c.frameType);
        EXPECT_EQ(info.components, c.components);
        EXPECT_EQ(info.sampling[0], c.sampling0);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.precision, 8u);
        EXPECT_EQ(info.bitsPerPixel, c.components == 1 ? 8u : 24u);
    }
}

// Kinds the reader describes but does not decode.
TEST(JpegLoad, RefusesKindsItDoesNotDecode)
{
    std::vector<std::uint8_t> lossless = ReadBytes(JpegFixture("s420.jpg"));
    for (size_t i = 0; i + 1 < lossless.size(); ++i)
        if (lossless[i] == 0xFF && lossless[i + 1] == 0xC0) lossless[i + 1] = 0xC3;
    const std::vector<std::uint8_t> files[] = {lossless, ReadBytes(JpegFixture("arithmetic.jpg")),
                                               ReadBytes(JpegFixture("cmyk.jpg"))};
    for (const auto& bytes : files) {
        ImageDescriptor image;
        ASSERT_EQ(AllocateImage(&image, 37, 23, 24), 0);
        EXPECT_EQ(JpegLoadMemory(bytes.data(), bytes.size(), &image), IMG_BAD_JPEG);
        FreeImage(&image);
    }
    JpegInfo info;
    ASSERT_EQ(JpegReadInfoMemory(lossless.data(), lossless.size(), &info), 0);
    EXPECT_EQ(info.frameType, 3u);
}

TEST(JpegLoad, DepthMustPairWithComponents)
{
    struct Case {
        const char* file;
        int bits;
    } cases[] = {{"grey.jpg", 24}, {"s420.jpg", 8}};
    for (const Case& c : cases) {
        ImageDescriptor image;
        ASSERT_EQ(AllocateImage(&image, 37, 23, c.bits), 0);
        EXPECT_EQ(JpegLoad(JpegFixture(c.file).c_str(), &image), IMG_BAD_DEPTH) << c.file;
        FreeImage(&image);
    }
}

// An area smaller than the image gets the image's top-left part; pixels
// outside the area keep their values.
TEST(JpegLoad, FillsOnlyTheArea)
{
    JpegTestImage whole;
    ASSERT_EQ(DecodeJpegBytes(ReadBytes(JpegFixture("s420.jpg")), whole), 0);
    ImageDescriptor image;
    ASSERT_EQ(AllocateImage(&image, 40, 30, 24), 0);
    image.left = 3;
    image.top = 2;
    image.right = 3 + 19;
    image.bottom = 2 + 9;
    ASSERT_EQ(JpegLoad(JpegFixture("s420.jpg").c_str(), &image), 0);
    const JpegTestImage got = FromDescriptor(image);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) {
                const bool inside = x >= 3 && x < 23 && y >= 2 && y < 12;
                const int want = inside ? whole.At(x - 3, y - 2, c) : 0;
                ASSERT_EQ(got.At(x, y, c), want) << x << "," << y;
            }
    FreeImage(&image);
}

std::vector<std::uint8_t> WithApp0Text(const char* text)
{
    std::vector<std::uint8_t> bytes = ReadBytes(JpegFixture("grey.jpg"));
    // cjpeg writes APP0 right after SOI: FF D8 FF E0 len len "JFIF\0".
    for (int i = 0; i < 5; ++i) bytes[6 + i] = static_cast<std::uint8_t>(text[i]);
    return bytes;
}

// The first APP0 must be JFIF; a file without APP0 is read.
TEST(JpegReadInfo, FirstApp0MustBeJfif)
{
    JpegInfo info;
    const std::vector<std::uint8_t> jfxx = WithApp0Text("JFXX");
    EXPECT_EQ(JpegReadInfoMemory(jfxx.data(), jfxx.size(), &info), IMG_BAD_JPEG);
    std::vector<std::uint8_t> noApp0 = ReadBytes(JpegFixture("grey.jpg"));
    noApp0[3] = 0xE1;  // the segment becomes APP1
    EXPECT_EQ(JpegReadInfoMemory(noApp0.data(), noApp0.size(), &info), 0);
    JpegTestImage decoded;
    EXPECT_EQ(DecodeJpegBytes(noApp0, decoded), 0);
    std::vector<std::uint8_t> notJpeg = noApp0;
    notJpeg[1] = 0xD9;
    EXPECT_EQ(JpegReadInfoMemory(notJpeg.data(), notJpeg.size(), &info), IMG_BAD_JPEG);
    EXPECT_EQ(JpegReadInfo("/nonexistent/x.jpg", &info), IMG_CANNOT_OPEN);
    EXPECT_EQ(JpegReadInfoMemory(noApp0.data(), 99, &info), IMG_SHORT_MEMORY_BLOCK);
}

}  // namespace
