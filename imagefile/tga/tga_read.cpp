#include <algorithm>
#include <cstring>
#include <vector>

#include "imagefile/core/buffered_reader.h"
#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/core/load_palette.h"
#include "imagefile/tga/tga_codec.h"
#include "imagefile/core/untrusted_input.h"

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

// Copies `pixel` (`bytes` long) into n pixels at `destination`.
void Repeat_Pixel(uint8_t* destination, const uint8_t* pixel, size_t bytes, size_t n)
{
    if (bytes == 1) {
        std::memset(destination, pixel[0], n);
        return;
    }
    if (bytes == 3 && n <= 8) {
        for (size_t i = 0; i < n; ++i, destination += 3) std::memcpy(destination, pixel, 3);
        return;
    }
    if (n == 0) return;
    // Doubling copies: a run costs a handful of memcpy calls, not one per pixel.
    std::memcpy(destination, pixel, bytes);
    for (size_t done = 1; done < n;) {
        const size_t k = std::min(done, n - done);
        std::memcpy(destination + done * bytes, destination, k * bytes);
        done += k;
    }
}

// Pixels of the file in order, plain or from run-length packets that may
// cross rows.
class PixelReader {
public:
    PixelReader(ImageIO& io, size_t bytes, bool rle) : in_(io, 131072), bytes_(bytes), rle_(rle) {}

    // Bytes a destination must hold past its n pixels.
    static constexpr size_t kSlack = 16;

    // False when the data ends before n pixels were read.
    bool Take(uint8_t* destination, size_t n)
    {
        if (!rle_) return in_.Take(destination, n * bytes_) == n * bytes_;
        while (n > 0) {
            Take_Held_Packets(destination, n);
            if (n > 0 && !Take_Packet(destination, n)) return false;
        }
        return true;
    }

private:
    // The most bytes a packet takes: its header and 128 pixels.
    size_t Packet_Most() const { return 1 + 128 * bytes_; }

    // Whole packets straight from the reader's buffer while it holds one
    // for certain: no call per packet.
    void Take_Held_Packets(uint8_t*& destination, size_t& n)
    {
        if (left_ != 0) return;
        size_t held = 0;
        const uint8_t* p = in_.Window(Packet_Most(), &held);
        size_t used = 0;
        while (n > 0 && held - used >= Packet_Most()) {
            const unsigned h = p[used++];
            const size_t count = (h & 0x7F) + 1, k = std::min(count, n);
            repeat_ = h & 0x80;
            // Short packets are copied 16 bytes at a time, into the slack
            // after the row where they reach past it; the window holds 16
            // bytes past any header.
            if (repeat_) {
                if (bytes_ == 1 && k <= kSlack)
                    std::memset(destination, p[used], kSlack);
                else
                    Repeat_Pixel(destination, p + used, bytes_, k);
                if (k < count) std::memcpy(pixel_, p + used, bytes_);
                used += bytes_;
            } else {
                if (k * bytes_ <= kSlack)
                    std::memcpy(destination, p + used, kSlack);
                else
                    std::memcpy(destination, p + used, k * bytes_);
                used += k * bytes_;
            }
            // A packet that runs on into the next row is finished there.
            left_ = count - k;
            destination += k * bytes_;
            n -= k;
        }
        in_.Advance(used);
    }

    // The pixels of one packet (or what is left of it) that fit in n.
    bool Take_Packet(uint8_t*& destination, size_t& n)
    {
        if (left_ == 0) {
            const int h = in_.Next();
            if (h < 0) return false;
            left_ = size_t(h & 0x7F) + 1;
            repeat_ = h & 0x80;
            if (repeat_ && in_.Take(pixel_, bytes_) != bytes_) return false;
        }
        const size_t k = std::min(left_, n);
        if (repeat_)
            Repeat_Pixel(destination, pixel_, bytes_, k);
        else if (in_.Take(destination, k * bytes_) != k * bytes_)
            return false;
        destination += k * bytes_;
        left_ -= k;
        n -= k;
        return true;
    }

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
    std::vector<uint8_t> row(width * bytes + PixelReader::kSlack);
    for (int64_t r = 0; r < rowsRead && pixels.Take(row.data(), width); ++r) {
        if (r < skipped) continue;
        const int64_t y = topDown ? image->top + r : image->bottom - (r - skipped);
        uint8_t* destination = Image_Row(image, y);
        if (!trueColour) {
            std::memcpy(destination + image->left, row.data(), areaWidth);
            continue;
        }
        if (bytes == 3)
            std::memcpy(destination + 3 * size_t(image->left), row.data(), 3 * areaWidth);
        else
            for (size_t x = 0; x < areaWidth; ++x) Put_Bgr(destination + 3 * (image->left + x), &row[x * bytes], bytes);
    }

    const int entries = Tga_Read_Palette(io, layout, reinterpret_cast<RGBQUAD*>(image->palette), Palette_Capacity(image));
    Finish_Load_Palette(image, entries);
    return IMG_OK;
}
