#include "imagefile/image_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "imagefile/bmp/bmp_file.h"
#include "imagefile/core/field_order.h"
#include "imagefile/core/image_errors.h"
#include "imagefile/jpeg/jpeg.h"
#include "imagefile/pcx/pcx_file.h"
#include "imagefile/png/png_file.h"
#include "imagefile/tga/tga_file.h"
#include "imagefile/tiff/tiff_write.h"
#include "tests/imagefile/format_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

const ImageFormatEntry* Row_Of(const char* extension)
{
    for (const ImageFormatEntry& row : Image_Format_Table)
        if (std::strcmp(row.extension, extension) == 0) return &row;
    return nullptr;
}

// A grey or colour gradient, which lossy coding keeps within a few levels.
void Fill_Smooth(ImageDescriptor& image)
{
    const int bytes = image.header->biBitCount / 8;
    for (int y = 0; y < image.header->biHeight; ++y)
        for (int x = 0; x < image.header->biWidth * bytes; ++x)
            image.pixels[y * image.rowBytes + x] = static_cast<uint8_t>(40 + 3 * (x / bytes) + 4 * y + 30 * (x % bytes));
}

// A TGA header claiming `width` x `height` true colour, and one pixel.
std::vector<uint8_t> Tga_Header(int width, int height)
{
    std::vector<uint8_t> f(18 + 3, 0);
    f[2] = 2;
    f[12] = uint8_t(width), f[13] = uint8_t(width >> 8);
    f[14] = uint8_t(height), f[15] = uint8_t(height >> 8);
    f[16] = 24;
    f[18] = 1, f[19] = 2, f[20] = 3;
    return f;
}

// Through the table, a file as large as the area limits allow loads; a
// caller's size limit refuses it with its own code.
TEST(ImageFormatTable, LargeImagesLoadWithinTheSizeLimit)
{
    Temp_Dir dir;
    const std::string path = Write_Made_File(dir.Path() + "large.tga", Tga_Header(19000, 19000));
    OwnedImage image;
    if (ImageSizeLimit() < 19000ull * 57000 + 1064) GTEST_SKIP() << "under 4.4 GB of memory";
    ASSERT_EQ(Image_Load_Tga(path.c_str(), &image.d), 0);
    EXPECT_EQ(image.d.header->biWidth, 19000);
    EXPECT_EQ(image.d.header->biHeight, 19000);

    const Size_Limit limit(uint64_t{64} << 20);
    EXPECT_EQ(Image_Load_Tga(path.c_str(), &image.d), IMG_TOO_LARGE);
    EXPECT_EQ(image.d.header->biWidth, 512);
    EXPECT_EQ(image.d.header->biHeight, 480);
}

// A baseline JPEG of 16 x 16 grey whose frame header claims `width` x
// `height`.
std::vector<uint8_t> Jpeg_Claiming(const std::string& path, int width, int height)
{
    OwnedImage image(16, 16, 8);
    EXPECT_EQ(JpegSave(path.c_str(), &image.d, 75, JPEG_BASELINE), 0);
    std::vector<uint8_t> file = Read_Bytes(path);
    for (size_t i = 2; i + 9 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            Put_BE16(&file[i + 5], uint32_t(height));
            Put_BE16(&file[i + 7], uint32_t(width));
            return file;
        }
    ADD_FAILURE() << "no frame header";
    return file;
}

// A claim no image can hold (pixels past the 4 GiB of the header's size) is
// a failed re-allocation: a blank 512 x 480 image and -15. A size past what
// the loader takes that an image could hold is refused with -1 before the
// caller's image is touched; the JPEG decoder takes a side of 32767 at most.
// Neither depends on the size limit.
TEST(ImageFormatTable, SizesBeyondTheLoadersAreRefusedByWhatTheyNeed)
{
    Temp_Dir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int result;
        bool blank;  // else untouched
    } cases[] = {
        {"claim.tga", Tga_Header(60000, 60000), IMG_TOO_LARGE, true},
        {"claim.tga", Tga_Header(40000, 20), IMG_BAD_ARGUMENT, false},
        {"wide.jpg", Jpeg_Claiming(dir.Path() + "wide.jpg", 32768, 16), IMG_BAD_ARGUMENT, false},
        {"tall.jpg", Jpeg_Claiming(dir.Path() + "tall.jpg", 16, 32768), IMG_BAD_ARGUMENT, false},
    };
    for (const uint64_t limit : {ImageSizeLimit(), uint64_t{1} << 20}) {
        const Size_Limit set(limit);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", size limit " << limit);
            const std::string path = Write_Made_File(dir.Path() + c.name, c.file);
            OwnedImage image(20, 20, 24);
            Fill_Pattern(image.d, 0);
            const ImageDescriptor before = image.d;
            const std::vector<uint8_t> pixels(image.d.pixels, image.d.pixels + 20 * image.d.rowBytes);
            EXPECT_EQ(Row_Of(std::strrchr(c.name, '.'))->load(path.c_str(), &image.d), c.result);
            if (!c.blank) {
                EXPECT_EQ(0, std::memcmp(&before, &image.d, sizeof before));
                EXPECT_EQ(0, std::memcmp(pixels.data(), image.d.pixels, pixels.size()));
                continue;
            }
            ASSERT_NE(image.d.header, nullptr);
            EXPECT_EQ(image.d.header->biWidth, 512);
            EXPECT_EQ(image.d.header->biHeight, 480);
            EXPECT_EQ(image.d.header->biBitCount, 8);
            EXPECT_EQ(image.d.pixels[0], 0);
        }
    }
}

// A BMP, PCX or TGA file that ends before its last row loads the rows it
// holds and succeeds; the rows it lacks keep what the image held, so two
// loads into images filled differently tell them, and for uncompressed data
// the file's length against what its header's size needs does.
TEST(ImageFormatTable, ShortFilesLoadTheRowsTheyHold)
{
    Temp_Dir dir;
    constexpr int kWidth = 10, kHeight = 40;
    struct Case {
        const char* name;
        int bits;
        bool topRowsLost;  // rows stored bottom first
        int (*save)(const char*, ImageDescriptor*);
        int (*load)(const char*, ImageDescriptor*);
        uint64_t (*needed)(const std::vector<uint8_t>& file);  // whole file's length, 0: not told
        size_t trailer;                                        // bytes after the rows
    } cases[] = {
        {"cut.bmp", 24, true, [](const char* f, ImageDescriptor* i) { return BmpSave(f, i, 0); }, BmpLoad,
         [](const std::vector<uint8_t>& f) { return uint64_t{Get_LE32(&f[10])} + (kWidth * 24 + 31) / 32 * 4 * kHeight; }, 0},
        {"cut.pcx", 8, false, PcxSave, PcxLoad, nullptr, 769},  // the 256-colour palette
        {"cut.tga", 24, true, [](const char* f, ImageDescriptor* i) { return TgaSave(f, i, 0); }, TgaLoad,
         [](const std::vector<uint8_t>& f) { return uint64_t{18} + f[0] + kWidth * kHeight * 3; }, 26},
        {"cut_rle.tga", 24, true, [](const char* f, ImageDescriptor* i) { return TgaSave(f, i, 1); }, TgaLoad, nullptr,
         26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedImage original(kWidth, kHeight, c.bits);
        Fill_Pattern(original.d, 0);
        const std::string path = dir.Path() + c.name;
        ASSERT_EQ(c.save(path.c_str(), &original.d), 0);
        const std::vector<uint8_t> whole = Read_Bytes(path);
        if (c.needed) {
            EXPECT_GE(whole.size(), c.needed(whole));
        }
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long((whole.size() - c.trailer) * 3 / 5));
        Write_Made_File(path, cut);
        if (c.needed) {
            EXPECT_LT(cut.size(), c.needed(cut));
        }

        OwnedImage first(kWidth, kHeight, c.bits), second(kWidth, kHeight, c.bits);
        std::memset(first.d.pixels, 0x5A, size_t(first.d.rowBytes) * kHeight);
        std::memset(second.d.pixels, 0xA5, size_t(second.d.rowBytes) * kHeight);
        ASSERT_EQ(c.load(path.c_str(), &first.d), 0);
        ASSERT_EQ(c.load(path.c_str(), &second.d), 0);
        // The rows where the loads differ are those the file lacks, a block
        // at the end read last; the others are the file's.
        std::vector<int> lacking;
        const size_t bytes = size_t(kWidth * c.bits / 8);
        for (int y = 0; y < kHeight; ++y) {
            const auto row = [&](const OwnedImage& i) { return i.d.pixels + (kHeight - 1 - y) * i.d.rowBytes; };
            if (std::memcmp(row(first), row(second), bytes) != 0)
                lacking.push_back(y);
            else
                EXPECT_EQ(0, std::memcmp(row(first), row(original), bytes)) << "row " << y;
        }
        ASSERT_FALSE(lacking.empty());
        EXPECT_LT(lacking.size(), size_t{kHeight});
        EXPECT_EQ(lacking.front() == 0, c.topRowsLost);
        EXPECT_EQ(lacking.back() == kHeight - 1, !c.topRowsLost);
        EXPECT_EQ(lacking.back() - lacking.front() + 1, int(lacking.size()));
    }
}

// Every row of the table: save each depth the format writes, load it back
// through the table, compare pixels and the kind recorded, describe it.
TEST(ImageFormatTable, RoundTripsEveryFormat)
{
    struct Case {
        const char* extension;
        int bits, option, lastType, tolerance;
    } cases[] = {
        {".tif", 1, 4, IMAGE_TIFF_GROUP4, 0}, {".tif", 8, 0, IMAGE_TIFF, 0},  {".tif", 24, 0, IMAGE_TIFF, 0},
        {".cb", 1, 3, IMAGE_TIFF_CCITT_1D, 0}, {".ct", 8, 2, IMAGE_TIFF_PACKBITS, 0},
        {".tif", 1, -1, IMAGE_TIFF_GROUP4, 0}, {".tif", 24, 7, IMAGE_TIFF, 0},
        {".pcx", 1, 0, IMAGE_PCX, 0},         {".pcx", 8, 0, IMAGE_PCX, 0},
        {".gif", 1, 0, IMAGE_GIF, 0},         {".gif", 8, 0, IMAGE_GIF, 0},
        {".tga", 24, 3, IMAGE_TGA, 0},        {".tga", 24, 8, IMAGE_TGA_RLE, 0},
        {".bmp", 1, 9, IMAGE_BMP, 0},         {".bmp", 8, 10, IMAGE_BMP_RLE8, 0}, {".bmp", 24, 9, IMAGE_BMP, 0},
        {".jpg", 8, 100, IMAGE_JPEG, 6},      {".jpg", 24, 100, IMAGE_JPEG, 24},
        {".bif", 8, 0, IMAGE_BIF, 0},
        {".png", 1, 0, IMAGE_PNG, 0},         {".png", 8, 0, IMAGE_PNG, 0},      {".png", 24, 0, IMAGE_PNG, 0},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extension << ", " << c.bits << " bits, option " << c.option);
        const ImageFormatEntry* row = Row_Of(c.extension);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->load && row->save && row->info);
        OwnedImage image(21, 17, c.bits);
        const bool jpeg = std::strcmp(c.extension, ".jpg") == 0;
        Fill_Pattern(image.d, c.bits == 8 && !jpeg && std::strcmp(c.extension, ".bif") != 0 ? 200 : 0);
        if (jpeg) Fill_Smooth(image.d);
        const std::string path = dir.Path() + "image" + c.extension;
        const int saved = row->save(path.c_str(), &image.d, c.option);
        ASSERT_EQ(saved, 0);
        OwnedImage back;
        if (std::strcmp(c.extension, ".bif") == 0) AllocateImage(&back.d, 21, 17, 8);
        ASSERT_EQ(row->load(path.c_str(), &back.d), 0);
        EXPECT_EQ(Image_Last_Type(), c.lastType);
        const int difference = Max_Difference(To_Rgb(back.d), To_Rgb(image.d));
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);
        char text[IMAGE_INFO_TEXT_SIZE];
        ASSERT_EQ(row->info(path.c_str(), text), 0);
        EXPECT_NE(std::string(text).find(path), std::string::npos);
    }
    const ImageFormatEntry* eps = Row_Of(".eps");
    ASSERT_NE(eps, nullptr);
    EXPECT_TRUE(eps->save && !eps->load && !eps->info);
}

TEST(ImageFormatTable, InfoTexts)
{
    Temp_Dir dir;
    OwnedImage image(5, 3, 8);
    Fill_Pattern(image.d, 16);
    const std::string gif = dir.Path() + "a.gif";
    ASSERT_EQ(Image_Save_Gif(gif.c_str(), &image.d, 0), 0);
    char text[IMAGE_INFO_TEXT_SIZE];
    ASSERT_EQ(Image_Info_Gif(gif.c_str(), text), 0);
    EXPECT_EQ(std::string(text), "File name: " + gif +
                                     "\nImage width: 5, Image length: 3\nBits per pixel: 8, Code size: 8\n"
                                     "Interlace flag: 1, GIF version: 87\nTransparent color: -1, Voduve bits per pixel: 8");
    // TIFF: the first page's tags, the page count and the class; an option
    // outside 0..4 takes Group 4 for a bilevel image.
    OwnedImage bilevel(9, 4, 1);
    const std::string tif = dir.Path() + "a.tif";
    ASSERT_EQ(Image_Save_Tiff(tif.c_str(), &bilevel.d, 99), 0);
    ASSERT_EQ(TiffSavePage(TIFF_SAVE_GROUP4, &bilevel.d, tif.c_str(), 1, nullptr, nullptr), 0);
    ASSERT_EQ(Image_Info_Tiff(tif.c_str(), text), 0);
    const std::string info = text;
    EXPECT_EQ(info.rfind("File name: " + tif + "\nImage width: 9, Image length: 4\nBits per sample: 1\nCompression: 4\n"
                         "ByteOrder: 4949, Samples per pixel: 1\n", 0),
              0u)
        << info;
    EXPECT_NE(info.find("\nVoduve bits per pixel: 1\nPages: 2\n\nClass: Bitmapped"), std::string::npos) << info;
    // A name longer than the text is cut, never written past its end.
    const std::string longName = dir.Path() + std::string(200, 'n') + "/" + std::string(200, 'n') + "/" +
                                 std::string(200, 'n') + "/" + std::string(200, 'n') + "/" + std::string(200, 'n') + ".bif";
    std::filesystem::create_directories(longName.substr(0, longName.rfind('/')));
    ASSERT_EQ(Image_Save_Bif(longName.c_str(), &image.d, 0), 0);
    char guarded[IMAGE_INFO_TEXT_SIZE + 16];
    std::memset(guarded, 'x', sizeof guarded);
    ASSERT_EQ(Image_Info_Bif(longName.c_str(), guarded), 0);
    EXPECT_EQ(std::strlen(guarded), size_t{IMAGE_INFO_TEXT_SIZE - 1});
    EXPECT_EQ(guarded[IMAGE_INFO_TEXT_SIZE], 'x');
    EXPECT_EQ(Image_Info_Bif((dir.Path() + "missing.bif").c_str(), text), IMG_CANNOT_OPEN);
}

TEST(ImageFormatTable, LoadWrappersPlaceSmallFilesAndKeepImagesOnFailure)
{
    Temp_Dir dir;
    OwnedImage small(10, 5, 8);
    Fill_Pattern(small.d, 0);
    std::memset(small.d.pixels, 255, size_t(small.d.rowBytes) * 5);
    const std::string bmp = dir.Path() + "small.bmp", png = dir.Path() + "small.png";
    ASSERT_EQ(BmpSave(bmp.c_str(), &small.d, 0), 0);
    ASSERT_EQ(PngSave(png.c_str(), &small.d, 0), 0);
    // A 16 x 16 image: the BMP's rows at the bottom, the PNG's at the top.
    for (const auto& [path, firstRow] : {std::pair{bmp, 11}, std::pair{png, 0}}) {
        OwnedImage loaded;
        ASSERT_EQ(path == bmp ? Image_Load_Bmp(path.c_str(), &loaded.d) : Image_Load_Png(path.c_str(), &loaded.d), 0);
        ASSERT_EQ(loaded.d.header->biWidth, 16);
        ASSERT_EQ(loaded.d.header->biHeight, 16);
        for (int y = 0; y < 16; ++y) {
            const uint8_t* row = loaded.d.pixels + (15 - y) * loaded.d.rowBytes;
            const bool inFile = y >= firstRow && y < firstRow + 5;
            EXPECT_EQ(row[9], inFile ? 255 : 0) << path << " row " << y;
            EXPECT_EQ(row[10], 0);
        }
    }
    OwnedImage untouched(4, 4, 8);
    const ImageDescriptor before = untouched.d;
    EXPECT_EQ(Image_Load_Bif((dir.Path() + "missing.bif").c_str(), &untouched.d), IMG_CANNOT_OPEN);
    EXPECT_EQ(0, std::memcmp(&before, &untouched.d, sizeof before));

    OwnedImage failed;
    EXPECT_EQ(Image_Realloc(&failed.d, 1 << 20, 1 << 20, 24), IMG_TOO_LARGE);
    EXPECT_EQ(failed.d.header->biWidth, 512);
    EXPECT_EQ(failed.d.header->biHeight, 480);
    EXPECT_EQ(failed.d.header->biBitCount, 8);
}

}  // namespace
