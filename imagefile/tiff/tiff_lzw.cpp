#include "imagefile/tiff/tiff_lzw.h"

#include "imagefile/core/image_errors.h"

namespace {

// Nothing in the library turns LZW on.
constexpr bool kLzwEnabled = false;

}  // namespace

extern "C" int TiffLzwDecode(const uint8_t*, size_t, uint8_t*, size_t)
{
    return kLzwEnabled ? IMG_OK : IMG_LZW_NEEDED;
}

extern "C" int TiffLzwEncode(const uint8_t*, size_t, uint8_t*, size_t)
{
    return kLzwEnabled ? IMG_OK : IMG_LZW_NEEDED;
}
