// Appending a page to a TIFF file held in memory: the old file's directories
// are walked, renumbered and linked to the new page, and every page of the
// result is loaded again.
#include <cstddef>
#include <cstdint>

#include "fuzz/imagefile/size_limit.h"
#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_io.h"
#include "imagefile/imagefile.h"
#include "imagefile/tiff/tiff_append.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageDescriptor image{};
    if (AllocateImage(&image, 37, 5, 1) != 0) return 0;
    image.pixels[3] = 0x5A;
    MemReader old(data, size);
    MemWriter out;
    imagefile::tiff::PageOptions options;
    options.compression = 4;
    options.pageNumber = 1;
    const int result = Run_Guarded([&] {
        imagefile::tiff::Append_Page(out, old, &image, options);
        return 0;
    });
    if (result == 0) {
        for (int page = 0; page < 8; ++page)
            if (TiffLoadPage(nullptr, out.Bytes().data(), out.Bytes().size(), &image, page, 1) == IMG_NO_SUCH_PAGE) break;
    }
    FreeImage(&image);
    return 0;
}
