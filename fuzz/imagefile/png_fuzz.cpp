// PNG load from memory and an interlaced save of what was loaded. Chunk CRCs
// are not checked in fuzzing builds.
#include "fuzz/imagefile/load_save.h"
#include "fuzz/imagefile/size_limit.h"
#include "imagefile/png/png_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Load_And_Save(data, size, PngLoadMemory, PngSaveMemory, 1, PngReadPalette);
    return 0;
}
