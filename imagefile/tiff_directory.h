// TIFF files held in memory: the header, image file directories (IFDs) with
// the tags the reader uses, the walk over the pages and the strip tables.
// Every offset and count is checked against the bytes held; failures throw
// CodecError (-6 for a damaged file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefile/image_io.h"
#include "imagefile/tiff_read.h"
#include "imagefile/untrusted_input.h"

namespace imagefile::tiff {

// The whole of a named file or, with no name, of the memory block: throws
// -4 when it cannot be opened, -6 when it cannot be read.
std::vector<uint8_t> Read_Whole(const char* name, const void* block, size_t size);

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
    bool hasStripByteCounts = false;
    ValueRef stripOffsets;
    ValueRef stripByteCounts;
    ValueRef colorMap;
    bool hasPageNumber = false;
    int pageNumber = 0;
    ValueRef pageNumberValues;  // where the writer renumbers an appended file
    uint32_t nextIfd = 0;
    uint64_t nextIfdAt = 0;     // the file position of the next-IFD offset
};

class TiffFile {
public:
    // Checks the header: throws -6 for a bad byte-order mark or version.
    TiffFile(const uint8_t* data, size_t size);

    uint32_t First_Ifd() const { return firstIfd_; }
    bool Big_Endian() const { return bigEndian_; }
    // Reads the IFD at `offset`.
    Directory Read_Directory(uint32_t offset) const;
    // Visits every IFD in file order with its page number (the PageNumber
    // tag's first value, else the previous page's number + 1 from 0); the
    // visitor returns true to stop. A chain that loops throws -6.
    template <class Visit>
    void Walk(Visit&& visit) const;
    // Strip offsets and byte counts, each strip bounded by the file's end.
    void Strip_Table(const Directory& d, std::vector<uint64_t>* offsets, std::vector<uint64_t>* counts) const;
    // The values of an array of SHORT or LONG values.
    std::vector<uint32_t> Values(const ValueRef& ref) const;

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    uint16_t U16(uint64_t at) const;
    uint32_t U32(uint64_t at) const;

private:
    const uint8_t* data_;
    size_t size_;
    bool bigEndian_ = false;
    uint32_t firstIfd_ = 0;
};

template <class Visit>
void TiffFile::Walk(Visit&& visit) const
{
    std::vector<uint32_t> seen;
    int number = 0;
    for (uint32_t offset = firstIfd_;;) {
        for (uint32_t s : seen)
            if (s == offset) Fail(IMG_BAD_TIFF);
        seen.push_back(offset);
        const Directory d = Read_Directory(offset);
        if (d.hasPageNumber) number = d.pageNumber;
        if (visit(d, number, static_cast<int>(seen.size()) - 1) || d.nextIfd == 0) return;
        ++number;
        offset = d.nextIfd;
    }
}

}  // namespace imagefile::tiff
