// The GIF workers behind the public operations, over any I/O source.
#pragma once

#include <cstdint>

#include "imagefile/gif/gif_file.h"
#include "imagefile/core/image_io.h"

struct GifLayout {
    GifInfo info{};
    int64_t tableOffset = 0;  // colour table in use; 0 without one
    int64_t tableBytes = 0;
    int64_t dataOffset = 0;   // first sub-block of the image data
};

// Reads the header and walks the blocks to the first image descriptor;
// throws -17 or -62.
GifLayout Gif_Read_Layout(ImageIO& io);
// Up to `capacity` entries of the colour table in use; the number read.
int Gif_Read_Palette(ImageIO& io, const GifLayout& layout, RGBQUAD* palette, int capacity);
// Decodes the first image into the image's area: 0 or -62 (data ended early).
int Gif_Load_From(ImageIO& io, ImageDescriptor* image);
int Gif_Save_To(ImageIO& io, ImageDescriptor* image, int flags, int transparentIndex);

// The image row of the k-th data row of an interlaced image of h rows.
int64_t Gif_Interlaced_Row(int64_t k, int64_t h);
