#include "imagefile/tiff_append.h"

#include "imagefile/codec_error.h"
#include "imagefile/field_order.h"
#include "imagefile/tiff_directory.h"
#include "imagefile/untrusted_input.h"

namespace imagefile::tiff {

void Append_Page(ImageIO& io, std::vector<uint8_t>& old, const ImageDescriptor* image, PageOptions options)
{
    std::vector<uint64_t> counts;  // where each page's PageNumber count lies
    uint64_t lastLink = 0;
    int pages = 0;
    {
        const TiffFile file(old.data(), old.size());
        Require(!file.Big_Endian(), IMG_BIG_ENDIAN_APPEND);
        file.Walk([&](const Directory& d, int, int) {
            ++pages;
            if (d.hasPageNumber && d.pageNumberValues.count >= 2) counts.push_back(d.pageNumberValues.location + 2);
            lastLink = d.nextIfdAt;
            return false;
        });
    }
    const uint64_t ifd = (old.size() + 1) & ~uint64_t{1};
    Require(ifd <= 0xFFFFFFFF, IMG_UNSUPPORTED);
    options.hasPages = true;
    options.pageCount = pages + 1;
    for (uint64_t at : counts) Require(at + 2 <= old.size(), IMG_BAD_TIFF);
    for (uint64_t at : counts) Put_LE16(old.data() + at, static_cast<uint32_t>(options.pageCount));
    Put_LE32(old.data() + lastLink, static_cast<uint32_t>(ifd));

    Write_Or_Fail(io, old.data(), old.size());
    Require(Write_Page(io, image, options) == ifd, IMG_SHORT_WRITE);
}

}  // namespace imagefile::tiff
