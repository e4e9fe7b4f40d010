#include "imagefile/tiff/tiff_strip_writer.h"

#include <algorithm>
#include <memory>

#include "imagefile/core/bit_copy.h"
#include "imagefile/core/byte_order.h"
#include "imagefile/core/codec_error.h"
#include "imagefile/tiff/fax_coder.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/tiff/packbits.h"
#include "imagefile/tiff/tiff_codes.h"
#include "imagefile/core/untrusted_input.h"

namespace imagefile::tiff {

namespace {

constexpr uint64_t kStripLimit = 16384;
// Coded bytes held before they are written.
constexpr size_t kFlushBytes = 98304;

uint32_t File_Offset(ImageIO& io)
{
    const int64_t at = io.Position();
    Require(at >= 0, IMG_SHORT_WRITE);
    Require(at <= 0xFFFFFFFF, IMG_UNSUPPORTED);  // TIFF offsets are 32 bits
    return static_cast<uint32_t>(at);
}

class StripWriter {
public:
    StripWriter(ImageIO& io, const ImageDescriptor* image, int code, const StripLayout& layout, bool invert)
        : io_(io), image_(image), code_(code), layout_(layout), invert_(invert),
          width_(static_cast<uint32_t>(Area_Width(image))), row_(layout.rowBytes),
          packed_(static_cast<size_t>(PackBitsBound(static_cast<int>(layout.rowBytes))))
    {
        if (code == kHuffman || code == kGroup4)
            fax_ = std::make_unique<fax::FaxEncoder>(code == kHuffman ? fax::kModifiedHuffman : fax::kGroup4,
                                                     static_cast<int>(width_), &pending_);
    }

    std::vector<uint32_t> Run()
    {
        std::vector<uint32_t> offsets;
        const auto rows = static_cast<uint32_t>(Area_Height(image_));
        for (uint32_t y = 0; y < rows; ++y) {
            if (y % layout_.rowsPerStrip == 0) {
                if (y > 0) End_Strip();
                offsets.push_back(File_Offset(io_));
                if (fax_) fax_->Start_Strip();
            }
            Code_Row(Image_Row(image_, int64_t{image_->top} + y) + uint64_t{image_->header->biBitCount} * image_->left / 8);
            if (pending_.size() >= kFlushBytes) Flush();
        }
        End_Strip();
        offsets.push_back(File_Offset(io_));
        return offsets;
    }

private:
    void Flush()
    {
        Write_Or_Fail(io_, pending_.data(), pending_.size());
        pending_.clear();
    }

    void End_Strip()
    {
        if (fax_) fax_->Finish_Strip();
        Flush();
    }

    void Code_Row(const uint8_t* source)
    {
        const uint32_t n = layout_.rowBytes;
        const uint8_t* row = source;
        if (image_->header->biBitCount == 1) {
            ExtractBits(row_.data(), source, image_->left, width_);
            if (invert_) InvertBytes(row_.data(), static_cast<int>(n));
            if (width_ % 8) row_[n - 1] &= static_cast<uint8_t>(0xFF << (8 - width_ % 8));
            row = row_.data();
        }
        switch (code_) {
        case kCopy1:
        case kCopy8:
        case kCopy16: pending_.insert(pending_.end(), row, row + n); break;
        case kCopy24: {
            const size_t at = pending_.size();
            pending_.insert(pending_.end(), row, row + n);
            SwapRedBlue(pending_.data() + at, static_cast<int>(width_));
            break;
        }
        case kPackBits1:
        case kPackBits8: {
            const int bytes = PackBitsEncode(packed_.data(), row, static_cast<int>(n));
            pending_.insert(pending_.end(), packed_.begin(), packed_.begin() + bytes);
            break;
        }
        case kHuffman:
        case kGroup4: {
            const int result = fax_->Encode_Row(row);
            if (result != 0) Fail(result);
            break;
        }
        default: Fail(IMG_UNSUPPORTED);
        }
    }

    ImageIO& io_;
    const ImageDescriptor* image_;
    int code_;
    StripLayout layout_;
    bool invert_;
    uint32_t width_;
    std::vector<uint8_t> row_;
    std::vector<uint8_t> packed_;
    std::vector<uint8_t> pending_;
    std::unique_ptr<fax::FaxEncoder> fax_;
};

}  // namespace

StripLayout Strip_Layout(uint32_t width, uint32_t rows, int bits, bool oneStrip)
{
    StripLayout s;
    s.rowBytes = bits == 1 ? (width + 7) / 8 : width * static_cast<uint32_t>(bits / 8);
    const uint64_t total = uint64_t{rows} * s.rowBytes;
    if (!oneStrip && kStripLimit < total) {
        s.rowsPerStrip = static_cast<uint32_t>(std::max<uint64_t>(kStripLimit / s.rowBytes, 1));
        const uint64_t stripBytes = uint64_t{s.rowsPerStrip} * s.rowBytes;
        s.strips = static_cast<uint32_t>((total + stripBytes - 1) / stripBytes);
    } else {
        s.rowsPerStrip = rows;
        s.strips = 1;
    }
    return s;
}

std::vector<uint32_t> Write_Strips(ImageIO& io, const ImageDescriptor* image, int code, const StripLayout& layout,
                                   bool invert)
{
    return StripWriter(io, image, code, layout, invert).Run();
}

}  // namespace imagefile::tiff
