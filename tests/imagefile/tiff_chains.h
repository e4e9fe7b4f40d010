// TIFF files made byte by byte for the tests and benchmarks of the page
// walk: small grey pages whose entries come in a chosen order, and chains of
// directories that overlap one another. In such a chain each directory lies
// 4 bytes after the one before and claims 65,535 entries, so that every one
// spans 786 KB of a file of 786 KB and 4 bytes a directory.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "imagefile/core/field_order.h"

// A file in one byte order, grown page by page.
class TiffBytes {
public:
    explicit TiffBytes(bool bigEndian) : big_(bigEndian), bytes_(8, 0)
    {
        bytes_[0] = bytes_[1] = bigEndian ? 'M' : 'I';
        Put16(2, 42);
    }

    void Put16(size_t at, uint32_t v) { big_ ? Put_BE16(&bytes_[at], v) : Put_LE16(&bytes_[at], v); }
    void Put32(size_t at, uint32_t v) { big_ ? Put_BE32(&bytes_[at], v) : Put_LE32(&bytes_[at], v); }
    // Makes the file n bytes long (zeros added).
    void Resize(size_t n) { bytes_.resize(n, 0); }
    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    // Appends an 8-bit grey page of width x height pixels, pixel (x, y)
    // holding fill + 10 y + x, in one uncompressed strip; with pageNumber >=
    // 0 it carries PageNumber (pageNumber, pageTotal). Its entries are sorted
    // unless pageNumberSecond puts PageNumber second. Returns the offset of
    // its directory, whose link is 0.
    uint32_t Add_Page(int width, int height, int fill, int pageNumber = -1, int pageTotal = 0,
                      bool pageNumberSecond = false)
    {
        const auto strip = static_cast<uint32_t>(bytes_.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) bytes_.push_back(static_cast<uint8_t>(fill + 10 * y + x));
        bytes_.resize((bytes_.size() + 1) & ~size_t{1}, 0);
        struct Entry {
            uint16_t tag, type;
            uint32_t value, second;  // second: a PageNumber's total
        };
        std::vector<Entry> entries = {
            {256, 3, uint32_t(width), 0}, {257, 3, uint32_t(height), 0}, {258, 3, 8, 0},
            {259, 3, 1, 0},               {262, 3, 1, 0},                {273, 4, strip, 0},
            {277, 3, 1, 0},               {278, 3, uint32_t(height), 0}, {279, 4, uint32_t(width * height), 0},
        };
        if (pageNumber >= 0) {
            const Entry page{297, 3, uint32_t(pageNumber), uint32_t(pageTotal)};
            if (pageNumberSecond)
                entries.insert(entries.begin() + 1, page);
            else
                entries.push_back(page);
        }
        const auto ifd = static_cast<uint32_t>(bytes_.size());
        bytes_.resize(ifd + 2 + 12 * entries.size() + 4, 0);
        Put16(ifd, static_cast<uint32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            const size_t e = ifd + 2 + 12 * i;
            const Entry& entry = entries[i];
            Put16(e, entry.tag);
            Put16(e + 2, entry.type);
            Put32(e + 4, entry.tag == 297 ? 2 : 1);
            if (entry.type == 4) {
                Put32(e + 8, entry.value);
            } else {
                Put16(e + 8, entry.value);
                Put16(e + 10, entry.second);
            }
        }
        return ifd;
    }

    // Points the header (from == 0) or the directory at `from` to `to`.
    void Link(uint32_t from, uint32_t to)
    {
        if (from == 0) {
            Put32(4, to);
            return;
        }
        const uint32_t count = big_ ? Get_BE16(&bytes_[from]) : Get_LE16(&bytes_[from]);
        Put32(from + 2 + 12 * size_t{count}, to);
    }

private:
    bool big_;
    std::vector<uint8_t> bytes_;
};

// The tags a chain's directories claim: in order (zeros and the links' upper
// halves in a big-endian file; zeros and the links' lower halves, which
// rise while the links stay below 64 KiB, in a little-endian one), or
// scrambled (tags the reader ignores, in no order).
enum class ChainTags { ordered, scrambled };

inline constexpr uint32_t kChainEntries = 65535;
inline constexpr int kChainPageWidth = 8, kChainPageHeight = 3;
inline constexpr int kChainFirstFill = 0, kChainLastFill = 100;

// A file of a small page (fill kChainFirstFill), `count` overlapping
// directories and another small page (fill kChainLastFill), chained in that
// order: count + 2 pages, numbered 0, 1, 2, ... by their places.
inline std::vector<uint8_t> Overlapping_Chain(uint32_t count, bool bigEndian, ChainTags tags)
{
    constexpr size_t kSpan = 2 + 12 * size_t{kChainEntries};  // from a directory to its link
    // The counts (each followed by two bytes read as tags) end before the
    // first link; little-endian links read as tags rise below 64 KiB only.
    assert(8 + 4 * size_t{count} <= 8 + kSpan);
    assert(bigEndian || tags == ChainTags::scrambled || 8 + 4 * size_t{count} < 65536);
    TiffBytes file(bigEndian);
    file.Resize(8 + kSpan + 4 * size_t{count});
    uint32_t random = 12345;
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t ifd = 8 + 4 * j;
        file.Put16(ifd, kChainEntries);
        random = random * 1103515245u + 12345u;
        if (tags == ChainTags::scrambled) file.Put16(ifd + 2, 1000 + (random >> 16) % 59000);
    }
    const uint32_t first = file.Add_Page(kChainPageWidth, kChainPageHeight, kChainFirstFill);
    const uint32_t last = file.Add_Page(kChainPageWidth, kChainPageHeight, kChainLastFill);
    file.Link(0, first);
    file.Link(first, count ? 8 : last);
    for (uint32_t j = 0; j < count; ++j) file.Put32(8 + 4 * j + kSpan, j + 1 < count ? 8 + 4 * (j + 1) : last);
    return file.Bytes();
}
