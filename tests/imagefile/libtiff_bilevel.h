// Bilevel pages through libtiff: pages written by libtiff with its own coder
// and read back as raw strips, and raw strips wrapped in a TIFF that libtiff
// decodes. libtiff's rows are WhiteIsZero: its bits are the complement of
// the library's.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

#include "tests/imagefile/bilevel_pages.h"
#include "tests/imagefile/libtiff_memory.h"

struct LibtiffStrips {
    int rowsPerStrip = 0;
    std::vector<std::vector<uint8_t>> strips;
};

struct LibtiffLayout {
    int compression = COMPRESSION_CCITTFAX4;
    int fillOrder = FILLORDER_MSB2LSB;
    int rowsPerStrip = 0;  // 0: the whole page in one strip
    uint32_t group3Options = 0;
};

inline void Set_Bilevel_Tags(TIFF* tif, int width, int height, const LibtiffLayout& layout)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tif, TIFFTAG_FILLORDER, layout.fillOrder);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(layout.rowsPerStrip ? layout.rowsPerStrip : height));
    if (layout.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, layout.group3Options);
}

// The page coded by libtiff, as its raw strips (bytes in the file's fill order).
inline LibtiffStrips Libtiff_Encode(const BilevelPage& page, const LibtiffLayout& layout)
{
    LibtiffMemory file;
    TIFF* tif = file.Open("w");
    Set_Bilevel_Tags(tif, page.width, page.height, layout);
    std::vector<uint8_t> row(page.Row_Bytes());
    for (int y = 0; y < page.height; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(~page.Row(y)[i]);
        TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tif);

    LibtiffMemory copy(file.Bytes());
    tif = copy.Open("r");
    LibtiffStrips out;
    uint32_t rps = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    out.rowsPerStrip = static_cast<int>(rps);
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        std::vector<uint8_t> strip(static_cast<size_t>(counts[s]));
        TIFFReadRawStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size()));
        out.strips.push_back(std::move(strip));
    }
    TIFFClose(tif);
    return out;
}

// Raw strips wrapped in a TIFF and decoded by libtiff into the library's
// layout; an empty page when libtiff reports an error.
inline BilevelPage Libtiff_Decode(int width, int height, const LibtiffLayout& layout,
                                  const std::vector<std::vector<uint8_t>>& strips)
{
    LibtiffMemory file;
    TIFF* tif = file.Open("w");
    Set_Bilevel_Tags(tif, width, height, layout);
    for (size_t s = 0; s < strips.size(); ++s)
        TIFFWriteRawStrip(tif, static_cast<uint32_t>(s), const_cast<uint8_t*>(strips[s].data()),
                          static_cast<tmsize_t>(strips[s].size()));
    TIFFClose(tif);

    LibtiffMemory copy(file.Bytes());
    tif = copy.Open("r");
    BilevelPage page;
    page.width = width;
    page.height = height;
    page.bits.assign(page.Row_Bytes() * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, page.Row(y), static_cast<uint32_t>(y), 0) < 0) {
            TIFFClose(tif);
            return {};
        }
        for (size_t i = 0; i < page.Row_Bytes(); ++i) page.Row(y)[i] = static_cast<uint8_t>(~page.Row(y)[i]);
    }
    TIFFClose(tif);
    return page;
}

// The page's bits with those past the width cleared, for comparisons.
inline std::vector<uint8_t> Page_Bits(const BilevelPage& page)
{
    std::vector<uint8_t> bits = page.bits;
    const int spare = static_cast<int>(page.Row_Bytes()) * 8 - page.width;
    if (spare && page.height)
        for (int y = 0; y < page.height; ++y)
            bits[(static_cast<size_t>(y) + 1) * page.Row_Bytes() - 1] &= static_cast<uint8_t>(0xFF << spare);
    return bits;
}
