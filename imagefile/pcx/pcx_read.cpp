#include <algorithm>
#include <cstring>
#include <vector>

#include "imagefile/core/bit_copy.h"
#include "imagefile/core/buffered_reader.h"
#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/core/load_palette.h"
#include "imagefile/pcx/pcx_codec.h"
#include "imagefile/core/untrusted_input.h"

namespace {

// The palette of 16-colour files that carry none.
constexpr uint8_t kFixed16[16 * 3] = {
    0,  0,  0,  0,  0,  168, 0,  168, 0,  0,  168, 168, 168, 0,  0,  168, 0,  168, 168, 84,  0,   168, 168, 168,
    84, 84, 84, 84, 84, 252, 84, 252, 84, 84, 252, 252, 252, 84, 84, 252, 84, 252, 252, 252, 84,  252, 252, 252,
};

enum class Kind { bytes = 1, bits = 2, planes4 = 3, nibbles = 4, rgb = 5 };

Kind Kind_Of(const PcxInfo& info)
{
    const int planes = info.planes, bits = info.bitsPerPlane;
    if (planes == 1 && bits == 8) return Kind::bytes;
    if (planes == 1 && bits == 1) return Kind::bits;
    if (planes == 4 && bits == 1) return Kind::planes4;
    if (planes == 1 && bits == 4) return Kind::nibbles;
    if (planes == 3 && bits == 8) return Kind::rgb;
    Fail(IMG_BAD_PCX);
}

// Bytes one plane line needs for `width` pixels of the kind.
int64_t Plane_Bytes(Kind kind, int64_t width)
{
    switch (kind) {
    case Kind::bytes:
    case Kind::rgb: return width;
    case Kind::nibbles: return (width + 1) / 2;
    default: return (width + 7) / 8;
    }
}

// Run-length decoding of whole encoded lines; a run may go on into the next
// line.
class LineDecoder {
public:
    explicit LineDecoder(ImageIO& io) : in_(io, 65540) {}

    // False when the data ends before the line is complete.
    bool Line(uint8_t* line, size_t n)
    {
        size_t x = 0;
        while (x < n) {
            if (run_ == 0) {
                const int b = in_.Next();
                if (b < 0) return false;
                if (b <= 0xC0) {
                    line[x++] = static_cast<uint8_t>(b);
                    continue;
                }
                const int v = in_.Next();
                if (v < 0) return false;
                run_ = static_cast<size_t>(b & 0x3F);
                value_ = static_cast<uint8_t>(v);
            }
            const size_t k = std::min(run_, n - x);
            std::memset(line + x, value_, k);
            x += k;
            run_ -= k;
        }
        return true;
    }

private:
    BufferedReader in_;
    size_t run_ = 0;
    uint8_t value_ = 0;
};

void Convert_Row(Kind kind, const uint8_t* line, size_t planeBytes, size_t width, uint32_t left, uint8_t* row)
{
    switch (kind) {
    case Kind::bytes: std::memcpy(row + left, line, width); break;
    case Kind::bits: InsertBits(row + left / 8, line, left, unsigned(width)); break;
    case Kind::planes4:
        for (size_t x = 0; x < width; ++x) {
            int v = 0;
            for (size_t p = 0; p < 4; ++p) v |= (line[p * planeBytes + x / 8] >> (7 - x % 8) & 1) << p;
            row[left + x] = static_cast<uint8_t>(v);
        }
        break;
    case Kind::nibbles:
        for (size_t x = 0; x < width; ++x) row[left + x] = static_cast<uint8_t>(x & 1 ? line[x / 2] & 15 : line[x / 2] >> 4);
        break;
    case Kind::rgb:
        for (size_t x = 0; x < width; ++x) {
            uint8_t* p = row + 3 * (left + x);
            p[0] = line[2 * planeBytes + x];
            p[1] = line[planeBytes + x];
            p[2] = line[x];
        }
        break;
    }
}

}  // namespace

PcxInfo Pcx_Read_Header(ImageIO& io)
{
    uint8_t h[128];
    Seek_Or_Fail(io, 0, IMG_BAD_PCX);
    Read_Or_Fail(io, h, sizeof h, IMG_BAD_PCX);
    Require(h[0] == 10 && h[2] == 1, IMG_BAD_PCX);
    PcxInfo info{};
    info.version = h[1];
    info.bitsPerPlane = h[3];
    info.width = int32_t{Get_LE16(h + 8)} - Get_LE16(h + 4) + 1;
    info.height = int32_t{Get_LE16(h + 10)} - Get_LE16(h + 6) + 1;
    Require(info.width > 0 && info.height > 0, IMG_BAD_PCX);
    info.planes = h[65];
    info.bytesPerLine = Get_LE16(h + 66);
    info.paletteInterpretation = Get_LE16(h + 68);
    const bool sixteen = (info.planes == 4 && info.bitsPerPlane == 1) || (info.planes == 1 && info.bitsPerPlane == 4);
    info.loadBits = sixteen ? 8 : info.planes * info.bitsPerPlane;
    return info;
}

int Pcx_Read_Palette(ImageIO& io, const PcxInfo& info, RGBQUAD* palette, int capacity)
{
    if ((info.version != 2 && info.version != 5) || (info.planes == 3 && info.bitsPerPlane == 8)) return 0;
    // The count 2^(planes x bits) is only compared with 256 and 16.
    const int bits = info.planes * info.bitsPerPlane;
    int count = bits > 8 ? 17 : 1 << bits;
    if (count == 256) {
        uint8_t trailer[769];
        if (io.Seek(-769, ImageIO::from_end) >= 128 && io.Read_All(trailer, sizeof trailer) && trailer[0] == 12) {
            const int n = std::min(256, capacity);
            Put_Rgb_Entries(palette, trailer + 1, n);
            return n;
        }
        count = 16;
    }
    count = std::min({count, 16, capacity});
    uint8_t h[64];
    Seek_Or_Fail(io, 0, IMG_BAD_PCX);
    Read_Or_Fail(io, h, sizeof h, IMG_BAD_PCX);
    Put_Rgb_Entries(palette, h + 16, count);
    return std::max(count, 0);
}

int Pcx_Load_From(ImageIO& io, ImageDescriptor* image)
{
    const PcxInfo info = Pcx_Read_Header(io);
    const Kind kind = Kind_Of(info);
    Require_Depth(image, kind == Kind::bits ? 1 : kind == Kind::rgb ? 24 : 8);
    const size_t planeBytes = size_t(info.bytesPerLine);
    Require(int64_t{info.bytesPerLine} >= Plane_Bytes(kind, info.width), IMG_BAD_PCX);
    const int64_t areaRows = std::min<int64_t>(info.height, Area_Height(image));
    const size_t areaWidth = size_t(std::min<int64_t>(info.width, Area_Width(image)));

    Seek_Or_Fail(io, 128, IMG_BAD_PCX);
    LineDecoder decoder(io);
    std::vector<uint8_t> line(size_t(info.planes) * planeBytes);
    for (int64_t r = 0; r < areaRows && decoder.Line(line.data(), line.size()); ++r)
        Convert_Row(kind, line.data(), planeBytes, areaWidth, image->left, Image_Row(image, image->top + r));

    auto* palette = reinterpret_cast<RGBQUAD*>(image->palette);
    int entries = Pcx_Read_Palette(io, info, palette, Palette_Capacity(image));
    if (entries == 2 && std::memcmp(&palette[0], &palette[1], sizeof *palette) == 0) entries = 0;
    if (entries == 0 && (kind == Kind::planes4 || kind == Kind::nibbles)) {
        Put_Rgb_Entries(palette, kFixed16, 16);
        entries = 16;
    }
    Finish_Load_Palette(image, entries);
    return IMG_OK;
}
