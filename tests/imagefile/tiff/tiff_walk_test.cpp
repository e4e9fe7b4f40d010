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

// What libtiff reads of each page's PageNumber: its number, or -1 for none.
std::vector<int> Libtiff_Page_Numbers(const Bytes& file, std::vector<int>* totals = nullptr)
{
    std::vector<int> numbers;
    LibtiffMemory memory(file);
    TIFF* tif = memory.Open("r");
    if (!tif) return numbers;
    do {
        uint16_t number = 0, total = 0;
        const bool set = TIFFGetField(tif, TIFFTAG_PAGENUMBER, &number, &total) == 1;
        numbers.push_back(set ? number : -1);
        if (totals) totals->push_back(set ? total : -1);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return numbers;
}

// The numbers the walk gives pages of which libtiff reads those numbers: a
// page without one follows the page before, from 0.
std::vector<int> Walk_Numbers(const std::vector<int>& libtiff)
{
    std::vector<int> numbers;
    for (const int n : libtiff) numbers.push_back(n >= 0 ? n : numbers.empty() ? 0 : numbers.back() + 1);
    return numbers;
}

// libtiff warns of entries out of order, repeated or of a type it does not
// take.
struct QuietLibtiff {
    TIFFErrorHandler warnings = TIFFSetWarningHandler(nullptr);
    TIFFErrorHandler errors = TIFFSetErrorHandler(nullptr);
    ~QuietLibtiff()
    {
        TIFFSetWarningHandler(warnings);
        TIFFSetErrorHandler(errors);
    }
};

struct PlacedEntry {
    bool second;     // put second among the page's entries, else after them
    TiffEntry entry;
};

struct PageNumberCase {
    const char* name;
    std::vector<PlacedEntry> entries;  // the page's PageNumber entries, in file order
    int libtiff;                       // the number libtiff 4.5 reads, -1 for none
};

TiffEntry Page_Number(uint16_t type, uint32_t count, std::vector<uint64_t> values, uint32_t at = 0)
{
    return TiffEntry{297, type, count, std::move(values), at};
}

// PageNumber entries of every form, in the middle page of three whose
// others are numbered 20 and 30. libtiff reads a PageNumber only from the
// first such entry, of exactly two values of an integer type, each from 0 to
// 65535.
const PageNumberCase kPageNumberCases[] = {
    {"SHORT", {{false, Page_Number(3, 2, {7, 3})}}, 7},
    {"SHORT, one value", {{false, Page_Number(3, 1, {7})}}, -1},
    {"SHORT, three values", {{false, Page_Number(3, 3, {7, 3, 1})}}, -1},
    {"SHORT, second among the entries", {{true, Page_Number(3, 2, {7, 3})}}, 7},
    {"LONG", {{false, Page_Number(4, 2, {7, 3})}}, 7},
    {"LONG, a count above 65535", {{false, Page_Number(4, 2, {7, 70000})}}, -1},
    {"LONG, a number above 65535", {{false, Page_Number(4, 2, {70007, 3})}}, -1},
    {"LONG, one value", {{false, Page_Number(4, 1, {7})}}, -1},
    {"LONG, the values beyond the file", {{false, Page_Number(4, 2, {7, 3}, 0xFFFFFF00u)}}, -1},
    {"BYTE", {{false, Page_Number(1, 2, {255, 255})}}, 255},
    {"SBYTE", {{false, Page_Number(6, 2, {7, 3})}}, 7},
    {"SBYTE, negative", {{false, Page_Number(6, 2, {7, 0xFF})}}, -1},
    {"SSHORT", {{false, Page_Number(8, 2, {7, 3})}}, 7},
    {"SSHORT, negative", {{false, Page_Number(8, 2, {0x8007, 3})}}, -1},
    {"SLONG", {{false, Page_Number(9, 2, {7, 3})}}, 7},
    {"SLONG, negative", {{false, Page_Number(9, 2, {7, 0xFFFFFFFFu})}}, -1},
    {"LONG8", {{false, Page_Number(16, 2, {7, 3})}}, 7},
    {"SLONG8", {{false, Page_Number(17, 2, {7, 3})}}, 7},
    {"RATIONAL", {{false, Page_Number(5, 2, {7, 3})}}, -1},
    {"ASCII", {{false, Page_Number(2, 2, {7, 3})}}, -1},
    {"IFD", {{false, Page_Number(13, 2, {7, 3})}}, -1},
    {"a type TIFF does not name", {{false, Page_Number(99, 2, {7, 3})}}, -1},
    {"two, sorted", {{false, Page_Number(3, 2, {5, 3})}, {false, Page_Number(3, 2, {9, 3})}}, 5},
    {"two, the first second", {{true, Page_Number(3, 2, {5, 3})}, {false, Page_Number(3, 2, {9, 3})}}, 5},
    {"two, the last second", {{true, Page_Number(3, 2, {9, 3})}, {false, Page_Number(3, 2, {5, 3})}}, 9},
    {"two, the first LONG", {{false, Page_Number(4, 2, {5, 3})}, {false, Page_Number(3, 2, {9, 3})}}, 5},
    {"two, the first of one value", {{false, Page_Number(3, 1, {5})}, {false, Page_Number(3, 2, {9, 3})}}, -1},
    {"two, the first out of range", {{false, Page_Number(4, 2, {5, 70000})}, {false, Page_Number(3, 2, {9, 3})}}, -1},
};

constexpr int kCaseFills[] = {0, 40, 80};

// Pages numbered 20, then as the case, then 30.
Bytes Page_Number_File(const PageNumberCase& c, bool bigEndian)
{
    TiffBytes file(bigEndian);
    uint32_t previous = 0;
    for (int p = 0; p < 3; ++p) {
        uint32_t ifd = 0;
        if (p == 1) {
            std::vector<TiffEntry> entries = TiffBytes::Page_Entries(
                kChainPageWidth, kChainPageHeight, file.Add_Strip(kChainPageWidth, kChainPageHeight, kCaseFills[p]));
            for (const PlacedEntry& e : c.entries) entries.insert(e.second ? entries.begin() + 1 : entries.end(), e.entry);
            ifd = file.Add_Directory(entries);
        } else {
            ifd = file.Add_Page(kChainPageWidth, kChainPageHeight, kCaseFills[p], p == 0 ? 20 : 30, 3);
        }
        file.Link(previous, ifd);
        previous = ifd;
    }
    return file.Bytes();
}

// Each page is numbered as libtiff numbers it, whatever form its PageNumber
// takes and whatever the order of its entries; a number libtiff does not
// read leaves that page without one, and every page is still counted and
// loaded by its number.
TEST(TiffWalk, PageNumbersAreReadAsLibtiffReadsThem)
{
    const QuietLibtiff quiet;
    for (const PageNumberCase& c : kPageNumberCases) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", MM" : ", II"));
            const Bytes file = Page_Number_File(c, bigEndian);
            const std::vector<int> libtiff = Libtiff_Page_Numbers(file);
            ASSERT_EQ(libtiff, (std::vector<int>{20, c.libtiff, 30}));
            const std::vector<int> expected = Walk_Numbers(libtiff);

            std::vector<int> numbers(3, -1);
            const Walked counted = Count_Limited(file, &numbers);
            EXPECT_EQ(counted.result, 3);
            EXPECT_FALSE(counted.overrun);
            EXPECT_EQ(numbers, expected);

            ImageDescriptor image{};
            ASSERT_EQ(AllocateImage(&image, kChainPageWidth, kChainPageHeight, 8), 0);
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(TiffLoadPage(nullptr, file.data(), file.size(), &image, expected[size_t(p)], 0), 0)
                    << "page " << p;
                EXPECT_TRUE(Holds_Page(image, kCaseFills[p])) << "page " << p;
            }
            FreeImage(&image);
        }
    }
}

// An append gives every page that libtiff numbers the new count, in the
// entry libtiff reads, and leaves a page libtiff does not number as it was.
TEST(TiffWalk, AppendRenumbersTheEntryLibtiffReads)
{
    const QuietLibtiff quiet;
    const Temp_Dir dir;
    ImageDescriptor image{};
    ASSERT_EQ(AllocateImage(&image, kChainPageWidth, kChainPageHeight, 8), 0);
    for (int y = 0; y < kChainPageHeight; ++y)
        for (int x = 0; x < kChainPageWidth; ++x) Image_Row(&image, y)[x] = static_cast<uint8_t>(200 + 10 * y + x);
    for (const PageNumberCase& c : kPageNumberCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "numbers.tif";
        Write_File(path, Page_Number_File(c, false));
        ASSERT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), 50, nullptr, nullptr), 0);
        const Bytes appended = Read_File(path);
        std::vector<int> totals;
        const std::vector<int> libtiff = Libtiff_Page_Numbers(appended, &totals);
        EXPECT_EQ(libtiff, (std::vector<int>{20, c.libtiff, 30, 50}));
        EXPECT_EQ(totals, (std::vector<int>{4, c.libtiff >= 0 ? 4 : -1, 4, 4}));
        std::vector<int> numbers(4, -1);
        EXPECT_EQ(Count_Limited(appended, &numbers).result, 4);
        EXPECT_EQ(numbers, Walk_Numbers(libtiff));
    }
    FreeImage(&image);
}

// A directory whose entries run on over the next one's, so that reading it
// in full spends the walk's budget of entries and the next is searched. The
// next holds its entries sorted, PageNumber twice (5, then 9); the first
// reads them as its own, among others out of order, and links to the next.
Bytes Searched_After_Overlap(bool bigEndian)
{
    TiffBytes file(bigEndian);
    const uint32_t firstStrip = file.Add_Strip(kChainPageWidth, kChainPageHeight, 0);
    const uint32_t nextStrip = file.Add_Strip(kChainPageWidth, kChainPageHeight, 40);
    std::vector<TiffEntry> first = TiffBytes::Page_Entries(kChainPageWidth, kChainPageHeight, firstStrip);
    // A single SHORT: the second half of its value is the next one's count.
    first.push_back({296, 3, 1, {2}});
    const uint32_t ifd = file.Add_Directory(first);
    const auto next = static_cast<uint32_t>(ifd + 2 + 12 * first.size() - 2);
    file.Resize(next);
    std::vector<TiffEntry> entries = TiffBytes::Page_Entries(kChainPageWidth, kChainPageHeight, nextStrip);
    entries.push_back(Page_Number(3, 2, {5, 2}));
    entries.push_back(Page_Number(3, 2, {9, 2}));
    EXPECT_EQ(file.Add_Directory(entries), next);
    // The first runs on over the next one's entries and its link (0, an
    // entry of tag 0), then links to it.
    const auto count = static_cast<uint32_t>(first.size() + entries.size() + 1);
    file.Resize(ifd + 2 + 12 * size_t{count} + 4);
    file.Put16(ifd, count);
    file.Link(0, ifd);
    file.Link(ifd, next);
    return file.Bytes();
}

// The search past the budget finds the first of sorted PageNumber entries,
// as a full reading and libtiff do.
TEST(TiffWalk, SearchedDirectoryReadsTheFirstPageNumber)
{
    const QuietLibtiff quiet;
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        const Bytes file = Searched_After_Overlap(bigEndian);
        // The first directory's 22 entries leave fewer than the next one's 11.
        ASSERT_LT(file.size() / 12, 22u + 11u);
        ASSERT_EQ(Libtiff_Pages(file), 2u);
        const std::vector<int> libtiff = Libtiff_Page_Numbers(file);
        ASSERT_EQ(libtiff, (std::vector<int>{5, 5}));
        std::vector<int> numbers(2, -1);
        EXPECT_EQ(Count_Limited(file, &numbers).result, 2);
        EXPECT_EQ(numbers, libtiff);
    }
}

// The image the append tests add: a chain page of fill 200.
ImageDescriptor Page_To_Append()
{
    ImageDescriptor image{};
    EXPECT_EQ(AllocateImage(&image, kChainPageWidth, kChainPageHeight, 8), 0);
    for (int y = 0; y < kChainPageHeight; ++y)
        for (int x = 0; x < kChainPageWidth; ++x) Image_Row(&image, y)[x] = static_cast<uint8_t>(200 + 10 * y + x);
    return image;
}

// Page 0 numbered 20; page 1 with a PageNumber of two LONG values said to
// lie `pastEnd` bytes from the file's end (before it when negative).
Bytes Values_Past_End(int64_t pastEnd)
{
    TiffBytes file(false);
    const uint32_t first = file.Add_Page(kChainPageWidth, kChainPageHeight, 0, 20, 2);
    std::vector<TiffEntry> entries = TiffBytes::Page_Entries(
        kChainPageWidth, kChainPageHeight, file.Add_Strip(kChainPageWidth, kChainPageHeight, 40));
    entries.push_back(Page_Number(4, 2, {}, 0xFFFFFFFFu));
    const uint32_t second = file.Add_Directory(entries);
    file.Link(0, first);
    file.Link(first, second);
    file.Put32(second + 2 + 12 * (entries.size() - 1) + 8, static_cast<uint32_t>(int64_t(file.Size()) + pastEnd));
    return file.Bytes();
}

// A page's PageNumber values that lie past the file's end give it no
// number; an append whose bytes would reach them, where the page might read
// a number from the new page, is refused and leaves the file as it was.
// Values the new bytes stop short of leave the page without a number after
// it.
TEST(TiffWalk, AppendGivesNoNumberToAPageWithout)
{
    const QuietLibtiff quiet;
    const Temp_Dir dir;
    const std::string path = dir.Path() + "past.tif";
    ImageDescriptor image = Page_To_Append();
    // Where the new page ends, from an append with the values far away.
    const Bytes far = Values_Past_End(0xFFFF0000 - 2048);
    Write_File(path, far);
    ASSERT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), 50, nullptr, nullptr), 0);
    const auto added = static_cast<int64_t>(Read_File(path).size() - far.size());
    ASSERT_GT(added, 272);

    const struct {
        const char* name;
        int64_t pastEnd;
        bool appended;
    } cases[] = {
        {"half within the file", -4, false},
        {"the new directory's count and first tag", 0, false},
        {"the count and value of its first entry, (1, 2)", 6, false},
        {"the new page's last bytes", added - 8, false},
        {"one byte of the new page", added - 1, false},
        {"just past the new page", added, true},
        {"further on", added + 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = Values_Past_End(c.pastEnd);
        ASSERT_EQ(Libtiff_Page_Numbers(file), (std::vector<int>{20, -1}));
        Write_File(path, file);
        EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), 50, nullptr, nullptr),
                  c.appended ? 0 : IMG_BAD_TIFF);
        const Bytes after = Read_File(path);
        if (!c.appended) {
            EXPECT_EQ(after, file);
        }
        EXPECT_EQ(Libtiff_Page_Numbers(after), c.appended ? (std::vector<int>{20, -1, 50}) : (std::vector<int>{20, -1}));
    }
    FreeImage(&image);
}

// Page A, whose last entry `host` lends its last two bytes to page B's entry
// count: B's directory starts there, and its entries and link lie within
// the entries A claims after its own. A links to B, the last page, which is
// numbered 5 when bNumbered. The file is long enough for the walk to read
// both directories in full.
Bytes Nested_Pages(const TiffEntry& host, bool bNumbered)
{
    TiffBytes file(false);
    const uint32_t stripA = file.Add_Strip(kChainPageWidth, kChainPageHeight, 0);
    const uint32_t stripB = file.Add_Strip(kChainPageWidth, kChainPageHeight, 40);
    std::vector<TiffEntry> a = TiffBytes::Page_Entries(kChainPageWidth, kChainPageHeight, stripA);
    a.push_back(host);
    std::vector<TiffEntry> b = TiffBytes::Page_Entries(kChainPageWidth, kChainPageHeight, stripB);
    if (bNumbered) b.push_back(Page_Number(3, 2, {5, 2}));
    const uint32_t ifdA = file.Add_Directory(a);
    const auto ifdB = static_cast<uint32_t>(ifdA + 2 + 12 * a.size() - 2);
    const size_t countA = a.size() + b.size() + 1;
    file.Resize(ifdA + 2 + 12 * countA + 4);
    file.Put16(ifdA, static_cast<uint32_t>(countA));
    file.Put16(ifdB, static_cast<uint32_t>(b.size()));
    for (size_t i = 0; i < b.size(); ++i) file.Put_Entry(ifdB + 2 + 12 * i, b[i]);
    file.Link(0, ifdA);
    file.Link(ifdA, ifdB);
    file.Resize(std::max(file.Size(), 12 * (countA + b.size() + 2)));
    return file.Bytes();
}

// Page A with a PageNumber of two LONG values said to lie 6 bytes into page
// B's PageNumber entry, whose own two LONG values (0, 2) lie elsewhere and
// which an entry of tag 0 follows. A reads the low half of that offset
// times 65536 (too large) and has no number; B's entry rewritten as two
// SHORT values (0, 3) would give A the number 0.
Bytes Values_In_The_Next_Page()
{
    TiffBytes file(false);
    const uint32_t a = file.Add_Page(kChainPageWidth, kChainPageHeight, 0, 0, 0);
    std::vector<TiffEntry> entries = TiffBytes::Page_Entries(
        kChainPageWidth, kChainPageHeight, file.Add_Strip(kChainPageWidth, kChainPageHeight, 40));
    entries.push_back(Page_Number(4, 2, {0, 2}));
    entries.push_back(TiffEntry{0, 0, 0, {}});
    const uint32_t b = file.Add_Directory(entries);
    file.Link(0, a);
    file.Link(a, b);
    // Both PageNumbers are the tenth entry.
    file.Put_Entry(a + 2 + 12 * 9, Page_Number(4, 2, {}, b + 2 + 12 * 9 + 6));
    return file.Bytes();
}

// In a damaged file the bytes an append would rewrite (a PageNumber entry,
// the last link) may be another page's: its entry count, its entries, or the
// values its number is read from. The append is refused and the file left
// as it was, not wrecked.
TEST(TiffWalk, AppendRewritesNoOtherPagesBytes)
{
    const QuietLibtiff quiet;
    const struct {
        const char* name;
        Bytes file;
        std::vector<int> libtiff;  // the numbers libtiff reads
    } cases[] = {
        {"B's count in the unused bytes of A's BYTE PageNumber", Nested_Pages(Page_Number(1, 2, {7, 2}), true), {7, 5}},
        {"B's count as the total of A's SHORT PageNumber", Nested_Pages(Page_Number(3, 2, {7, 2}), false), {7, -1}},
        {"B's link among A's entries", Nested_Pages(TiffEntry{296, 3, 1, {2}}, false), {-1, -1}},
        {"A's PageNumber values within B's PageNumber entry", Values_In_The_Next_Page(), {-1, 0}},
    };
    const Temp_Dir dir;
    const std::string path = dir.Path() + "damaged.tif";
    ImageDescriptor image = Page_To_Append();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Libtiff_Page_Numbers(c.file), c.libtiff);
        std::vector<int> numbers(2, -1);
        EXPECT_EQ(Count_Limited(c.file, &numbers).result, 2);
        EXPECT_EQ(numbers, Walk_Numbers(c.libtiff));
        Write_File(path, c.file);
        EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), 50, nullptr, nullptr), IMG_BAD_TIFF);
        EXPECT_EQ(Read_File(path), c.file);
    }
    FreeImage(&image);
}

// A sound file of many tiny pages whose PageNumber values lie outside their
// entries, directories and values scattered so that each step of a walk
// meets blocks far from the last: each page's values are read by
// themselves, not with a block each, so the walk stays within its budget
// and numbers the pages as libtiff does. (Reading a block for them refused
// chains of 13,872 pages and more.)
TEST(TiffWalk, ScatteredPageNumbersAreRead)
{
    constexpr uint32_t kCount = 440 * kScatteredStride;  // 14,960 pages, 928 KB
    const QuietLibtiff quiet;
    const Bytes file = Scattered_Chain(kCount);
    std::vector<int> libtiff = Libtiff_Page_Numbers(file);
    ASSERT_EQ(libtiff.size(), size_t{kCount});
    const Temp_Dir dir;
    const std::string path = dir.Path() + "scattered.tif";
    Write_File(path, file);
    int pages = 0;
    std::vector<int> numbers(kCount, -1);
    ASSERT_EQ(TiffPageCount(path.c_str(), &pages, numbers.data(), int{kCount}), 0);
    EXPECT_EQ(pages, int{kCount});
    EXPECT_EQ(numbers, libtiff);

    ImageDescriptor image{};  // the pages have 1 bit a pixel, as no BitsPerSample says
    ASSERT_EQ(AllocateImage(&image, 1, 1, 1), 0);
    EXPECT_EQ(TiffLoadPage(path.c_str(), nullptr, 0, &image, 0, 0), 0);  // the last page
    EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), 70, nullptr, nullptr), 0);
    std::vector<int> totals;
    libtiff.push_back(70);
    EXPECT_EQ(Libtiff_Page_Numbers(Read_File(path), &totals), libtiff);
    EXPECT_EQ(totals, std::vector<int>(kCount + 1, int{kCount + 1}));
    FreeImage(&image);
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
