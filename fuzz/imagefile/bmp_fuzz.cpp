// BMP info, palette, load from memory and a save (RLE8 for 8-bit images) of
// what was loaded.
#include "fuzz/imagefile/load_save.h"
#include "fuzz/imagefile/size_limit.h"
#include "imagefile/bmp/bmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Load_And_Save(data, size, BmpLoadMemory, BmpSaveMemory, 1, BmpReadPalette);
    return 0;
}
