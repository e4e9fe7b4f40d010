// Bilevel test pages in the library's row layout: (width + 7) / 8 bytes a
// row, most significant bit first, 1 for white.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct BilevelPage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;

    size_t Row_Bytes() const { return static_cast<size_t>((width + 7) / 8); }
    uint8_t* Row(int y) { return bits.data() + static_cast<size_t>(y) * Row_Bytes(); }
    const uint8_t* Row(int y) const { return bits.data() + static_cast<size_t>(y) * Row_Bytes(); }
    bool White(int x, int y) const { return Row(y)[x >> 3] >> (7 - (x & 7)) & 1; }
    void Set(int x, int y, bool white)
    {
        const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
        uint8_t& b = Row(y)[x >> 3];
        b = static_cast<uint8_t>(white ? b | mask : b & ~mask);
    }
};

enum class PageKind { random_blocks, text, all_white, all_black, alternating, long_runs };

inline std::string Page_Kind_Name(PageKind kind)
{
    switch (kind) {
    case PageKind::random_blocks: return "random_blocks";
    case PageKind::text: return "text";
    case PageKind::all_white: return "all_white";
    case PageKind::all_black: return "all_black";
    case PageKind::alternating: return "alternating";
    case PageKind::long_runs: return "long_runs";
    }
    return "?";
}

// A white page with `kind` drawn on it; the bits past the width stay 0.
inline BilevelPage Make_Page(PageKind kind, int width, int height, unsigned seed = 1)
{
    BilevelPage page;
    page.width = width;
    page.height = height;
    page.bits.assign(page.Row_Bytes() * static_cast<size_t>(height), 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) page.Set(x, y, true);
    auto box = [&](int x0, int y0, int w, int h, bool white) {
        for (int y = y0; y < y0 + h && y < height; ++y)
            for (int x = x0; x < x0 + w && x < width; ++x) page.Set(x, y, white);
    };
    switch (kind) {
    case PageKind::all_white:
        break;
    case PageKind::all_black:
        box(0, 0, width, height, false);
        break;
    case PageKind::alternating:  // a checkerboard of single pixels: a change at every pixel
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) page.Set(x, y, (x + y) % 2 == 0);
        break;
    case PageKind::random_blocks: {
        std::uniform_int_distribution<int> coin(0, 1);
        for (int y = 0; y < height; y += 3)
            for (int x = 0; x < width; x += 5) box(x, y, 1 + static_cast<int>(rng() % 5), 3, coin(rng) != 0);
        break;
    }
    case PageKind::text: {
        // Lines of glyph-sized strokes with word gaps, as a scanned letter.
        for (int line = 2; line + 9 < height; line += 14) {
            for (int x = 4; x + 8 < width;) {
                const int glyph = 4 + static_cast<int>(rng() % 5);
                for (int s = 0; s < 3; ++s)
                    box(x + static_cast<int>(rng() % glyph), line + static_cast<int>(rng() % 4), 1 + static_cast<int>(rng() % 2),
                        2 + static_cast<int>(rng() % 6), false);
                box(x, line + 8, glyph, 1, rng() % 3 != 0);
                x += glyph + 1 + (rng() % 6 == 0 ? 6 : 0);
            }
        }
        break;
    }
    case PageKind::long_runs:  // runs of 2600 and more beside short ones
        for (int y = 0; y < height; ++y) {
            const int start = (y * 37) % 50;
            box(start, y, 2600 + y, 1, y % 2 != 0);
            box(start + 2600 + y, y, 3, 1, y % 2 == 0);
        }
        break;
    }
    return page;
}
