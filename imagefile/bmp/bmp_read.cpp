#include <algorithm>
#include <cstring>

#include "imagefile/core/bit_copy.h"
#include "imagefile/bmp/bmp_codec.h"
#include "imagefile/core/buffered_reader.h"
#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/core/untrusted_input.h"

namespace {

enum class Row { bits1, nibbles, bytes, bgr, rle4, rle8, masked16, bgrx32, masked32 };

// The row type of an exact (bit count, compression) pair; -9 for another.
Row Row_Type(int bits, uint32_t compression)
{
    switch (bits * 16 + static_cast<int>(std::min<uint32_t>(compression, 15))) {
    case 1 * 16 + 0: return Row::bits1;
    case 4 * 16 + 0: return Row::nibbles;
    case 4 * 16 + 2: return Row::rle4;
    case 8 * 16 + 0: return Row::bytes;
    case 8 * 16 + 1: return Row::rle8;
    case 16 * 16 + 0:
    case 16 * 16 + 3: return Row::masked16;
    case 24 * 16 + 0: return Row::bgr;
    case 32 * 16 + 0: return Row::bgrx32;
    case 32 * 16 + 3: return Row::masked32;
    default: Fail(IMG_UNSUPPORTED);
    }
}

// Whether an image of `imageBits` takes a file of `fileBits`.
bool Depths_Pair(int imageBits, int fileBits)
{
    if (imageBits == fileBits) return true;
    if (imageBits == 8) return fileBits == 4;
    if (imageBits == 24) return fileBits == 16 || fileBits == 32;
    return false;
}

// One bit-field channel widened to 8 bits by repeating its bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    explicit Channel(uint32_t m) : mask(m)
    {
        if (!m) return;
        while (!(m >> shift & 1u)) ++shift;
        while (width + shift < 32 && (m >> (shift + width) & 1u)) ++width;
    }
    uint8_t operator()(uint32_t pixel) const
    {
        if (width == 0) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
        uint32_t out = 0;
        int filled = 0;
        while (filled < 8) {
            out = out << width | v;
            filled += width;
        }
        return static_cast<uint8_t>(out >> (filled - 8));
    }
};

// The bytes read ahead from the source at a time.
constexpr size_t kReadBuffer = 98304;

// Where the rows of a file go.
struct Layout {
    const BmpHeader& header;
    uint64_t fileRow;  // bytes of a stored row, its padding included
    uint64_t kept;     // bytes of a row that reach into the area
    int64_t areaRows;  // rows of the file that reach into the area
};

// Uncompressed 8- and 24-bit rows stored bottom-up without padding, in a
// file as wide as the image, are the block's own rows: those of the area are
// read straight into the block in one read. Rows are counted from the
// source's size, so that only whole rows are stored, as when they are copied
// one at a time (a file cut shorter while it is read may leave the last row
// part-filled). False, nothing read, where the layouts differ or the size is
// not known.
bool Read_Rows_In_Place(ImageIO& io, const Layout& at, ImageDescriptor* image)
{
    const BmpHeader& h = at.header;
    // Whole rows from the image's left edge fill the area's rows end to end.
    if (h.topDown || at.fileRow != at.kept || image->left != 0 || h.info.biWidth != Image_Width(image) ||
        at.fileRow != uint64_t(image->rowBytes))
        return false;
    const int64_t size = io.Seek(0, ImageIO::from_end);
    if (size <= int64_t{h.pixelOffset}) return false;
    // The file's bottom rows, below the area, come first and are passed over.
    const uint64_t skipped = uint64_t(h.info.biHeight - at.areaRows);
    const uint64_t present = (uint64_t(size) - h.pixelOffset) / at.fileRow;
    if (present <= skipped) return true;
    const uint64_t rows = std::min(present - skipped, uint64_t(at.areaRows));
    const int64_t start = int64_t{h.pixelOffset} + int64_t(skipped * at.fileRow);
    if (io.Seek(start, ImageIO::from_start) != start) return true;
    // The area's bottom row is the first of them in the block.
    uint8_t* out = Image_Row(image, image->bottom);
    size_t got = 0;
    io.Read(out, size_t(rows * at.fileRow), &got);
    return true;
}

enum class RleEnd { line, bitmap, data, bad };

// Decodes one RLE8 (or RLE4) row of `capacity` pixels, of which the first
// `kept` are stored in `row`.
RleEnd Decode_Rle_Row(BufferedReader& in, bool nibbles, uint8_t* row, size_t kept, size_t capacity)
{
    size_t x = 0;
    auto put = [&](size_t at, int value) {
        if (at < kept) row[at] = static_cast<uint8_t>(value);
    };
    for (;;) {
        const int n = in.Next();
        const int v = n < 0 ? -1 : in.Next();
        if (v < 0) return RleEnd::data;
        if (n > 0) {
            if (x == capacity) return RleEnd::bad;  // data past a full row
            const size_t count = std::min<size_t>(size_t(n), capacity - x);
            for (size_t i = 0; i < count; ++i) put(x + i, nibbles ? (i & 1 ? v & 15 : v >> 4) : v);
            x += count;
            if (count < size_t(n)) return RleEnd::bad;
            continue;
        }
        if (v == 0) return RleEnd::line;
        if (v == 1) return RleEnd::bitmap;
        if (v == 2) return RleEnd::bad;  // deltas are not decoded
        if (x + size_t(v) > capacity) return RleEnd::bad;
        const size_t bytes = nibbles ? (size_t(v) + 1) / 2 : size_t(v);
        uint8_t literal[255];
        if (in.Take(literal, bytes) < bytes) return RleEnd::data;
        for (size_t i = 0; i < size_t(v); ++i)
            put(x + i, nibbles ? (i & 1 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
        x += size_t(v);
        if (bytes & 1) in.Skip(1);
    }
}

}  // namespace

BmpHeader Bmp_Read_Header(ImageIO& io)
{
    uint8_t file[14], core[40];
    Read_Or_Fail(io, file, 14, IMG_BAD_BMP);
    Require(file[0] == 'B' && file[1] == 'M', IMG_BAD_BMP);
    Read_Or_Fail(io, core, 40, IMG_BAD_BMP);

    BmpHeader h;
    h.pixelOffset = Get_LE32(file + 10);
    const uint32_t size = Get_LE32(core);
    BITMAPINFOHEADER& info = h.info;
    int64_t width = 0, height = 0;
    if (size <= 12) {
        width = Get_LE16(core + 4);
        height = Get_LE16(core + 6);
        info.biPlanes = Get_LE16(core + 8);
        info.biBitCount = Get_LE16(core + 10);
        h.entryBytes = 3;
    } else {
        width = static_cast<int32_t>(Get_LE32(core + 4));
        height = static_cast<int32_t>(Get_LE32(core + 8));
        info.biPlanes = Get_LE16(core + 12);
        info.biBitCount = Get_LE16(core + 14);
        info.biCompression = Get_LE32(core + 16);
        info.biSizeImage = Get_LE32(core + 20);
        info.biXPelsPerMeter = static_cast<int32_t>(Get_LE32(core + 24));
        info.biYPelsPerMeter = static_cast<int32_t>(Get_LE32(core + 28));
        info.biClrUsed = Get_LE32(core + 32);
        info.biClrImportant = Get_LE32(core + 36);
    }
    // Negative heights are top-down files; a negative width or a zero size
    // describes no image.
    Require(width > 0 && height != 0 && height != INT32_MIN, IMG_BAD_BMP);
    h.topDown = height < 0;
    info.biSize = 40;
    info.biWidth = static_cast<int32_t>(width);
    info.biHeight = static_cast<int32_t>(height < 0 ? -height : height);
    if (info.biClrUsed == 0) info.biClrUsed = info.biBitCount < 16 ? 1u << info.biBitCount : 0;
    if (info.biClrImportant == 0) info.biClrImportant = info.biClrUsed;
    if (info.biSizeImage == 0) {
        const uint64_t image = (uint64_t{info.biBitCount} * uint64_t(width) + 31) / 32 * 4 * uint64_t(info.biHeight);
        info.biSizeImage = static_cast<uint32_t>(std::min<uint64_t>(image, 0xFFFFFFFFu));
    }
    h.paletteOffset = uint64_t{size} + 14;

    if (info.biCompression == 3 && (info.biBitCount == 16 || info.biBitCount == 32)) {
        // The masks follow a 40-byte header and lie inside longer ones: at 54 either way.
        uint8_t masks[12];
        if (io.Seek(54, ImageIO::from_start) == 54 && io.Read_All(masks, 12))
            for (int i = 0; i < 3; ++i) h.masks[i] = Get_LE32(masks + 4 * i);
    } else if (info.biBitCount == 16) {
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    } else if (info.biBitCount == 32) {
        h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
    }
    return h;
}

int Bmp_Read_Palette(ImageIO& io, const BmpHeader& header, RGBQUAD* palette, int capacity)
{
    if (header.info.biBitCount >= 16 || capacity <= 0) return 0;
    const int wanted = static_cast<int>(std::min<uint64_t>({header.info.biClrUsed, 256, uint64_t(capacity)}));
    std::memset(palette, 0, sizeof(RGBQUAD) * size_t(wanted));
    if (io.Seek(static_cast<int64_t>(header.paletteOffset), ImageIO::from_start) !=
        static_cast<int64_t>(header.paletteOffset))
        return 0;
    uint8_t table[256 * 4];
    size_t got = 0;
    if (!io.Read(table, size_t(header.entryBytes) * size_t(wanted), &got)) return 0;
    const int entries = static_cast<int>(got / size_t(header.entryBytes));
    for (int i = 0; i < entries; ++i) {
        const uint8_t* e = table + header.entryBytes * i;
        palette[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    return entries;
}

int Bmp_Load_From(ImageIO& io, ImageDescriptor* image, BmpHeader* header)
{
    const BmpHeader h = *header = Bmp_Read_Header(io);
    const int fileBits = h.info.biBitCount;
    const int imageBits = Image_Bits(image);
    Require(Depths_Pair(imageBits, fileBits), IMG_BAD_DEPTH);
    const Row type = Row_Type(fileBits, h.info.biCompression);

    const int64_t fileWidth = h.info.biWidth, fileHeight = h.info.biHeight;
    const int64_t areaWidth = std::min(fileWidth, Area_Width(image));
    const int64_t areaRows = std::min(fileHeight, Area_Height(image));
    const bool rle = type == Row::rle4 || type == Row::rle8;
    const uint64_t fileRow = Checked_Row_Bytes(uint64_t(fileWidth), uint64_t(fileBits), 4, IMG_BAD_BMP);
    // Only the part of a row that reaches into the area is kept.
    const uint64_t kept = rle ? uint64_t(areaWidth) : (uint64_t(areaWidth) * uint64_t(fileBits) + 7) / 8;
    Require(kept <= kMaxDecodeBytes, IMG_TOO_LARGE);

    const Layout layout{h, fileRow, kept, areaRows};
    if ((type == Row::bytes || type == Row::bgr) && Read_Rows_In_Place(io, layout, image)) return IMG_OK;
    if (io.Seek(h.pixelOffset, ImageIO::from_start) != int64_t{h.pixelOffset}) return IMG_OK;
    // The buffer holds a whole kept row, so that rows are converted straight
    // from it.
    BufferedReader in(io, std::max<size_t>(kReadBuffer, size_t(kept)));
    std::vector<uint8_t> decoded = Bounded_Buffer(rle ? kept : 0);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    const uint32_t left = image->left;
    const size_t width = static_cast<size_t>(areaWidth);

    for (int64_t k = 0; k < fileHeight; ++k) {
        RleEnd end = RleEnd::line;
        const uint8_t* src = decoded.data();
        if (rle) {
            std::fill(decoded.begin(), decoded.end(), uint8_t{0});
            // Rows may code their padding pixels too.
            end = Decode_Rle_Row(in, type == Row::rle4, decoded.data(), decoded.size(), fileRow * 8 / size_t(fileBits));
            if (end == RleEnd::bad) return IMG_UNSUPPORTED;
            if (end == RleEnd::data) return IMG_OK;  // a file cut short ends the rows
        } else {
            size_t held = 0;
            src = in.Window(kept, &held);
            if (held < kept) return IMG_OK;  // only whole rows are stored
        }
        // The file's top rows fill the area from its top row.
        const int64_t fy = h.topDown ? k : fileHeight - 1 - k;
        if (fy < areaRows) {
            uint8_t* out = Image_Row(image, int64_t{image->bottom} - (areaRows - 1 - fy));
            switch (type) {
            case Row::bits1: InsertBits(out + left / 8, src, left, static_cast<unsigned>(width)); break;
            case Row::nibbles:
                for (size_t x = 0; x < width; ++x)
                    out[left + x] = static_cast<uint8_t>(x & 1 ? src[x / 2] & 15 : src[x / 2] >> 4);
                break;
            case Row::bytes:
            case Row::rle4:
            case Row::rle8: std::memcpy(out + left, src, width); break;
            case Row::bgr: std::memcpy(out + 3 * size_t(left), src, 3 * width); break;
            case Row::bgrx32:
                for (size_t x = 0; x < width; ++x) std::memcpy(out + 3 * (left + x), src + 4 * x, 3);
                break;
            case Row::masked16:
            case Row::masked32:
                for (size_t x = 0; x < width; ++x) {
                    const uint32_t p = type == Row::masked16 ? Get_LE16(src + 2 * x) : Get_LE32(src + 4 * x);
                    uint8_t* o = out + 3 * (left + x);
                    o[0] = blue(p), o[1] = green(p), o[2] = red(p);
                }
                break;
            }
        }
        if (!rle) {
            in.Advance(kept);
            in.Skip(fileRow - kept);
        }
        if (end == RleEnd::bitmap) break;
    }
    return IMG_OK;
}
