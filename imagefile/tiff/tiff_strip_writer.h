// The strips of a page the writer codes: how the rows are split, and the
// coding of the image's rows into them.
#pragma once

#include <cstdint>
#include <vector>

#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/image_io.h"

namespace imagefile::tiff {

struct StripLayout {
    uint32_t rowBytes = 0;  // of an uncoded row
    uint32_t rowsPerStrip = 0;
    uint32_t strips = 0;
};

// Strips of at most 16 384 bytes of uncoded rows (at least one row each),
// or one strip.
StripLayout Strip_Layout(uint32_t width, uint32_t rows, int bits, bool oneStrip);

// Codes the rows of the image's area with row coder `code` at the
// destination's position, strip after strip; 1-bit rows are complemented
// first when `invert` is set. Returns the strips' offsets and, last, the
// offset of the end. Throws -3 for a short write, -44 for a Group 4 row with
// too many changes, -9 for offsets beyond 32 bits.
std::vector<uint32_t> Write_Strips(ImageIO& io, const ImageDescriptor* image, int code, const StripLayout& layout,
                                   bool invert);

}  // namespace imagefile::tiff
