// Huffman code tables (T.81 Annex C) and optimal tables from symbol
// frequencies (T.81 K.2, K.3).
#include <cstring>

#include "imagefile/jpeg/jpeg_codec.h"

bool BuildJpegHuffTable(JpegHuffTable& table, const std::uint8_t counts[16],
                        const std::uint8_t* values, bool isDc)
{
    int total = 0;
    for (int l = 1; l <= 16; ++l) {
        table.counts[l] = counts[l - 1];
        total += counts[l - 1];
    }
    if (total > 256) return false;
    table.valueCount = total;
    std::memcpy(table.values, values, static_cast<std::size_t>(total));
    if (isDc) {
        for (int i = 0; i < total; ++i)
            if (values[i] > 15) return false;
    }
    std::memset(table.look, 0, sizeof table.look);
    std::memset(table.size, 0, sizeof table.size);
    std::memset(table.code, 0, sizeof table.code);
    int code = 0;
    int index = 0;
    for (int l = 1; l <= 16; ++l) {
        const int n = table.counts[l];
        if (n == 0) {
            table.maxCode[l] = -1;
        } else {
            table.valueOffset[l] = index - code;
            for (int i = 0; i < n; ++i, ++index, ++code) {
                // A code that reaches 2^l does not fit its length: the counts
                // do not describe a prefix code.
                if (code >= (1 << l)) return false;
                const int symbol = table.values[index];
                table.code[symbol] = static_cast<std::uint16_t>(code);
                table.size[symbol] = static_cast<std::uint8_t>(l);
                if (l <= kJpegLookBits) {
                    const int shift = kJpegLookBits - l;
                    const int first = code << shift;
                    for (int j = 0; j < (1 << shift); ++j)
                        table.look[first + j] = static_cast<std::uint16_t>(l << 8 | symbol);
                }
            }
            table.maxCode[l] = code - 1;
        }
        code <<= 1;
    }
    table.maxCode[17] = 0xFFFFF;
    for (int i = 0; i < (1 << kJpegLookBits); ++i) {
        const int e = table.look[i];
        const int length = e >> 8, run = e >> 4 & 15, size = e & 15;
        table.fastAc[i] = 0;
        if (e == 0 || size == 0 || length + size > kJpegLookBits) continue;
        const int extra = i >> (kJpegLookBits - length - size) & ((1 << size) - 1);
        const int value = extra < (1 << (size - 1)) ? extra - (1 << size) + 1 : extra;
        table.fastAc[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 8) | run << 4 | (length + size);
    }
    return true;
}

int OptimalJpegHuffTable(long frequencies[257], std::uint8_t counts[16], std::uint8_t values[256])
{
    int codeSize[257] = {};
    int others[257];
    for (int i = 0; i < 257; ++i) others[i] = -1;
    frequencies[256] = 1;  // reserved, so that no code is all one-bits
    for (;;) {
        int c1 = -1;
        long v = 0;
        for (int i = 0; i <= 256; ++i)
            if (frequencies[i] && (c1 < 0 || frequencies[i] <= v)) {
                v = frequencies[i];
                c1 = i;
            }
        int c2 = -1;
        v = 0;
        for (int i = 0; i <= 256; ++i)
            if (frequencies[i] && i != c1 && (c2 < 0 || frequencies[i] <= v)) {
                v = frequencies[i];
                c2 = i;
            }
        if (c2 < 0) break;
        frequencies[c1] += frequencies[c2];
        frequencies[c2] = 0;
        ++codeSize[c1];
        while (others[c1] >= 0) {
            c1 = others[c1];
            ++codeSize[c1];
        }
        others[c1] = c2;
        ++codeSize[c2];
        while (others[c2] >= 0) {
            c2 = others[c2];
            ++codeSize[c2];
        }
    }
    int bits[33] = {};
    for (int i = 0; i <= 256; ++i)
        if (codeSize[i]) ++bits[codeSize[i]];
    for (int i = 32; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0) --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    }
    int i = 16;
    while (i > 0 && bits[i] == 0) --i;
    bits[i] -= 1;  // the reserved symbol's code
    for (int l = 1; l <= 16; ++l) counts[l - 1] = static_cast<std::uint8_t>(bits[l]);
    int n = 0;
    for (int l = 1; l <= 32; ++l)
        for (int s = 0; s < 256; ++s)
            if (codeSize[s] == l) values[n++] = static_cast<std::uint8_t>(s);
    return n;
}
