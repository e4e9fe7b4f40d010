// One TIFF page written into an open destination: its directory block,
// strip tables, colour map and strips.
#pragma once

#include <cstdint>

#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/image_io.h"

namespace imagefile::tiff {

struct PageOptions {
    int compression = 1;    // 1, 32773, 2 or 4
    bool oneStrip = false;
    bool hasPages = false;  // the page carries PageNumber
    int pageNumber = 0;
    int pageCount = 0;
};

// The Compression value a save option asks for (LZW included), or -9 when
// the option is out of range or the image's depth does not take it.
int Option_Compression(int option, int bits);

// The header of a little-endian file whose first directory is at offset 8.
void Write_Header(ImageIO& io);

// Writes the image's area as a page from the destination's position (made
// even) and leaves the position at its end: the directory's offset. Throws
// CodecError: -3 for a short write, -44 for a Group 4 row with too many
// changes, -9 for offsets beyond 32 bits.
uint32_t Write_Page(ImageIO& io, const ImageDescriptor* image, const PageOptions& options);

}  // namespace imagefile::tiff
