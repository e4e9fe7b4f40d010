#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "imagefile/core/byte_order.h"
#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/png/png_codec.h"
#include "imagefile/core/untrusted_input.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

void Read_Png(ImageIO& io, void* destination, size_t n) { Read_Or_Fail(io, destination, n, IMG_PNG_ERROR, png_short_read); }

uint32_t Read_Be32(ImageIO& io)
{
    uint8_t b[4];
    Read_Png(io, b, 4);
    return Get_BE32(b);
}

// Reads a chunk's data whole (short chunks only) and adds it to the CRC.
std::vector<uint8_t> Read_Data(ImageIO& io, uint32_t length, uint32_t* crc)
{
    std::vector<uint8_t> data(length);
    Read_Png(io, data.data(), length);
    *crc = Png_Crc(*crc, data.data(), length);
    return data;
}

// Reads through a chunk's data in pieces, adding it to the CRC.
void Read_Through(ImageIO& io, uint32_t length, uint32_t* crc)
{
    uint8_t piece[8192];
    while (length > 0) {
        const uint32_t n = std::min<uint32_t>(length, sizeof piece);
        Read_Png(io, piece, n);
        *crc = Png_Crc(*crc, piece, n);
        length -= n;
    }
}

void Read_Header(const std::vector<uint8_t>& d, PngInfo& info)
{
    if (d.size() != 13) Png_Fail(png_bad_header_length);
    info.width = Get_BE32(d.data());
    info.height = Get_BE32(d.data() + 4);
    const int depth = d[8], color = d[9];
    if (info.width == 0 || info.height == 0) Png_Fail(png_zero_size);
    if (info.width > uint32_t(kMaxDimension) || info.height > uint32_t(kMaxDimension)) Png_Fail(png_zero_size);
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) Png_Fail(png_bad_depth);
    if (color != 0 && color != 2 && color != 3 && color != 4 && color != 6) Png_Fail(png_bad_color_type);
    const int id = Png_Image_Id(color, depth);
    if (id < 0) Png_Fail(png_bad_pairing);
    if (d[12] >= 2) Png_Fail(png_bad_interlace);
    if (d[10] != 0) Png_Fail(png_bad_compression);
    if (d[11] != 0) Png_Fail(png_bad_filter_method);
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    info.bitDepth = depth;
    info.colorType = color;
    info.imageId = id;
    info.channels = kChannels[color];
    info.loadBits = id == 0 || id == 7 ? 1 : color == 2 || color == 6 ? 24 : 8;
    info.pixelBits = info.channels * depth;
    info.lineBytes = static_cast<uint32_t>((uint64_t(info.pixelBits) * info.width + 7) / 8);
    info.interlaced = d[12];
}

}  // namespace

int Png_Image_Id(int colorType, int bitDepth)
{
    static constexpr int kPairs[15][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                          {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (int i = 0; i < 15; ++i)
        if (kPairs[i][0] == colorType && kPairs[i][1] == bitDepth) return i;
    return -1;
}

uint32_t Png_Crc(uint32_t crc, const uint8_t* bytes, size_t n)
{
    // zlib answers 0 for a null buffer, whatever the register held.
    if (n == 0) return crc;
    return static_cast<uint32_t>(crc32_z(crc, bytes, n));
}

PngLayout Png_Read_Layout(ImageIO& io)
{
    PngLayout layout;
    PngInfo& info = layout.info;
    uint8_t signature[8];
    if (!io.Read_All(signature, 8) || std::memcmp(signature, kSignature, 8) != 0) Png_Fail(png_bad_signature);
    bool headerSeen = false;
    for (;;) {
        uint8_t head[8];
        Read_Png(io, head, 8);
        const uint32_t length = Get_BE32(head);
        const uint8_t* type = head + 4;
        if (length > 0x7FFFFFFFu) Png_Fail(png_short_read);
        uint32_t crc = Png_Crc(0, type, 4);
        const auto is = [&](const char* name) { return std::memcmp(type, name, 4) == 0; };
        // Nothing can be read before the header.
        if (!headerSeen && !is("IHDR")) Png_Fail(png_bad_header_length);
        if (is("IEND")) {
            if (layout.idatOffset < 0) Png_Fail(png_bad_stream_end);
            return layout;
        }
        if (is("IHDR")) {
            if (headerSeen) Png_Fail(png_bad_header_length);
            if (length != 13) Png_Fail(png_bad_header_length);
            Read_Header(Read_Data(io, length, &crc), info);
            headerSeen = true;
        } else if (is("IDAT")) {
            const int64_t at = io.Position();
            if (layout.idatOffset < 0) layout.idatOffset = at, layout.idatLength = length;
            if (io.Seek(at + length, ImageIO::from_start) != at + int64_t{length}) Png_Fail(png_short_read);
            Read_Png(io, head, 4);  // its CRC is checked while loading
            continue;
        } else if (is("PLTE")) {
            if (layout.plteOffset < 0) layout.plteOffset = io.Position(), layout.plteLength = length;
            Read_Through(io, length, &crc);
        } else if (is("tRNS") && !info.transparencySeen && length <= 256) {
            const std::vector<uint8_t> d = Read_Data(io, length, &crc);
            info.transparencySeen = 1;
            if (info.colorType == 3) {
                const auto smallest = std::min_element(d.begin(), d.end());
                info.transparency[0] = static_cast<uint8_t>(smallest - d.begin());
                info.transparencyCount = 1;
            } else {
                const size_t n = std::min<size_t>(d.size(), 6);
                if (n) std::memcpy(info.transparency, d.data(), n);
                SwapBytes16(info.transparency, static_cast<int>(n));
                info.transparencyCount = static_cast<int32_t>(n);
            }
        } else if (is("bKGD") && !info.backgroundSeen && length <= 6) {
            const std::vector<uint8_t> d = Read_Data(io, length, &crc);
            info.backgroundSeen = 1;
            if (!d.empty()) std::memcpy(info.background, d.data(), d.size());
            if (info.colorType != 3) SwapBytes16(info.background, static_cast<int>(d.size()));
            info.backgroundLength = static_cast<int32_t>(d.size());
        } else if (is("gAMA") && length == 4) {
            info.gamma = Get_BE32(Read_Data(io, length, &crc).data());
        } else if ((is("pHYs") || is("oFFs")) && length == 9) {
            const std::vector<uint8_t> d = Read_Data(io, length, &crc);
            if (is("pHYs")) {
                info.pixelsPerUnitX = Get_BE32(d.data()), info.pixelsPerUnitY = Get_BE32(d.data() + 4);
                info.pixelUnit = d[8];
            } else {
                info.offsetX = static_cast<int32_t>(Get_BE32(d.data()));
                info.offsetY = static_cast<int32_t>(Get_BE32(d.data() + 4));
                info.offsetUnit = d[8];
            }
        } else if (is("sBIT") && length <= 4) {
            const std::vector<uint8_t> d = Read_Data(io, length, &crc);
            if (!d.empty()) std::memcpy(info.significantBits, d.data(), d.size());
        } else if (!(type[0] & 0x20)) {
            Png_Fail(png_unknown_critical);
        } else {
            Read_Through(io, length, &crc);
        }
        if (Read_Be32(io) != crc && kPngCheckCrc) Png_Fail(png_bad_crc);
    }
}

int Png_Read_Palette(ImageIO& io, const PngLayout& layout, RGBQUAD* palette, int capacity)
{
    if (layout.info.colorType != 3 || layout.plteOffset < 0 || capacity <= 0) return 0;
    const int entries = static_cast<int>(std::min<uint32_t>({layout.plteLength / 3, 256, uint32_t(capacity)}));
    uint8_t table[768];
    Seek_Or_Fail(io, layout.plteOffset, IMG_PNG_ERROR, png_short_read);
    Read_Png(io, table, 3 * size_t(entries));
    std::memset(palette, 0, sizeof(RGBQUAD) * size_t(entries));
    for (int i = 0; i < entries; ++i) palette[i] = RGBQUAD{table[3 * i + 2], table[3 * i + 1], table[3 * i], 0};
    return entries;
}
