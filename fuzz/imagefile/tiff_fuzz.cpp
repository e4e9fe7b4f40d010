// TIFF loading from memory: every page of the file into an image of each
// depth the reader fills, so that every row decoder meets the bytes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fuzz/imagefile/size_limit.h"
#include "imagefile/imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int bits : {1, 8, 16, 24}) {
        ImageDescriptor image{};
        if (AllocateImage(&image, 61, 45, bits) != 0) return 0;
        for (int page = 0; page < 3; ++page)
            if (TiffLoadPage(nullptr, data, size, &image, page, 1) == IMG_NO_SUCH_PAGE) break;
        FreeImage(&image);
    }
    RGBQUAD palette[256];
    TiffReadPalette(nullptr, data, size, palette, 256, -1, 0);
    return 0;
}
