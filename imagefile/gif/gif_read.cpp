#include <algorithm>
#include <cstring>
#include <vector>

#include "imagefile/core/bit_copy.h"
#include "imagefile/core/buffered_reader.h"
#include "imagefile/core/field_order.h"
#include "imagefile/gif/gif_codec.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/core/load_palette.h"
#include "imagefile/core/untrusted_input.h"

namespace {

// A buffered reader that knows how far into the source it is.
class CountingReader {
public:
    explicit CountingReader(ImageIO& io) : in_(io, 65536) {}
    int Next()
    {
        const int b = in_.Next();
        if (b >= 0) ++at_;
        return b;
    }
    bool Take(uint8_t* destination, size_t n)
    {
        const size_t got = in_.Take(destination, n);
        at_ += int64_t(got);
        return got == n;
    }
    bool Skip(size_t n)
    {
        const size_t got = in_.Skip(n);
        at_ += int64_t(got);
        return got == n;
    }
    int64_t At() const { return at_; }

private:
    BufferedReader in_;
    int64_t at_ = 0;
};

// Reads an extension after its "!": the transparent index of a graphic
// control extension, and the sub-blocks up to the zero length; -62 when the
// file ends first.
void Read_Extension(CountingReader& in, GifInfo& info)
{
    const int label = in.Next();
    Require(label >= 0, IMG_BAD_DATA);
    bool first = true;
    for (;;) {
        const int n = in.Next();
        Require(n >= 0, IMG_BAD_DATA);
        if (n == 0) return;
        uint8_t block[255];
        Require(in.Take(block, size_t(n)), IMG_BAD_DATA);
        if (first && label == 0xF9 && n >= 4 && (block[0] & 1)) info.transparentIndex = block[3];
        first = false;
    }
}

// The codes of the image data, least-significant bit first across the
// concatenated sub-blocks; -1 once the data ends.
class CodeReader {
public:
    explicit CodeReader(ImageIO& io) : in_(io, 65536) {}

    int Code(int width)
    {
        while (held_ < width) {
            const int b = Data_Byte();
            if (b < 0) return -1;
            bits_ |= uint32_t(b) << held_;
            held_ += 8;
        }
        const int code = static_cast<int>(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        held_ -= width;
        return code;
    }

private:
    int Data_Byte()
    {
        while (left_ == 0) {
            if (ended_) return -1;
            const int n = in_.Next();
            if (n <= 0) {
                ended_ = true;
                return -1;
            }
            left_ = n;
        }
        const int b = in_.Next();
        if (b < 0) {
            ended_ = true;
            left_ = 0;
            return -1;
        }
        --left_;
        return b;
    }

    BufferedReader in_;
    uint32_t bits_ = 0;
    int held_ = 0;
    int left_ = 0;
    bool ended_ = false;
};

}  // namespace

int64_t Gif_Interlaced_Row(int64_t k, int64_t h)
{
    const int64_t p1 = h < 9 ? 1 : (h - 9) / 8 + 2;
    const int64_t p2 = h > 4 ? p1 + (h - 5) / 8 + 1 : p1;
    const int64_t p3 = h >= 3 ? p2 + (h - 3) / 4 + 1 : p2;
    if (k < p1) return 8 * k;
    if (k < p2) return 8 * (k - p1) + 4;
    if (k < p3) return 4 * (k - p2) + 2;
    return 2 * (k - p3) + 1;
}

GifLayout Gif_Read_Layout(ImageIO& io)
{
    Seek_Or_Fail(io, 0, IMG_BAD_GIF);
    CountingReader in(io);
    uint8_t head[13];
    Require(in.Take(head, sizeof head) && std::memcmp(head, "GIF", 3) == 0, IMG_BAD_GIF);
    GifLayout layout;
    GifInfo& info = layout.info;
    info.transparentIndex = -1;
    for (int i = 3; i < 6 && head[i] >= '0' && head[i] <= '9'; ++i) info.version = info.version * 10 + head[i] - '0';
    info.colorResolution = (head[10] >> 4 & 7) + 1;
    info.tableBits = (head[10] & 7) + 1;
    if (head[10] & 0x80) {
        layout.tableOffset = in.At();
        layout.tableBytes = 3 * (int64_t{1} << info.tableBits);
        Require(in.Skip(size_t(layout.tableBytes)), IMG_BAD_GIF);
    }
    for (;;) {
        const int b = in.Next();
        Require(b >= 0, IMG_BAD_GIF);  // no image before the end
        if (b == '!') {
            Read_Extension(in, info);
            continue;
        }
        if (b != ',') continue;
        uint8_t d[9];
        Require(in.Take(d, sizeof d), IMG_BAD_GIF);
        info.width = Get_LE16(d + 4);
        info.height = Get_LE16(d + 6);
        info.interlaced = d[8] >> 6 & 1;
        if (d[8] & 0x80) {
            info.tableBits = (d[8] & 7) + 1;
            layout.tableOffset = in.At();
            layout.tableBytes = 3 * (int64_t{1} << info.tableBits);
            Require(in.Skip(size_t(layout.tableBytes)), IMG_BAD_GIF);
        }
        info.codeSize = in.Next();
        Require(info.codeSize >= 0, IMG_BAD_GIF);
        layout.dataOffset = in.At();
        info.loadBits = info.tableBits == 1 ? 1 : 8;
        return layout;
    }
}

int Gif_Read_Palette(ImageIO& io, const GifLayout& layout, RGBQUAD* palette, int capacity)
{
    Require(layout.info.codeSize >= 1 && layout.info.codeSize <= 8, IMG_BAD_GIF);
    const int entries = static_cast<int>(std::min<int64_t>({layout.tableBytes / 3, 256, capacity}));
    if (entries <= 0) return 0;
    uint8_t table[3 * 256];
    Seek_Or_Fail(io, layout.tableOffset, IMG_BAD_GIF);
    Read_Or_Fail(io, table, 3 * size_t(entries), IMG_BAD_GIF);
    Put_Rgb_Entries(palette, table, entries);
    return entries;
}

int Gif_Load_From(ImageIO& io, ImageDescriptor* image)
{
    const GifLayout layout = Gif_Read_Layout(io);
    const GifInfo& info = layout.info;
    Require(info.codeSize >= 1 && info.codeSize <= 8, IMG_BAD_GIF);
    Require(info.width > 0 && info.height > 0, IMG_BAD_GIF);
    Require_Depth(image, info.loadBits);
    const int64_t areaRows = std::min<int64_t>(info.height, Area_Height(image));
    const size_t areaWidth = size_t(std::min<int64_t>(info.width, Area_Width(image)));
    const size_t width = size_t(info.width);
    const bool oneBit = info.loadBits == 1;
    // Interlaced data fills the area's rows out of order: decode it all.
    const int64_t rowsNeeded = info.interlaced ? info.height : areaRows;

    Seek_Or_Fail(io, layout.dataOffset, IMG_BAD_GIF);
    CodeReader codes(io);
    const int clear = 1 << info.codeSize;
    const int end = clear + 1;
    int codeWidth = info.codeSize + 1;
    int next = clear + 2;
    bool first = true;
    std::vector<uint8_t> row(oneBit ? (width + 7) / 8 : width);
    size_t x = 0;
    int64_t dataRow = 0;
    while (dataRow < rowsNeeded) {
        const int code = codes.Code(codeWidth);
        if (code < 0) return IMG_BAD_DATA;
        if (code == clear) {
            codeWidth = info.codeSize + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (code == end) return IMG_OK;
        Require(code < clear, IMG_LZW_NEEDED);
        if (!first && next < 4096 && ++next == 1 << codeWidth && codeWidth < 12) ++codeWidth;
        first = false;
        if (oneBit) {
            if (code) row[x / 8] = static_cast<uint8_t>(row[x / 8] | 0x80u >> (x % 8));
        } else {
            row[x] = static_cast<uint8_t>(code);
        }
        if (++x < width) continue;
        const int64_t y = info.interlaced ? Gif_Interlaced_Row(dataRow, info.height) : dataRow;
        if (y < areaRows) {
            uint8_t* destination = Image_Row(image, image->top + y);
            if (oneBit)
                InsertBits(destination + image->left / 8, row.data(), image->left, unsigned(areaWidth));
            else
                std::memcpy(destination + image->left, row.data(), areaWidth);
        }
        std::fill(row.begin(), row.end(), uint8_t{0});
        x = 0;
        ++dataRow;
    }
    return IMG_OK;
}
