// One round of a format's memory load into images of 1, 8 and 24 bits (the
// area starting inside the rows), a save of each image that loaded, and a
// palette read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "imagefile/core/image_descriptor.h"

using Load_Fn = int (*)(const void*, size_t, ImageDescriptor*);
using Save_Fn = int (*)(ImageDescriptor*, int, void**, size_t*);
using Palette_Fn = int (*)(const char*, const void*, size_t, RGBQUAD*, int);

// A load into the image and, when it succeeds, a save of it.
inline void Load_Then_Save(const uint8_t* data, size_t size, ImageDescriptor* image, Load_Fn load, Save_Fn save,
                           int option)
{
    if (load(data, size, image) != 0) return;
    void* block = nullptr;
    size_t written = 0;
    if (save(image, option, &block, &written) == 0) FreeImageMemory(block);
}

inline void Load_And_Save(const uint8_t* data, size_t size, Load_Fn load, Save_Fn save, int option, Palette_Fn palette)
{
    for (int bits : {1, 8, 24}) {
        ImageDescriptor image{};
        if (AllocateImage(&image, 37, 23, bits) != 0) return;
        image.left = 3;
        image.top = 2;
        Load_Then_Save(data, size, &image, load, save, option);
        FreeImage(&image);
    }
    RGBQUAD table[256];
    palette(nullptr, data, size, table, 256);
}
