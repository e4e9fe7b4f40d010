// A PNG load inflates the rows its destination takes and no more: the data
// below them are not read (here they are damaged), unless a later interlace
// pass still needs the stream. The extension table refuses a file taller
// than the loaders take before it re-allocates the image.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imagefile/core/image_rows.h"
#include "imagefile/imagefile.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put_Chunk(Bytes& png, const char* type, const Bytes& data)
{
    const auto n = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) png.push_back(static_cast<uint8_t>(n >> (24 - 8 * i)));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const auto crc = static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start)));
    for (int i = 0; i < 4; ++i) png.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
}

// A 16-wide grey file of `height` rows, row y holding y; the compressed
// stream after the first `good` rows is replaced by bytes no inflater takes.
Bytes Grey_Png(uint32_t height, uint32_t good, uint8_t interlace)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = {0, 0, 0, 16, 0, 0, 0, 0, 8, 0, 0, 0, interlace};
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    Put_Chunk(png, "IHDR", header);
    Bytes raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), 16, static_cast<uint8_t>(y));
    }
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    Bytes out(raw.size() + 1024);
    z.next_in = raw.data();
    z.avail_in = 17 * good;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    out.erase(out.end() - static_cast<std::ptrdiff_t>(z.avail_out), out.end());
    deflateEnd(&z);
    out.insert(out.end(), 64, 0xFF);  // a block of the reserved type
    Put_Chunk(png, "IDAT", out);
    Put_Chunk(png, "IEND", {});
    return png;
}

int Load(const Bytes& png, int rows)
{
    ImageDescriptor image{};
    EXPECT_EQ(AllocateImage(&image, 16, rows, 8), 0);
    const int result = PngLoadMemory(png.data(), png.size(), &image);
    if (result == 0) {
        for (int y = 0; y < rows; ++y) EXPECT_EQ(Image_Row(&image, y)[15], y & 0xFF) << y;
    }
    FreeImage(&image);
    return result;
}

TEST(PngBounds, RowsBelowTheDestinationAreNotInflated)
{
    const Bytes png = Grey_Png(100000, 1000, 0);
    EXPECT_EQ(Load(png, 23), 0);
    EXPECT_EQ(Load(png, 500), 0);
    EXPECT_EQ(Load(png, 1001), IMG_PNG_ERROR);
    // Interlaced, every pass but the last runs over the whole height.
    EXPECT_EQ(Load(Grey_Png(100000, 1000, 1), 23), IMG_PNG_ERROR);
}

TEST(PngBounds, TableRefusesATallerImageThanLoadersTakeBeforeAllocating)
{
    const Temp_Dir dir;
    const std::string path = dir.Path() + "tall.png";
    const Bytes png = Grey_Png(40000, 40000, 0);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(png.data(), 1, png.size(), f), png.size());
    ASSERT_EQ(std::fclose(f), 0);
    ImageDescriptor image{};
    ASSERT_EQ(AllocateImage(&image, 4, 4, 8), 0);
    const ImageDescriptor before = image;
    EXPECT_EQ(Image_Load_Png(path.c_str(), &image), IMG_BAD_ARGUMENT);
    EXPECT_EQ(std::memcmp(&before, &image, sizeof before), 0);
    FreeImage(&image);
}

}  // namespace
