#include "imagefile/tga/tga_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_errors.h"
#include "imagefile/tga/tga_codec.h"
#include "tests/imagefile/format_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Tga_Fixture(const std::string& name) { return Fixture_Path("tga/" + name); }

std::string Write_File(const Temp_Dir& dir, const std::vector<uint8_t>& bytes)
{
    return Write_Made_File(dir.Path() + "made.tga", bytes);
}

// An 18-byte header (no ID) for a 2 x 1 image, then `rest`.
std::vector<uint8_t> Tga_File(int mapType, int type, int mapLength, int entryBits, int depth, int descriptor,
                              std::vector<uint8_t> rest)
{
    std::vector<uint8_t> f = {0, uint8_t(mapType), uint8_t(type), 0, 0, uint8_t(mapLength), 0, uint8_t(entryBits),
                              0, 0, 0, 0, 2, 0, 1, 0, uint8_t(depth), uint8_t(descriptor)};
    f.resize(18 + rest.size());
    std::copy(rest.begin(), rest.end(), f.begin() + 18);
    return f;
}

// Types 1, 2, 3, 9, 10 and 11, bottom-up and top-down, 8, 16, 24 and 32
// bits; 16-bit pixels widen by times 8, which the fixture script computes.
TEST(TgaLoad, MatchesOtherDecodersForEveryType)
{
    const char* names[] = {
        "pil_l",    "pil_l_rle",    "pil_l_top",    "pil_l_rle_top",    "pil_p",       "pil_p_rle",
        "pil_p_top", "pil_p_rle_top", "pil_rgb",     "pil_rgb_rle",     "pil_rgb_top", "pil_rgb_rle_top",
        "pil_rgba", "pil_rgba_rle", "pil_rgba_top", "pil_rgba_rle_top", "netpbm_rgb",  "netpbm_rgb_rle",
        "made_16",  "made_16_rle_top", "made_map300",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = Tga_Fixture(std::string(name) + ".tga");
        TgaInfo info{};
        ASSERT_EQ(TgaReadInfo(path.c_str(), &info), 0);
        OwnedImage image(info.width, info.height, info.loadBits);
        ASSERT_EQ(TgaLoad(path.c_str(), &image.d), 0);
        EXPECT_EQ(Max_Difference(To_Rgb(image.d), Read_Ppm(Tga_Fixture(std::string(name) + ".ppm"))), 0);
        if (std::strcmp(name, "made_map300") == 0) {
            EXPECT_EQ(image.d.colorCount, 256);
        }
        OwnedImage other(info.width, info.height, info.loadBits == 8 ? 24 : 8);
        EXPECT_EQ(TgaLoad(path.c_str(), &other.d), IMG_BAD_DEPTH);
    }
}

// Files written by Pillow and by hand, large enough that whole packets are
// decoded straight from the read buffer: runs and raw packets of 1 to 128
// pixels, packets that run on into the next row, 8, 24 and 32 bits, both
// orientations. Pillow decodes the same files.
TEST(TgaLoad, LargeRunLengthFilesMatchPillow)
{
    if (!Have_Pillow()) GTEST_SKIP() << "Pillow is not installed";
    Temp_Dir dir;
    static const char script[] = R"(
import random, struct, sys
from PIL import Image
folder = sys.argv[1]
random.seed(5)
w, h = 301, 97
px = []
while len(px) < w * h:
    px += [tuple(random.randrange(256) for _ in range(4))] * random.choice([1, 1, 2, 3, 5, 17, 128, 200])
rgba = Image.new("RGBA", (w, h))
rgba.putdata(px[:w * h])
for mode in ("L", "P", "RGB", "RGBA"):
    im = rgba.convert("RGB").quantize(256) if mode == "P" else rgba.convert(mode)
    for top in (0, 1):
        im.save(f"{folder}/pil_{mode}_{top}.tga", compression="tga_rle", orientation=1 if top else -1)
# By hand, top-down: a run of 7 and 6 raw pixels in turn over rows 5 wide,
# which Pillow refuses; the pixels as written go to a PPM file beside it.
for depth, kind in ((8, 11), (24, 10), (32, 10)):
    size, left = depth // 8, 5 * 600
    body, pixels = b"", []
    while left:
        for run in (True, False):
            k = min(7 if run else 6, left)
            if not k:
                break
            values = [bytes(random.randrange(256) for _ in range(size)) for _ in range(1 if run else k)]
            body += bytes([(0x80 if run else 0) | (k - 1)]) + b"".join(values)
            pixels += values * k if run else values
            left -= k
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, kind, 0, 0, 0, 0, 0, 5, 600, depth, 0x20 | (8 if depth == 32 else 0))
    open(f"{folder}/hand_{depth}.tga", "wb").write(head + body)
    rgb = b"".join(p * 3 if size == 1 else p[2::-1] for p in pixels)
    open(f"{folder}/hand_{depth}.tga.ppm", "wb").write(b"P6\n5 600\n255\n" + rgb)
)";
    const std::string command = std::string(QUORVEL_SYSTEM_PYTHON) + " -c '" + script + "' " + dir.Path();
    ASSERT_EQ(std::system(command.c_str()), 0);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string path = entry.path();
        if (entry.path().extension() != ".tga") continue;
        SCOPED_TRACE(path);
        ++files;
        TgaInfo info{};
        ASSERT_EQ(TgaReadInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.imageType & 8, 8);
        OwnedImage image(info.width, info.height, info.loadBits);
        ASSERT_EQ(TgaLoad(path.c_str(), &image.d), 0);
        const bool byHand = std::filesystem::exists(path + ".ppm");
        const Rgb expected = byHand ? Read_Ppm(path + ".ppm") : Pillow_Decode(path, dir.Path() + "pillow.ppm");
        ASSERT_FALSE(expected.pixels.empty());
        EXPECT_EQ(Max_Difference(To_Rgb(image.d), expected), 0);
    }
    EXPECT_EQ(files, 11);
}

// Bottom-up files are placed by their bottom row: a taller file keeps its
// top rows, a shorter one lands on the area's bottom.
TEST(TgaLoad, PlacesBottomUpFilesOnTheAreasBottomRow)
{
    Temp_Dir dir;
    OwnedImage tall(3, 10, 24);
    Fill_Pattern(tall.d, 0);
    const std::string path = dir.Path() + "tall.tga";
    ASSERT_EQ(TgaSave(path.c_str(), &tall.d, 0), 0);
    OwnedImage small(3, 4, 24);
    ASSERT_EQ(TgaLoad(path.c_str(), &small.d), 0);
    const size_t rowBytes = 9;
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(0, std::memcmp(small.d.pixels + (3 - y) * small.d.rowBytes, tall.d.pixels + (9 - y) * tall.d.rowBytes,
                                 rowBytes))
            << y;
    OwnedImage big(3, 12, 24);
    ASSERT_EQ(TgaLoad(path.c_str(), &big.d), 0);
    EXPECT_EQ(0, std::memcmp(big.d.pixels, tall.d.pixels, size_t(tall.d.rowBytes) * 10));
    EXPECT_EQ(0, big.d.pixels[12 * big.d.rowBytes - 1]);
}

TEST(TgaLoad, RefusesFilesItCannotRead)
{
    Temp_Dir dir;
    const std::vector<uint8_t> two8 = {1, 2}, two16 = {1, 2, 3, 4};
    struct Case {
        std::vector<uint8_t> file;
        int bits, result;
    } cases[] = {
        {std::vector<uint8_t>(10, 0), 8, IMG_BAD_TGA},                       // short header
        {Tga_File(0, 0, 0, 0, 8, 0, two8), 8, IMG_BAD_TGA},                  // no image, no footer
        {Tga_File(0, 3, 0, 0, 16, 0, two16), 8, IMG_BAD_TGA},                // grey + alpha pixels
        {Tga_File(1, 1, 2, 16, 16, 0, {0, 0, 0, 0, 1, 2, 3, 4}), 8, IMG_BAD_TGA},  // 2-byte indices
        {Tga_File(1, 1, 2, 8, 8, 0, {5, 6, 0, 1}), 8, IMG_BAD_TGA},          // 8-bit map entries
        {Tga_File(0, 2, 0, 0, 8, 0, two8), 24, IMG_BAD_TGA},                 // 1-byte true colour
        {Tga_File(0, 3, 0, 0, 8, 0x40, two8), 8, IMG_BAD_TGA},               // interleaved
        {Tga_File(0, 32, 0, 0, 8, 0, two8), 8, IMG_BAD_TGA},                 // other codings
        {Tga_File(0, 3, 0, 0, 8, 0, two8), 24, IMG_BAD_DEPTH},
        {Tga_File(0, 2, 0, 0, 24, 0, {1, 2, 3, 4, 5, 6}), 8, IMG_BAD_DEPTH},
    };
    for (const Case& c : cases) {
        OwnedImage image(2, 1, c.bits);
        EXPECT_EQ(TgaLoad(Write_File(dir, c.file).c_str(), &image.d), c.result) << &c - cases;
    }
    // A 16-bit pixel 0x7FFF is 248, 248, 248.
    OwnedImage white(2, 1, 24);
    ASSERT_EQ(TgaLoad(Write_File(dir, Tga_File(0, 2, 0, 0, 16, 0, {0xFF, 0x7F, 0, 0})).c_str(), &white.d), 0);
    EXPECT_EQ(To_Rgb(white.d).pixels, (std::vector<uint8_t>{248, 248, 248, 0, 0, 0}));
}

TEST(TgaSave, RunLengthPackets)
{
    auto pixels = [](std::initializer_list<int> values) {
        std::vector<uint8_t> row;
        for (int v : values) row.insert(row.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
        return row;
    };
    struct Case {
        std::vector<uint8_t> row, coded;
    } cases[] = {
        {pixels({7}), {0, 7, 7, 7}},
        {pixels({1, 2, 2, 3}), {3, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3}},
        {pixels({4, 4, 4, 5}), {0x82, 4, 4, 4, 0, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        Tga_Encode_Row(c.row.data(), c.row.size() / 3, out);
        EXPECT_EQ(out, c.coded);
    }
}

// Our saves read by Pillow and ourselves, plain and run-length coded, rows
// longer than one packet included; the ID and the footer are fixed texts.
TEST(TgaSave, ReadBackByPillowAndOurselves)
{
    const bool pillow = Have_Pillow();
    Temp_Dir dir;
    for (int width : {1, 2, 130, 300}) {
        for (int rle : {0, 1}) {
            SCOPED_TRACE(testing::Message() << width << " wide, rle " << rle);
            OwnedImage image(width, 5, 24);
            Fill_Pattern(image.d, 0);
            for (int x = 10; x < std::min(width, 200); ++x) std::memset(image.d.pixels + 3 * x, 9, 3);
            const std::string path = dir.Path() + "save.tga";
            ASSERT_EQ(TgaSave(path.c_str(), &image.d, rle), 0);
            const std::vector<uint8_t> file = Read_Bytes(path);
            EXPECT_EQ(file[2], rle ? 10 : 2);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[18])), "Voduve Image");
            EXPECT_EQ(0, std::memcmp(&file[file.size() - 18], "TRUEVISION-XFILE.", 18));
            const Rgb ours = To_Rgb(image.d);
            if (pillow) {
                EXPECT_EQ(Max_Difference(Pillow_Decode(path, dir.Path() + "p.ppm"), ours), 0);
            }
            OwnedImage back(width, 5, 24);
            ASSERT_EQ(TgaLoad(path.c_str(), &back.d), 0);
            EXPECT_EQ(Max_Difference(To_Rgb(back.d), ours), 0);
        }
    }
    if (!pillow) GTEST_SKIP() << "Pillow is not installed: only our own reading was checked";
}

TEST(TgaSave, RefusesAndReportsShortWrites)
{
    Temp_Dir dir;
    OwnedImage grey(4, 4, 8);
    EXPECT_EQ(TgaSave((dir.Path() + "grey.tga").c_str(), &grey.d, 0), IMG_BAD_DEPTH);
    OwnedImage image(300, 200, 24);
    Fill_Pattern(image.d, 0);
    for (int rle : {0, 1}) Expect_Short_Writes_Reported([&](ImageIO& io) { return Tga_Save_To(io, &image.d, rle); }, 4999);
}

}  // namespace
