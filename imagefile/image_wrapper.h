// What the per-format wrappers of the extension table share.
#pragma once

#include <cstdio>

#include "imagefile/image_table.h"

// Records the kind of file a load read.
void Set_Last_Type(int type);

// The load wrappers' common course: after a successful info, re-allocate
// the image to the file's size and depth, load, and record the kind.
template <class Load>
int Load_Wrapped(int infoResult, ImageDescriptor* image, int width, int height, int bits, Load&& load, int type)
{
    if (infoResult != 0) return infoResult;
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
