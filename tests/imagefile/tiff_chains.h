// TIFF files made byte by byte for the tests and benchmarks of the page
// walk: small grey pages whose entries, of any type and count, come in a
// chosen order; chains of directories that overlap one another, in which
// each directory lies 4 bytes after the one before and claims 65,535
// entries, so that every one spans 786 KB of a file of 786 KB and 4 bytes a
// directory; and sound chains of tiny pages scattered over the file.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefile/core/field_order.h"

// A directory entry: `count` values of `type` (1 BYTE, 3 SHORT, 4 LONG, 5
// RATIONAL, 6 SBYTE, 8 SSHORT, 9 SLONG, 16 LONG8, 17 SLONG8, ...), taken
// from `values` and zeros past them. Values that do not fit in the entry
// are put before the directory, or are said to lie at `at` when it is not 0.
struct TiffEntry {
    uint16_t tag = 0;
    uint16_t type = 3;
    uint32_t count = 1;
    std::vector<uint64_t> values;
    uint32_t at = 0;
};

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

    // Bytes a value of the type takes, 0 for a type TIFF does not name.
    static size_t Type_Size(uint16_t type)
    {
        switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: case 13: return 4;
        case 5: case 10: case 12: case 16: case 17: case 18: return 8;
        default: return 0;
        }
    }

    // Appends the pixels of an 8-bit grey page of width x height, pixel
    // (x, y) holding fill + 10 y + x, padded to an even length; returns
    // their offset.
    uint32_t Add_Strip(int width, int height, int fill)
    {
        const auto strip = static_cast<uint32_t>(bytes_.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) bytes_.push_back(static_cast<uint8_t>(fill + 10 * y + x));
        bytes_.resize((bytes_.size() + 1) & ~size_t{1}, 0);
        return strip;
    }

    // The sorted entries of such a page stored in one strip at `strip`.
    static std::vector<TiffEntry> Page_Entries(int width, int height, uint32_t strip)
    {
        const auto w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
        return {{256, 3, 1, {w}}, {257, 3, 1, {h}}, {258, 3, 1, {8}}, {259, 3, 1, {1}},     {262, 3, 1, {1}},
                {273, 4, 1, {strip}}, {277, 3, 1, {1}}, {278, 3, 1, {h}}, {279, 4, 1, {w * h}}};
    }

    // Appends a directory of the entries in the order given (their values
    // that do not fit in an entry first); returns its offset. Its link is 0.
    uint32_t Add_Directory(const std::vector<TiffEntry>& entries)
    {
        std::vector<uint32_t> places(entries.size(), 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            const TiffEntry& entry = entries[i];
            const size_t bytes = Type_Size(entry.type) * entry.count;
            if (bytes <= 4 || entry.at) continue;
            places[i] = static_cast<uint32_t>(bytes_.size());
            bytes_.resize((bytes_.size() + bytes + 1) & ~size_t{1}, 0);
            Put_Values(places[i], entry);
        }
        const auto ifd = static_cast<uint32_t>(bytes_.size());
        bytes_.resize(ifd + 2 + 12 * entries.size() + 4, 0);
        Put16(ifd, static_cast<uint32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) Put_Entry(ifd + 2 + 12 * i, entries[i], places[i]);
        return ifd;
    }

    // Writes the entry's 12 bytes at `at`: its values, or where they lie
    // (entry.at, else `values`).
    void Put_Entry(size_t at, const TiffEntry& entry, uint32_t values = 0)
    {
        Put16(at, entry.tag);
        Put16(at + 2, entry.type);
        Put32(at + 4, entry.count);
        if (Type_Size(entry.type) * entry.count <= 4)
            Put_Values(at + 8, entry);
        else
            Put32(at + 8, entry.at ? entry.at : values);
    }

    // Appends an 8-bit grey page of width x height pixels, pixel (x, y)
    // holding fill + 10 y + x, in one uncompressed strip; with pageNumber >=
    // 0 it carries PageNumber (pageNumber, pageTotal). Its entries are sorted
    // unless pageNumberSecond puts PageNumber second. Returns the offset of
    // its directory, whose link is 0.
    uint32_t Add_Page(int width, int height, int fill, int pageNumber = -1, int pageTotal = 0,
                      bool pageNumberSecond = false)
    {
        std::vector<TiffEntry> entries = Page_Entries(width, height, Add_Strip(width, height, fill));
        if (pageNumber >= 0) {
            const TiffEntry page{297, 3, 2, {uint64_t(pageNumber), uint64_t(pageTotal)}};
            entries.insert(pageNumberSecond ? entries.begin() + 1 : entries.end(), page);
        }
        return Add_Directory(entries);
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
    void Put_Values(size_t at, const TiffEntry& entry)
    {
        const size_t size = Type_Size(entry.type);
        for (size_t i = 0; i < entry.count && i < entry.values.size(); ++i, at += size) {
            const uint64_t v = entry.values[i];
            if (size == 1) bytes_[at] = static_cast<uint8_t>(v);
            if (size == 2) Put16(at, static_cast<uint32_t>(v));
            if (size == 4) Put32(at, static_cast<uint32_t>(v));
            if (size == 8) {
                Put32(at + (big_ ? 0 : 4), static_cast<uint32_t>(v >> 32));
                Put32(at + (big_ ? 4 : 0), static_cast<uint32_t>(v));
            }
        }
    }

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

// A sound file of `count` pages (a multiple of 34, up to 65,535) of 1 x 1
// pixel, each a record of its directory (ImageWidth, ImageLength,
// StripOffsets and a PageNumber of two LONG values, too many for the entry)
// and 8 bytes for such values, the records side by side. The chain visits
// every 34th record (2,108 bytes on, past a 2 KiB block), sweeping the file
// again one record further on each time, and each page's values lie in the
// record half the file away: every step of a walk lands on blocks it has
// not met for a whole sweep. The page at place i of the chain is numbered
// count - 1 - i, of count.
inline constexpr uint32_t kScatteredStride = 34;

inline std::vector<uint8_t> Scattered_Chain(uint32_t count, bool bigEndian = false)
{
    assert(count >= kScatteredStride && count % kScatteredStride == 0 && count <= 65535);
    constexpr uint32_t kDirectory = 2 + 12 * 4 + 4, kRecord = kDirectory + 8;
    TiffBytes file(bigEndian);
    const uint32_t strip = file.Add_Strip(1, 1, 0);
    const auto first = static_cast<uint32_t>(file.Size());
    file.Resize(first + size_t{kRecord} * count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t step = i * kScatteredStride;
        const uint32_t record = step % count + step / count;
        const uint32_t ifd = first + kRecord * record;
        const uint32_t values = first + kRecord * ((record + count / 2) % count) + kDirectory;
        const TiffEntry entries[] = {{256, 3, 1, {1}}, {257, 3, 1, {1}}, {273, 4, 1, {strip}}, {297, 4, 2, {}, values}};
        file.Put16(ifd, 4);
        for (uint32_t e = 0; e < 4; ++e) file.Put_Entry(ifd + 2 + 12 * e, entries[e]);
        file.Put32(values, count - 1 - i);
        file.Put32(values + 4, count);
        file.Link(previous, ifd);
        previous = ifd;
    }
    return file.Bytes();
}
