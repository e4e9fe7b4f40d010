// Helpers of the JPEG tests: fixture bytes, PNM oracles and decoding into a
// plain top-down buffer, saving to memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/jpeg/jpeg.h"

struct JpegTestImage {
    int width = 0, height = 0, channels = 0;  // channels: 1 grey, 3 red-green-blue
    std::vector<std::uint8_t> samples;         // top-down, interleaved
    int At(int x, int y, int c) const { return samples[(static_cast<size_t>(y) * width + x) * channels + c]; }
};

inline std::string JpegFixture(const std::string& name)
{
    return std::string(QUORVEL_TEST_DATA) + "/imagefile/jpeg/" + name;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary PGM (P5) or PPM (P6) of 8-bit samples; empty on anything else.
inline JpegTestImage ReadPnm(const std::vector<std::uint8_t>& bytes)
{
    JpegTestImage im;
    size_t p = 0;
    auto token = [&]() {
        std::string t;
        while (p < bytes.size()) {
            const char c = static_cast<char>(bytes[p]);
            if (c == '#') {
                while (p < bytes.size() && bytes[p] != '\n') ++p;
            } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                if (!t.empty()) break;
                ++p;
            } else {
                t += c;
                ++p;
            }
        }
        return t;
    };
    const std::string magic = token();
    if (magic != "P5" && magic != "P6") return im;
    im.width = std::stoi(token());
    im.height = std::stoi(token());
    if (std::stoi(token()) != 255) return {};
    ++p;
    im.channels = magic == "P5" ? 1 : 3;
    im.samples.assign(bytes.begin() + static_cast<long>(p), bytes.end());
    if (im.samples.size() != static_cast<size_t>(im.width) * im.height * im.channels) return {};
    return im;
}

// Samples of an 8- or 24-bit image's whole area, top-down, red first.
inline JpegTestImage FromDescriptor(const ImageDescriptor& image)
{
    JpegTestImage im;
    im.width = static_cast<int>(Image_Width(&image));
    im.height = static_cast<int>(Image_Height(&image));
    im.channels = image.header->biBitCount / 8;
    for (int y = 0; y < im.height; ++y) {
        const std::uint8_t* row = Image_Row(&image, y);
        for (int x = 0; x < im.width; ++x)
            for (int c = 0; c < im.channels; ++c)
                im.samples.push_back(row[x * im.channels + (im.channels == 3 ? 2 - c : 0)]);
    }
    return im;
}

// Decodes a JPEG held in memory into a new image of its size: the result of
// JpegLoadMemory, and the samples when it is 0.
inline int DecodeJpegBytes(const std::vector<std::uint8_t>& bytes, JpegTestImage& decoded)
{
    JpegInfo info;
    int rc = JpegReadInfoMemory(bytes.data(), bytes.size(), &info);
    if (rc) return rc;
    ImageDescriptor image;
    rc = AllocateImage(&image, static_cast<int>(info.width), static_cast<int>(info.height),
                       info.components == 1 ? 8 : 24);
    if (rc) return rc;
    rc = JpegLoadMemory(bytes.data(), bytes.size(), &image);
    if (rc == 0) decoded = FromDescriptor(image);
    FreeImage(&image);
    return rc;
}

// JpegSaveMemory's bytes (expecting success).
inline std::vector<std::uint8_t> SaveToMemory(ImageDescriptor& image, int quality, int mode)
{
    void* block = nullptr;
    size_t size = 0;
    EXPECT_EQ(JpegSaveMemory(&block, &size, &image, quality, mode), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(block), static_cast<std::uint8_t*>(block) + size);
    FreeImageMemory(block);
    return bytes;
}
