// Our BMP and PNG saves as other programs read them: Pillow decodes the same
// pixels, pngcheck finds the PNG structure sound, and our own loader reads
// them back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "imagefile/bmp/bmp_file.h"
#include "imagefile/core/image_errors.h"
#include "imagefile/png/png_file.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

struct Image {
    ImageDescriptor d{};
    ~Image() { FreeImage(&d); }
};

bool Have_Pillow()
{
    static const bool have =
        std::system((std::string(QUORVEL_SYSTEM_PYTHON) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0;
    return have;
}

// Pillow's decoding of `path` as RGB.
Rgb Pillow_Rgb(const std::string& path)
{
    const std::string ppm = path + ".ppm";
    const std::string command = std::string(QUORVEL_SYSTEM_PYTHON) +
                                " -c 'import sys; from PIL import Image; "
                                "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.argv[2], \"PPM\")' " +
                                path + " " + ppm;
    if (std::system(command.c_str()) != 0) return {};
    return Read_Ppm(ppm);
}

// Sources: a fixture loaded into an image of the given depth, with the area
// narrowed so that savers start at an odd column and row.
void Load_Source(const char* name, int bits, Image& image)
{
    const std::string path = Fixture_Path(name);
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    int width = 0, height = 0;
    if (png) {
        PngInfo info{};
        ASSERT_EQ(PngReadInfo(path.c_str(), &info), 0);
        width = int(info.width), height = int(info.height);
    } else {
        BITMAPINFOHEADER info{};
        ASSERT_EQ(BmpReadInfo(path.c_str(), &info), 0);
        width = info.biWidth, height = info.biHeight;
    }
    ASSERT_EQ(AllocateImage(&image.d, width, height, bits), 0);
    ASSERT_EQ(png ? PngLoad(path.c_str(), &image.d) : BmpLoad(path.c_str(), &image.d), 0);
    image.d.left = 3;
    image.d.top = 1;
    image.d.right -= 1;
}

struct Source {
    const char* fixture;
    int bits;
};
const Source kSources[] = {
    {"bmp_pil_1.bmp", 1}, {"png_c0_d8.png", 8}, {"png_c3_d8.png", 8}, {"bmp_pil_24.bmp", 24}, {"png_pil_p4.png", 8},
};

TEST(SavePeers, PillowAndPngcheckReadOurFiles)
{
    if (!Have_Pillow()) GTEST_SKIP() << "no Pillow for " << QUORVEL_SYSTEM_PYTHON;
    const bool pngcheck = std::system("pngcheck -h >/dev/null 2>&1") != 127 * 256;
    Temp_Dir dir;
    for (const Source& s : kSources) {
        Image image;
        Load_Source(s.fixture, s.bits, image);
        const Rgb ours = To_Rgb(image.d);
        struct Save {
            const char* suffix;
            int option;
        } saves[] = {{"plain.bmp", 0}, {"rle.bmp", 1},  {"o0.png", 0},  {"o1.png", 1},   {"o2.png", 2},
                     {"o4.png", 4},    {"o6.png", 6},   {"o8.png", 8},  {"o10.png", 10}, {"o11.png", 11},
                     {"o12.png", 12}};
        for (const Save& save : saves) {
            const std::string path = dir.Path() + std::to_string(s.bits) + s.fixture + save.suffix;
            SCOPED_TRACE(path);
            const bool png = path.back() == 'g';
            if (!png && save.option == 1 && s.bits != 8) {
                EXPECT_EQ(BmpSave(path.c_str(), &image.d, 1), IMG_UNSUPPORTED);
                continue;
            }
            ASSERT_EQ(png ? PngSave(path.c_str(), &image.d, save.option) : BmpSave(path.c_str(), &image.d, save.option), 0);
            EXPECT_EQ(Max_Difference(Pillow_Rgb(path), ours), 0);
            if (png && pngcheck) {
                EXPECT_EQ(std::system(("pngcheck -q " + path + " >/dev/null").c_str()), 0);
            }

            Image back;
            ASSERT_EQ(AllocateImage(&back.d, ours.width, ours.height, s.bits), 0);
            ASSERT_EQ(png ? PngLoad(path.c_str(), &back.d) : BmpLoad(path.c_str(), &back.d), 0);
            EXPECT_EQ(Max_Difference(To_Rgb(back.d), ours), 0);
        }
    }
}

}  // namespace
