// Reading test fixtures and turning loaded images into RGB for comparison
// with the pixels another decoder produced.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "imagefile/core/image_descriptor.h"

inline std::string Fixture_Path(const std::string& name) { return std::string(QUORVEL_TEST_DATA) + "/imagefile/" + name; }

inline std::vector<uint8_t> Read_Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue, rows top first
};

// A binary PPM (P6, maxval 255) as written by the fixture script.
inline Rgb Read_Ppm(const std::string& path)
{
    std::vector<uint8_t> bytes = Read_Bytes(path);
    std::string text(bytes.begin(), bytes.end());
    std::istringstream head(text);
    std::string magic;
    int maxval = 0;
    Rgb rgb;
    head >> magic >> rgb.width >> rgb.height >> maxval;
    const size_t start = static_cast<size_t>(head.tellg()) + 1;
    if (magic != "P6" || maxval != 255 || bytes.size() < start) return {};
    rgb.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    return rgb;
}

// The image's area as RGB, through the palette for 1- and 8-bit images.
inline Rgb To_Rgb(const ImageDescriptor& image)
{
    Rgb rgb;
    rgb.width = static_cast<int>(image.right - image.left + 1);
    rgb.height = static_cast<int>(image.bottom - image.top + 1);
    const int bits = image.header->biBitCount;
    const int64_t height = image.header->biHeight;
    for (uint32_t y = image.top; y <= image.bottom; ++y) {
        const uint8_t* row = image.pixels + (height - 1 - y) * image.rowBytes;
        for (uint32_t x = image.left; x <= image.right; ++x) {
            if (bits == 24) {
                rgb.pixels.insert(rgb.pixels.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
                continue;
            }
            const int index = bits == 1 ? row[x / 8] >> (7 - x % 8) & 1 : row[x];
            const uint8_t* entry = image.palette + 4 * index;
            rgb.pixels.insert(rgb.pixels.end(), {entry[2], entry[1], entry[0]});
        }
    }
    return rgb;
}

// The largest difference of one sample; -1 when the sizes differ.
inline int Max_Difference(const Rgb& a, const Rgb& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
    return worst;
}
