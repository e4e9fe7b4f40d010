// JPEG reading from memory: header pass, then a load into an image of the
// frame's size (or of half of it, to cut the area).
#include <cstddef>
#include <cstdint>

#include "fuzz/imagefile/size_limit.h"
#include "imagefile/image_descriptor.h"
#include "imagefile/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JpegInfo info;
    if (JpegReadInfoMemory(data, size, &info) != 0) return 0;
    // Large frames only cost time here; the size checks are tested apart.
    if (info.width == 0 || info.height == 0 || info.width > 2048 || info.height > 2048 ||
        uint64_t{info.width} * info.height > (1u << 20))
        return 0;
    const bool half = size % 2 == 1;
    const int width = static_cast<int>(half ? (info.width + 1) / 2 : info.width);
    const int height = static_cast<int>(half ? (info.height + 1) / 2 : info.height);
    ImageDescriptor image;
    if (AllocateImage(&image, width, height, info.components == 1 ? 8 : 24) != 0) return 0;
    JpegLoadMemory(data, size, &image);
    FreeImage(&image);
    return 0;
}
