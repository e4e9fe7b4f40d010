// JPEG reading from memory: header pass, then a load into an image of the
// frame's size (or of half of it, to cut the area), and the same load with
// the bytes read a few at a time, which must give the same result.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/imagefile/size_limit.h"
#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/image_io.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/jpeg/jpeg.h"
#include "imagefile/jpeg/jpeg_source.h"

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
    const int result = JpegLoadMemory(data, size, &image);
    // The same bytes read a few at a time, as a file is, decode the same.
    JpegSource source;
    source.file = std::make_unique<MemReader>(data, size);
    source.window = 1 + size % 29;
    ImageDescriptor pieces;
    if (AllocateImage(&pieces, width, height, info.components == 1 ? 8 : 24) == 0) {
        if (Jpeg_Load_Source(source, &pieces) != result) __builtin_trap();
        const size_t rowBytes = size_t(width) * (info.components == 1 ? 1 : 3);
        for (int y = 0; result == 0 && y < height; ++y)
            if (std::memcmp(Image_Row(&image, y), Image_Row(&pieces, y), rowBytes) != 0) __builtin_trap();
        FreeImage(&pieces);
    }
    FreeImage(&image);
    return 0;
}
