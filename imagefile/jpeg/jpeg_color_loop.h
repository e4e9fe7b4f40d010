// The RGB -> YCbCr loop, compiled once per instruction set by the units
// that include it (internal linkage, so the builds never mix).
#pragma once

#include <cstdint>

namespace {

inline void BgrToYccLoop(const std::uint8_t* bgr, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                         int n)
{
    // Pieces of 64 pixels: with the channels apart and 16-bit operands the
    // compiler vectorises the arithmetic with widening multiplies. The sums
    // wrap in unsigned arithmetic to the same non-negative results.
    using U = std::uint32_t;
    constexpr int kPiece = 64;
    for (int at = 0; at < n; at += kPiece) {
        const int m = n - at < kPiece ? n - at : kPiece;
        std::uint16_t b[kPiece], g[kPiece], r[kPiece];
        for (int i = 0; i < m; ++i, bgr += 3) {
            b[i] = bgr[0];
            g[i] = bgr[1];
            r[i] = bgr[2];
        }
        for (int i = 0; i < m; ++i) {
            const U bb = b[i], gg = g[i], rr = r[i];
            y[at + i] = static_cast<std::uint8_t>((7471 * bb + 19595 * rr + 38470 * gg + 32768) >> 16);
            cb[at + i] = static_cast<std::uint8_t>(((bb << 15) + 8421375 - 11059 * rr - 21709 * gg) >> 16);
            cr[at + i] = static_cast<std::uint8_t>(((rr << 15) + 8421375 - 5329 * bb - 27439 * gg) >> 16);
        }
    }
}

}  // namespace
