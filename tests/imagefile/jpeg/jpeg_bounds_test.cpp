// The work a JPEG load does is bounded by the destination and the file: a
// named file is read as it is decoded (its pixels are those of the same
// bytes in memory, and one larger than the memory allowed is read), rows
// below the destination are not decoded, and a progressive file is decoded
// to a limited number of scans.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imagefile/core/image_io.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/imagefile.h"
#include "imagefile/jpeg/jpeg_source.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/imagefile/memory_limit.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(JpegBounds, FileReadInPiecesDecodesAsItsBytesInMemory)
{
    const Temp_Dir dir;
    ImageDescriptor source{};
    ASSERT_EQ(AllocateImage(&source, 1200, 900, 24), 0);
    std::mt19937 random(7);
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 3600; ++x) Image_Row(&source, y)[x] = static_cast<uint8_t>(random() % 256);
    for (const int mode : {JPEG_OPTIMIZED, JPEG_PROGRESSIVE}) {
        const std::string path = dir.Path() + "noise" + std::to_string(mode) + ".jpg";
        ASSERT_EQ(JpegSave(path.c_str(), &source, 95, mode), 0);
        void* block = nullptr;
        size_t size = 0;
        ASSERT_EQ(JpegSaveMemory(&block, &size, &source, 95, mode), 0);
        ASSERT_GT(size, size_t{1} << 20);  // several windows of the reader
        ImageDescriptor fromFile{}, fromMemory{};
        ASSERT_EQ(AllocateImage(&fromFile, 1200, 900, 24), 0);
        ASSERT_EQ(AllocateImage(&fromMemory, 1200, 900, 24), 0);
        EXPECT_EQ(JpegLoad(path.c_str(), &fromFile), 0);
        EXPECT_EQ(JpegLoadMemory(block, size, &fromMemory), 0);
        for (int y = 0; y < 900; ++y)
            ASSERT_EQ(std::memcmp(Image_Row(&fromFile, y), Image_Row(&fromMemory, y), 3600), 0) << mode << " row " << y;
        FreeImage(&fromFile);
        FreeImage(&fromMemory);
        FreeImageMemory(block);
    }
    FreeImage(&source);
}

// A file of about 260 MB: a small image behind 4000 empty application
// segments, written sparse.
[[maybe_unused]] void Write_Padded_Jpeg(const std::string& path)
{
    ImageDescriptor image{};
    ASSERT_EQ(AllocateImage(&image, 40, 30, 24), 0);
    for (int y = 0; y < 30; ++y) std::memset(Image_Row(&image, y), 3 * y, 120);
    void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(JpegSaveMemory(&block, &size, &image, 90, JPEG_BASELINE), 0);
    FreeImage(&image);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const uint8_t start[2] = {0xFF, 0xD8}, segment[4] = {0xFF, 0xE1, 0xFF, 0xFF};
    ASSERT_EQ(::pwrite(fd, start, 2, 0), 2);
    off_t at = 2;
    for (int i = 0; i < 4000; ++i, at += 65537) ASSERT_EQ(::pwrite(fd, segment, 4, at), 4);
    // The saved file after its start-of-image marker.
    const auto* bytes = static_cast<const uint8_t*>(block);
    ASSERT_EQ(::pwrite(fd, bytes + 2, size - 2, at), static_cast<ssize_t>(size - 2));
    ASSERT_EQ(::close(fd), 0);
    FreeImageMemory(block);
}

TEST(JpegBoundsDeathTest, FileLargerThanTheMemoryAllowedIsDescribedAndLoaded)
{
#ifdef QUORVEL_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Temp_Dir dir;
    const std::string path = dir.Path() + "padded.jpg";
    Write_Padded_Jpeg(path);
    EXPECT_EXIT(
        {
            ImageDescriptor image{};
            if (AllocateImage(&image, 40, 30, 24) != 0) _exit(10);
            if (!Limit_Address_Space(uint64_t{128} << 20)) _exit(11);
            JpegInfo info{};
            if (JpegReadInfo(path.c_str(), &info) != 0 || info.width != 40 || info.height != 30) _exit(12);
            if (JpegLoad(path.c_str(), &image) != 0) _exit(13);
            // Grey rows come back grey, within the coding's error.
            const uint8_t* row = Image_Row(&image, 20);
            if (std::abs(row[0] - 60) > 4 || std::abs(row[119] - 60) > 4) _exit(14);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

// Every marker, restart and stuffed byte of the files falls across the
// reader's window somewhere when it reads a few bytes at a time.
TEST(JpegBounds, SmallWindowsDecodeAsTheWholeBlock)
{
    for (const char* name : {"restart", "restart_progressive", "progressive", "s420", "grey", "qtable16"}) {
        const Bytes file = Read_Bytes(Fixture_Path(std::string("jpeg/") + name + ".jpg"));
        ASSERT_FALSE(file.empty()) << name;
        JpegInfo info{};
        ASSERT_EQ(JpegReadInfoMemory(file.data(), file.size(), &info), 0) << name;
        const int bits = info.components == 1 ? 8 : 24;
        const int w = static_cast<int>(info.width), h = static_cast<int>(info.height), rowBytes = w * bits / 8;
        ImageDescriptor whole{};
        ASSERT_EQ(AllocateImage(&whole, w, h, bits), 0);
        ASSERT_EQ(JpegLoadMemory(file.data(), file.size(), &whole), 0) << name;
        for (const size_t window : {1, 2, 3, 7, 64, 1000}) {
            JpegSource source;
            source.file = std::make_unique<MemReader>(file.data(), file.size());
            source.window = window;
            ImageDescriptor pieces{};
            ASSERT_EQ(AllocateImage(&pieces, w, h, bits), 0);
            EXPECT_EQ(Jpeg_Load_Source(source, &pieces), 0) << name << " " << window;
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(std::memcmp(Image_Row(&whole, y), Image_Row(&pieces, y), size_t(rowBytes)), 0)
                    << name << " window " << window << " row " << y;
            FreeImage(&pieces);
        }
        FreeImage(&whole);
    }
}

// A progressive grey 64 x 64 file: a DC scan, then AC scans each coding an
// end-of-band for every block, except that scan number `damagedScan` (from
// 1) codes one for the first row of blocks and then a code no table has.
Bytes Progressive(int scans, int damagedScan)
{
    Bytes f = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    f.insert(f.end(), 64, 1);
    const uint8_t frame[] = {0xFF, 0xC2, 0x00, 0x0B, 8, 0, 64, 0, 64, 1, 1, 0x11, 0};
    f.insert(f.end(), std::begin(frame), std::end(frame));
    // DC: category 0 coded "0"; AC: EOBRUN of 64 + 6 bits coded "00", EOB "01".
    const uint8_t dc[] = {0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    const uint8_t ac[] = {0xFF, 0xC4, 0x00, 0x15, 0x10, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0x00};
    f.insert(f.end(), std::begin(dc), std::end(dc));
    f.insert(f.end(), std::begin(ac), std::end(ac));
    const uint8_t dcScan[] = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    f.insert(f.end(), std::begin(dcScan), std::end(dcScan));
    for (int s = 2; s <= scans; ++s) {
        const uint8_t acScan[] = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 1, 63, 0x00};
        f.insert(f.end(), std::begin(acScan), std::end(acScan));
        if (s == damagedScan) {
            f.insert(f.end(), {0x55, 0x55, 0xC0, 0x00});  // eight "01", then "11"
        } else {
            f.push_back(0x00);  // "00" + six 0 bits: a run of all 64 blocks
        }
    }
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
}

int Load(const Bytes& file, int rows)
{
    ImageDescriptor image{};
    EXPECT_EQ(AllocateImage(&image, 64, rows, 8), 0);
    const int result = JpegLoadMemory(file.data(), file.size(), &image);
    if (result == 0) {
        for (int y = 0; y < rows; ++y) EXPECT_EQ(Image_Row(&image, y)[63], 128) << y;
    }
    FreeImage(&image);
    return result;
}

TEST(JpegBounds, RowsBelowTheDestinationAreNotDecoded)
{
    const Bytes file = Progressive(5, 3);
    EXPECT_EQ(Load(file, 8), 0);
    EXPECT_EQ(Load(file, 64), IMG_BAD_DATA);
    EXPECT_EQ(Load(Progressive(5, 0), 64), 0);
}

TEST(JpegBounds, ScansBeyondTheLimitAreNotDecoded)
{
    // libjpeg-turbo's decoder refuses files of unbounded scans; this one
    // decodes the first hundred.
    EXPECT_EQ(Load(Progressive(150, 0), 64), 0);
    EXPECT_EQ(Load(Progressive(150, 140), 64), 0);
    EXPECT_EQ(Load(Progressive(150, 60), 64), IMG_BAD_DATA);
}

}  // namespace
