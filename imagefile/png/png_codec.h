// The PNG workers behind the public operations, over any I/O source.
#pragma once

#include <cstdint>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/image_io.h"
#include "imagefile/png/png_file.h"

// Detail codes of PNG operations.
enum PngDetail {
    png_unknown_critical = -100,
    png_bad_header_length = -102,
    png_bad_depth = -103,
    png_bad_color_type = -104,
    png_bad_pairing = -105,
    png_bad_interlace = -106,
    png_bad_compression = -107,
    png_bad_filter_method = -108,
    png_zero_size = -109,
    png_bad_signature = -110,
    png_bad_crc = -111,
    png_bad_stream_end = -112,
    png_short_read = -113,
    png_zlib_init = -114,
    png_corrupt_data = -115,
    png_deflate_failed = -116,
    png_idat_write = -117,
};

// Fuzzing cannot forge checksums; everything else stays checked.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr bool kPngCheckCrc = false;
#else
inline constexpr bool kPngCheckCrc = true;
#endif

[[noreturn]] inline void Png_Fail(int detail) { Fail(IMG_PNG_ERROR, detail); }

// Adam7 passes: column start, row start, column step, row step.
struct PngPass {
    int x0, y0, dx, dy;
};
inline constexpr PngPass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
inline constexpr PngPass kNoInterlace = {0, 0, 1, 1};

// The pairing index 0 to 14 of a colour type and depth, or -1.
int Png_Image_Id(int colorType, int bitDepth);
// CRC-32 of a chunk's type and data, continued from `crc` (0 to start).
uint32_t Png_Crc(uint32_t crc, const uint8_t* bytes, size_t n);
// The Paeth predictor of left a, up b and upper-left c.
inline int Png_Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

struct PngLayout {
    PngInfo info{};
    int64_t idatOffset = -1;  // file position of the first IDAT's data
    uint32_t idatLength = 0;
    int64_t plteOffset = -1;
    uint32_t plteLength = 0;
};

// Walks the chunks from the source's start; throws -63 with a detail.
PngLayout Png_Read_Layout(ImageIO& io);
int Png_Read_Palette(ImageIO& io, const PngLayout& layout, RGBQUAD* palette, int capacity);
int Png_Load_From(ImageIO& io, ImageDescriptor* image);
int Png_Save_To(ImageIO& io, ImageDescriptor* image, int option);
