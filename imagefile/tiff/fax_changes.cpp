#include "imagefile/tiff/fax_changes.h"

#include <cstring>

#include "imagefile/core/bit_copy.h"

namespace imagefile::fax {

namespace {

// First bit at or after `from` that differs from `colour` (0 or 0xFF in
// every bit of a byte); the bits past the last byte count as different.
int Next_Change(const uint8_t* row, int bytes, int from, uint8_t colour)
{
    int i = from >> 3;
    if (i >= bytes) return bytes * 8;
    unsigned b = (row[i] ^ colour) & (0xFFu >> (from & 7));
    if (b) return i * 8 + __builtin_clz(b) - 24;
    ++i;
    const uint64_t wide = colour ? ~uint64_t{0} : 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, row + i, 8);
        w = __builtin_bswap64(w) ^ wide;
        if (w) return i * 8 + __builtin_clzll(w);
    }
    for (; i < bytes; ++i) {
        b = row[i] ^ colour;
        if (b) return i * 8 + __builtin_clz(b) - 24;
    }
    return bytes * 8;
}

}  // namespace

int Run_End(const uint8_t* row, int width, int from, int colour)
{
    const int end = Next_Change(row, (width + 7) / 8, from, colour ? 0 : 0xFF);
    return end < width ? end : width;
}

int Find_Changes(const uint8_t* row, int width, int* changes, int limit)
{
    const int bytes = (width + 7) / 8;
    int count = 0;
    uint8_t colour = 0xFF;
    for (int at = 0;;) {
        at = Next_Change(row, bytes, at, colour);
        if (at >= width) break;
        if (count == limit) return -1;
        changes[count++] = at;
        colour = static_cast<uint8_t>(~colour);
    }
    for (int k = 0; k < kSentinels; ++k) changes[count + k] = width;
    return count;
}

void Fill_Row(uint8_t* row, int width, const int* changes, int count)
{
    std::memset(row, 0, static_cast<size_t>((width + 7) / 8));
    int start = 0;
    for (int k = 0;; k += 2) {
        const int end = k < count ? changes[k] : width;
        if (end > start) SetBitRun(static_cast<unsigned>(start), row, static_cast<unsigned>(end - start),
                                   static_cast<unsigned>(width));
        if (k + 1 >= count) break;
        start = changes[k + 1];
    }
}

}  // namespace imagefile::fax
