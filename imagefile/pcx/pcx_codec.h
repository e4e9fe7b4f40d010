// The PCX workers behind the public operations, over any I/O source.
#pragma once

#include <cstdint>
#include <vector>

#include "imagefile/core/image_io.h"
#include "imagefile/pcx/pcx_file.h"

// Reads the header from the source's start; throws -16.
PcxInfo Pcx_Read_Header(ImageIO& io);
// Up to `capacity` palette entries; the number read.
int Pcx_Read_Palette(ImageIO& io, const PcxInfo& info, RGBQUAD* palette, int capacity);
int Pcx_Load_From(ImageIO& io, ImageDescriptor* image);
int Pcx_Save_To(ImageIO& io, ImageDescriptor* image);

// Run-length coding of one line appended to `out`.
void Pcx_Encode_Line(const uint8_t* line, size_t n, std::vector<uint8_t>& out);
