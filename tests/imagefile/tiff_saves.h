// Images for the TIFF writer's tests, the pixels they show, and libtiff's
// decoding of a saved page in the same terms.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "imagefile/core/image_rows.h"
#include "imagefile/imagefile.h"
#include "tests/imagefile/bilevel_pages.h"
#include "tests/imagefile/libtiff_memory.h"

// What a pixel shows: 0xRRGGBB, or the sample of a 16-bit image.
using Shown = std::vector<uint32_t>;

enum class Colours { grey, palette, white_first };

struct SaveCase {
    int bits;
    int option;
    int width;
    int height;
    Colours colours = Colours::grey;
    int margin = 0;  // the saved area leaves this many pixels on each side
};

inline std::string Describe(const SaveCase& c)
{
    return std::to_string(c.bits) + " bits, option " + std::to_string(c.option) + ", " + std::to_string(c.width) + "x" +
           std::to_string(c.height) + (c.colours == Colours::palette ? ", palette" : "") +
           (c.colours == Colours::white_first ? ", white first" : "") +
           (c.margin ? ", margin " + std::to_string(c.margin) : "");
}

inline void Set_Colour(ImageDescriptor* image, int i, uint32_t rgb)
{
    uint8_t* e = image->palette + 4 * i;
    e[0] = static_cast<uint8_t>(rgb);
    e[1] = static_cast<uint8_t>(rgb >> 8);
    e[2] = static_cast<uint8_t>(rgb >> 16);
    e[3] = 0;
}

// An image whose area (the case's size, inside the margin) holds runs and
// noise: text on a bilevel page, blocks of values otherwise.
inline ImageDescriptor Make_Image(const SaveCase& c, unsigned seed = 7)
{
    const int w = c.width + 2 * c.margin;
    const int h = c.height + 2 * c.margin;
    ImageDescriptor image{};
    if (AllocateImage(&image, w, h, c.bits) != 0) return image;
    if (c.colours == Colours::white_first) {
        Set_Colour(&image, 0, 0xFFFFFF);
        Set_Colour(&image, 1, 0);
        image.flags = 0;
    } else if (c.colours == Colours::palette) {
        for (int i = 0; i < 16; ++i) Set_Colour(&image, i, 0x10000u * ((i * 53) % 256) + 0x100u * ((i * 97) % 256) + (255 - 16 * i));
        image.colorCount = 16;
        image.flags = 0;
    }
    std::mt19937 rng(seed);
    const BilevelPage page = Make_Page(PageKind::text, w, h, seed);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = Image_Row(&image, y);
        uint32_t value = 0;
        for (int x = 0; x < w; ++x) {
            if (x % 9 == 0 || rng() % 5 == 0) value = static_cast<uint32_t>(rng());
            const auto ux = static_cast<size_t>(x);
            switch (c.bits) {
            case 1: {
                const bool white = page.White(x, y) != (c.colours == Colours::white_first);
                if (white) row[ux / 8] = static_cast<uint8_t>(row[ux / 8] | 0x80 >> (x % 8));
                break;
            }
            case 8: row[ux] = static_cast<uint8_t>(c.colours == Colours::palette ? value % 16 : value); break;
            case 16:
                row[2 * ux] = static_cast<uint8_t>(value);
                row[2 * ux + 1] = static_cast<uint8_t>(value >> 8);
                break;
            default:
                for (size_t k = 0; k < 3; ++k) row[3 * ux + k] = static_cast<uint8_t>(value >> (8 * k + (y % 3)));
            }
        }
    }
    const auto m = static_cast<uint32_t>(c.margin);
    image.left = image.top = m;
    image.right = static_cast<uint32_t>(w) - 1 - m;
    image.bottom = static_cast<uint32_t>(h) - 1 - m;
    return image;
}

// The pixels of the image's area, top row first.
inline Shown Shown_Pixels(const ImageDescriptor& image)
{
    auto colour = [&](int i) {
        const uint8_t* e = image.palette + 4 * i;
        return uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
    };
    Shown out;
    for (int64_t y = image.top; y <= image.bottom; ++y) {
        const uint8_t* row = Image_Row(&image, y);
        for (int64_t x = image.left; x <= image.right; ++x) {
            const auto ux = static_cast<size_t>(x);
            switch (image.header->biBitCount) {
            case 1: out.push_back(colour(row[ux / 8] >> (7 - ux % 8) & 1)); break;
            case 8: out.push_back(colour(row[ux])); break;
            case 16: out.push_back(uint32_t{row[2 * ux]} | uint32_t{row[2 * ux + 1]} << 8); break;
            default: out.push_back(uint32_t{row[3 * ux + 2]} << 16 | uint32_t{row[3 * ux + 1]} << 8 | row[3 * ux]);
            }
        }
    }
    return out;
}

// libtiff's decoding of the current directory: its RGBA reader's colours, or
// the raw samples of a 16-bit page. Empty when libtiff reports an error.
inline Shown Libtiff_Shown(TIFF* tif)
{
    uint32_t w = 0, h = 0;
    uint16_t bits = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    Shown out;
    if (bits == 16) {
        std::vector<uint16_t> row(w);
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(tif, row.data(), y, 0) < 0) return {};
            out.insert(out.end(), row.begin(), row.end());
        }
        return out;
    }
    std::vector<uint32_t> rgba(size_t{w} * h);
    if (!TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) return {};
    for (uint32_t p : rgba) out.push_back(TIFFGetR(p) << 16 | TIFFGetG(p) << 8 | TIFFGetB(p));
    return out;
}

// Every page of a file as libtiff decodes it.
inline std::vector<Shown> Libtiff_Pages(const std::vector<uint8_t>& bytes)
{
    LibtiffMemory file(bytes);
    TIFF* tif = file.Open("r");
    std::vector<Shown> pages;
    if (!tif) return pages;
    do pages.push_back(Libtiff_Shown(tif));
    while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}
