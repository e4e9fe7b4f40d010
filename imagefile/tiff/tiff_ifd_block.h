// The directory block the writer puts before each page's data: the IFD and,
// at fixed places after it, the values that do not fit in an entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace imagefile::tiff {

inline constexpr size_t kIfdBlockBytes = 272;

struct PageTags {
    uint32_t width = 0;
    uint32_t rows = 0;
    int bits = 1;                // 1, 8, 16 or 24
    int compression = 1;
    int photometric = 1;
    uint32_t rowsPerStrip = 0;
    uint32_t strips = 1;
    uint32_t stripOffsets = 0;   // the offset itself for one strip, else the array's
    uint32_t stripByteCounts = 0;
    bool hasPages = false;       // PageNumber, and the subfile types of a page
    uint32_t pageNumber = 0;
    uint32_t pageCount = 0;
    uint32_t mapValues = 0;      // ColorMap values, 0 for none
    uint32_t mapOffset = 0;
};

// The little-endian block for a directory at file offset `at`.
std::array<uint8_t, kIfdBlockBytes> Ifd_Block(const PageTags& tags, uint32_t at);

}  // namespace imagefile::tiff
