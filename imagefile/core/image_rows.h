// Geometry of an image block: rows are stored bottom-up.
#pragma once

#include <cstdint>

#include "imagefile/core/image_descriptor.h"

inline int64_t Image_Height(const ImageDescriptor* image) { return image->header->biHeight; }
inline int64_t Image_Width(const ImageDescriptor* image) { return image->header->biWidth; }
// First byte of image row y (row 0 is the top row).
inline uint8_t* Image_Row(const ImageDescriptor* image, int64_t y)
{
    return image->pixels + (Image_Height(image) - 1 - y) * int64_t{image->rowBytes};
}
inline int64_t Area_Width(const ImageDescriptor* image) { return int64_t{image->right} - image->left + 1; }
inline int64_t Area_Height(const ImageDescriptor* image) { return int64_t{image->bottom} - image->top + 1; }

// The bytes of pixels AllocateImage lays out for this size and depth (0
// for a depth or size it refuses outright); past 0xFFFFFFFF no image holds
// them, as the header's size field is 32 bits, whatever the size limit.
uint64_t Image_Pixel_Bytes(int width, int height, int bitsPerPixel);
