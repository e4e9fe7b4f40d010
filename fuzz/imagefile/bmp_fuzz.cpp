// BMP info, palette, load from memory and a save (RLE8 for 8-bit images) of
// what was loaded: into an area that starts inside the rows, and into a whole
// image as wide as the file, where uncompressed rows stored as the image
// holds them are read straight into its block.
#include <algorithm>

#include "fuzz/imagefile/load_save.h"
#include "fuzz/imagefile/size_limit.h"
#include "imagefile/bmp/bmp_codec.h"
#include "imagefile/bmp/bmp_file.h"
#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_io.h"

namespace {

// A whole image of more pixels costs a round more than it finds: wider files
// are loaded into the area only, and taller ones into their top rows.
constexpr int32_t kWholeWidth = 4096;
constexpr int32_t kWholeRows = 64;

// A load into a whole image of the file's width, one row taller than the
// file (or, for a taller file, kWholeRows rows), at the depth its pixels
// load into.
void Load_Whole(const uint8_t* data, size_t size)
{
    MemReader source(data, size);
    BITMAPINFOHEADER info{};
    if (Run_Guarded([&] {
            info = Bmp_Read_Header(source).info;
            return 0;
        }) != 0 ||
        info.biWidth > kWholeWidth)
        return;
    const int bits = info.biBitCount == 1 ? 1 : info.biBitCount <= 8 ? 8 : 24;
    ImageDescriptor image{};
    if (AllocateImage(&image, info.biWidth, std::min(info.biHeight, kWholeRows - 1) + 1, bits) != 0) return;
    Load_Then_Save(data, size, &image, BmpLoadMemory, BmpSaveMemory, 1);
    FreeImage(&image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Load_And_Save(data, size, BmpLoadMemory, BmpSaveMemory, 1, BmpReadPalette);
    Load_Whole(data, size);
    return 0;
}
