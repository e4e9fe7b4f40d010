#include <algorithm>
#include <cstring>
#include <vector>

#include "imagefile/core/field_order.h"
#include "imagefile/gif/gif_codec.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/core/untrusted_input.h"

namespace {

// Packs codes least-significant bit first into sub-blocks of 254 bytes and
// writes them in pieces.
class CodeWriter {
public:
    explicit CodeWriter(ImageIO& io) : io_(io) { out_.reserve(kFlush + 256); }

    void Put(unsigned code, int width)
    {
        bits_ |= uint32_t{code} << held_;
        held_ += width;
        while (held_ >= 8) {
            Byte(static_cast<uint8_t>(bits_));
            bits_ >>= 8;
            held_ -= 8;
        }
    }
    // Writes the last partial byte, the last sub-block and the zero length.
    void Finish()
    {
        if (held_ > 0) Byte(static_cast<uint8_t>(bits_));
        held_ = 0;
        End_Block();
        out_.push_back(0);
        Write_Or_Fail(io_, out_.data(), out_.size());
        out_.clear();
    }

private:
    static constexpr size_t kBlock = 254;
    static constexpr size_t kFlush = 65536;

    void Byte(uint8_t b)
    {
        block_[inBlock_++] = b;
        if (inBlock_ == kBlock) End_Block();
    }
    void End_Block()
    {
        if (inBlock_ == 0) return;
        out_.push_back(static_cast<uint8_t>(inBlock_));
        out_.insert(out_.end(), block_, block_ + inBlock_);
        inBlock_ = 0;
        if (out_.size() >= kFlush) {
            Write_Or_Fail(io_, out_.data(), out_.size());
            out_.clear();
        }
    }

    ImageIO& io_;
    std::vector<uint8_t> out_;
    uint8_t block_[kBlock] = {};
    size_t inBlock_ = 0;
    uint32_t bits_ = 0;
    int held_ = 0;
};

int Pixel(const uint8_t* row, int bits, uint32_t x) { return bits == 1 ? row[x / 8] >> (7 - x % 8) & 1 : row[x]; }

// A 16-colour save can code only values below 16.
bool Fits_Sixteen(const ImageDescriptor* image)
{
    for (uint32_t y = image->top; y <= image->bottom; ++y) {
        const uint8_t* row = Image_Row(image, y);
        for (uint32_t x = image->left; x <= image->right; ++x)
            if (row[x] >= 16) return false;
    }
    return true;
}

}  // namespace

int Gif_Save_To(ImageIO& io, ImageDescriptor* image, int flags, int transparentIndex)
{
    const int bits = Image_Bits(image);
    const int tableBits = bits == 1 ? 1 : (flags & GIF_SIXTEEN) ? 4 : 8;
    if (bits == 8 && tableBits == 4) Require(Fits_Sixteen(image), IMG_BAD_ARGUMENT);
    const int codeSize = tableBits == 1 ? 2 : tableBits;
    const int64_t width = Area_Width(image);
    const int64_t rows = Area_Height(image);
    const bool interlaced = flags & GIF_INTERLACED;
    const bool transparent = flags & GIF_TRANSPARENT;

    std::vector<uint8_t> head(13 + 3 * (size_t{1} << tableBits));
    std::memcpy(head.data(), transparent ? "GIF89a" : "GIF87a", 6);
    Put_LE16(&head[6], static_cast<uint32_t>(width));
    Put_LE16(&head[8], static_cast<uint32_t>(rows));
    head[10] = static_cast<uint8_t>(0xF0 | (tableBits - 1));
    const int entries = std::min(1 << tableBits, Palette_Capacity(image));
    for (int i = 0; i < entries; ++i) {
        const uint8_t* e = image->palette + 4 * i;
        head[13 + 3 * size_t(i)] = e[2];
        head[14 + 3 * size_t(i)] = e[1];
        head[15 + 3 * size_t(i)] = e[0];
    }
    if (transparent)
        head.insert(head.end(), {0x21, 0xF9, 0x04, 0x01, 0, 0, static_cast<uint8_t>(transparentIndex), 0});
    uint8_t descriptor[11] = {','};
    Put_LE16(descriptor + 5, static_cast<uint32_t>(width));
    Put_LE16(descriptor + 7, static_cast<uint32_t>(rows));
    descriptor[9] = interlaced ? 0x40 : 0;
    descriptor[10] = static_cast<uint8_t>(codeSize);
    head.insert(head.end(), descriptor, descriptor + sizeof descriptor);
    Write_Or_Fail(io, head.data(), head.size());

    // Every code is codeSize + 1 bits wide: a clear code comes before every
    // group of 2^codeSize - 2 pixels, before a decoder would widen its codes.
    const unsigned clear = 1u << codeSize;
    const int codeWidth = codeSize + 1;
    const int64_t group = int64_t{clear} - 2;
    CodeWriter codes(io);
    int64_t inGroup = group;
    for (int64_t k = 0; k < rows; ++k) {
        const int64_t y = interlaced ? Gif_Interlaced_Row(k, rows) : k;
        const uint8_t* row = Image_Row(image, image->top + y);
        for (uint32_t x = image->left; x <= image->right; ++x) {
            if (inGroup == group) {
                codes.Put(clear, codeWidth);
                inGroup = 0;
            }
            codes.Put(static_cast<unsigned>(Pixel(row, bits, x)), codeWidth);
            ++inGroup;
        }
    }
    codes.Put(clear + 1, codeWidth);
    codes.Finish();
    const uint8_t trailer = ';';
    Write_Or_Fail(io, &trailer, 1);
    return IMG_OK;
}
