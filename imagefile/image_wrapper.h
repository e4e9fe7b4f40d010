// What the per-format wrappers of the extension table share.
#pragma once

#include <algorithm>
#include <cstdio>

#include "imagefile/core/image_errors.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/image_table.h"

// Records the kind of file a load read.
void Set_Last_Type(int type);

// Whether the loaders take an image of this size (as Image_Realloc makes
// it): at most 32768 rows and 32768 columns, 65535 of 1 bit.
inline bool Loadable_Size(int width, int height, int bits)
{
    return std::max(width, 16) <= (bits == 1 ? 65535 : 32768) && std::max(height, 16) <= 32768;
}

// The load wrappers' common course: after a successful info, re-allocate
// the image to the file's size and depth, load, and record the kind. A size
// the loader refuses is refused before the image is touched, unless no
// image of that size can be held at all: that is a failed re-allocation (a
// blank 512 x 480 image and -15), as for any image too large.
template <class Load>
int Load_Wrapped(int infoResult, ImageDescriptor* image, int width, int height, int bits, Load&& load, int type)
{
    if (infoResult != 0) return infoResult;
    if (!Loadable_Size(width, height, bits) &&
        Image_Block_Refusal(std::max(width, 16), std::max(height, 16), bits) != IMG_TOO_LARGE)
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
