// TIFF loading from memory: every page of the file into an image of each
// depth the reader fills, so that every row decoder meets the bytes; the
// pages counted with their numbers, and loaded by number, so that the
// reading of page numbers meets them too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fuzz/imagefile/size_limit.h"
#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_io.h"
#include "imagefile/imagefile.h"
#include "imagefile/tiff/tiff_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int bits : {1, 8, 16, 24}) {
        ImageDescriptor image{};
        if (AllocateImage(&image, 61, 45, bits) != 0) return 0;
        for (int page = 0; page < 3; ++page)
            if (TiffLoadPage(nullptr, data, size, &image, page, 1) == IMG_NO_SUCH_PAGE) break;
        FreeImage(&image);
    }
    MemReader source(data, size);
    int numbers[3] = {};
    const int pages = Run_Guarded([&] { return imagefile::tiff::Count_Pages(source, numbers, 3); });
    ImageDescriptor image{};
    if (AllocateImage(&image, 61, 45, 1) != 0) return 0;
    for (int i = 0; i < std::min(pages, 3); ++i) TiffLoadPage(nullptr, data, size, &image, numbers[i], 0);
    // A number no page has: every page's number is read.
    TiffLoadPage(nullptr, data, size, &image, 65536, 0);
    FreeImage(&image);
    RGBQUAD palette[256];
    TiffReadPalette(nullptr, data, size, palette, 256, -1, 0);
    return 0;
}
