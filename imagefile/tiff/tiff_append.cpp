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

struct Patch {  // little-endian bytes that replace the old file's at `at`, in page `page`'s directory
    uint64_t at;
    uint8_t bytes[10];
    int size;
    size_t page;
};
constexpr uint64_t kLargestPatch = 10;

struct Numbered {  // a page whose number the walk read
    uint64_t entry;  // of its PageNumber
    int number;
    size_t page;
};

struct Held {  // bytes [at, end) the walk read for page `page`: its directory, or its PageNumber's values
    uint64_t at;
    uint64_t end;
    size_t page;
};

// True when a patch (the patches sorted by place) falls on bytes held for
// another page than its own: rewriting them would change what that page
// reads.
bool Patches_Another_Page(const std::vector<Patch>& patches, const std::vector<Held>& held)
{
    for (const Held& h : held) {
        const uint64_t from = h.at < kLargestPatch ? 0 : h.at - kLargestPatch + 1;
        auto p = std::lower_bound(patches.begin(), patches.end(), from,
                                  [](const Patch& patch, uint64_t at) { return patch.at < at; });
        // A page's own patches are two at most: the loop ends soon.
        for (; p != patches.end() && p->at < h.end; ++p)
            if (p->at + uint64_t(p->size) > h.at && p->page != h.page) return true;
    }
    return false;
}

}  // namespace

void Append_Page(ImageIO& io, ImageIO& old, const ImageDescriptor* image, PageOptions options)
{
    std::vector<Numbered> numbered;
    std::vector<Held> held;
    uint64_t lastLink = 0;
    uint64_t size = 0;
    size_t pages = 0;
    {
        const TiffFile file(old);
        Require(!file.Big_Endian(), IMG_BIG_ENDIAN_APPEND);
        size = file.Size();
        Walk_Pages(file, PageNumbers::read, [&](const PageLink& d, int, int) {
            const size_t page = pages++;
            // The new page's PageNumber holds the count, pages + 1, in a SHORT.
            Require(pages < 65535, IMG_UNSUPPORTED);
            held.push_back(Held{d.offset, d.nextIfdAt + 4, page});
            if (d.valuesSize) held.push_back(Held{d.valuesAt, d.valuesAt + d.valuesSize, page});
            if (d.hasPageNumber) numbered.push_back(Numbered{d.pageNumberEntry, d.pageNumber, page});
            lastLink = d.nextIfdAt;
            return false;
        });
    }
    const uint64_t ifd = (size + 1) & ~uint64_t{1};
    Require(ifd <= 0xFFFFFFFF, IMG_UNSUPPORTED);
    options.hasPages = true;
    options.pageCount = static_cast<int>(pages + 1);
    // Each entry read becomes two SHORT values held in itself, the number
    // and the new count: another integer type may not hold the count, and
    // the entry keeps its place, first among the directory's PageNumbers.
    std::vector<Patch> patches;
    for (const Numbered& n : numbered) {
        Patch p{n.entry + 2, {}, 10, n.page};
        Require(p.at + 10 <= size, IMG_BAD_TIFF);
        Put_LE16(p.bytes, 3);
        Put_LE32(p.bytes + 2, 2);
        Put_LE16(p.bytes + 6, static_cast<uint32_t>(n.number));
        Put_LE16(p.bytes + 8, static_cast<uint32_t>(options.pageCount));
        patches.push_back(p);
    }
    Patch link{lastLink, {}, 4, pages - 1};
    Put_LE32(link.bytes, static_cast<uint32_t>(ifd));
    patches.push_back(link);
    // In a damaged file a patch may fall in another directory, or on the
    // values of another page's number: the file is refused, not changed.
    std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.at < b.at; });
    Require(!Patches_Another_Page(patches, held), IMG_BAD_TIFF);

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
    // Values a page's number was to be read from past the old end now lie
    // in the new page's bytes, which would give that page a number.
    const int64_t end = io.Position();
    Require(end >= 0, IMG_SHORT_WRITE);
    for (const Held& h : held) Require(h.end <= size || h.at >= static_cast<uint64_t>(end), IMG_BAD_TIFF);
}

}  // namespace imagefile::tiff
