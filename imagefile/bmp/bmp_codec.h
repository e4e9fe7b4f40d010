// The BMP workers behind the public operations, over any I/O source.
#pragma once

#include <cstdint>
#include <vector>

#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/image_io.h"

struct BmpHeader {
    BITMAPINFOHEADER info{};    // defaults filled in, height positive
    bool topDown = false;       // rows stored top row first
    uint32_t pixelOffset = 0;   // bfOffBits
    uint64_t paletteOffset = 0; // 14 + the header size as stored
    int entryBytes = 4;         // 3 for OS/2 colour tables
    uint32_t masks[3] = {};     // red, green, blue bit fields (16 and 32 bits)
};

// Reads the file and info headers from the source's start; throws -27.
BmpHeader Bmp_Read_Header(ImageIO& io);
// Reads up to `capacity` colour-table entries; the number read.
int Bmp_Read_Palette(ImageIO& io, const BmpHeader& header, RGBQUAD* palette, int capacity);
// Loads the pixels of the file at the source's start into the image's area;
// *header is the file's header once it has been read. 0 or an error.
int Bmp_Load_From(ImageIO& io, ImageDescriptor* image, BmpHeader* header);
int Bmp_Save_To(ImageIO& io, ImageDescriptor* image, int rle);

// RLE8 coding of one row (its end of line included) appended to `out`.
void Bmp_Encode_Rle8_Row(const uint8_t* row, size_t n, std::vector<uint8_t>& out);
