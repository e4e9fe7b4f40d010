#include "imagefile/tiff/tiff_page_writer.h"

#include <algorithm>
#include <vector>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/tiff/tiff_codes.h"
#include "imagefile/tiff/tiff_ifd_block.h"
#include "imagefile/tiff/tiff_strip_writer.h"
#include "imagefile/tiff/tiff_write.h"
#include "imagefile/core/untrusted_input.h"

namespace imagefile::tiff {

namespace {

// A 1-bit image is written with 0 for black: complemented when its colour
// 0 is not black.
bool Inverted(const ImageDescriptor* image)
{
    if (Image_Bits(image) != 1 || Palette_Capacity(image) < 1) return false;
    const uint8_t* entry = image->palette;
    return entry[0] != 0 || entry[1] != 0 || entry[2] != 0;
}

// A colour map for an 8-bit image with a palette that is not a grey ramp:
// as many entries as 8 bits index, those past the palette black.
std::vector<uint8_t> Color_Map(const ImageDescriptor* image)
{
    if (Image_Bits(image) != 8 || (image->flags & IMG_GRAY_SCALE) || image->colorCount <= 0) return {};
    const int colours = std::min(image->colorCount, Palette_Capacity(image));
    if (colours <= 0) return {};
    constexpr int n = 256;
    std::vector<uint8_t> map(2 * 3 * n);
    for (int i = 0; i < colours; ++i) {
        const uint8_t* entry = image->palette + 4 * i;
        for (int k = 0; k < 3; ++k)  // red, green, blue from an entry held blue first
            Put_LE16(map.data() + 2 * (k * n + i), uint32_t{entry[2 - k]} << 8);
    }
    return map;
}

int Photometric(int bits, int compression, bool colourMap)
{
    if (bits == 24) return 2;
    if (compression == 2 || compression == 4) return 0;
    return colourMap ? 3 : 1;
}

void Write_Words(ImageIO& io, const uint32_t* words, size_t n)
{
    std::vector<uint8_t> bytes(4 * n);
    for (size_t i = 0; i < n; ++i) Put_LE32(bytes.data() + 4 * i, words[i]);
    Write_Or_Fail(io, bytes.data(), bytes.size());
}

}  // namespace

int Option_Compression(int option, int bits)
{
    static const int kCompression[] = {1, 5, 32773, 2, 4};
    if (option < 0) return IMG_UNSUPPORTED;
    const int choice = option & ~TIFF_SAVE_ONE_STRIP;
    if (choice > 4) return IMG_UNSUPPORTED;
    const int compression = kCompression[choice];
    if (bits != 1 && bits != 8 && bits != 16 && bits != 24) return IMG_UNSUPPORTED;
    if (Lookup_Decoder(bits, compression) < 0) return IMG_UNSUPPORTED;
    return compression;
}

void Write_Header(ImageIO& io)
{
    uint8_t header[8] = {'I', 'I'};
    Put_LE16(header + 2, 42);
    Put_LE32(header + 4, 8);
    Write_Or_Fail(io, header, sizeof header);
}

uint32_t Write_Page(ImageIO& io, const ImageDescriptor* image, const PageOptions& o)
{
    const int bits = Image_Bits(image);
    const int code = Lookup_Decoder(bits, o.compression);
    Require(code > 0 && !Is_Lzw(code), IMG_UNSUPPORTED);
    int64_t at = io.Position();
    Require(at >= 0, IMG_SHORT_WRITE);
    if (at % 2) {  // directories start on a word boundary
        Write_Or_Fail(io, "", 1);
        ++at;
    }
    PageTags t;
    t.width = static_cast<uint32_t>(Area_Width(image));
    t.rows = static_cast<uint32_t>(Area_Height(image));
    t.bits = bits;
    t.compression = o.compression;
    const StripLayout layout = Strip_Layout(t.width, t.rows, bits, o.oneStrip);
    t.rowsPerStrip = layout.rowsPerStrip;
    t.strips = layout.strips;
    const std::vector<uint8_t> map = Color_Map(image);
    t.photometric = Photometric(bits, o.compression, !map.empty());
    t.hasPages = o.hasPages;
    t.pageNumber = static_cast<uint32_t>(o.pageNumber);
    t.pageCount = static_cast<uint32_t>(o.pageCount);

    const uint64_t arrays = t.strips > 1 ? 8 * uint64_t{t.strips} : 0;
    const uint64_t dataAt = static_cast<uint64_t>(at) + kIfdBlockBytes + arrays + map.size();
    Require(dataAt <= 0xFFFFFFFF, IMG_UNSUPPORTED);
    const auto ifd = static_cast<uint32_t>(at);
    Seek_Or_Fail(io, static_cast<int64_t>(dataAt), IMG_SHORT_WRITE);
    const std::vector<uint32_t> offsets = Write_Strips(io, image, code, layout, Inverted(image));
    std::vector<uint32_t> counts(t.strips);
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = offsets[i + 1] - offsets[i];
    if (t.strips > 1) {
        t.stripOffsets = ifd + static_cast<uint32_t>(kIfdBlockBytes);
        t.stripByteCounts = t.stripOffsets + 4 * t.strips;
    } else {
        t.stripOffsets = offsets[0];
        t.stripByteCounts = counts[0];
    }
    t.mapValues = static_cast<uint32_t>(map.size() / 2);
    t.mapOffset = ifd + static_cast<uint32_t>(kIfdBlockBytes + arrays);

    Seek_Or_Fail(io, at, IMG_SHORT_WRITE);
    const auto block = Ifd_Block(t, ifd);
    Write_Or_Fail(io, block.data(), block.size());
    if (t.strips > 1) {
        Write_Words(io, offsets.data(), t.strips);
        Write_Words(io, counts.data(), t.strips);
    }
    if (!map.empty()) Write_Or_Fail(io, map.data(), map.size());
    Seek_Or_Fail(io, offsets.back(), IMG_SHORT_WRITE);
    return ifd;
}

}  // namespace imagefile::tiff
