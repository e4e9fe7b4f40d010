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

// The code AllocateImage would return for this size and depth without
// allocating (-26, -1 or -15), or 0 when it would try.
int Image_Block_Refusal(int width, int height, int bitsPerPixel);
