// TIFF files read through a seekable source: the header, image file
// directories (IFDs) with the tags the reader uses, and the strip tables.
// Only the bytes asked for are read; every offset and count is checked
// against the file's size; failures throw CodecError (-6 for a damaged
// file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefile/core/image_io.h"
#include "imagefile/tiff/tiff_read.h"
#include "imagefile/core/untrusted_input.h"

namespace imagefile::tiff {

// A named file or, with no name, the memory block: throws -4 when it cannot
// be opened.
std::unique_ptr<ImageIO> Open_Tiff(const char* name, const void* block, size_t size);

struct ValueRef {  // where an array of values lies
    uint16_t type = 0;
    uint32_t count = 0;
    uint64_t location = 0;
};

struct Directory {
    TiffInfo info{};
    int pixelDepth = 1;
    int fillOrder = 1;
    uint32_t t4Options = 0;
    int predictor = 1;
    int rowsPerStrip = 0;
    bool photometricTag = false;
    bool hasStripOffsets = false;
    bool tiled = false;  // TileWidth, TileLength, TileOffsets or TileByteCounts entries
    bool hasStripByteCounts = false;
    ValueRef stripOffsets;
    ValueRef stripByteCounts;
    ValueRef colorMap;
};

class TiffFile {
public:
    // Reads and checks the header: throws -6 for a bad byte-order mark or
    // version. The source must outlive the object.
    explicit TiffFile(ImageIO& io);

    uint32_t First_Ifd() const { return firstIfd_; }
    bool Big_Endian() const { return bigEndian_; }
    // Reads the IFD at `offset`, every entry (the walk over the pages,
    // tiff_walk.h, reads only what it needs).
    Directory Read_Directory(uint32_t offset) const;
    // Value i of an array of SHORT or LONG values (checked by Check_Values).
    uint32_t Value(const ValueRef& ref, uint32_t i) const;
    // Throws -6 unless the array is of SHORT or LONG values within the file.
    void Check_Values(const ValueRef& ref) const;
    // All values of a short array (bits per sample, a colour map).
    std::vector<uint32_t> Values(const ValueRef& ref) const;

    uint64_t Size() const { return size_; }
    ImageIO& Source() const { return io_; }
    uint16_t U16(uint64_t at) const;
    uint32_t U32(uint64_t at) const;

private:
    // n bytes at `at` (within the file), held until the next call.
    const uint8_t* Bytes(uint64_t at, size_t n) const;

    ImageIO& io_;
    uint64_t size_ = 0;
    bool bigEndian_ = false;
    uint32_t firstIfd_ = 0;
    mutable std::vector<uint8_t> cache_;
    mutable uint64_t cacheAt_ = 0;
    mutable size_t cacheHeld_ = 0;
};

// The offsets and byte counts of a page's strips, read as they are asked for.
class StripTable {
public:
    StripTable(const TiffFile& file, const Directory& d);
    size_t Count() const { return d_.stripOffsets.count; }
    // Strip i's offset and its length, bounded by the file's end (0 for a
    // strip that starts beyond it: its rows end early).
    void Get(size_t i, uint64_t* offset, uint64_t* length) const;

private:
    // Values read a block at a time: strips are asked for in order.
    struct Block {
        uint32_t first = 0;
        std::vector<uint32_t> values;
    };
    uint32_t Value(const ValueRef& ref, Block& block, uint32_t i) const;

    const TiffFile& file_;
    const Directory& d_;
    bool derive_ = false;
    mutable Block offsets_, lengths_;
};

// The workers of the public calls over an open source: the first page's
// tags; the number of pages (up to `capacity` page numbers go to
// pageNumbers when it is not null); a page into the image (0 or a code).
TiffInfo Read_Info(ImageIO& io);
int Count_Pages(ImageIO& io, int* pageNumbers, int capacity);
int Load_From(ImageIO& io, ImageDescriptor* image, int page, int pageFlag);

}  // namespace imagefile::tiff
