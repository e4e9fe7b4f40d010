// The TGA workers behind the public operations, over any I/O source.
#pragma once

#include <cstdint>
#include <vector>

#include "imagefile/core/image_io.h"
#include "imagefile/tga/tga_file.h"

struct TgaLayout {
    TgaInfo info{};
    int64_t colorMapOffset = 0;
    int64_t colorMapLength = 0;
    int64_t pixelOffset = 0;
};

// Reads the header (and the footer's signature); throws -25.
TgaLayout Tga_Read_Layout(ImageIO& io);
// Up to `capacity` colour-map entries; the number read.
int Tga_Read_Palette(ImageIO& io, const TgaLayout& layout, RGBQUAD* palette, int capacity);
int Tga_Load_From(ImageIO& io, ImageDescriptor* image);
int Tga_Save_To(ImageIO& io, ImageDescriptor* image, int rle);

// Run-length coding of one row of n blue, green, red pixels appended to `out`.
void Tga_Encode_Row(const uint8_t* row, size_t n, std::vector<uint8_t>& out);
