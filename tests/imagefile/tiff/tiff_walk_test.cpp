// The walk over a file's pages reads each directory's entry count, its link
// and its PageNumber entry, not every entry: a file of thousands of
// directories that overlap one another, each claiming 65,535 entries, is
// counted, loaded and appended to by reading a few times its size, its page
// numbers refused when its directories are out of order; sound files, their
// entries sorted or not, keep their page numbers.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_io.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/imagefile.h"
#include "imagefile/tiff/tiff_append.h"
#include "imagefile/tiff/tiff_block_cache.h"
#include "imagefile/tiff/tiff_directory.h"
#include "tests/imagefile/counting_reader.h"
#include "tests/imagefile/libtiff_memory.h"
#include "tests/imagefile/tiff_chains.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A walk may read the file a few times over, never each directory's
// claimed 786 KB of entries.
constexpr uint64_t kReadsPerFileByte = 16;

void Write_File(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(fclose(f), 0);
}

Bytes Read_File(const std::string& path)
{
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    for (int c; (c = fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    fclose(f);
    return bytes;
}

// True when the 8-bit image holds a chain page of that fill.
bool Holds_Page(const ImageDescriptor& image, int fill)
{
    for (int y = 0; y < kChainPageHeight; ++y)
        for (int x = 0; x < kChainPageWidth; ++x)
            if (Image_Row(&image, y)[x] != fill + 10 * y + x) return false;
    return true;
}

// The pages libtiff counts in the file, 0 when it cannot open it.
tdir_t Libtiff_Pages(const Bytes& file)
{
    LibtiffMemory memory(file);
    TIFF* tif = memory.Open("r");
    if (!tif) return 0;
    const tdir_t pages = TIFFNumberOfDirectories(tif);
    TIFFClose(tif);
    return pages;
}

struct Walked {
    int result;        // the count, or the code the walk failed with
    bool overrun;      // the walk would have read more than its limit
    uint64_t read;     // bytes read
};

// Count_Pages over a source that fails past kReadsPerFileByte reads a byte;
// the page numbers go to *numbers when it is given.
Walked Count_Limited(const Bytes& file, std::vector<int>* numbers = nullptr)
{
    CountingReader source(file, kReadsPerFileByte * file.size());
    const int result = Run_Guarded([&] {
        return imagefile::tiff::Count_Pages(source, numbers ? numbers->data() : nullptr,
                                            numbers ? static_cast<int>(numbers->size()) : 0);
    });
    return {result, source.overrun, source.read};
}

TEST(TiffWalk, OverlappingDirectoriesAreCountedAndLoaded)
{
    // 150,000 directories in 1.4 MB: reading every entry read 118 GB.
    constexpr uint32_t kCount = 150000;
    const Bytes file = Overlapping_Chain(kCount, true, ChainTags::ordered);
    ASSERT_LT(file.size(), 1400000u);
    const uint64_t limit = kReadsPerFileByte * file.size();

    std::vector<int> numbers(kCount + 2, -1);
    const Walked counted = Count_Limited(file, &numbers);
    EXPECT_EQ(counted.result, int{kCount + 2});
    EXPECT_FALSE(counted.overrun) << counted.read << " bytes read";
    for (uint32_t i = 0; i < kCount + 2; ++i) ASSERT_EQ(numbers[i], int(i));

    // The last page, by its place.
    ImageDescriptor image{};
    ASSERT_EQ(AllocateImage(&image, kChainPageWidth, kChainPageHeight, 8), 0);
    CountingReader loaded(file, limit);
    EXPECT_EQ(Run_Guarded([&] { return imagefile::tiff::Load_From(loaded, &image, kCount + 1, 1); }), 0);
    EXPECT_FALSE(loaded.overrun) << loaded.read << " bytes read";
    EXPECT_TRUE(Holds_Page(image, kChainLastFill));

    // The same through the public calls.
    const Temp_Dir dir;
    const std::string path = dir.Path() + "chain.tif";
    Write_File(path, file);
    int pages = 0;
    EXPECT_EQ(TiffPageCount(path.c_str(), &pages, nullptr, 0), 0);
    EXPECT_EQ(pages, int{kCount + 2});
    EXPECT_EQ(TiffLoadPage(nullptr, file.data(), file.size(), &image, kCount + 1, 1), 0);
    EXPECT_TRUE(Holds_Page(image, kChainLastFill));
    EXPECT_EQ(TiffLoadPage(path.c_str(), nullptr, 0, &image, kCount + 1, 0), 0);
    EXPECT_TRUE(Holds_Page(image, kChainLastFill));
    EXPECT_EQ(Libtiff_Pages(file), kCount + 2);
    FreeImage(&image);
}

// Directories that overlap and whose tags are out of order cannot be read in
// full, and a binary search may miss their PageNumber entries: their pages
// are counted and loaded by place, but asking for page numbers refuses the
// file, early.
TEST(TiffWalk, OverlappingDirectoriesOutOfOrderHaveNoPageNumbers)
{
    constexpr uint32_t kCount = 150000;
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        const Bytes file = Overlapping_Chain(kCount, bigEndian, ChainTags::scrambled);
        const Walked counted = Count_Limited(file);
        EXPECT_EQ(counted.result, int{kCount + 2});
        EXPECT_FALSE(counted.overrun) << counted.read << " bytes read";
        std::vector<int> numbers(kCount + 2);
        const Walked numbered = Count_Limited(file, &numbers);
        EXPECT_EQ(numbered.result, IMG_BAD_TIFF);
        EXPECT_LT(numbered.read, 2 * file.size());

        ImageDescriptor image{};
        ASSERT_EQ(AllocateImage(&image, kChainPageWidth, kChainPageHeight, 8), 0);
        EXPECT_EQ(TiffLoadPage(nullptr, file.data(), file.size(), &image, kCount + 1, 1), 0);
        EXPECT_TRUE(Holds_Page(image, kChainLastFill));
        EXPECT_EQ(TiffLoadPage(nullptr, file.data(), file.size(), &image, kCount + 1, 0), IMG_BAD_TIFF);
        // The first page comes before any directory is met out of order.
        EXPECT_EQ(TiffLoadPage(nullptr, file.data(), file.size(), &image, 0, 0), 0);
        EXPECT_TRUE(Holds_Page(image, kChainFirstFill));
        FreeImage(&image);
    }
}

TEST(TiffWalk, PageIsAppendedAfterOverlappingDirectories)
{
    // Little-endian links read as tags rise below 64 KiB: 16,000 directories.
    constexpr uint32_t kCount = 16000;
    const Bytes file = Overlapping_Chain(kCount, false, ChainTags::ordered);
    ImageDescriptor image{};
    ASSERT_EQ(AllocateImage(&image, kChainPageWidth, kChainPageHeight, 8), 0);
    for (int y = 0; y < kChainPageHeight; ++y)
        for (int x = 0; x < kChainPageWidth; ++x) Image_Row(&image, y)[x] = static_cast<uint8_t>(200 + 10 * y + x);

    CountingReader old(file, kReadsPerFileByte * file.size());
    MemWriter out;
    imagefile::tiff::PageOptions options;
    options.compression = 1;
    options.hasPages = true;
    options.pageNumber = kCount + 2;
    EXPECT_EQ(Run_Guarded([&] {
                  imagefile::tiff::Append_Page(out, old, &image, options);
                  return 0;
              }),
              0);
    EXPECT_FALSE(old.overrun) << old.read << " bytes read";

    const Bytes appended = out.Bytes();
    std::vector<int> numbers(kCount + 3, -1);
    const Walked counted = Count_Limited(appended, &numbers);
    EXPECT_EQ(counted.result, int{kCount + 3});
    EXPECT_FALSE(counted.overrun) << counted.read << " bytes read";
    EXPECT_EQ(numbers[kCount + 1], int{kCount + 1});
    EXPECT_EQ(numbers[kCount + 2], int{kCount + 2});
    ImageDescriptor loaded{};
    ASSERT_EQ(AllocateImage(&loaded, kChainPageWidth, kChainPageHeight, 8), 0);
    EXPECT_EQ(TiffLoadPage(nullptr, appended.data(), appended.size(), &loaded, kCount + 2, 1), 0);
    EXPECT_TRUE(Holds_Page(loaded, 200));
    EXPECT_EQ(TiffLoadPage(nullptr, appended.data(), appended.size(), &loaded, kCount + 1, 1), 0);
    EXPECT_TRUE(Holds_Page(loaded, kChainLastFill));

    // The public append over a file leaves the old bytes but the last link.
    const Temp_Dir dir;
    const std::string path = dir.Path() + "chain.tif";
    Write_File(path, file);
    ASSERT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), kCount + 2, nullptr, nullptr), 0);
    EXPECT_EQ(Read_File(path), appended);
    EXPECT_EQ(Libtiff_Pages(appended), kCount + 3);
    FreeImage(&loaded);
    FreeImage(&image);
}

// Pages whose entries are not sorted, PageNumber second where a binary
// search over the tags passes it by: the walk reads such directories in
// full and numbers the pages as libtiff does, and an append renumbers them.
TEST(TiffWalk, UnsortedDirectoriesKeepTheirPageNumbers)
{
    const int kNumbers[] = {4, 9, 2};
    // libtiff warns of the order.
    struct Quiet {
        TIFFErrorHandler warnings = TIFFSetWarningHandler(nullptr);
        ~Quiet() { TIFFSetWarningHandler(warnings); }
    } quiet;
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        TiffBytes pages(bigEndian);
        uint32_t previous = 0;
        for (int p = 0; p < 3; ++p) {
            const uint32_t ifd =
                pages.Add_Page(kChainPageWidth, kChainPageHeight, 20 * p, kNumbers[p], 3, /*pageNumberSecond=*/true);
            pages.Link(previous, ifd);
            previous = ifd;
        }
        const Bytes& file = pages.Bytes();
        std::vector<int> numbers(3, -1);
        EXPECT_EQ(Count_Limited(file, &numbers).result, 3);
        LibtiffMemory oracle(file);
        TIFF* tif = oracle.Open("r");
        ASSERT_NE(tif, nullptr);
        for (int p = 0; p < 3; ++p) {
            ASSERT_TRUE(TIFFSetDirectory(tif, static_cast<tdir_t>(p)));
            uint16_t number = 0, total = 0;
            ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_PAGENUMBER, &number, &total));
            EXPECT_EQ(numbers[static_cast<size_t>(p)], number) << "page " << p;
        }
        TIFFClose(tif);
        ImageDescriptor image{};
        ASSERT_EQ(AllocateImage(&image, kChainPageWidth, kChainPageHeight, 8), 0);
        EXPECT_EQ(TiffLoadPage(nullptr, file.data(), file.size(), &image, 9, 0), 0);
        EXPECT_TRUE(Holds_Page(image, 20));
        EXPECT_EQ(TiffLoadPage(nullptr, file.data(), file.size(), &image, 3, 0), IMG_NO_SUCH_PAGE);

        if (!bigEndian) {
            const Temp_Dir dir;
            const std::string path = dir.Path() + "unsorted.tif";
            Write_File(path, file);
            ASSERT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), 5, nullptr, nullptr), 0);
            LibtiffMemory appended(Read_File(path));
            tif = appended.Open("r");
            ASSERT_NE(tif, nullptr);
            ASSERT_EQ(TIFFNumberOfDirectories(tif), 4u);
            const int expected[] = {4, 9, 2, 5};
            for (int p = 0; p < 4; ++p) {
                ASSERT_TRUE(TIFFSetDirectory(tif, static_cast<tdir_t>(p)));
                uint16_t number = 0, total = 0;
                ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_PAGENUMBER, &number, &total));
                EXPECT_EQ(number, expected[p]) << "page " << p;
                EXPECT_EQ(total, 4) << "page " << p;
            }
            TIFFClose(tif);
        }
        FreeImage(&image);
    }
}

}  // namespace

namespace {

// Probes that land on a new block each time, far apart in a large file,
// would each cost a read of their own: the cache refuses the file once it
// has read its budget, and a walk that reads each block a few times passes.
TEST(TiffWalk, BlockReadsAreBudgetedByTheFileSize)
{
    using imagefile::tiff::BlockCache;
    const Bytes file(4 << 20, 0);
    const uint64_t blocks = file.size() / BlockCache::kBlock;
    const uint64_t budget = BlockCache::kBudgetBase + file.size() * BlockCache::kBudgetPerByte;

    CountingReader sound(file);
    BlockCache passes(sound, file.size());
    uint8_t b[4];
    for (int round = 0; round < 8; ++round)
        for (uint64_t i = 0; i < blocks; ++i) passes.Get(i * BlockCache::kBlock + 7, 4, b);
    EXPECT_EQ(sound.read, 8 * file.size());

    // A stride of 129 blocks visits every block before any returns, so no
    // probe finds its block still held.
    CountingReader scattered(file);
    BlockCache refuses(scattered, file.size());
    int code = 0;
    try {
        for (uint64_t k = 0; k < 2 * budget / BlockCache::kBlock; ++k)
            refuses.Get((k * 129 % blocks) * BlockCache::kBlock, 4, b);
    } catch (const CodecError& e) {
        code = e.code;
    }
    EXPECT_EQ(code, IMG_BAD_TIFF);
    EXPECT_LE(scattered.read, budget);
    EXPECT_GT(scattered.read, budget - BlockCache::kBlock);
}

}  // namespace
