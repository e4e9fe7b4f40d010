// PackBits rows against libtiff's coder, the format's packet rules, and a
// source that ends inside a packet.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <random>
#include <vector>

#include "imagefile/core/image_errors.h"
#include "imagefile/tiff/packbits.h"
#include "imagefile/tiff/tiff_lzw.h"
#include "tests/imagefile/libtiff_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Rows of 8-bit samples with runs of every length, single bytes, and pairs
// between singles.
std::vector<Bytes> Sample_Rows(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        while (static_cast<int>(row.size()) < width) {
            const int length = y % 3 == 0 ? 1 + static_cast<int>(rng() % 3) : 1 + static_cast<int>(rng() % 300);
            const auto value = static_cast<uint8_t>(rng() % (y % 2 ? 4 : 256));
            for (int k = 0; k < length && static_cast<int>(row.size()) < width; ++k) row.push_back(value);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void Set_Grey_Tags(TIFF* tif, int width, int height)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
}

TEST(PackBits, DecodesRowsLibtiffCodes)
{
    for (int width : {1, 2, 127, 128, 129, 1000}) {
        SCOPED_TRACE(width);
        const std::vector<Bytes> rows = Sample_Rows(width, 12, static_cast<unsigned>(width));
        LibtiffMemory file;
        TIFF* tif = file.Open("w");
        Set_Grey_Tags(tif, width, 12);
        for (int y = 0; y < 12; ++y) TIFFWriteScanline(tif, const_cast<uint8_t*>(rows[y].data()), static_cast<uint32_t>(y), 0);
        TIFFClose(tif);
        LibtiffMemory copy(file.Bytes());
        tif = copy.Open("r");
        Bytes strip(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
        TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
        TIFFClose(tif);

        int at = 0;
        for (const Bytes& expected : rows) {
            Bytes row(expected.size());
            const int used = PackBitsDecode(row.data(), width, strip.data() + at, static_cast<int>(strip.size()) - at);
            ASSERT_GT(used, 0);
            ASSERT_EQ(row, expected);
            at += used;
        }
        EXPECT_EQ(at, static_cast<int>(strip.size()));
    }
}

TEST(PackBits, LibtiffDecodesRowsWeCode)
{
    for (int width : {1, 2, 127, 128, 129, 1000}) {
        SCOPED_TRACE(width);
        const std::vector<Bytes> rows = Sample_Rows(width, 12, static_cast<unsigned>(width) + 100);
        Bytes strip;
        for (const Bytes& row : rows) {
            Bytes coded(static_cast<size_t>(PackBitsBound(width)));
            coded.resize(static_cast<size_t>(PackBitsEncode(coded.data(), row.data(), width)));
            strip.insert(strip.end(), coded.begin(), coded.end());
        }
        LibtiffMemory file;
        TIFF* tif = file.Open("w");
        Set_Grey_Tags(tif, width, 12);
        TIFFWriteRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
        TIFFClose(tif);
        LibtiffMemory copy(file.Bytes());
        tif = copy.Open("r");
        for (int y = 0; y < 12; ++y) {
            Bytes row(static_cast<size_t>(width));
            ASSERT_EQ(TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(y), 0), 1);
            ASSERT_EQ(row, rows[y]);
        }
        TIFFClose(tif);
    }
}

TEST(PackBits, PacketRules)
{
    struct Case {
        Bytes source;
        int count;
        Bytes row;
        int used;
    };
    const Case cases[] = {
        {{0xFE, 0xAA}, 3, {0xAA, 0xAA, 0xAA}, 2},             // a run
        {{0x02, 0x01, 0x02, 0x03}, 3, {0x01, 0x02, 0x03}, 4},  // a literal
        {{0x80, 0xFF, 0x05}, 2, {0x05, 0x05}, 3},              // a no-op, then a run
        {{0x03, 1, 2, 3, 4}, 2, {1, 2}, 3},                    // a literal cut at the row's end leaves its rest
        {{0xFD, 9, 0x00, 7}, 2, {9, 9}, 2},                    // a cut run is consumed whole
        {{0x02, 1, 2}, 3, {}, -1},                             // the source ends inside a literal
        {{0xFE}, 3, {}, -1},                                   // ... before a run's byte
        {{0x80, 0x80, 0x80}, 1, {}, -1},                       // ... among no-ops
    };
    for (const Case& c : cases) {
        Bytes row(static_cast<size_t>(c.count));
        EXPECT_EQ(PackBitsDecode(row.data(), c.count, c.source.data(), static_cast<int>(c.source.size())), c.used);
        if (c.used > 0) {
            EXPECT_EQ(row, c.row);
        }
    }

    struct Coded {
        Bytes source;
        Bytes packets;
    };
    const Coded coded[] = {
        {{0x01, 0x02, 0x02, 0x03}, {0x03, 0x01, 0x02, 0x02, 0x03}},  // a pair between singles joins the literal
        {Bytes(200, 0x11), {0x82, 0x11, 0xB8, 0x11}},                // runs of 127 and 73
    };
    for (const Coded& c : coded) {
        Bytes out(static_cast<size_t>(PackBitsBound(static_cast<int>(c.source.size()))));
        out.resize(static_cast<size_t>(PackBitsEncode(out.data(), c.source.data(), static_cast<int>(c.source.size()))));
        EXPECT_EQ(out, c.packets);
    }
}

// Every row comes back whole, and the coded length stays within the bound,
// for random rows and for the pattern that costs the most: a single byte
// before two pairs.
TEST(PackBits, RoundTripStaysWithinTheBound)
{
    std::mt19937 rng(3);  // 32-bit results
    std::vector<Bytes> rows;
    for (int n = 0; n < 300; ++n) rows.push_back(Sample_Rows(1 + static_cast<int>(rng() % 700), 1, static_cast<unsigned>(rng()))[0]);
    Bytes worst;
    for (int k = 0; k < 400; ++k) worst.insert(worst.end(), {uint8_t(k), 0xA0, 0xA0, 0xB0, 0xB0});
    rows.push_back(worst);
    for (const Bytes& row : rows) {
        const int n = static_cast<int>(row.size());
        Bytes coded(static_cast<size_t>(PackBitsBound(n)) + 16, 0xEE);
        const int length = PackBitsEncode(coded.data(), row.data(), n);
        ASSERT_LE(length, PackBitsBound(n));
        Bytes back(row.size());
        ASSERT_EQ(PackBitsDecode(back.data(), n, coded.data(), length), length);
        ASSERT_EQ(back, row);
    }
}

TEST(TiffLzw, IsSwitchedOff)
{
    uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(TiffLzwDecode(bytes, 4, bytes, 4), IMG_LZW_NEEDED);
    EXPECT_EQ(TiffLzwEncode(bytes, 4, bytes, 4), IMG_LZW_NEEDED);
}

}  // namespace
