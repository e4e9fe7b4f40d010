// TIFF files written by libtiff (every compression the reader takes, 1 to 24
// bits, both byte orders, several strips, FillOrder 2) load to the pixels
// libtiff decodes from them.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/imagefile.h"
#include "tests/imagefile/libtiff_memory.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct FileCase {
    int bits;         // per sample
    int samples;
    int photometric;
    int compression;
    bool bigEndian;
    int rowsPerStrip;  // 0: one strip
    int fillOrder;
    bool colorMap;
};

std::string Describe(const FileCase& c)
{
    return std::to_string(c.bits) + "x" + std::to_string(c.samples) + " photometric " + std::to_string(c.photometric) +
           " compression " + std::to_string(c.compression) + (c.bigEndian ? " MM" : " II") + " rows per strip " +
           std::to_string(c.rowsPerStrip) + " fill order " + std::to_string(c.fillOrder) +
           (c.colorMap ? " with map" : "");
}

constexpr int kWidth = 37;
constexpr int kHeight = 23;

// A file of random-block rows written by libtiff.
Bytes Write_File(const FileCase& c)
{
    LibtiffMemory file;
    TIFF* tif = file.Open(c.bigEndian ? "wb" : "wl");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t{kWidth});
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t{kHeight});
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(tif, TIFFTAG_FILLORDER, c.fillOrder);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(c.rowsPerStrip ? c.rowsPerStrip : kHeight));
    if (c.samples == 4) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<uint16_t> map[3];
    if (c.colorMap) {
        const size_t n = size_t{1} << c.bits;
        for (int k = 0; k < 3; ++k)
            for (size_t i = 0; i < n; ++i) map[k].push_back(static_cast<uint16_t>(((i * (37 + 80 * k)) % 256) * 257));
        TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    std::mt19937 rng(static_cast<unsigned>(c.bits * 31 + c.compression));
    Bytes row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (int y = 0; y < kHeight; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = y % 4 == 0 ? row[i] : static_cast<uint8_t>(rng() >> (rng() % 2 ? 0 : 8));
        TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tif);
    return file.Bytes();
}

// libtiff's decoding of the file, in the library's layout: 1-bit rows 1 for
// white, 4-bit samples as bytes (shifted up without a map), 16-bit samples
// little-endian, 24-bit pixels blue, green, red.
Bytes Libtiff_Pixels(const Bytes& bytes, const FileCase& c, int imageBits)
{
    LibtiffMemory file(bytes);
    TIFF* tif = file.Open("r");
    Bytes row(static_cast<size_t>(TIFFScanlineSize(tif)));
    const size_t outBytes = static_cast<size_t>((kWidth * imageBits + 7) / 8);
    Bytes out;
    for (int y = 0; y < kHeight; ++y) {
        TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
        Bytes line(outBytes);
        for (int x = 0; x < kWidth; ++x) {
            const auto ux = static_cast<size_t>(x);
            if (c.bits == 1) {
                int bit = row[ux / 8] >> (7 - x % 8) & 1;
                if (c.photometric == PHOTOMETRIC_MINISWHITE) bit ^= 1;
                line[ux / 8] = static_cast<uint8_t>(line[ux / 8] | bit << (7 - x % 8));
            } else if (c.bits == 4) {
                const int v = row[ux / 2] >> (x % 2 ? 0 : 4) & 15;
                line[ux] = static_cast<uint8_t>(c.colorMap ? v : v << 4);
            } else if (c.bits == 16) {
                uint16_t v;
                std::memcpy(&v, row.data() + 2 * ux, 2);
                line[2 * ux] = static_cast<uint8_t>(v);
                line[2 * ux + 1] = static_cast<uint8_t>(v >> 8);
            } else if (c.samples >= 3) {
                const size_t s = static_cast<size_t>(c.samples);
                for (size_t k = 0; k < 3; ++k) line[3 * ux + k] = row[s * ux + 2 - k];
            } else {
                line[ux] = row[ux];
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    TIFFClose(tif);
    return out;
}

// The image's pixels top row first, without the rows' padding.
Bytes Image_Pixels(const ImageDescriptor& image)
{
    const int bits = image.header->biBitCount;
    const size_t bytes = static_cast<size_t>((kWidth * bits + 7) / 8);
    Bytes out;
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* row = Image_Row(&image, y);
        out.insert(out.end(), row, row + bytes);
        if (bits == 1) out.back() &= static_cast<uint8_t>(0xFF << (8 - kWidth % 8));
    }
    return out;
}

const FileCase kLoadable[] = {
    {1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, 0, FILLORDER_MSB2LSB, false},
    {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, true, 5, FILLORDER_MSB2LSB, false},
    {1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS, true, 4, FILLORDER_MSB2LSB, false},
    {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTRLE, false, 0, FILLORDER_LSB2MSB, false},
    {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, true, 6, FILLORDER_MSB2LSB, false},
    {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, false, 7, FILLORDER_LSB2MSB, false},
    {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, true, 0, FILLORDER_MSB2LSB, false},
    {4, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, 5, FILLORDER_MSB2LSB, false},
    {4, 1, PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS, true, 0, FILLORDER_MSB2LSB, true},
    {8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, true, 3, FILLORDER_MSB2LSB, false},
    {8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS, false, 8, FILLORDER_MSB2LSB, true},
    {16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, 4, FILLORDER_MSB2LSB, false},
    {16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, true, 0, FILLORDER_MSB2LSB, false},
    {8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, true, 2, FILLORDER_MSB2LSB, false},
    {8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE, false, 0, FILLORDER_MSB2LSB, false},  // the extra sample is dropped
};

TEST(TiffRead, LoadsWhatLibtiffDecodes)
{
    for (const FileCase& c : kLoadable) {
        SCOPED_TRACE(Describe(c));
        const Bytes bytes = Write_File(c);
        const int imageBits = c.samples >= 3 ? 24 : c.bits == 4 ? 8 : c.bits;
        ImageDescriptor image{};
        ASSERT_EQ(AllocateImage(&image, kWidth, kHeight, imageBits), 0);
        ASSERT_EQ(TiffLoadPage(nullptr, bytes.data(), bytes.size(), &image, -1, 0), 0);
        EXPECT_EQ(Image_Pixels(image), Libtiff_Pixels(bytes, c, imageBits));
        if (c.colorMap) {
            // The high bytes of the map's 16-bit values.
            ASSERT_EQ(image.colorCount, 1 << c.bits);
            const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(image.palette);
            EXPECT_EQ(palette[5].rgbRed, (5 * 37) % 256);
            EXPECT_EQ(palette[5].rgbGreen, (5 * 117) % 256);
            EXPECT_EQ(palette[5].rgbBlue, (5 * 197) % 256);
        }
        FreeImage(&image);
    }
}

TEST(TiffRead, RefusesWhatItDoesNotDecode)
{
    struct Case {
        FileCase file;
        int imageBits;
        int expected;
    };
    const Case cases[] = {
        {{8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, false, 0, FILLORDER_MSB2LSB, false}, 8, IMG_LZW_NEEDED},
        {{1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_LZW, true, 0, FILLORDER_MSB2LSB, false}, 1, IMG_LZW_NEEDED},
        {{8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_DEFLATE, false, 0, FILLORDER_MSB2LSB, false}, 8, IMG_UNSUPPORTED},
        {{8, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, 0, FILLORDER_MSB2LSB, false}, 8, IMG_UNSUPPORTED},
        {{2, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, 0, FILLORDER_MSB2LSB, false}, 1, IMG_BAD_DEPTH},
        {{8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, 0, FILLORDER_MSB2LSB, false}, 24, IMG_BAD_DEPTH},
        {{8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, false, 0, FILLORDER_MSB2LSB, false}, 8, IMG_BAD_DEPTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.file));
        const Bytes bytes = Write_File(c.file);
        ImageDescriptor image{};
        ASSERT_EQ(AllocateImage(&image, kWidth, kHeight, c.imageBits), 0);
        EXPECT_EQ(TiffLoadPage(nullptr, bytes.data(), bytes.size(), &image, -1, 0), c.expected);
        FreeImage(&image);
    }
}

// An 8-bit RGB file of 16 x 16 tiles or of separate planes, sound files
// written by libtiff in layouts the reader does not decode.
Bytes Write_Layout(bool tiled)
{
    LibtiffMemory file;
    TIFF* tif = file.Open("wl");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t{kWidth});
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t{kHeight});
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, tiled ? PLANARCONFIG_CONTIG : PLANARCONFIG_SEPARATE);
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
        Bytes tile(static_cast<size_t>(TIFFTileSize(tif)), 77);
        for (uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t)
            TIFFWriteEncodedTile(tif, t, tile.data(), static_cast<tmsize_t>(tile.size()));
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t{kHeight});
        Bytes row(static_cast<size_t>(TIFFScanlineSize(tif)), 77);
        for (uint16_t plane = 0; plane < 3; ++plane)
            for (int y = 0; y < kHeight; ++y) TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), plane);
    }
    TIFFClose(tif);
    return file.Bytes();
}

// A sound page the reader does not decode is refused as a variant (-9), not
// as a damaged file: what -6 says is kept for files without strips or tiles.
TEST(TiffRead, TilesAndSeparatePlanesAreVariantsNotDamage)
{
    for (bool tiled : {true, false}) {
        SCOPED_TRACE(tiled ? "tiles" : "separate planes");
        const Bytes bytes = Write_Layout(tiled);
        {
            // libtiff reads it, from a file as it maps one (its unmapped
            // tile reads through the memory stand-in fail).
            const Temp_Dir dir;
            const std::string path = dir.Path() + "layout.tif";
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
            ASSERT_EQ(std::fclose(f), 0);
            TIFF* tif = TIFFOpen(path.c_str(), "r");
            ASSERT_NE(tif, nullptr);
            EXPECT_EQ(TIFFIsTiled(tif) != 0, tiled);
            std::vector<uint32_t> rgba(size_t{kWidth} * kHeight);
            EXPECT_EQ(TIFFReadRGBAImage(tif, kWidth, kHeight, rgba.data(), 0), 1);
            EXPECT_EQ(rgba[0] & 0xFF, 77u);
            TIFFClose(tif);
        }
        ImageDescriptor image{};
        ASSERT_EQ(AllocateImage(&image, kWidth, kHeight, 24), 0);
        EXPECT_EQ(TiffLoadPage(nullptr, bytes.data(), bytes.size(), &image, -1, 0), IMG_UNSUPPORTED);
        // Neither strips nor tiles: damaged.
        Bytes bare = bytes;
        const uint32_t ifd = Get_LE32(bare.data() + 4);
        for (uint32_t e = 0; e < Get_LE16(bare.data() + ifd); ++e) {
            uint8_t* tag = bare.data() + ifd + 2 + 12 * e;
            const uint16_t id = Get_LE16(tag);
            if (id == 273 || (id >= 322 && id <= 325)) Put_LE16(tag, 65000);
        }
        EXPECT_EQ(TiffLoadPage(nullptr, bare.data(), bare.size(), &image, -1, 0), IMG_BAD_TIFF);
        FreeImage(&image);
    }
}

// Found by fuzzing: an RGB page whose first BitsPerSample value is not 8
// while the third is. Its rows hold fewer bytes than whole 8-bit samples
// need, so it is refused rather than read past the row.
TEST(TiffRead, ColourPageWithMixedSampleBitsIsRefused)
{
    const std::string path = std::string(QUORVEL_TEST_DATA) + "/imagefile/tiff/mixed_sample_bits.tif";
    ImageDescriptor image{};
    ASSERT_EQ(AllocateImage(&image, 11, 6, 24), 0);
    EXPECT_EQ(TiffLoad(path.c_str(), &image), IMG_UNSUPPORTED);
    FreeImage(&image);
}

TEST(TiffRead, InfoAndPagesOfAFile)
{
    // Three pages from libtiff, the second numbered 7 by its PageNumber tag.
    LibtiffMemory file;
    TIFF* tif = file.Open("wb");
    for (int page = 0; page < 3; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t{9});
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t{4});
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, page == 2 ? COMPRESSION_LZW : COMPRESSION_NONE);
        if (page == 1) TIFFSetField(tif, TIFFTAG_PAGENUMBER, 7, 3);
        Bytes row(9, static_cast<uint8_t>(page * 50));
        for (uint32_t y = 0; y < 4; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    Temp_Dir dir;
    const std::string path = dir.Path() + "pages.tif";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(file.Bytes().data(), 1, file.Bytes().size(), f);
    fclose(f);

    TiffInfo info{};
    ASSERT_EQ(TiffReadInfo(path.c_str(), &info), 0);
    EXPECT_EQ(info.byteOrder, 0x4D4D);
    EXPECT_EQ(info.width, 9);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(info.bitsPerPixel, 8);
    int count = 0;
    int numbers[3] = {};
    ASSERT_EQ(TiffPageCount(path.c_str(), &count, numbers, 3), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(numbers[0], 0);
    EXPECT_EQ(numbers[1], 7);
    EXPECT_EQ(numbers[2], 8);

    ImageDescriptor image{};
    ASSERT_EQ(AllocateImage(&image, 9, 4, 8), 0);
    const Bytes& bytes = file.Bytes();
    EXPECT_EQ(TiffLoadPage(nullptr, bytes.data(), bytes.size(), &image, 7, 0), 0);
    EXPECT_EQ(Image_Row(&image, 0)[0], 50);
    EXPECT_EQ(TiffLoadPage(nullptr, bytes.data(), bytes.size(), &image, 2, 1), IMG_LZW_NEEDED);
    EXPECT_EQ(TiffLoadPage(nullptr, bytes.data(), bytes.size(), &image, 3, 1), IMG_NO_SUCH_PAGE);
    EXPECT_EQ(TiffLoad((dir.Path() + "missing.tif").c_str(), &image), IMG_CANNOT_OPEN);
    FreeImage(&image);
}

// Damaged directories: a chain of IFDs that loops, offsets past the end, a
// strip table larger than the file.
TEST(TiffRead, DamagedFilesAreRefused)
{
    const FileCase plain = {8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, 5, FILLORDER_MSB2LSB, false};
    const Bytes good = Write_File(plain);
    ImageDescriptor image{};
    ASSERT_EQ(AllocateImage(&image, kWidth, kHeight, 8), 0);
    auto load = [&](const Bytes& b) { return TiffLoadPage(nullptr, b.data(), b.size(), &image, 3, 1); };

    Bytes loop = good;  // the first IFD names itself as the next one
    const uint32_t ifd = Get_LE32(loop.data() + 4);
    const uint32_t entries = Get_LE16(loop.data() + ifd);
    Put_LE32(loop.data() + ifd + 2 + 12 * entries, ifd);
    EXPECT_EQ(load(loop), IMG_BAD_TIFF);
    EXPECT_EQ(TiffLoadPage(nullptr, loop.data(), loop.size(), &image, -1, 0), 0);

    Bytes far = good;
    Put_LE32(far.data() + 4, 0xFFFFFFF0u);
    EXPECT_EQ(load(far), IMG_BAD_TIFF);

    Bytes cut(good.begin(), good.begin() + 100);  // the strips are gone
    EXPECT_EQ(TiffLoadPage(nullptr, cut.data(), cut.size(), &image, -1, 0), IMG_BAD_TIFF);

    Bytes notTiff = good;
    notTiff[0] = 'X';
    EXPECT_EQ(TiffLoadPage(nullptr, notTiff.data(), notTiff.size(), &image, -1, 0), IMG_BAD_TIFF);
    FreeImage(&image);
}

}  // namespace
