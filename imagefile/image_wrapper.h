// What the per-format wrappers of the extension table share.
#pragma once

#include <algorithm>
#include <cstdio>

#include "imagefile/core/image_errors.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/image_table.h"

// Records the kind of file a load read.
void Set_Last_Type(int type);

// The largest side the loaders take (some take less), 65535 columns of 1
// bit aside.
constexpr int kLoaderSide = 32768;

// Whether the loader takes an image of this size (as Image_Realloc makes
// it): at most `side` rows and columns, 65535 columns of 1 bit.
inline bool Loadable_Size(int width, int height, int bits, int side)
{
    return std::max(width, 16) <= (bits == 1 ? 65535 : side) && std::max(height, 16) <= side;
}

// The load wrappers' common course: after a successful info, re-allocate
// the image to the file's size and depth, load, and record the kind. A size
// the loader refuses is refused before the image is touched (-1), unless
// its pixels pass the 4 GiB the header's size holds: no image of that size
// exists, so it goes as a failed re-allocation (-15 and the blank 512 x 480
// image), whatever the size limit.
template <class Load>
int Load_Wrapped(int infoResult, ImageDescriptor* image, int width, int height, int bits, Load&& load, int type,
                 int side = kLoaderSide)
{
    if (infoResult != 0) return infoResult;
    if (!Loadable_Size(width, height, bits, side) &&
        Image_Pixel_Bytes(std::max(width, 16), std::max(height, 16), bits) <= 0xFFFFFFFFu)
        return IMG_BAD_ARGUMENT;
    int result = Image_Realloc(image, width, height, bits);
    if (result != 0) return result;
    if ((result = load()) != 0) return result;
    Set_Last_Type(type);
    return 0;
}

// Writes a description into the caller's text, cut to its size.
template <class... Args>
void Write_Info(char* text, const char* format, Args... args)
{
    std::snprintf(text, IMAGE_INFO_TEXT_SIZE, format, args...);
}
