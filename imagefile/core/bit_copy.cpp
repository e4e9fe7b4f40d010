#include "imagefile/core/bit_copy.h"

#include <cstring>

namespace {

inline int Bit(const uint8_t* p, unsigned i) { return p[i >> 3] >> (7 - (i & 7)) & 1; }

inline void Put_Bit(uint8_t* p, unsigned i, int v)
{
    const auto mask = static_cast<uint8_t>(0x80u >> (i & 7));
    if (v)
        p[i >> 3] = static_cast<uint8_t>(p[i >> 3] | mask);
    else
        p[i >> 3] = static_cast<uint8_t>(p[i >> 3] & ~mask);
}

}  // namespace

void InsertBits(uint8_t* destination, const uint8_t* source, unsigned bitOffset, unsigned bitCount)
{
    const unsigned shift = bitOffset & 7;
    if (shift == 0) {
        std::memcpy(destination, source, bitCount / 8);
        for (unsigned i = bitCount & ~7u; i < bitCount; ++i) Put_Bit(destination, i, Bit(source, i));
        return;
    }
    for (unsigned i = 0; i < bitCount; ++i) Put_Bit(destination, shift + i, Bit(source, i));
}

void ExtractBits(uint8_t* destination, const uint8_t* source, unsigned bitOffset, unsigned bitCount)
{
    const unsigned shift = bitOffset & 7;
    const unsigned whole = bitCount / 8;
    if (shift == 0) {
        std::memcpy(destination, source, whole);
    } else {
        for (unsigned k = 0; k < whole; ++k)
            destination[k] = static_cast<uint8_t>(source[k] << shift | source[k + 1] >> (8 - shift));
    }
    const unsigned rest = bitCount & 7;
    if (rest) {
        destination[whole] = 0;
        for (unsigned i = 0; i < rest; ++i) Put_Bit(destination, whole * 8 + i, Bit(source, shift + whole * 8 + i));
    }
}

void SetBitRun(unsigned start, uint8_t* buffer, unsigned count, unsigned limit)
{
    if (start >= limit) return;
    if (count > limit - start) count = limit - start;
    unsigned i = start;
    const unsigned end = start + count;
    while (i < end && (i & 7)) Put_Bit(buffer, i++, 1);
    if (end - i >= 8) {
        std::memset(buffer + i / 8, 0xFF, (end - i) / 8);
        i += (end - i) & ~7u;
    }
    while (i < end) Put_Bit(buffer, i++, 1);
}
