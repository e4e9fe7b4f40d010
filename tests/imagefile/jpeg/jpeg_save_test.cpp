#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "imagefile/core/image_errors.h"
#include "imagefile/jpeg/jpeg.h"
#include "tests/imagefile/jpeg_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

enum class Kind { colour, grey, palette };

// Smooth gradients, a bright disc with a hard edge, and noise.
void Paint(ImageDescriptor& image, Kind kind, unsigned seed = 3)
{
    const int w = static_cast<int>(Image_Width(&image)), h = static_cast<int>(Image_Height(&image));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-10, 10);
    if (kind == Kind::palette) {
        image.flags = 0;
        for (int i = 0; i < 256; ++i) {
            image.palette[4 * i] = static_cast<std::uint8_t>(i);
            image.palette[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
            image.palette[4 * i + 2] = static_cast<std::uint8_t>((i * 7) & 255);
        }
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = Image_Row(&image, y);
        for (int x = 0; x < w; ++x) {
            const bool disc = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < h * h / 9;
            const int base[3] = {200 * x / w + 20, 220 * y / h + 10, disc ? 220 : 50};
            for (int c = 0; c < (kind == Kind::colour ? 3 : 1); ++c) {
                const int v = std::clamp((kind == Kind::colour ? base[c] : (base[0] + base[1] + base[2]) / 3) +
                                             noise(rng), 0, 255);
                row[kind == Kind::colour ? 3 * x + 2 - c : x] = static_cast<std::uint8_t>(v);
            }
        }
    }
}

struct Picture {
    ImageDescriptor image{};
    Picture(int w, int h, Kind kind)
    {
        EXPECT_EQ(AllocateImage(&image, w, h, kind == Kind::colour ? 24 : 8), 0);
        Paint(image, kind);
    }
    ~Picture() { FreeImage(&image); }
};

// The three modes quantise the same coefficients, so they must decode to the
// same pixels: this checks the optimised tables and the progressive coder
// (including end-of-band runs longer than 32767 blocks on the flat image).
TEST(JpegSave, ModesDecodeToTheSamePixels)
{
    struct Case {
        int w, h;
        Kind kind;
        int quality;
    } cases[] = {{37, 23, Kind::colour, 75}, {37, 23, Kind::grey, 90},  {40, 24, Kind::palette, 50},
                 {64, 48, Kind::colour, 100}, {33, 17, Kind::colour, 1}, {1600, 200, Kind::grey, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " q" + std::to_string(c.quality));
        Picture pic(c.w, c.h, c.kind);
        if (c.w == 1600) {
            for (int y = 0; y < c.h; ++y) std::memset(Image_Row(&pic.image, y), 90, static_cast<size_t>(c.w));
        }
        JpegTestImage first;
        for (int mode : {0, 1, 2, 7}) {
            JpegTestImage decoded;
            ASSERT_EQ(DecodeJpegBytes(SaveToMemory(pic.image, c.quality, mode), decoded), 0) << mode;
            ASSERT_EQ(decoded.width, c.w);
            if (mode == 0) first = decoded;
            else EXPECT_EQ(decoded.samples, first.samples) << "mode " << mode;
        }
    }
}

std::vector<std::uint8_t> FrameAndTables(const std::vector<std::uint8_t>& bytes, int& sof, int& dqtByte)
{
    std::vector<std::uint8_t> firstTable;
    sof = -1;
    dqtByte = -1;
    for (size_t i = 2; i + 4 < bytes.size();) {
        const int m = bytes[i + 1];
        const size_t len = static_cast<size_t>(bytes[i + 2] << 8 | bytes[i + 3]);
        if (m == 0xDB && firstTable.empty()) {
            dqtByte = bytes[i + 4];
            firstTable.assign(bytes.begin() + static_cast<long>(i + 5), bytes.begin() + static_cast<long>(i + 2 + len));
        }
        if (m >= 0xC0 && m <= 0xC2) sof = m;
        if (m == 0xDA) break;
        i += 2 + len;
    }
    return firstTable;
}

TEST(JpegSave, QualityGivesTheTables)
{
    Picture pic(17, 9, Kind::colour);
    struct Case {
        int quality, mode, sof, pq, first;
    } cases[] = {{75, 0, 0xC0, 0x00, 8}, {100, 0, 0xC0, 0x00, 1}, {1, 0, 0xC1, 0x10, 800},
                 {0, 2, 0xC1, 0x10, 800}, {1, 1, 0xC2, 0x10, 800}, {50, 1, 0xC2, 0x00, 16}};
    for (const Case& c : cases) {
        int sof, pq;
        const std::vector<std::uint8_t> table = FrameAndTables(SaveToMemory(pic.image, c.quality, c.mode), sof, pq);
        EXPECT_EQ(sof, c.sof) << c.quality;
        EXPECT_EQ(pq, c.pq) << c.quality;
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(pq ? table[0] << 8 | table[1] : table[0], c.first) << c.quality;
    }
    int sof, pq;
    const auto q100 = FrameAndTables(SaveToMemory(pic.image, 100, 0), sof, pq);
    for (std::uint8_t v : q100) EXPECT_EQ(v, 1);
}

// A 17 x 9 area is written as that image alone (2 x 1 MCUs, the missing
// samples repeating the last column and row).
TEST(JpegSave, WritesExactlyTheArea)
{
    Picture big(40, 30, Kind::colour);
    ImageDescriptor small;
    ASSERT_EQ(AllocateImage(&small, 17, 9, 24), 0);
    for (int y = 0; y < 9; ++y)
        std::memcpy(Image_Row(&small, y), Image_Row(&big.image, 5 + y) + 3 * 4, 17 * 3);
    big.image.left = 4;
    big.image.top = 5;
    big.image.right = 20;
    big.image.bottom = 13;
    for (int mode : {0, 1, 2}) EXPECT_EQ(SaveToMemory(big.image, 80, mode), SaveToMemory(small, 80, mode)) << mode;
    FreeImage(&small);
}

bool HasTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// djpeg and Pillow read our saves in every mode without a warning: djpeg
// (replicating upsampler) to our pixels, Pillow to djpeg's default decoding.
TEST(JpegSave, DjpegAndPillowReadOurFiles)
{
    if (!HasTool("djpeg") || !HasTool(QUORVEL_SYSTEM_PYTHON)) GTEST_SKIP() << "djpeg or python missing";
    Temp_Dir dir;
    const std::string py = dir.Path() + "read.py";
    std::ofstream(py) << "import sys, warnings\nwarnings.simplefilter('error')\nfrom PIL import Image\n"
                         "im = Image.open(sys.argv[1]); im.load()\n"
                         "sys.stdout.buffer.write(('P5' if im.mode == 'L' else 'P6').encode() + "
                         "b' %d %d 255\\n' % im.size + im.tobytes())\n";
    for (Kind kind : {Kind::colour, Kind::grey, Kind::palette}) {
        Picture pic(45, 31, kind);
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " kind " + std::to_string(static_cast<int>(kind)));
            const std::string jpg = dir.Path() + "x.jpg";
            ASSERT_EQ(JpegSave(jpg.c_str(), &pic.image, 85, mode), 0);
            const std::string d = dir.Path();
            ASSERT_EQ(std::system(("djpeg -dct int -nosmooth " + jpg + " > " + d + "a.pnm 2> " + d + "a.err").c_str()), 0);
            ASSERT_EQ(std::system(("djpeg -dct int " + jpg + " > " + d + "b.pnm 2> " + d + "b.err").c_str()), 0);
            ASSERT_EQ(std::system((std::string(QUORVEL_SYSTEM_PYTHON) + " " + py + " " + jpg + " > " + d + "c.pnm 2> " +
                                   d + "c.err").c_str()), 0);
            for (const char* err : {"a.err", "b.err", "c.err"}) EXPECT_TRUE(ReadBytes(d + err).empty()) << err;
            JpegTestImage ours;
            ASSERT_EQ(DecodeJpegBytes(ReadBytes(jpg), ours), 0);
            const JpegTestImage djpeg = ReadPnm(ReadBytes(d + "a.pnm"));
            ASSERT_EQ(djpeg.samples.size(), ours.samples.size());
            for (size_t i = 0; i < ours.samples.size(); ++i)
                ASSERT_LE(std::abs(ours.samples[i] - djpeg.samples[i]), ours.channels == 3 && i % 3 != 1 ? 1 : 0) << i;
            EXPECT_EQ(ReadPnm(ReadBytes(d + "c.pnm")).samples, ReadPnm(ReadBytes(d + "b.pnm")).samples);
        }
    }
}

double Psnr(const JpegTestImage& a, const JpegTestImage& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const double d = a.samples[i] - b.samples[i];
        sum += d * d;
    }
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.samples.size()) / sum);
}

// At the same quality and subsampling our encoder loses no more than cjpeg.
TEST(JpegSave, QualityMatchesCjpeg)
{
    if (!HasTool("cjpeg")) GTEST_SKIP() << "cjpeg missing";
    Temp_Dir dir;
    for (Kind kind : {Kind::colour, Kind::grey}) {
        Picture pic(160, 120, kind);
        const JpegTestImage source = FromDescriptor(pic.image);
        const std::string pnm = dir.Path() + "src.pnm";
        std::string header = (kind == Kind::grey ? "P5 " : "P6 ") + std::to_string(source.width) + " " +
                             std::to_string(source.height) + " 255\n";
        std::vector<std::uint8_t> file(header.begin(), header.end());
        file.insert(file.end(), source.samples.begin(), source.samples.end());
        WriteBytes(pnm, file);
        for (int quality : {75, 95}) {
            SCOPED_TRACE("quality " + std::to_string(quality));
            const std::string out = dir.Path() + "c.jpg";
            ASSERT_EQ(std::system(("cjpeg -dct int -quality " + std::to_string(quality) + " " + pnm + " > " + out).c_str()), 0);
            JpegTestImage theirs, ours;
            ASSERT_EQ(DecodeJpegBytes(ReadBytes(out), theirs), 0);
            ASSERT_EQ(DecodeJpegBytes(SaveToMemory(pic.image, quality, 0), ours), 0);
            EXPECT_NEAR(Psnr(ours, source), Psnr(theirs, source), 0.3);
        }
    }
}

}  // namespace
