#include "imagefile/tiff_read.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "imagefile/bit_copy.h"
#include "imagefile/byte_order.h"
#include "imagefile/codec_error.h"
#include "imagefile/fax_coder.h"
#include "imagefile/format_lock.h"
#include "imagefile/image_io.h"
#include "imagefile/image_rows.h"
#include "imagefile/packbits.h"
#include "imagefile/tiff_codes.h"
#include "imagefile/tiff_directory.h"
#include "imagefile/tiff_lzw.h"
#include "imagefile/untrusted_input.h"

using namespace imagefile::tiff;

namespace {

Directory Select_Page(const TiffFile& file, int page, int pageFlag)
{
    Directory chosen;
    bool found = false;
    file.Walk([&](const Directory& d, int number, int position) {
        if (page == -1 || (pageFlag == 0 ? number == page : position == page)) {
            chosen = d;
            found = true;
        }
        return found;
    });
    if (!found) Fail(IMG_NO_SUCH_PAGE);
    return chosen;
}

// The row decoder for the page, or throws what refuses it.
int Choose_Decoder(const Directory& d, int imageBits)
{
    const TiffInfo& info = d.info;
    Require(d.hasStripOffsets, IMG_BAD_TIFF);
    Require(info.bitsPerSample >= 1 && info.bitsPerSample <= 16 && info.samplesPerPixel >= 1 &&
                info.samplesPerPixel <= 4 && d.pixelDepth <= 24,
            IMG_UNSUPPORTED);
    int code = Lookup_Decoder(d.pixelDepth, info.compression);
    if (info.compression == 3) {
        // Only one-dimensional Group 3 bilevel data are decoded.
        Require(d.pixelDepth == 1 && (d.t4Options & 3) == 0, IMG_UNSUPPORTED);
        code = kGroup3;
    }
    Require(code > 0, code);
    if (Is_Lzw(code)) Require(d.predictor == 1 || d.predictor == 2, IMG_UNSUPPORTED);
    // Colour rows are read as whole bytes: every sample must be 8 bits, not
    // only the third one that made the depth 24.
    if (code == kCopy24 || code == kLzw24)
        Require((info.samplesPerPixel == 3 || info.samplesPerPixel == 4) && info.photometric == 2 &&
                    info.planarConfig == 1 && info.bitsPerSample == 8,
                IMG_UNSUPPORTED);
    else if (code == kCopy16)
        Require(info.samplesPerPixel == 1 && info.photometric == 1, IMG_UNSUPPORTED);
    else
        Require(info.samplesPerPixel == 1, IMG_UNSUPPORTED);
    // The image holds the file's pixels as they are, or 4- to 6-bit samples
    // as bytes.
    const int wanted = d.pixelDepth >= 4 && d.pixelDepth <= 6 ? 8 : d.pixelDepth;
    Require(imageBits == wanted, IMG_BAD_DEPTH);
    return code;
}

int Read_Palette(const TiffFile& file, const Directory& d, RGBQUAD* palette, int capacity)
{
    const uint32_t count = d.colorMap.count;
    if (d.info.photometric != 3 || d.info.samplesPerPixel != 1 || count < 1 || count > 768) return 0;
    const std::vector<uint32_t> values = file.Values(d.colorMap);
    const int n = static_cast<int>(count / 3);
    const int kept = std::min(n, capacity);
    for (int i = 0; i < kept; ++i) {
        palette[i].rgbRed = static_cast<uint8_t>(values[static_cast<size_t>(i)] >> 8);
        palette[i].rgbGreen = static_cast<uint8_t>(values[static_cast<size_t>(n + i)] >> 8);
        palette[i].rgbBlue = static_cast<uint8_t>(values[static_cast<size_t>(2 * n + i)] >> 8);
        palette[i].rgbReserved = 0;
    }
    return kept;
}

struct Load {
    const TiffFile& file;
    const Directory& d;
    ImageDescriptor* image;
    int code;
    uint64_t rowBytes;  // of the file
    int rows;
    int columns;

    uint8_t* Destination(int y) const
    {
        return Image_Row(image, int64_t{image->top} + y) + (uint64_t{image->header->biBitCount} * image->left) / 8;
    }

    void Run()
    {
        std::vector<uint64_t> offsets, counts;
        file.Strip_Table(d, &offsets, &counts);
        const int perStrip = d.rowsPerStrip > 0 ? d.rowsPerStrip : d.info.height;
        std::vector<uint8_t> row = Bounded_Buffer(rowBytes + 4);
        std::vector<uint8_t> work = Bounded_Buffer(Checked_Size(rowBytes, 8, 8));
        std::vector<uint8_t> strip;
        const bool fax = code == kHuffman || code == kGroup4 || code == kGroup3;
        std::unique_ptr<imagefile::fax::FaxDecoder> decoder;
        if (fax) decoder = std::make_unique<imagefile::fax::FaxDecoder>(d.info.compression, d.t4Options, d.info.width);
        const bool hasMap = d.colorMap.count > 0;
        for (int y = 0; y < rows;) {
            const size_t s = static_cast<size_t>(y / perStrip);
            Require(s < offsets.size(), IMG_BAD_TIFF);
            strip.assign(file.Data() + offsets[s], file.Data() + offsets[s] + counts[s]);
            if (d.fillOrder == 2) ReverseBitOrder(strip.data(), static_cast<int>(std::min<size_t>(strip.size(), 0x7FFFFFFF)));
            if (fax) decoder->Start_Strip(strip.data(), strip.size());
            size_t at = 0;
            for (int k = 0; k < perStrip && y < rows; ++k, ++y) {
                const uint8_t* in = strip.data() + at;
                const size_t left = strip.size() - at;
                if (fax) {
                    const int result = decoder->Decode_Row(row.data());
                    if (result != 0) Fail(result);
                    in = row.data();
                } else if (code == kPackBits1 || code == kPackBits8 || code == kPackBitsUnpack) {
                    const int used = PackBitsDecode(row.data(), static_cast<int>(rowBytes), in,
                                                    static_cast<int>(std::min<size_t>(left, 0x7FFFFFFF)));
                    Require(used > 0, IMG_BAD_TIFF);
                    at += static_cast<size_t>(used);
                    in = row.data();
                } else {
                    Require(left >= rowBytes, IMG_BAD_TIFF);
                    at += rowBytes;
                }
                Put_Row(in, Destination(y), hasMap, work.data());
            }
        }
    }

    void Put_Row(const uint8_t* in, uint8_t* out, bool hasMap, uint8_t* work) const
    {
        const auto n = static_cast<size_t>(columns);
        switch (code) {
        case kCopy1:
        case kPackBits1:
        case kHuffman:
        case kGroup4:
        case kGroup3: {
            // Coded rows are 1 for white; plain ones follow the photometric tag.
            const int whiteIsOne = code == kCopy1 || code == kPackBits1 ? 1 : 0;
            const size_t bytes = (n + 7) / 8;
            std::memcpy(work, in, bytes);
            if (d.info.photometric != whiteIsOne) InvertBytes(work, static_cast<int>(bytes));
            InsertBits(out, work, image->left, static_cast<unsigned>(columns));
            break;
        }
        case kUnpack:
        case kPackBitsUnpack: {
            const int b = d.pixelDepth;
            for (size_t x = 0; x < n; ++x) {
                uint32_t v = 0;
                for (int i = 0; i < b; ++i) {
                    const size_t bit = x * static_cast<size_t>(b) + static_cast<size_t>(i);
                    v = v << 1 | (in[bit >> 3] >> (7 - (bit & 7)) & 1u);
                }
                out[x] = static_cast<uint8_t>(hasMap ? v : v << (8 - b));
            }
            break;
        }
        case kCopy8: case kPackBits8: std::memcpy(out, in, n); break;
        case kCopy16:
            std::memcpy(out, in, 2 * n);
            if (file.Big_Endian()) SwapBytes16(out, static_cast<int>(2 * n));
            break;
        case kCopy24: {
            // Red, green, blue (and an extra sample, dropped) become blue, green, red.
            const size_t step = static_cast<size_t>(d.info.samplesPerPixel);
            for (size_t x = 0; x < n; ++x) {
                out[3 * x] = in[step * x + 2];
                out[3 * x + 1] = in[step * x + 1];
                out[3 * x + 2] = in[step * x];
            }
            break;
        }
        default: Fail(IMG_UNSUPPORTED);
        }
    }
};

int Load_Page(const char* name, const void* block, size_t size, ImageDescriptor* image, int page, int pageFlag)
{
    const int check = CheckImage1or8or16or24(image);
    if (check != 0) return check;
    const int result = Run_Guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::tiff));
        const std::vector<uint8_t> bytes = Read_Whole(name, block, size);
        const TiffFile file(bytes.data(), bytes.size());
        const Directory d = Select_Page(file, page, pageFlag);
        const int code = Choose_Decoder(d, image->header->biBitCount);
        Require(d.info.width > 0 && d.info.height > 0, IMG_BAD_TIFF);
        if (Is_Lzw(code)) return TiffLzwDecode(nullptr, 0, nullptr, 0);
        Load load{file, d, image, code,
                  Checked_Row_Bytes(static_cast<uint64_t>(d.info.width),
                                    static_cast<uint64_t>(d.info.bitsPerSample) * static_cast<uint64_t>(d.info.samplesPerPixel),
                                    1, IMG_BAD_TIFF),
                  static_cast<int>(std::min<int64_t>(Area_Height(image), d.info.height)),
                  static_cast<int>(std::min<int64_t>(Area_Width(image), d.info.width))};
        load.Run();
        const int colours = Read_Palette(file, d, reinterpret_cast<RGBQUAD*>(image->palette), Palette_Capacity(image));
        image->flags &= ~static_cast<uint32_t>(IMG_GRAY_SCALE);
        if (colours == 0) {
            SetGrayPalette(image);
        } else {
            image->colorCount = colours;
            if (IsGrayImage(image)) image->flags |= IMG_GRAY_SCALE;
        }
        return 0;
    });
    return result;
}

}  // namespace

extern "C" int TiffLoadPage(const char* fileName, const void* block, size_t size, ImageDescriptor* image, int page,
                            int pageFlag)
{
    if (!image) return IMG_BAD_ARGUMENT;
    return Load_Page(fileName, block, size, image, page, pageFlag);
}

extern "C" int TiffLoad(const char* fileName, ImageDescriptor* image)
{
    if (!fileName || !image) return IMG_BAD_ARGUMENT;
    return Load_Page(fileName, nullptr, 0, image, -1, 0);
}

extern "C" int TiffReadInfo(const char* fileName, TiffInfo* info)
{
    if (!fileName || !info) return IMG_BAD_ARGUMENT;
    return Run_Guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::tiff));
        const std::vector<uint8_t> bytes = Read_Whole(fileName, nullptr, 0);
        const TiffFile file(bytes.data(), bytes.size());
        *info = file.Read_Directory(file.First_Ifd()).info;
        return 0;
    });
}

extern "C" int TiffPageCount(const char* fileName, int* pageCount, int* pageNumbers, int capacity)
{
    if (!fileName || !pageCount) return IMG_BAD_ARGUMENT;
    return Run_Guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::tiff));
        const std::vector<uint8_t> bytes = Read_Whole(fileName, nullptr, 0);
        const TiffFile file(bytes.data(), bytes.size());
        int count = 0;
        file.Walk([&](const Directory&, int number, int position) {
            if (pageNumbers && position < capacity) pageNumbers[position] = number;
            ++count;
            return false;
        });
        *pageCount = count;
        return 0;
    });
}

extern "C" int TiffReadPalette(const char* fileName, const void* block, size_t size, RGBQUAD* palette, int capacity,
                               int page, int pageFlag)
{
    if (!palette || capacity < 0) return IMG_BAD_ARGUMENT;
    return Run_Guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::tiff));
        const std::vector<uint8_t> bytes = Read_Whole(fileName, block, size);
        const TiffFile file(bytes.data(), bytes.size());
        return Read_Palette(file, Select_Page(file, page, pageFlag), palette, capacity);
    });
}
