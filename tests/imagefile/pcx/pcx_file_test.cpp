#include "imagefile/pcx/pcx_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_errors.h"
#include "imagefile/pcx/pcx_codec.h"
#include "tests/imagefile/format_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Pcx_Fixture(const std::string& name) { return Fixture_Path("pcx/" + name); }

// A PCX header followed by `data`.
std::vector<uint8_t> Pcx_File(int version, int bits, int planes, int width, int height, int bytesPerLine,
                              std::vector<uint8_t> data, const std::vector<uint8_t>& palette16 = {})
{
    std::vector<uint8_t> f(128 + data.size());
    std::copy(data.begin(), data.end(), f.begin() + 128);
    f[0] = 10, f[1] = uint8_t(version), f[2] = 1, f[3] = uint8_t(bits);
    f[8] = uint8_t(width - 1), f[9] = uint8_t((width - 1) >> 8);
    f[10] = uint8_t(height - 1), f[11] = uint8_t((height - 1) >> 8);
    std::copy(palette16.begin(), palette16.end(), f.begin() + 16);
    f[65] = uint8_t(planes), f[66] = uint8_t(bytesPerLine), f[67] = uint8_t(bytesPerLine >> 8);
    return f;
}

std::string Write_File(const Temp_Dir& dir, const std::vector<uint8_t>& bytes)
{
    return Write_Made_File(dir.Path() + "made.pcx", bytes);
}

// Files of every kind Pillow, ImageMagick and netpbm write, against Pillow's
// pixels (netpbm's pcxtoppm for the 16-colour kinds Pillow does not read).
TEST(PcxLoad, MatchesOtherDecodersForEveryKind)
{
    struct Case {
        const char* name;
        int loadBits;
    } cases[] = {
        {"pil_1", 1},      {"pil_l", 8},          {"pil_p", 8},           {"pil_rgb", 24},         {"im_p2", 8},
        {"im_p", 8},       {"im_rgb", 24},        {"netpbm_8", 8},        {"netpbm_24", 24},
        {"netpbm_planes4", 8}, {"netpbm_packed4", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Pcx_Fixture(std::string(c.name) + ".pcx");
        PcxInfo info{};
        ASSERT_EQ(PcxReadInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.loadBits, c.loadBits);
        OwnedImage image(info.width, info.height, info.loadBits);
        ASSERT_EQ(PcxLoad(path.c_str(), &image.d), 0);
        EXPECT_EQ(Max_Difference(To_Rgb(image.d), Read_Ppm(Pcx_Fixture(std::string(c.name) + ".ppm"))), 0);
        // A depth that does not pair with the file's is refused.
        OwnedImage other(info.width, info.height, c.loadBits == 8 ? 24 : 8);
        EXPECT_EQ(PcxLoad(path.c_str(), &other.d), IMG_BAD_DEPTH);
    }
}

TEST(PcxLoad, HandMadeFiles)
{
    Temp_Dir dir;
    // A run that starts on one line and ends on the next.
    OwnedImage bytes(4, 2, 8);
    ASSERT_EQ(PcxLoad(Write_File(dir, Pcx_File(5, 8, 1, 4, 2, 4, {1, 2, 0xC4, 9, 3, 4})).c_str(), &bytes.d), 0);
    EXPECT_EQ(0, std::memcmp(bytes.d.pixels + bytes.d.rowBytes, "\x01\x02\x09\x09", 4));
    EXPECT_EQ(0, std::memcmp(bytes.d.pixels, "\x09\x09\x03\x04", 4));

    // Version 3, 4 bits, no palette: the fixed 16 colours (6 brown, 9 light blue).
    OwnedImage nibbles(2, 1, 8);
    ASSERT_EQ(PcxLoad(Write_File(dir, Pcx_File(3, 4, 1, 2, 1, 2, {0x69, 0})).c_str(), &nibbles.d), 0);
    EXPECT_EQ(nibbles.d.colorCount, 16);
    const Rgb rgb = To_Rgb(nibbles.d);
    EXPECT_EQ(rgb.pixels, (std::vector<uint8_t>{168, 84, 0, 84, 84, 252}));

    // A 1-bit file whose two palette entries are equal is black and white.
    OwnedImage bilevel(8, 1, 1);
    const std::vector<uint8_t> same(6, 40);
    ASSERT_EQ(PcxLoad(Write_File(dir, Pcx_File(5, 1, 1, 8, 1, 2, {0xA5, 0}, same)).c_str(), &bilevel.d), 0);
    EXPECT_TRUE(IsGrayImage(&bilevel.d));
    EXPECT_EQ(bilevel.d.pixels[0], 0xA5);
}

// Headers that describe no image this loader can fill.
TEST(PcxLoad, RefusesBadHeaders)
{
    Temp_Dir dir;
    std::vector<uint8_t> reversed = Pcx_File(5, 8, 1, 4, 2, 4, {});
    reversed[4] = 9;  // xmin beyond xmax
    std::vector<uint8_t> notPcx = Pcx_File(5, 8, 1, 4, 2, 4, {});
    notPcx[0] = 11;
    std::vector<uint8_t> shortHeader = Pcx_File(5, 8, 1, 4, 2, 4, {});
    shortHeader.resize(100);
    const std::vector<uint8_t> cases[] = {
        shortHeader,
        reversed,
        notPcx,
        Pcx_File(5, 8, 1, 40, 2, 4, {}),    // lines shorter than the width
        Pcx_File(5, 1, 4, 40, 2, 4, {}),    // planes shorter than the width
        Pcx_File(5, 8, 2, 4, 2, 4, {}),     // no such kind
        Pcx_File(5, 65, 0, 4, 2, 4, {}),    // nor this, whatever planes x 16 + bits gives
    };
    for (const auto& bytes : cases) {
        OwnedImage image(64, 4, 8);
        EXPECT_EQ(PcxLoad(Write_File(dir, bytes).c_str(), &image.d), IMG_BAD_PCX) << &bytes - cases;
    }
}

TEST(PcxSave, RunLengthCoding)
{
    struct Case {
        std::vector<uint8_t> line, coded;
    } cases[] = {
        {{0xC5}, {0xC1, 0xC5}},
        {{0xC0}, {0xC1, 0xC0}},
        {{0xBF, 1, 1}, {0xBF, 0xC2, 1}},
        {std::vector<uint8_t>(100, 7), {0xFF, 7, 0xE5, 7}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        Pcx_Encode_Line(c.line.data(), c.line.size(), out);
        EXPECT_EQ(out, c.coded);
    }
}

// Our saves read by Pillow and by our loader; 8-bit files always carry the
// 256-entry table, where Pillow (and the PCX convention) looks for colours.
TEST(PcxSave, ReadBackByPillowAndOurselves)
{
    struct Case {
        int width, bits, colors, bytesPerLine;
    } cases[] = {{3, 8, 0, 4}, {37, 8, 200, 38}, {36, 8, 16, 36}, {37, 1, 0, 6}, {16, 1, 0, 2}};
    const bool pillow = Have_Pillow();
    Temp_Dir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bits << " bits, " << c.colors << " colours");
        OwnedImage image(c.width, 9, c.bits);
        Fill_Pattern(image.d, c.colors);
        const std::string path = dir.Path() + "save.pcx";
        ASSERT_EQ(PcxSave(path.c_str(), &image.d), 0);
        PcxInfo info{};
        ASSERT_EQ(PcxReadInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.bytesPerLine, c.bytesPerLine);
        const Rgb ours = To_Rgb(image.d);
        if (pillow) {
            EXPECT_EQ(Max_Difference(Pillow_Decode(path, dir.Path() + "p.ppm"), ours), 0);
        }
        OwnedImage back(c.width, 9, c.bits);
        ASSERT_EQ(PcxLoad(path.c_str(), &back.d), 0);
        EXPECT_EQ(Max_Difference(To_Rgb(back.d), ours), 0);
    }
    if (!pillow) GTEST_SKIP() << "Pillow is not installed: only our own reading was checked";
}

TEST(PcxSave, RefusesAndReportsShortWrites)
{
    Temp_Dir dir;
    OwnedImage rgb(4, 4, 24);
    EXPECT_EQ(PcxSave((dir.Path() + "rgb.pcx").c_str(), &rgb.d), IMG_BAD_DEPTH);
    OwnedImage image(40, 30, 8);
    Fill_Pattern(image.d, 200);
    Expect_Short_Writes_Reported([&](ImageIO& io) { return Pcx_Save_To(io, &image.d); }, 61);
}

}  // namespace
