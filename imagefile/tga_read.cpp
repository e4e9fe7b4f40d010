#include <algorithm>
#include <cstring>
#include <vector>

#include "imagefile/buffered_reader.h"
#include "imagefile/field_order.h"
#include "imagefile/image_rows.h"
#include "imagefile/load_palette.h"
#include "imagefile/tga_codec.h"
#include "imagefile/untrusted_input.h"

namespace {

constexpr char kSignature[] = "TRUEVISION-XFILE";

// A 15- or 16-bit value as blue, green, red: each 5-bit channel times 8.
void Put_555(uint8_t* bgr, unsigned v)
{
    bgr[0] = static_cast<uint8_t>((v & 31) * 8);
    bgr[1] = static_cast<uint8_t>((v >> 5 & 31) * 8);
    bgr[2] = static_cast<uint8_t>((v >> 10 & 31) * 8);
}

// One file pixel of `bytes` bytes as blue, green, red.
void Put_Bgr(uint8_t* bgr, const uint8_t* pixel, size_t bytes)
{
    if (bytes == 2)
        Put_555(bgr, Get_LE16(pixel));
    else
        std::memcpy(bgr, pixel, 3);
}

bool Valid_Entry_Bits(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Pixels of the file in order, plain or from run-length packets that may
// cross rows.
class PixelReader {
public:
    PixelReader(ImageIO& io, size_t bytes, bool rle) : in_(io, 131072), bytes_(bytes), rle_(rle) {}

    // False when the data ends before n pixels were read.
    bool Take(uint8_t* destination, size_t n)
    {
        if (!rle_) return in_.Take(destination, n * bytes_) == n * bytes_;
        for (size_t i = 0; i < n; ++i, destination += bytes_) {
            if (left_ == 0) {
                const int h = in_.Next();
                if (h < 0) return false;
                left_ = size_t(h & 0x7F) + 1;
                repeat_ = h & 0x80;
                if (repeat_ && in_.Take(pixel_, bytes_) != bytes_) return false;
            }
            if (!repeat_ && in_.Take(pixel_, bytes_) != bytes_) return false;
            std::memcpy(destination, pixel_, bytes_);
            --left_;
        }
        return true;
    }

private:
    BufferedReader in_;
    size_t bytes_;
    bool rle_;
    size_t left_ = 0;
    bool repeat_ = false;
    uint8_t pixel_[4] = {};
};

}  // namespace

TgaLayout Tga_Read_Layout(ImageIO& io)
{
    uint8_t h[18], tail[18] = {};
    Seek_Or_Fail(io, 0, IMG_BAD_TGA);
    Read_Or_Fail(io, h, sizeof h, IMG_BAD_TGA);
    const bool footer = io.Seek(-18, ImageIO::from_end) >= 0 && io.Read_All(tail, sizeof tail) &&
                        std::memcmp(tail, kSignature, 16) == 0;
    Require(footer || (h[2] != 0 && h[2] <= 11), IMG_BAD_TGA);
    TgaLayout layout;
    TgaInfo& info = layout.info;
    info.idLength = h[0];
    info.colorMapType = h[1];
    info.imageType = h[2];
    layout.colorMapLength = Get_LE16(h + 5);
    info.colorMapEntryBits = h[7];
    info.xOrigin = Get_LE16(h + 8);
    info.yOrigin = Get_LE16(h + 10);
    info.width = Get_LE16(h + 12);
    info.height = Get_LE16(h + 14);
    info.pixelDepth = h[16];
    info.alphaBits = h[17] & 15;
    info.originBits = h[17] >> 4;
    info.interleave = h[17] & 0xC0;
    info.loadBits = info.pixelDepth == 8 ? 8 : 24;
    layout.colorMapOffset = 18 + info.idLength;
    layout.pixelOffset = layout.colorMapOffset;
    if (info.colorMapType != 0) layout.pixelOffset += layout.colorMapLength * ((info.colorMapEntryBits + 7) / 8);
    return layout;
}

int Tga_Read_Palette(ImageIO& io, const TgaLayout& layout, RGBQUAD* palette, int capacity)
{
    const TgaInfo& info = layout.info;
    if ((info.imageType & 7) != 1 || info.colorMapType == 0) return 0;
    Require(Valid_Entry_Bits(info.colorMapEntryBits), IMG_BAD_TGA);
    const size_t entryBytes = size_t(info.colorMapEntryBits + 7) / 8;
    const int entries = static_cast<int>(std::min<int64_t>({layout.colorMapLength, 256, capacity}));
    if (entries <= 0) return 0;
    uint8_t map[256 * 4];
    Seek_Or_Fail(io, layout.colorMapOffset, IMG_BAD_TGA);
    Read_Or_Fail(io, map, size_t(entries) * entryBytes, IMG_BAD_TGA);
    for (int i = 0; i < entries; ++i) {
        uint8_t bgr[3];
        Put_Bgr(bgr, map + size_t(i) * entryBytes, entryBytes);
        palette[i] = RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
    }
    return entries;
}

int Tga_Load_From(ImageIO& io, ImageDescriptor* image)
{
    const TgaLayout layout = Tga_Read_Layout(io);
    const TgaInfo& info = layout.info;
    const int type = info.imageType;
    const bool trueColour = (type & 7) == 2;
    Require_Depth(image, trueColour ? 24 : 8);
    Require(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11, IMG_BAD_TGA);
    Require(info.interleave == 0, IMG_BAD_TGA);
    // Colour-mapped and grey pixels are one byte; true colour is 15 to 32 bits.
    if (trueColour)
        Require(info.pixelDepth == 15 || info.pixelDepth == 16 || info.pixelDepth == 24 || info.pixelDepth == 32, IMG_BAD_TGA);
    else
        Require(info.pixelDepth == 8, IMG_BAD_TGA);
    if ((type & 7) == 1 && info.colorMapType != 0) Require(Valid_Entry_Bits(info.colorMapEntryBits), IMG_BAD_TGA);
    Require(info.width > 0 && info.height > 0 && info.width < 32768 && info.height < 32768, IMG_BAD_TGA);

    const size_t bytes = size_t(info.pixelDepth + 7) / 8;
    const size_t width = size_t(info.width);
    const int64_t height = info.height;
    const int64_t areaHeight = Area_Height(image);
    const size_t areaWidth = size_t(std::min<int64_t>(info.width, Area_Width(image)));
    const bool topDown = info.originBits & 2;
    // Bottom-up files keep their top rows when taller than the area, and a
    // shorter one lands on the area's bottom row.
    const int64_t rowsRead = topDown ? std::min(height, areaHeight) : height;
    const int64_t skipped = topDown ? 0 : std::max<int64_t>(0, height - areaHeight);

    Seek_Or_Fail(io, layout.pixelOffset, IMG_BAD_TGA);
    PixelReader pixels(io, bytes, type > 8);
    std::vector<uint8_t> row(width * bytes);
    for (int64_t r = 0; r < rowsRead && pixels.Take(row.data(), width); ++r) {
        if (r < skipped) continue;
        const int64_t y = topDown ? image->top + r : image->bottom - (r - skipped);
        uint8_t* destination = Image_Row(image, y);
        if (!trueColour) {
            std::memcpy(destination + image->left, row.data(), areaWidth);
            continue;
        }
        for (size_t x = 0; x < areaWidth; ++x) Put_Bgr(destination + 3 * (image->left + x), &row[x * bytes], bytes);
    }

    const int entries = Tga_Read_Palette(io, layout, reinterpret_cast<RGBQUAD*>(image->palette), Palette_Capacity(image));
    Finish_Load_Palette(image, entries);
    return IMG_OK;
}
