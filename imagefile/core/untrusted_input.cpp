#include "imagefile/core/untrusted_input.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

uint64_t Checked_Size(uint64_t a, uint64_t b, uint64_t c, int code)
{
    const uint64_t limit = kMaxDecodeBytes;
    if (b != 0 && a > limit / b) Fail(code);
    const uint64_t product = a * b;
    if (c > limit - product) Fail(code);
    return product + c;
}

uint64_t Checked_Row_Bytes(uint64_t width, uint64_t bits, uint64_t align, int code)
{
    if (width == 0 || bits == 0 || width > uint64_t(kMaxDimension) || bits > 64) Fail(code);
    const uint64_t bytes = (width * bits + 7) / 8;
    const uint64_t rounded = (bytes + align - 1) / align * align;
    if (rounded > kMaxDecodeBytes) Fail(code);
    return rounded;
}

std::vector<uint8_t> Bounded_Buffer(uint64_t n)
{
    if (n > kMaxDecodeBytes) Fail(IMG_TOO_LARGE);
    return std::vector<uint8_t>(static_cast<size_t>(n));
}

int Palette_Capacity(const ImageDescriptor* image)
{
    if (!image->header || !image->palette) return 0;
    int64_t capacity = std::min(PaletteColorCount(image->header), 256);
    // The table lies between the header and the pixels in a block of ours.
    if (image->pixels > image->palette) capacity = std::min<int64_t>(capacity, (image->pixels - image->palette) / 4);
    return static_cast<int>(std::max<int64_t>(capacity, 0));
}

int Image_Bits(const ImageDescriptor* image) { return image->header->biBitCount; }

void Require_Depth(const ImageDescriptor* image, int bits) { Require(Image_Bits(image) == bits, IMG_BAD_DEPTH); }

void Read_Or_Fail(ImageIO& io, void* destination, size_t n, int code, int detail)
{
    if (!io.Read_All(destination, n)) Fail(code, detail);
}

void Write_Or_Fail(ImageIO& io, const void* source, size_t n)
{
    if (!io.Write_All(source, n)) Fail(IMG_SHORT_WRITE);
}

void Seek_Or_Fail(ImageIO& io, int64_t position, int code, int detail)
{
    if (io.Seek(position, ImageIO::from_start) != position) Fail(code, detail);
}

namespace {

// 0 while the default holds.
std::atomic<uint64_t> size_limit{0};

uint64_t Default_Size_Limit()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const uint64_t half = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) / 2 : 0;
    return std::max(half, uint64_t{1} << 30);
}

}  // namespace

uint64_t ImageSizeLimit(void)
{
    const uint64_t set = size_limit.load(std::memory_order_relaxed);
    if (set != 0) return set;
    static const uint64_t fallback = Default_Size_Limit();
    return fallback;
}

uint64_t SetImageSizeLimit(uint64_t bytes)
{
    const uint64_t previous = ImageSizeLimit();
    size_limit.store(bytes, std::memory_order_relaxed);
    return previous;
}
