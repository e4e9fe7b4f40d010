// The rules every decoder of the library follows for bytes from outside:
//  (i)   every size from a header is computed in 64 bits and bounded before
//        allocation (Checked_Size, Checked_Row_Bytes, Bounded_Buffer);
//  (ii)  a palette reader never writes or reports more entries than the
//        destination's table holds (Palette_Capacity);
//  (iii) a file whose depth does not pair with the destination is refused
//        with -26 (Require_Depth);
//  (iv)  reads are bounded by the bytes held (ByteCursor, Read_Or_Fail) and
//        writes by the row and area;
//  (v)   table selectors and offsets are validated before use (Require);
//  (vi)  every write is checked (Write_Or_Fail).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/image_io.h"

// No single buffer derived from a file header may exceed the caller's size
// limit (ImageSizeLimit); the object reads the limit in force wherever it is
// compared or divided.
struct DecodeLimit {
    operator uint64_t() const { return ImageSizeLimit(); }
};
inline constexpr DecodeLimit kMaxDecodeBytes{};
// Widths and heights of any format stay below 2^31.
inline constexpr int64_t kMaxDimension = 0x7FFFFFFF;

// a * b + c when it stays within kMaxDecodeBytes; throws `code` otherwise.
uint64_t Checked_Size(uint64_t a, uint64_t b, uint64_t c = 0, int code = IMG_TOO_LARGE);
// Bytes of a row of `width` pixels of `bits` each, rounded up to a multiple
// of `align` bytes; throws `code` for a width of 0 or an oversized row.
uint64_t Checked_Row_Bytes(uint64_t width, uint64_t bits, uint64_t align, int code);
// A zero-filled buffer of n bytes; -15 above kMaxDecodeBytes.
std::vector<uint8_t> Bounded_Buffer(uint64_t n);

// Entries the image's colour table holds (0 without one, at most 256).
int Palette_Capacity(const ImageDescriptor* image);
// The image's depth (biBitCount).
int Image_Bits(const ImageDescriptor* image);
// Throws -26 unless the image has `bits` per pixel.
void Require_Depth(const ImageDescriptor* image, int bits);
// Throws `code` (with `detail`) unless `condition` holds.
inline void Require(bool condition, int code, int detail = 0)
{
    if (!condition) Fail(code, detail);
}

// Reads exactly n bytes or throws `code` (with `detail`).
void Read_Or_Fail(ImageIO& io, void* destination, size_t n, int code, int detail = 0);
// Writes exactly n bytes or throws -3.
void Write_Or_Fail(ImageIO& io, const void* source, size_t n);
// Seeks to an absolute position or throws `code` (with `detail`).
void Seek_Or_Fail(ImageIO& io, int64_t position, int code, int detail = 0);

// A read cursor over bytes held in memory: every read is checked against
// what is left.
class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Left() const { return size_ - position_; }
    size_t Position() const { return position_; }
    bool Has(size_t n) const { return n <= Left(); }
    // The next n bytes (advancing past them), or null when fewer are held.
    const uint8_t* Take(size_t n)
    {
        if (!Has(n)) return nullptr;
        const uint8_t* p = data_ + position_;
        position_ += n;
        return p;
    }
    // The next byte, or -1 when none is left.
    int Next()
    {
        if (position_ >= size_) return -1;
        return data_[position_++];
    }
    bool Skip(size_t n) { return Take(n) != nullptr; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};
