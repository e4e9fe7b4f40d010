// Decodes arbitrary bytes as a PCX file into an image of the size and depth
// the file asks for (within a cap).
#include <cstddef>
#include <cstdint>

#include "fuzz/imagefile/size_limit.h"
#include "imagefile/core/codec_error.h"
#include "imagefile/pcx/pcx_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemReader io(data, size);
    PcxInfo info{};
    if (Run_Guarded([&] {
            info = Pcx_Read_Header(io);
            return 0;
        }) != 0)
        return 0;
    ImageDescriptor image{};
    const bool fits = int64_t{info.width} * info.height <= (1 << 22);
    const int bits = info.loadBits == 1 || info.loadBits == 24 ? info.loadBits : 8;
    if (AllocateImage(&image, fits ? info.width : 7, fits ? info.height : 5, bits) == 0)
        Run_Guarded([&] { return Pcx_Load_From(io, &image); });
    FreeImage(&image);
    return 0;
}
