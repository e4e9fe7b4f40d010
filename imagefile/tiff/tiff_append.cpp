#include "imagefile/tiff/tiff_append.h"

#include <algorithm>
#include <vector>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/field_order.h"
#include "imagefile/tiff/tiff_directory.h"
#include "imagefile/tiff/tiff_walk.h"
#include "imagefile/core/untrusted_input.h"

namespace imagefile::tiff {

namespace {

struct Patch {  // little-endian bytes that replace the old file's at `at`
    uint64_t at;
    uint8_t bytes[10];
    int size;
};

struct Numbered {  // a page whose number the walk read
    uint64_t entry;  // of its PageNumber
    int number;
};

}  // namespace

void Append_Page(ImageIO& io, ImageIO& old, const ImageDescriptor* image, PageOptions options)
{
    std::vector<Numbered> numbered;
    uint64_t lastLink = 0;
    uint64_t size = 0;
    int pages = 0;
    {
        const TiffFile file(old);
        Require(!file.Big_Endian(), IMG_BIG_ENDIAN_APPEND);
        size = file.Size();
        Walk_Pages(file, PageNumbers::read, [&](const PageLink& d, int, int) {
            ++pages;
            if (d.hasPageNumber) numbered.push_back(Numbered{d.pageNumberEntry, d.pageNumber});
            lastLink = d.nextIfdAt;
            return false;
        });
    }
    const uint64_t ifd = (size + 1) & ~uint64_t{1};
    Require(ifd <= 0xFFFFFFFF, IMG_UNSUPPORTED);
    options.hasPages = true;
    options.pageCount = pages + 1;
    // Each entry read becomes two SHORT values held in itself, the number
    // and the new count: another integer type may not hold the count, and
    // the entry keeps its place, first among the directory's PageNumbers.
    std::vector<Patch> patches;
    for (const Numbered& n : numbered) {
        Patch p{n.entry + 2, {}, 10};
        Require(p.at + 10 <= size, IMG_BAD_TIFF);
        Put_LE16(p.bytes, 3);
        Put_LE32(p.bytes + 2, 2);
        Put_LE16(p.bytes + 6, static_cast<uint32_t>(n.number));
        Put_LE16(p.bytes + 8, static_cast<uint32_t>(options.pageCount));
        patches.push_back(p);
    }
    Patch link{lastLink, {}, 4};
    Put_LE32(link.bytes, static_cast<uint32_t>(ifd));
    patches.push_back(link);

    // The old bytes go across in blocks, each patched where a change falls in it.
    std::vector<uint8_t> block(std::min<uint64_t>(size, uint64_t{1} << 20));
    Seek_Or_Fail(old, 0, IMG_BAD_TIFF);
    for (uint64_t at = 0; at < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - at));
        Read_Or_Fail(old, block.data(), n, IMG_BAD_TIFF);
        for (const Patch& p : patches)
            for (int j = 0; j < p.size; ++j)
                if (p.at + uint64_t(j) >= at && p.at + uint64_t(j) < at + n) block[p.at + uint64_t(j) - at] = p.bytes[j];
        Write_Or_Fail(io, block.data(), n);
        at += n;
    }
    Require(Write_Page(io, image, options) == ifd, IMG_SHORT_WRITE);
}

}  // namespace imagefile::tiff
