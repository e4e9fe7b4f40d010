// Test images for the GIF, PCX, TGA, raw and EPS tests, and the decoders of
// other programs that check our files (skipped when the program is missing).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_descriptor.h"
#include "tests/imagefile/failing_io.h"
#include "tests/imagefile/image_fixtures.h"

struct OwnedImage {
    ImageDescriptor d{};
    OwnedImage() = default;
    OwnedImage(int width, int height, int bits) { AllocateImage(&d, width, height, bits); }
    ~OwnedImage() { FreeImage(&d); }
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
};

// Fills the image with a pattern of `colors` values (1-bit: alternating
// bits) and gives 8-bit images a colour table of `colors` entries that is not
// grey (all 256 with colors 0: the grey ramp stays).
inline void Fill_Pattern(ImageDescriptor& image, int colors)
{
    const int bits = image.header->biBitCount;
    const int width = image.header->biWidth, height = image.header->biHeight;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.pixels + int64_t(height - 1 - y) * image.rowBytes;
        for (int x = 0; x < width; ++x) {
            const int v = x * 7 + y * 13 + x * y;
            if (bits == 1) {
                if ((x + y / 2) % 3 == 0) row[x / 8] = static_cast<uint8_t>(row[x / 8] | 0x80 >> (x % 8));
            } else if (bits == 8) {
                row[x] = static_cast<uint8_t>(colors ? v % colors : v % 256);
            } else {
                for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(v * (c + 1) + 40 * c);
            }
        }
    }
    if (bits != 8 || colors == 0) return;
    for (int i = 0; i < 256; ++i) {
        uint8_t* e = image.palette + 4 * i;
        e[0] = static_cast<uint8_t>(i * 37 + 11), e[1] = static_cast<uint8_t>(i * 91), e[2] = static_cast<uint8_t>(255 - i * 3);
    }
    image.colorCount = colors;
    image.flags = 0;
}

// Sets the image size limit while it lives.
class Size_Limit {
public:
    explicit Size_Limit(uint64_t bytes) : previous_(SetImageSizeLimit(bytes)) {}
    ~Size_Limit() { SetImageSizeLimit(previous_); }
    Size_Limit(const Size_Limit&) = delete;
    Size_Limit& operator=(const Size_Limit&) = delete;

private:
    uint64_t previous_;
};

inline bool Have_Program(const char* path) { return access(path, X_OK) == 0; }

inline bool Have_Pillow()
{
    return Have_Program(QUORVEL_SYSTEM_PYTHON) &&
           std::system(QUORVEL_SYSTEM_PYTHON " -c 'import PIL' > /dev/null 2>&1") == 0;
}

// Pillow's decoding of a file as RGB; empty when Pillow fails.
inline Rgb Pillow_Decode(const std::string& path, const std::string& ppm)
{
    const std::string command = std::string(QUORVEL_SYSTEM_PYTHON) +
                                " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); "
                                "im = im.convert(\"RGB\"); open(sys.argv[2], \"wb\").write(b\"P6\\n%d %d\\n255\\n\" % "
                                "im.size + im.tobytes())' '" +
                                path + "' '" + ppm + "' 2> /dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return Read_Ppm(ppm);
}

// Writes bytes made by a test to `path`; the path.
inline std::string Write_Made_File(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// A save worker `save`(ImageIO&) must report -3 wherever the destination
// fills up (tried every `step` bytes).
template <class Save>
void Expect_Short_Writes_Reported(Save&& save, size_t step)
{
    MemWriter whole;
    ASSERT_EQ(save(whole), 0);
    for (size_t limit = 0; limit < whole.Bytes().size(); limit += step) {
        FailingIO io(limit);
        EXPECT_EQ(Run_Guarded([&] { return save(io); }), IMG_SHORT_WRITE) << limit;
    }
}
