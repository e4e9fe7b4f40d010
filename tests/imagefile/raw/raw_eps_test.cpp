#include "imagefile/raw/raw_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "imagefile/core/image_errors.h"
#include "tests/imagefile/format_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Text_Of(const std::string& path)
{
    const std::vector<uint8_t> bytes = Read_Bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Ghostscript's PPM, whose header carries a comment line.
Rgb Read_Ghostscript_Ppm(const std::string& path)
{
    std::vector<uint8_t> bytes = Read_Bytes(path);
    while (bytes.size() > 3 && bytes[3] == '#') {
        const auto end = std::find(bytes.begin() + 3, bytes.end(), uint8_t{'\n'});
        if (end == bytes.end()) return {};
        bytes.erase(bytes.begin() + 3, end + 1);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return Read_Ppm(path);
}

TEST(EpsSave, GreyImageAsLevel2)
{
    OwnedImage image(3, 2, 8);
    const uint8_t top[] = {0, 1, 2}, bottom[] = {255, 16, 17};
    std::memcpy(image.d.pixels + image.d.rowBytes, top, 3);
    std::memcpy(image.d.pixels, bottom, 3);
    Temp_Dir dir;
    const std::string path = dir.Path() + "grey.eps";
    ASSERT_EQ(EpsSave(path.c_str(), &image.d), 0);
    const std::string text = Text_Of(path);
    EXPECT_EQ(text.rfind("%!PS-Adobe-2.0 EPSF-2.0\r\n%%BoundingBox: 0 0 3 2\r\n", 0), 0u);
    EXPECT_NE(text.find("3 2 8\r\n[3 0 0 -2 0 2]\r\n{currentfile picstr readhexstring pop}\r\nimage\r\n000102ff1011\r\n"
                        "showpage\r\n"),
              std::string::npos);
    EXPECT_EQ(text.back(), '\0');
}

TEST(EpsSave, PaletteImageAsLevel3)
{
    OwnedImage image(2, 2, 8);
    Fill_Pattern(image.d, 4);
    image.d.palette[4 * 1 + 2] = 5, image.d.palette[4 * 1 + 1] = 10, image.d.palette[4 * 1] = 200;
    Temp_Dir dir;
    const std::string path = dir.Path() + "palette.eps";
    ASSERT_EQ(EpsSave(path.c_str(), &image.d), 0);
    const std::string text = Text_Of(path);
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\r\n", 0), 0u);
    // The colour space lists the colours in use and no more.
    ASSERT_EQ(image.d.colorCount, 4);
    const size_t space = text.find("[/Indexed /DeviceRGB 3 <");
    ASSERT_NE(space, std::string::npos);
    EXPECT_EQ(text.substr(space + 24 + 7, 7), "050ac8 ");
    EXPECT_EQ(text.find(">] setcolorspace"), space + 24 + 4 * 7);

    OwnedImage rgb(2, 2, 24);
    EXPECT_EQ(EpsSave(path.c_str(), &rgb.d), IMG_BAD_DEPTH);
}

// Ghostscript paints our files with the image's own pixels: grey levels, and
// the palette's colours through the indexed colour space.
TEST(EpsSave, GhostscriptRendersTheImage)
{
    if (!Have_Program("/usr/bin/gs")) GTEST_SKIP() << "Ghostscript is not installed";
    Temp_Dir dir;
    for (int colors : {0, 200}) {
        SCOPED_TRACE(colors);
        OwnedImage image(23, 11, 8);
        Fill_Pattern(image.d, colors);
        const std::string eps = dir.Path() + "image.eps", ppm = dir.Path() + "image.ppm";
        ASSERT_EQ(EpsSave(eps.c_str(), &image.d), 0);
        const std::string command = "/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile='" +
                                    ppm + "' '" + eps + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(Max_Difference(Read_Ghostscript_Ppm(ppm), To_Rgb(image.d)), 0);
    }
}

TEST(BifFile, RoundTripAndShortFile)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "raw.bif";
    OwnedImage image(5, 4, 8);
    Fill_Pattern(image.d, 200);
    image.d.left = 1, image.d.right = 3, image.d.top = 1, image.d.bottom = 2;
    ASSERT_EQ(BifSave(path.c_str(), &image.d), 0);
    const std::vector<uint8_t> bytes = Read_Bytes(path);
    ASSERT_EQ(bytes.size(), 6u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), image.d.pixels + 2 * image.d.rowBytes + 1, 3));

    // Two rows of bytes into a 3-row area: the rows held are filled, the
    // third keeps its pixels, and the image becomes grey.
    OwnedImage back(3, 3, 8);
    Fill_Pattern(back.d, 200);
    const uint8_t kept = back.d.pixels[0];
    ASSERT_EQ(BifLoad(path.c_str(), &back.d), 0);
    EXPECT_EQ(0, std::memcmp(back.d.pixels + 2 * back.d.rowBytes, bytes.data(), 3));
    EXPECT_EQ(0, std::memcmp(back.d.pixels + back.d.rowBytes, bytes.data() + 3, 3));
    EXPECT_EQ(back.d.pixels[0], kept);
    EXPECT_TRUE(IsGrayImage(&back.d));
    EXPECT_EQ(back.d.colorCount, 256);

    OwnedImage rgb(3, 3, 24);
    EXPECT_EQ(BifLoad(path.c_str(), &rgb.d), IMG_BAD_DEPTH);
    EXPECT_EQ(BifSave(path.c_str(), &rgb.d), IMG_BAD_DEPTH);
    EXPECT_EQ(BifLoad((dir.Path() + "missing.bif").c_str(), &back.d), IMG_CANNOT_OPEN);
}

}  // namespace
