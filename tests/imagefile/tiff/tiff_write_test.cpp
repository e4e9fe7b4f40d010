// TIFF saves of every option and depth: read back by our loader, by libtiff
// (in the process and through tiffinfo) and by Pillow; their strips and tags;
// refusals; appended pages; failures that must leave files as they were.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/field_order.h"
#include "imagefile/tiff/tiff_page_writer.h"
#include "tests/imagefile/failing_io.h"
#include "tests/imagefile/tiff_chains.h"
#include "tests/imagefile/tiff_saves.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write_File(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> Folder(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Every depth with every option it takes, in several strips and in one,
// with palettes, an inverted bilevel palette and an area inside the image.
const SaveCase kSaves[] = {
    {1, TIFF_SAVE_NONE, 1000, 300},
    {1, TIFF_SAVE_NONE | TIFF_SAVE_ONE_STRIP, 61, 40, Colours::white_first},
    {1, TIFF_SAVE_PACKBITS, 1000, 200},
    {1, TIFF_SAVE_PACKBITS | TIFF_SAVE_ONE_STRIP, 99, 31, Colours::white_first, 5},
    {1, TIFF_SAVE_HUFFMAN, 1000, 300, Colours::white_first},
    {1, TIFF_SAVE_HUFFMAN | TIFF_SAVE_ONE_STRIP, 100, 100},
    {1, TIFF_SAVE_GROUP4, 1000, 300},
    {1, TIFF_SAVE_GROUP4, 1003, 270, Colours::white_first, 3},
    {1, TIFF_SAVE_GROUP4 | TIFF_SAVE_ONE_STRIP, 77, 50},
    {8, TIFF_SAVE_NONE, 300, 70},
    {8, TIFF_SAVE_NONE | TIFF_SAVE_ONE_STRIP, 41, 17, Colours::palette},
    {8, TIFF_SAVE_PACKBITS, 300, 70, Colours::palette},
    {8, TIFF_SAVE_PACKBITS | TIFF_SAVE_ONE_STRIP, 33, 12, Colours::grey, 2},
    {16, TIFF_SAVE_NONE, 150, 60},
    {16, TIFF_SAVE_NONE | TIFF_SAVE_ONE_STRIP, 19, 7, Colours::grey, 1},
    {24, TIFF_SAVE_NONE, 200, 100},
    {24, TIFF_SAVE_NONE | TIFF_SAVE_ONE_STRIP, 23, 11, Colours::grey, 4},
};

struct SavedFile {
    std::string path;
    std::vector<Shown> pages;  // what each page shows
};

// Saves every case to its own file, and one file of three pages: a page of
// TiffSave with two pages appended after it.
std::vector<SavedFile> Save_All(const std::string& dir)
{
    std::vector<SavedFile> files;
    int n = 0;
    for (const SaveCase& c : kSaves) {
        ImageDescriptor image = Make_Image(c);
        SavedFile f{dir + "save" + std::to_string(n++) + ".tif", {Shown_Pixels(image)}};
        EXPECT_EQ(TiffSave(f.path.c_str(), &image, c.option), 0) << Describe(c);
        FreeImage(&image);
        files.push_back(f);
    }
    SavedFile pages{dir + "pages.tif", {}};
    const SaveCase parts[] = {{8, TIFF_SAVE_PACKBITS, 30, 20, Colours::palette},
                              {1, TIFF_SAVE_GROUP4, 1000, 200},
                              {24, TIFF_SAVE_NONE, 200, 100}};
    for (int p = 0; p < 3; ++p) {
        ImageDescriptor image = Make_Image(parts[p], static_cast<unsigned>(p));
        pages.pages.push_back(Shown_Pixels(image));
        const int result = p == 0 ? TiffSave(pages.path.c_str(), &image, parts[p].option)
                                  : TiffSavePage(parts[p].option, &image, pages.path.c_str(), p, nullptr, nullptr);
        EXPECT_EQ(result, 0) << "page " << p;
        FreeImage(&image);
    }
    files.push_back(pages);
    return files;
}

TEST(TiffWrite, SavesLoadBackAndLibtiffDecodesThem)
{
    Temp_Dir dir;
    for (const SavedFile& f : Save_All(dir.Path())) {
        SCOPED_TRACE(f.path);
        const Bytes bytes = Read_File(f.path);
        EXPECT_EQ(Libtiff_Pages(bytes), f.pages);
        int count = 0;
        ASSERT_EQ(TiffPageCount(f.path.c_str(), &count, nullptr, 0), 0);
        ASSERT_EQ(count, static_cast<int>(f.pages.size()));
        for (int p = 0; p < count; ++p) {
            LibtiffMemory file(bytes);
            TIFF* tif = file.Open("r");
            TIFFSetDirectory(tif, static_cast<uint16_t>(p));
            uint32_t w = 0, h = 0;
            uint16_t bits = 0, samples = 0;
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
            TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
            TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
            TIFFClose(tif);
            ImageDescriptor image{};
            ASSERT_EQ(AllocateImage(&image, static_cast<int>(w), static_cast<int>(h), samples == 3 ? 24 : bits), 0);
            EXPECT_EQ(TiffLoadPage(nullptr, bytes.data(), bytes.size(), &image, p, 1), 0);
            EXPECT_EQ(Shown_Pixels(image), f.pages[static_cast<size_t>(p)]) << "page " << p;
            FreeImage(&image);
        }
    }
}

TEST(TiffWrite, TiffinfoDecodesEverySaveCleanly)
{
    const char* tool = "/usr/bin/tiffinfo";
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing";
    Temp_Dir dir;
    for (const SavedFile& f : Save_All(dir.Path())) {
        const std::string errors = f.path + ".err";
        const std::string command = std::string(tool) + " -D '" + f.path + "' > /dev/null 2> '" + errors + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << f.path;
        const Bytes said = Read_File(errors);
        EXPECT_EQ(std::string(said.begin(), said.end()), "") << f.path;
    }
}

// Pillow writes each frame's pixels beside the file: RGB bytes, or the raw
// little-endian samples of a 16-bit page.
const char kPillowScript[] = R"(import sys
try:
    from PIL import Image
except ImportError:
    sys.exit(77)
for path in sys.argv[1:]:
    im = Image.open(path)
    for frame in range(getattr(im, "n_frames", 1)):
        im.seek(frame)
        data = im.tobytes() if im.mode.startswith("I;16") else im.convert("RGB").tobytes()
        with open("%s.%d.pil" % (path, frame), "wb") as out:
            out.write(data)
)";

TEST(TiffWrite, PillowDecodesEverySave)
{
    const char* python = QUORVEL_SYSTEM_PYTHON;
    if (access(python, X_OK) != 0) GTEST_SKIP() << python << " is missing";
    Temp_Dir dir;
    const std::vector<SavedFile> files = Save_All(dir.Path());
    const std::string script = dir.Path() + "pixels.py";
    Write_File(script, Bytes(kPillowScript, kPillowScript + sizeof kPillowScript - 1));
    std::string command = std::string(python) + " '" + script + "'";
    for (const SavedFile& f : files) command += " '" + f.path + "'";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "Pillow is missing";
    ASSERT_EQ(status, 0);
    for (const SavedFile& f : files) {
        for (size_t p = 0; p < f.pages.size(); ++p) {
            const Bytes got = Read_File(f.path + "." + std::to_string(p) + ".pil");
            const bool sixteen = got.size() == 2 * f.pages[p].size();
            Shown shown;
            for (size_t i = 0; i + (sixteen ? 1 : 2) < got.size(); i += sixteen ? 2 : 3)
                shown.push_back(sixteen ? uint32_t{got[i]} | uint32_t{got[i + 1]} << 8
                                        : uint32_t{got[i]} << 16 | uint32_t{got[i + 1]} << 8 | got[i + 2]);
            EXPECT_EQ(shown, f.pages[p]) << f.path << " page " << p;
        }
    }
}

// The strip split and the tags, as libtiff reads them.
TEST(TiffWrite, StripsAndTags)
{
    struct Case {
        SaveCase save;
        uint32_t rowsPerStrip;
        std::vector<uint64_t> counts;  // empty: coded, not checked
        uint16_t photometric;
        bool fillOrder;                // else DocumentName
        int mapColours;                // 0: no ColorMap
    };
    const Case cases[] = {
        {{24, TIFF_SAVE_NONE, 200, 100}, 27, {16200, 16200, 16200, 11400}, PHOTOMETRIC_RGB, false, 0},
        {{1, TIFF_SAVE_PACKBITS, 1000, 200}, 131, {0, 0}, PHOTOMETRIC_MINISBLACK, false, 0},
        {{1, TIFF_SAVE_HUFFMAN | TIFF_SAVE_ONE_STRIP, 100, 100}, 100, {0}, PHOTOMETRIC_MINISWHITE, true, 0},
        {{1, TIFF_SAVE_GROUP4, 1000, 300}, 131, {0, 0, 0}, PHOTOMETRIC_MINISWHITE, false, 0},
        {{8, TIFF_SAVE_NONE, 41, 17, Colours::palette}, 17, {697}, PHOTOMETRIC_PALETTE, false, 256},
        {{8, TIFF_SAVE_PACKBITS, 41, 17}, 17, {0}, PHOTOMETRIC_MINISBLACK, false, 0},
        {{16, TIFF_SAVE_NONE | TIFF_SAVE_ONE_STRIP, 150, 60}, 60, {18000}, PHOTOMETRIC_MINISBLACK, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.save));
        ImageDescriptor image = Make_Image(c.save);
        void* block = nullptr;
        size_t size = 0;
        ASSERT_EQ(TiffSavePage(c.save.option, &image, nullptr, -1, &block, &size), 0);
        const Bytes bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
        FreeImageMemory(block);
        FreeImage(&image);

        LibtiffMemory file(bytes);
        TIFF* tif = file.Open("rc");  // strips as written, not chopped
        ASSERT_NE(tif, nullptr);
        uint32_t rps = 0;
        uint16_t photometric = 0, fill = 0;
        char* name = nullptr;
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        uint64_t* counts = nullptr;
        TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
        EXPECT_EQ(rps, c.rowsPerStrip);
        EXPECT_EQ(photometric, c.photometric);
        ASSERT_EQ(TIFFNumberOfStrips(tif), c.counts.size());
        for (size_t s = 0; s < c.counts.size(); ++s)
            if (c.counts[s]) {
                EXPECT_EQ(counts[s], c.counts[s]) << "strip " << s;
            }
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_FILLORDER, &fill) == 1, c.fillOrder);
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_DOCUMENTNAME, &name) == 1, !c.fillOrder);
        if (!c.fillOrder) {
            EXPECT_STREQ(name, "Voduve");
        }
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) == 1, c.mapColours > 0);
        if (c.mapColours) {
            EXPECT_EQ(r[5] >> 8, (5 * 53) % 256);
            EXPECT_EQ(g[5] >> 8, (5 * 97) % 256);
            EXPECT_EQ(b[5] >> 8, 255 - 80);
            EXPECT_EQ(r[16], 0);
        }
        EXPECT_FALSE(TIFFIsBigEndian(tif));
        TIFFClose(tif);
    }
}

TEST(TiffWrite, RefusedOptionsWriteNothing)
{
    struct Case {
        int bits;
        int option;
        int expected;
    };
    const Case cases[] = {
        {8, TIFF_SAVE_GROUP4, IMG_UNSUPPORTED},  {24, TIFF_SAVE_GROUP4, IMG_UNSUPPORTED},
        {8, TIFF_SAVE_HUFFMAN, IMG_UNSUPPORTED}, {16, TIFF_SAVE_PACKBITS, IMG_UNSUPPORTED},
        {24, TIFF_SAVE_PACKBITS, IMG_UNSUPPORTED}, {16, TIFF_SAVE_LZW, IMG_UNSUPPORTED},
        {1, TIFF_SAVE_LZW, IMG_LZW_NEEDED},      {8, TIFF_SAVE_LZW | TIFF_SAVE_ONE_STRIP, IMG_LZW_NEEDED},
        {24, TIFF_SAVE_LZW, IMG_LZW_NEEDED},     {1, 5, IMG_UNSUPPORTED},
        {1, -1, IMG_UNSUPPORTED},                {8, 32, IMG_UNSUPPORTED},
    };
    Temp_Dir dir;
    const std::string path = dir.Path() + "refused.tif";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, option " + std::to_string(c.option));
        ImageDescriptor image = Make_Image({c.bits, 0, 16, 4});
        EXPECT_EQ(TiffSave(path.c_str(), &image, c.option), c.expected);
        EXPECT_FALSE(std::filesystem::exists(path));
        FreeImage(&image);
    }
}

// Page numbers and counts after appends, and pages appended to a file that
// did not exist.
TEST(TiffWrite, AppendedPagesAreNumberedAndCounted)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "book.tif";
    const SaveCase odd = {8, TIFF_SAVE_NONE, 3, 3};  // 9 pixel bytes: the next directory needs padding
    for (int page = 4; page < 7; ++page) {
        ImageDescriptor image = Make_Image(odd, static_cast<unsigned>(page));
        ASSERT_EQ(TiffSavePage(odd.option, &image, path.c_str(), page, nullptr, nullptr), 0);
        FreeImage(&image);
    }
    int count = 0;
    int numbers[3] = {};
    ASSERT_EQ(TiffPageCount(path.c_str(), &count, numbers, 3), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(numbers[0], 4);
    EXPECT_EQ(numbers[1], 5);
    EXPECT_EQ(numbers[2], 6);

    const Bytes bytes = Read_File(path);
    LibtiffMemory file(bytes);
    TIFF* tif = file.Open("r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tif), 3);
    for (uint16_t p = 0; p < 3; ++p) {
        ASSERT_TRUE(TIFFSetDirectory(tif, p));
        EXPECT_EQ(TIFFCurrentDirOffset(tif) % 2, 0u);
        uint16_t number = 0, total = 0;
        uint32_t subfile = 0;
        ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_PAGENUMBER, &number, &total));
        TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfile);
        EXPECT_EQ(number, 4 + p);
        EXPECT_EQ(total, 3);
        EXPECT_EQ(subfile, uint32_t{FILETYPE_PAGE});
    }
    TIFFClose(tif);
    EXPECT_EQ(Folder(dir.Path()), std::set<std::string>{"book.tif"});
}

// A file of `pages` pages of 1 x 1 pixel, one after another.
Bytes Tiny_Pages(uint32_t pages)
{
    TiffBytes file(false);
    const uint32_t strip = file.Add_Strip(1, 1, 0);
    uint32_t previous = 0;
    for (uint32_t p = 0; p < pages; ++p) {
        const uint32_t ifd = file.Add_Directory({{256, 3, 1, {1}}, {257, 3, 1, {1}}, {273, 4, 1, {strip}}});
        file.Link(previous, ifd);
        previous = ifd;
    }
    return file.Bytes();
}

// The PageNumber libtiff reads of page `page`: {number, total}, or {-1, -1}.
std::pair<int, int> Libtiff_Page_Number(const Bytes& file, tdir_t page)
{
    LibtiffMemory memory(file);
    TIFF* tif = memory.Open("r");
    if (!tif) return {-1, -1};
    uint16_t number = 0, total = 0;
    const bool read = TIFFSetDirectory(tif, page) && TIFFGetField(tif, TIFFTAG_PAGENUMBER, &number, &total);
    TIFFClose(tif);
    return read ? std::pair<int, int>{number, total} : std::pair<int, int>{-1, -1};
}

// PageNumber holds a page's number and the count of pages as SHORT values:
// a number above 65535, or a page past the 65,535th, is refused and writes
// nothing, where it was written modulo 65536.
TEST(TiffWrite, PageNumbersBeyondAShortAreRefused)
{
    Temp_Dir dir;
    ImageDescriptor image = Make_Image({8, 0, 4, 2});
    const std::string path = dir.Path() + "pages.tif";
    ASSERT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), 65535, nullptr, nullptr), 0);
    EXPECT_EQ(Libtiff_Page_Number(Read_File(path), 0), std::make_pair(65535, 1));
    const Bytes one = Read_File(path);
    for (const int page : {65536, 70000, INT32_MAX}) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), page, nullptr, nullptr), IMG_BAD_ARGUMENT);
        EXPECT_EQ(Read_File(path), one);
        const std::string fresh = dir.Path() + "fresh.tif";
        EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, fresh.c_str(), page, nullptr, nullptr), IMG_BAD_ARGUMENT);
        EXPECT_FALSE(std::filesystem::exists(fresh));
        void* block = nullptr;
        size_t size = 0;
        EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, nullptr, page, &block, &size), IMG_BAD_ARGUMENT);
        EXPECT_EQ(block, nullptr);
    }

    // The 65,535th page is counted; a 65,536th is not appended.
    const std::string full = dir.Path() + "full.tif";
    Write_File(full, Tiny_Pages(65534));
    ASSERT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, full.c_str(), 7, nullptr, nullptr), 0);
    const Bytes most = Read_File(full);
    EXPECT_EQ(Libtiff_Page_Number(most, 65534), std::make_pair(7, 65535));
    EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, full.c_str(), 8, nullptr, nullptr), IMG_UNSUPPORTED);
    EXPECT_EQ(Read_File(full), most);
    FreeImage(&image);
}

// Page -1 alone asks for a new file: a page below it is refused (-1) and
// writes nothing, where it replaced a file of pages with one page.
TEST(TiffWrite, PagesBelowMinusOneAreRefused)
{
    Temp_Dir dir;
    ImageDescriptor image = Make_Image({8, 0, 4, 2});
    const std::string path = dir.Path() + "pages.tif", fresh = dir.Path() + "fresh.tif";
    for (int page = 0; page < 3; ++page)
        ASSERT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), page, nullptr, nullptr), 0);
    const Bytes three = Read_File(path);
    ASSERT_EQ(Libtiff_Pages(three).size(), 3u);
    for (const int page : {-2, -5, -100}) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), page, nullptr, nullptr), IMG_BAD_ARGUMENT);
        EXPECT_EQ(Read_File(path), three);
        EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, fresh.c_str(), page, nullptr, nullptr), IMG_BAD_ARGUMENT);
        void* block = nullptr;
        size_t size = 0;
        EXPECT_EQ(TiffSavePage(TIFF_SAVE_NONE, &image, nullptr, page, &block, &size), IMG_BAD_ARGUMENT);
        EXPECT_EQ(block, nullptr);
        FreeImageMemory(block);
    }
    EXPECT_EQ(Folder(dir.Path()), std::set<std::string>{"pages.tif"});
    FreeImage(&image);
}

// An append or a save over a file that fails (a big-endian file, a file
// that is not a TIFF, a row that cannot be coded) leaves the old file and
// its folder as they were.
TEST(TiffWrite, FailedSaveLeavesTheFileAsItWas)
{
    Temp_Dir dir;
    LibtiffMemory bigEndian;
    TIFF* tif = bigEndian.Open("wb");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t{4});
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t{2});
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const uint8_t row[4] = {1, 2, 3, 4};
    for (uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(tif, const_cast<uint8_t*>(row), y, 0);
    TIFFClose(tif);

    BilevelPage checker = Make_Page(PageKind::alternating, 9000, 2);
    ImageDescriptor tooBusy{};
    ASSERT_EQ(AllocateImage(&tooBusy, 9000, 2, 1), 0);
    for (int y = 0; y < 2; ++y) std::memcpy(Image_Row(&tooBusy, y), checker.Row(y), checker.Row_Bytes());
    ImageDescriptor plain = Make_Image({8, 0, 5, 5});
    ImageDescriptor mine = Make_Image({8, 0, 6, 6});
    const std::string ours = dir.Path() + "ours.tif";
    ASSERT_EQ(TiffSave(ours.c_str(), &mine, TIFF_SAVE_NONE), 0);

    struct Case {
        std::string name;
        Bytes bytes;
        ImageDescriptor* image;
        int option;
        int page;  // -1: a new file over the old one
        int expected;
    };
    const Case cases[] = {
        {"mm.tif", bigEndian.Bytes(), &plain, TIFF_SAVE_NONE, 1, IMG_BIG_ENDIAN_APPEND},
        {"text.tif", Bytes{'h', 'e', 'l', 'l', 'o'}, &plain, TIFF_SAVE_NONE, 1, IMG_BAD_TIFF},
        {"ours.tif", Read_File(ours), &tooBusy, TIFF_SAVE_GROUP4, 1, IMG_TOO_MANY_CHANGES},
        {"ours.tif", Read_File(ours), &tooBusy, TIFF_SAVE_GROUP4, -1, IMG_TOO_MANY_CHANGES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " page " + std::to_string(c.page));
        const std::string path = dir.Path() + c.name;
        Write_File(path, c.bytes);
        const std::set<std::string> before = Folder(dir.Path());
        EXPECT_EQ(TiffSavePage(c.option, c.image, path.c_str(), c.page, nullptr, nullptr), c.expected);
        EXPECT_EQ(Read_File(path), c.bytes);
        EXPECT_EQ(Folder(dir.Path()), before);
    }
    // A save that succeeds replaces the old file.
    ASSERT_EQ(TiffSave(ours.c_str(), &plain, TIFF_SAVE_NONE), 0);
    TiffInfo info{};
    ASSERT_EQ(TiffReadInfo(ours.c_str(), &info), 0);
    EXPECT_EQ(info.width, 5);
    // A new save that fails leaves no file behind.
    const std::string fresh = dir.Path() + "fresh.tif";
    EXPECT_EQ(TiffSave(fresh.c_str(), &tooBusy, TIFF_SAVE_GROUP4), IMG_TOO_MANY_CHANGES);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(TiffSave((dir.Path() + "no/such/folder.tif").c_str(), &plain, TIFF_SAVE_NONE), IMG_CANNOT_CREATE);
    FreeImage(&tooBusy);
    FreeImage(&plain);
    FreeImage(&mine);
}

// Every write is checked: a destination that takes fewer bytes than the page
// needs fails the save, wherever the shortfall falls.
TEST(TiffWrite, ShortWritesFailTheSave)
{
    for (const SaveCase& c : {SaveCase{24, TIFF_SAVE_NONE, 200, 100}, SaveCase{1, TIFF_SAVE_GROUP4, 1000, 300},
                              SaveCase{8, TIFF_SAVE_PACKBITS, 41, 17, Colours::palette}}) {
        SCOPED_TRACE(Describe(c));
        ImageDescriptor image = Make_Image(c);
        imagefile::tiff::PageOptions options;
        options.compression = imagefile::tiff::Option_Compression(c.option, c.bits);
        auto save = [&](ImageIO& io) {
            return Run_Guarded([&] {
                imagefile::tiff::Write_Header(io);
                imagefile::tiff::Write_Page(io, &image, options);
                return 0;
            });
        };
        MemWriter whole;
        ASSERT_EQ(save(whole), 0);
        const size_t size = whole.Bytes().size();
        for (size_t limit : {size_t{0}, size_t{5}, size_t{8}, size_t{200}, size / 2, size - 1}) {
            FailingIO io(limit);
            EXPECT_EQ(save(io), IMG_SHORT_WRITE) << "limit " << limit;
        }
        FreeImage(&image);
    }
}

// Runs `meanwhile` at the first open of the file `path` (its inode), by any
// program, before that open returns (a fanotify permission event): what the
// opener does next meets what `meanwhile` changed.
class At_First_Open {
public:
    At_First_Open(const std::string& path, std::function<void()> meanwhile)
        : fd_(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC))
    {
        if (fd_ < 0 || fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, path.c_str()) != 0 ||
            pipe2(stop_, O_CLOEXEC) != 0) {
            why_ = std::string("no fanotify permission events here: ") + std::strerror(errno);
            return;
        }
        thread_ = std::thread([this, meanwhile] { Answer(meanwhile); });
    }
    ~At_First_Open()
    {
        if (thread_.joinable()) {
            const char stop = 1;
            (void)!write(stop_[1], &stop, 1);
            thread_.join();
        }
        for (int fd : {fd_, stop_[0], stop_[1]})
            if (fd >= 0) close(fd);
    }
    At_First_Open(const At_First_Open&) = delete;
    At_First_Open& operator=(const At_First_Open&) = delete;
    // Empty when the open is watched; otherwise why not.
    const std::string& Why_Not() const { return why_; }

private:
    void Answer(const std::function<void()>& meanwhile)
    {
        for (bool done = false;;) {
            pollfd wait[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(wait, 2, -1) < 0 && errno != EINTR) return;
            if (wait[1].revents) return;
            if (!(wait[0].revents & POLLIN)) continue;
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (!done) meanwhile();
                done = true;
                const fanotify_response allow{event->fd, FAN_ALLOW};
                (void)!write(fd_, &allow, sizeof allow);
                if (event->fd >= 0) close(event->fd);
            }
        }
    }
    int fd_;
    int stop_[2] = {-1, -1};
    std::string why_;
    std::thread thread_;
};

// Runs `body` in a child process, so that a save that hangs fails the test
// (after 20 seconds) rather than stopping it: its result, 200 when it did
// not end by itself.
int Run_In_Child(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// An append reads the old pages through the file it opened and locked,
// never by its name again: where another program puts another file under
// the name just after the save opened it, the save finds that out once it
// has the lock (as it would after another append's result took the name)
// and adds its page to the file the name leads to now, opened and locked
// in turn; the file moved aside (with its second name, written in place
// otherwise) keeps its pages. A FIFO put there has no pages: the save
// refuses it (-10) without waiting for a writer, holding no lock meanwhile.
TEST(TiffWrite, AppendReadsThePagesOfTheFileItOpened)
{
    struct Case {
        const char* name;
        bool linked;  // two names: written in place
        bool fifo;    // what is put under the name: a FIFO, or another TIFF
    };
    for (const Case c : {Case{"replaced", false, false}, Case{"written in place", true, false},
                         Case{"a FIFO put under the name", false, true}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        const std::string path = dir.Path() + "scan.tif", other = dir.Path() + "other.tif";
        const std::string aside = dir.Path() + "aside.tif", alias = dir.Path() + "alias.tif";
        ImageDescriptor first = Make_Image({8, TIFF_SAVE_NONE, 7, 5}, 1);
        ImageDescriptor foreign = Make_Image({8, TIFF_SAVE_NONE, 9, 4}, 2);
        ImageDescriptor added = Make_Image({8, TIFF_SAVE_NONE, 6, 6}, 3);
        ASSERT_EQ(TiffSavePage(TIFF_SAVE_NONE, &first, path.c_str(), 0, nullptr, nullptr), 0);
        ASSERT_EQ(TiffSavePage(TIFF_SAVE_NONE, &foreign, other.c_str(), 0, nullptr, nullptr), 0);
        if (c.linked) {
            ASSERT_EQ(link(path.c_str(), alias.c_str()), 0);
        }
        const Bytes before = Read_File(path);
        const int status = Run_In_Child([&] {
            const At_First_Open swap(path, [&] {
                rename(path.c_str(), aside.c_str());
                if (c.fifo)
                    mkfifo(path.c_str(), 0644);
                else
                    rename(other.c_str(), path.c_str());
            });
            if (!swap.Why_Not().empty()) return 77;
            return -TiffSavePage(TIFF_SAVE_NONE, &added, path.c_str(), 1, nullptr, nullptr);
        });
        if (status == 77) GTEST_SKIP() << "no fanotify permission events here (needs root)";
        EXPECT_NE(status, 200) << "the save hung";
        EXPECT_EQ(status, c.fifo ? -IMG_CANNOT_CREATE : 0);
        EXPECT_EQ(Read_File(aside), before);
        if (c.linked) {
            EXPECT_EQ(Read_File(alias), before);
        }
        // Refused, the name is still the FIFO, whose reading would wait.
        if (!c.fifo) {
            EXPECT_EQ(Libtiff_Pages(Read_File(path)), (std::vector<Shown>{Shown_Pixels(foreign), Shown_Pixels(added)}));
        }
        FreeImage(&first);
        FreeImage(&foreign);
        FreeImage(&added);
    }
}

// A FIFO (with a reader) or a device under the name of an append has no
// pages to read: refused at once, and the reader gets nothing.
TEST(TiffWrite, AppendToAFifoOrDeviceIsRefusedWithoutWaiting)
{
    Temp_Dir dir;
    const std::string fifo = dir.Path() + "fifo.tif", null = dir.Path() + "null.tif";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::vector<std::string> paths = {fifo};
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) paths.push_back(null);
    Fifo_Reader reader(fifo);
    ASSERT_TRUE(reader.Ok());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const int status = Run_In_Child([&] {
            ImageDescriptor image = Make_Image({8, TIFF_SAVE_NONE, 5, 5});
            return -TiffSavePage(TIFF_SAVE_NONE, &image, path.c_str(), 1, nullptr, nullptr);
        });
        EXPECT_EQ(status, -IMG_CANNOT_CREATE);
    }
    usleep(100000);
    EXPECT_EQ(reader.Bytes(), 0u);
    std::set<std::string> names;
    for (const std::string& path : paths) names.insert(path.substr(dir.Path().size()));
    EXPECT_EQ(Folder(dir.Path()), names);
}

}  // namespace
