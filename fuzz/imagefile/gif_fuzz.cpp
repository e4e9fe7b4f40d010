// Decodes arbitrary bytes as a GIF file into an image of the size and depth
// the file asks for (within a cap), and into a small fixed image.
#include <cstddef>
#include <cstdint>

#include "fuzz/imagefile/size_limit.h"
#include "imagefile/core/codec_error.h"
#include "imagefile/gif/gif_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemReader io(data, size);
    GifInfo info{};
    if (Run_Guarded([&] {
            info = Gif_Read_Layout(io).info;
            return 0;
        }) != 0)
        return 0;
    ImageDescriptor image{};
    const bool fits = info.width > 0 && info.height > 0 && int64_t{info.width} * info.height <= (1 << 22);
    if (AllocateImage(&image, fits ? info.width : 7, fits ? info.height : 5, info.loadBits) == 0) {
        Run_Guarded([&] { return Gif_Load_From(io, &image); });
        RGBQUAD palette[256];
        Run_Guarded([&] { return Gif_Read_Palette(io, Gif_Read_Layout(io), palette, 256); });
    }
    FreeImage(&image);
    return 0;
}
