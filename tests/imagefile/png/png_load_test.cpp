#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "imagefile/core/image_errors.h"
#include "imagefile/png/png_file.h"
#include "tests/imagefile/image_fixtures.h"

namespace {

struct Image {
    ImageDescriptor d{};
    ~Image() { FreeImage(&d); }
};

std::vector<std::string> Png_Fixtures()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Fixture_Path("")))
        if (entry.path().extension() == ".png") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every colour type and depth, interlaced or not, with transparency chunks,
// split image data and files of other programs, against Pillow's decoding
// (high bytes of 16-bit samples, alpha dropped).
TEST(PngLoad, MatchesPillowForEveryPairing)
{
    const std::vector<std::string> names = Png_Fixtures();
    ASSERT_GE(names.size(), 30u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = Fixture_Path(name + ".png");
        PngInfo info{};
        ASSERT_EQ(PngReadInfo(path.c_str(), &info), 0);
        const Rgb expected = Read_Ppm(Fixture_Path(name + ".ppm"));
        ASSERT_EQ(int(info.width), expected.width);
        ASSERT_EQ(int(info.height), expected.height);

        Image image;
        ASSERT_EQ(AllocateImage(&image.d, int(info.width), int(info.height), info.loadBits), 0);
        ASSERT_EQ(PngLoad(path.c_str(), &image.d), 0) << PngDetailCode();
        EXPECT_EQ(Max_Difference(To_Rgb(image.d), expected), 0);
        if (info.colorType == 0 || info.colorType == 4) {
            EXPECT_TRUE(image.d.flags & IMG_GRAY_SCALE);
        }

        const std::vector<uint8_t> bytes = Read_Bytes(path);
        Image fromMemory;
        ASSERT_EQ(AllocateImage(&fromMemory.d, int(info.width), int(info.height), info.loadBits), 0);
        ASSERT_EQ(PngLoadMemory(bytes.data(), bytes.size(), &fromMemory.d), 0);
        EXPECT_EQ(0, std::memcmp(fromMemory.d.pixels, image.d.pixels, image.d.header->biSizeImage));
    }
}

}  // namespace
