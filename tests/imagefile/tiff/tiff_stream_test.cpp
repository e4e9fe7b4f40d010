// TIFF files are read through their source, not held whole: describing a
// file reads its directories only, a load reads the rows it stores, a file
// larger than the memory a process may use is described and loaded, and a
// long chain of directories is walked once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "imagefile/core/field_order.h"
#include "imagefile/core/image_io.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/imagefile.h"
#include "imagefile/tiff/tiff_directory.h"
#include "tests/imagefile/counting_reader.h"
#include "tests/imagefile/libtiff_memory.h"
#include "tests/imagefile/memory_limit.h"
#include "tests/support/temp_dir.h"


namespace {

using Bytes = std::vector<uint8_t>;

Bytes Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Three uncompressed 1000 x 1000 grey pages, row y of page p filled with y + p.
Bytes Three_Pages(const Temp_Dir& dir)
{
    const std::string path = dir.Path() + "pages.tif";
    ImageDescriptor image{};
    EXPECT_EQ(AllocateImage(&image, 1000, 1000, 8), 0);
    for (int page = 0; page < 3; ++page) {
        for (int y = 0; y < 1000; ++y) std::memset(Image_Row(&image, y), (y + page) & 0xFF, 1000);
        EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), page, nullptr, nullptr), 0);
    }
    FreeImage(&image);
    return Read_File(path);
}

TEST(TiffStream, DescribingReadsTheDirectoriesOnly)
{
    const Temp_Dir dir;
    const Bytes file = Three_Pages(dir);
    ASSERT_GT(file.size(), 3000000u);
    {
        CountingReader source(file);
        const TiffInfo info = imagefile::tiff::Read_Info(source);
        EXPECT_EQ(info.width, 1000);
        EXPECT_EQ(info.height, 1000);
        EXPECT_LT(source.read, 16384u);
    }
    {
        CountingReader source(file);
        int numbers[3] = {};
        EXPECT_EQ(imagefile::tiff::Count_Pages(source, numbers, 3), 3);
        EXPECT_EQ(numbers[2], 2);
        EXPECT_LT(source.read, 16384u);
    }
}

TEST(TiffStream, LoadingAnAreaReadsItsRowsNotTheFile)
{
    const Temp_Dir dir;
    const Bytes file = Three_Pages(dir);
    ImageDescriptor image{};
    ASSERT_EQ(AllocateImage(&image, 40, 30, 8), 0);
    CountingReader source(file);
    ASSERT_EQ(imagefile::tiff::Load_From(source, &image, 2, 1), 0);
    for (int y = 0; y < 30; ++y) EXPECT_EQ(Image_Row(&image, y)[39], y + 2) << y;
    // The rows go through a window of a few hundred kilobytes, not the file.
    EXPECT_LT(source.read, file.size() / 4);
    FreeImage(&image);
}

// One grey strip of 1500 x 700 pixels (four windows of the reader), runs
// and noise, written by libtiff.
Bytes Libtiff_Strip(int compression, int fillOrder)
{
    LibtiffMemory file;
    TIFF* tif = file.Open("wl");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t{1500});
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t{700});
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_FILLORDER, fillOrder);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t{700});
    std::mt19937 random(11);
    Bytes row(1500);
    for (uint32_t y = 0; y < 700; ++y) {
        for (size_t x = 0; x < row.size(); ++x) row[x] = (x / 50 + y) % 3 ? static_cast<uint8_t>(y) : static_cast<uint8_t>(random());
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    return file.Bytes();
}

TEST(TiffStream, LargeStripsReadInPiecesLoadAsLibtiffDecodes)
{
    for (const auto& [compression, fillOrder] : {std::pair{COMPRESSION_NONE, FILLORDER_MSB2LSB},
                                                 std::pair{COMPRESSION_PACKBITS, FILLORDER_MSB2LSB},
                                                 std::pair{COMPRESSION_PACKBITS, FILLORDER_LSB2MSB}}) {
        SCOPED_TRACE(compression * 10 + fillOrder);
        const Bytes bytes = Libtiff_Strip(compression, fillOrder);
        ImageDescriptor image{};
        ASSERT_EQ(AllocateImage(&image, 1500, 700, 8), 0);
        ASSERT_EQ(TiffLoadPage(nullptr, bytes.data(), bytes.size(), &image, -1, 0), 0);
        LibtiffMemory file(bytes);
        TIFF* tif = file.Open("r");
        Bytes row(1500);
        for (uint32_t y = 0; y < 700; ++y) {
            TIFFReadScanline(tif, row.data(), y, 0);
            ASSERT_EQ(std::memcmp(row.data(), Image_Row(&image, static_cast<int>(y)), 1500), 0) << "row " << y;
        }
        TIFFClose(tif);
        FreeImage(&image);
    }
}

// A 4 x 1 grey PackBits file whose row starts with `noOps` no-op headers.
Bytes Padded_PackBits(size_t noOps)
{
    Bytes strip(noOps, 128);
    strip.insert(strip.end(), {3, 10, 20, 30, 40});
    Bytes file = {'I', 'I', 42, 0, 0, 0, 0, 0};
    const auto ifd = static_cast<uint32_t>(8 + strip.size());
    Put_LE32(file.data() + 4, ifd);
    file.insert(file.end(), strip.begin(), strip.end());
    const uint32_t entries[][3] = {{256, 3, 4}, {257, 3, 1}, {258, 3, 8}, {259, 3, 32773}, {262, 3, 1},
                                   {273, 4, 8}, {278, 3, 1}, {279, 4, static_cast<uint32_t>(strip.size())}};
    Bytes dir(2 + 12 * std::size(entries) + 4, 0);
    Put_LE16(dir.data(), static_cast<uint32_t>(std::size(entries)));
    for (size_t i = 0; i < std::size(entries); ++i) {
        uint8_t* e = dir.data() + 2 + 12 * i;
        Put_LE16(e, entries[i][0]), Put_LE16(e + 2, entries[i][1]), Put_LE32(e + 4, 1);
        entries[i][1] == 3 ? Put_LE16(e + 8, entries[i][2]) : Put_LE32(e + 8, entries[i][2]);
    }
    file.insert(file.end(), dir.begin(), dir.end());
    return file;
}

TEST(TiffStream, PackBitsRowPaddedBeyondItsBoundIsRead)
{
    for (const size_t noOps : {0, 9, 500, 300000}) {
        const Bytes bytes = Padded_PackBits(noOps);
        ImageDescriptor image{};
        ASSERT_EQ(AllocateImage(&image, 4, 1, 8), 0);
        ASSERT_EQ(TiffLoadPage(nullptr, bytes.data(), bytes.size(), &image, -1, 0), 0) << noOps;
        EXPECT_EQ(Image_Row(&image, 0)[0], 10);
        EXPECT_EQ(Image_Row(&image, 0)[3], 40);
        FreeImage(&image);
    }
}

// A chain of empty directories, the last linking back to `loopTo` (0: none).
Bytes Directory_Chain(uint32_t count, uint32_t loopTo)
{
    Bytes file(8 + 6 * size_t{count});
    std::memcpy(file.data(), "II*\0", 4);
    Put_LE32(file.data() + 4, 8);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* d = file.data() + 8 + 6 * size_t{i};
        Put_LE16(d, 0);
        Put_LE32(d + 2, i + 1 < count ? 8 + 6 * (i + 1) : loopTo);
    }
    return file;
}

TEST(TiffStream, LongDirectoryChainIsWalkedOnce)
{
    // Checking each directory against every one before it took seconds here.
    constexpr uint32_t kCount = 100000;
    const Bytes chain = Directory_Chain(kCount, 0);
    CountingReader source(chain);
    EXPECT_EQ(imagefile::tiff::Count_Pages(source, nullptr, 0), int{kCount});
    EXPECT_LT(source.read, 2 * chain.size());

    const Bytes loop = Directory_Chain(kCount, 8 + 6 * (kCount / 2));
    MemReader looped(loop.data(), loop.size());
    EXPECT_THROW(imagefile::tiff::Count_Pages(looped, nullptr, 0), CodecError);
}

// A sparse file of one uncompressed grey strip of kWide x kTall pixels (the
// directory behind it) whose first rows hold their row number.
constexpr uint32_t kWide = 30000, kTall = 20000;

[[maybe_unused]] void Write_Sparse(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const uint64_t pixels = uint64_t{kWide} * kTall;
    const uint64_t ifd = 8 + pixels;
    uint8_t header[8] = {'I', 'I', 42, 0};
    Put_LE32(header + 4, static_cast<uint32_t>(ifd));
    ASSERT_EQ(::pwrite(fd, header, 8, 0), 8);
    std::vector<uint8_t> row(kWide);
    for (uint32_t y = 0; y < 64; ++y) {
        std::memset(row.data(), static_cast<int>(y + 1), kWide);
        ASSERT_EQ(::pwrite(fd, row.data(), kWide, static_cast<off_t>(8 + uint64_t{y} * kWide)), ssize_t{kWide});
    }
    const uint32_t entries[][3] = {{256, 4, kWide}, {257, 4, kTall}, {258, 3, 8},      {259, 3, 1},
                                   {262, 3, 1},     {273, 4, 8},     {277, 3, 1},      {278, 4, kTall},
                                   {279, 4, static_cast<uint32_t>(pixels)}};
    std::vector<uint8_t> dir(2 + 12 * std::size(entries) + 4, 0);
    Put_LE16(dir.data(), static_cast<uint32_t>(std::size(entries)));
    for (size_t i = 0; i < std::size(entries); ++i) {
        uint8_t* e = dir.data() + 2 + 12 * i;
        Put_LE16(e, entries[i][0]);
        Put_LE16(e + 2, entries[i][1]);
        Put_LE32(e + 4, 1);
        if (entries[i][1] == 3)
            Put_LE16(e + 8, entries[i][2]);
        else
            Put_LE32(e + 8, entries[i][2]);
    }
    ASSERT_EQ(::pwrite(fd, dir.data(), dir.size(), static_cast<off_t>(ifd)), static_cast<ssize_t>(dir.size()));
    ASSERT_EQ(::close(fd), 0);
}

TEST(TiffStreamDeathTest, FileLargerThanTheMemoryAllowedIsDescribedAndLoaded)
{
#ifdef QUORVEL_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Temp_Dir dir;
    const std::string path = dir.Path() + "large.tif";
    Write_Sparse(path);
    // The child may map 128 MB more than it has: a fifth of the file.
    EXPECT_EXIT(
        {
            ImageDescriptor image{};
            if (AllocateImage(&image, 64, 48, 8) != 0) _exit(10);
            if (!Limit_Address_Space(uint64_t{128} << 20)) _exit(11);
            TiffInfo info{};
            if (TiffReadInfo(path.c_str(), &info) != 0) _exit(12);
            if (info.width != int(kWide) || info.height != int(kTall)) _exit(13);
            int pages = 0;
            if (TiffPageCount(path.c_str(), &pages, nullptr, 0) != 0 || pages != 1) _exit(14);
            if (TiffLoad(path.c_str(), &image) != 0) _exit(15);
            for (int y = 0; y < 48; ++y)
                if (Image_Row(&image, y)[0] != y + 1 || Image_Row(&image, y)[63] != y + 1) _exit(16);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
