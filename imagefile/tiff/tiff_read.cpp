#include "imagefile/tiff/tiff_read.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "imagefile/core/bit_copy.h"
#include "imagefile/core/byte_order.h"
#include "imagefile/core/codec_error.h"
#include "imagefile/tiff/fax_coder.h"
#include "imagefile/core/format_lock.h"
#include "imagefile/core/image_io.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/tiff/packbits.h"
#include "imagefile/tiff/tiff_codes.h"
#include "imagefile/tiff/tiff_directory.h"
#include "imagefile/tiff/tiff_lzw.h"
#include "imagefile/tiff/tiff_walk.h"
#include "imagefile/core/untrusted_input.h"

using namespace imagefile::tiff;

namespace {

// The page asked for, its entries read.
Directory Select_Page(const TiffFile& file, int page, int pageFlag)
{
    uint32_t chosen = 0;  // no directory lies at offset 0
    const PageNumbers numbers = page != -1 && pageFlag == 0 ? PageNumbers::read : PageNumbers::skipped;
    Walk_Pages(file, numbers, [&](const PageLink& d, int number, int position) {
        if (page == -1 || (pageFlag == 0 ? number == page : position == page)) chosen = d.offset;
        return chosen != 0;
    });
    if (chosen == 0) Fail(IMG_NO_SUCH_PAGE);
    return file.Read_Directory(chosen);
}

// The row decoder for the page, or throws what refuses it.
int Choose_Decoder(const Directory& d, int imageBits)
{
    const TiffInfo& info = d.info;
    // A page of tiles is a sound file of a layout not decoded; one with
    // neither strips nor tiles is damaged.
    Require(d.hasStripOffsets, d.tiled ? IMG_UNSUPPORTED : IMG_BAD_TIFF);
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

// The bytes of one strip, read through a window as its rows are decoded.
class StripReader {
public:
    StripReader(ImageIO& io, bool reversed) : io_(io), reversed_(reversed) {}

    void Start(uint64_t offset, uint64_t length)
    {
        Seek_Or_Fail(io_, static_cast<int64_t>(offset), IMG_BAD_TIFF);
        unread_ = length;
        at_ = held_ = 0;
    }
    // Makes min(n, Left()) bytes available at Data(); returns how many are.
    size_t Ensure(uint64_t n)
    {
        if (held_ - at_ < n && unread_ > 0) {
            if (held_ > at_) std::memmove(buffer_.data(), buffer_.data() + at_, held_ - at_);
            held_ -= at_;
            at_ = 0;
            const uint64_t wanted = std::min<uint64_t>(std::max<uint64_t>(n, kWindow), held_ + unread_);
            if (buffer_.size() < wanted) buffer_ = Grown(wanted);
            const size_t more = static_cast<size_t>(std::min<uint64_t>(buffer_.size() - held_, unread_));
            Read_Or_Fail(io_, buffer_.data() + held_, more, IMG_BAD_TIFF);
            if (reversed_) ReverseBitOrder(buffer_.data() + held_, static_cast<int>(std::min<size_t>(more, 0x7FFFFFFF)));
            held_ += more;
            unread_ -= more;
        }
        return static_cast<size_t>(std::min<uint64_t>(n, held_ - at_));
    }
    const uint8_t* Data() const { return buffer_.data() + at_; }
    void Consume(size_t n) { at_ += n; }
    // Bytes of the strip not yet consumed.
    uint64_t Left() const { return held_ - at_ + unread_; }

private:
    static constexpr uint64_t kWindow = 256 * 1024;

    std::vector<uint8_t> Grown(uint64_t n) const
    {
        std::vector<uint8_t> bigger = Bounded_Buffer(n);
        if (held_) std::memcpy(bigger.data(), buffer_.data(), held_);
        return bigger;
    }

    ImageIO& io_;
    bool reversed_;
    std::vector<uint8_t> buffer_;
    size_t at_ = 0, held_ = 0;
    uint64_t unread_ = 0;
};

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
        const StripTable strips(file, d);
        const int perStrip = d.rowsPerStrip > 0 ? d.rowsPerStrip : d.info.height;
        std::vector<uint8_t> row = Bounded_Buffer(rowBytes + 4);
        std::vector<uint8_t> work = Bounded_Buffer(Checked_Size(rowBytes, 8, 8));
        StripReader strip(file.Source(), d.fillOrder == 2);
        const bool fax = code == kHuffman || code == kGroup4 || code == kGroup3;
        std::unique_ptr<imagefile::fax::FaxDecoder> decoder;
        if (fax) decoder = std::make_unique<imagefile::fax::FaxDecoder>(d.info.compression, d.t4Options, d.info.width);
        const bool hasMap = d.colorMap.count > 0;
        const bool packBits = code == kPackBits1 || code == kPackBits8 || code == kPackBitsUnpack;
        for (int y = 0; y < rows;) {
            const size_t s = static_cast<size_t>(y / perStrip);
            Require(s < strips.Count(), IMG_BAD_TIFF);
            uint64_t offset = 0, length = 0;
            strips.Get(s, &offset, &length);
            strip.Start(offset, length);
            // The coder keeps its place in the bits: it takes its strip whole.
            if (fax) {
                const size_t held = strip.Ensure(length);
                decoder->Start_Strip(strip.Data(), held);
            }
            for (int k = 0; k < perStrip && y < rows; ++k, ++y) {
                const uint8_t* in = nullptr;
                if (fax) {
                    const int result = decoder->Decode_Row(row.data());
                    if (result != 0) Fail(result);
                    in = row.data();
                } else if (packBits) {
                    // Two bytes a row byte at most, unless no-op headers
                    // pad the packets: then more is read.
                    for (uint64_t want = 2 * rowBytes + 2;; want *= 2) {
                        const size_t held = strip.Ensure(want);
                        const int used = PackBitsDecode(row.data(), static_cast<int>(rowBytes), strip.Data(),
                                                        static_cast<int>(std::min<size_t>(held, 0x7FFFFFFF)));
                        if (used > 0) {
                            strip.Consume(static_cast<size_t>(used));
                            break;
                        }
                        Require(held < strip.Left() && held < 0x7FFFFFFF, IMG_BAD_TIFF);
                    }
                    in = row.data();
                } else {
                    Require(strip.Ensure(rowBytes) >= rowBytes, IMG_BAD_TIFF);
                    in = strip.Data();
                    strip.Consume(rowBytes);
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
    return Run_Guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::tiff));
        return Load_From(*Open_Tiff(name, block, size), image, page, pageFlag);
    });
}

}  // namespace

namespace imagefile::tiff {

int Load_From(ImageIO& io, ImageDescriptor* image, int page, int pageFlag)
{
    const TiffFile file(io);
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
}

TiffInfo Read_Info(ImageIO& io)
{
    const TiffFile file(io);
    return file.Read_Directory(file.First_Ifd()).info;
}

int Count_Pages(ImageIO& io, int* pageNumbers, int capacity)
{
    const TiffFile file(io);
    int count = 0;
    const PageNumbers numbers = pageNumbers && capacity > 0 ? PageNumbers::read : PageNumbers::skipped;
    Walk_Pages(file, numbers, [&](const PageLink&, int number, int position) {
        if (pageNumbers && position < capacity) pageNumbers[position] = number;
        ++count;
        return false;
    });
    return count;
}

}  // namespace imagefile::tiff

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
        *info = Read_Info(*Open_Tiff(fileName, nullptr, 0));
        return 0;
    });
}

extern "C" int TiffPageCount(const char* fileName, int* pageCount, int* pageNumbers, int capacity)
{
    if (!fileName || !pageCount) return IMG_BAD_ARGUMENT;
    return Run_Guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::tiff));
        *pageCount = Count_Pages(*Open_Tiff(fileName, nullptr, 0), pageNumbers, capacity);
        return 0;
    });
}

extern "C" int TiffReadPalette(const char* fileName, const void* block, size_t size, RGBQUAD* palette, int capacity,
                               int page, int pageFlag)
{
    if (!palette || capacity < 0) return IMG_BAD_ARGUMENT;
    return Run_Guarded([&] {
        std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::tiff));
        const std::unique_ptr<ImageIO> io = Open_Tiff(fileName, block, size);
        const TiffFile file(*io);
        return Read_Palette(file, Select_Page(file, page, pageFlag), palette, capacity);
    });
}
