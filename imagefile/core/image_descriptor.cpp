#include "imagefile/core/image_descriptor.h"

#include <cstdlib>
#include <cstring>

#include "imagefile/core/block_registry.h"
#include "imagefile/core/image_errors.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/core/untrusted_input.h"

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER must be 40 bytes");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD must be 4 bytes");

namespace {

int Depth(const ImageDescriptor* image) { return image->header->biBitCount; }

}  // namespace

void ClearDescriptor(ImageDescriptor* image) { std::memset(image, 0, sizeof *image); }

int GrayStep(int bits)
{
    if (bits <= 0) return 255;
    if (bits > 8) return 1;
    return 255 / ((1 << bits) - 1);
}

int PaletteColorCount(const BITMAPINFOHEADER* header)
{
    if (header->biClrUsed != 0) return static_cast<int>(header->biClrUsed);
    if (header->biBitCount < 16) return 1 << header->biBitCount;
    return 0;
}

int SyncDibColorTable(ImageDescriptor*) { return 0; }

namespace {

// The block of an image: its depth as held, colour count and sizes.
struct BlockPlan {
    int bits = 0;
    int colors = 0;
    uint64_t rowBytes = 0;
    uint64_t pixelBytes = 0;
    uint64_t total = 0;
};

// 0, or the code AllocateImage returns without allocating.
int Plan_Block(int width, int height, int bitsPerPixel, BlockPlan* plan)
{
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
        bitsPerPixel != 24)
        return IMG_BAD_DEPTH;
    plan->bits = bitsPerPixel == 4 ? 8 : bitsPerPixel;
    if (width <= 0 || height <= 0) return IMG_BAD_ARGUMENT;
    plan->colors = plan->bits < 16 ? 1 << plan->bits : 0;
    plan->rowBytes = (uint64_t(width) * uint64_t(plan->bits) + 31) / 8 & ~uint64_t{3};
    plan->pixelBytes = plan->rowBytes * uint64_t(height);
    plan->total = 40 + 4 * uint64_t(plan->colors) + plan->pixelBytes;
    // rowBytes and biSizeImage are 32-bit fields of the header.
    if (plan->total > kMaxDecodeBytes || plan->pixelBytes > 0xFFFFFFFFu) return IMG_TOO_LARGE;
    return IMG_OK;
}

}  // namespace

uint64_t Image_Pixel_Bytes(int width, int height, int bitsPerPixel)
{
    BlockPlan plan;
    (void)Plan_Block(width, height, bitsPerPixel, &plan);
    return plan.pixelBytes;
}

int AllocateImage(ImageDescriptor* image, int width, int height, int bitsPerPixel)
{
    ClearDescriptor(image);
    BlockPlan plan;
    if (const int refused = Plan_Block(width, height, bitsPerPixel, &plan); refused != IMG_OK) return refused;
    auto* block = static_cast<uint8_t*>(Allocate_Block(plan.total));
    if (!block) return IMG_NO_MEMORY;

    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block);
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<uint16_t>(plan.bits);
    header->biSizeImage = static_cast<uint32_t>(plan.pixelBytes);
    header->biClrUsed = header->biClrImportant = static_cast<uint32_t>(plan.colors);
    image->header = header;
    image->palette = block + 40;
    image->pixels = block + 40 + 4 * plan.colors;
    image->rowBytes = static_cast<int32_t>(plan.rowBytes);
    image->right = static_cast<uint32_t>(width - 1);
    image->bottom = static_cast<uint32_t>(height - 1);
    SetGrayPalette(image);
    return IMG_OK;
}

void FreeImage(ImageDescriptor* image)
{
    if (image->header) {
        if (!Is_Live_Range(image->header, 40)) return;
        Free_Block(image->header);
    }
    ClearDescriptor(image);
}

int CheckImage(ImageDescriptor* image, unsigned depthMask)
{
    if (!image->pixels || !Is_Live_Range(image->pixels, 1)) return IMG_UNREADABLE_PIXELS;
    if (!image->header) return IMG_BAD_ARGUMENT;
    if (image->left > image->right) std::swap(image->left, image->right);
    if (image->top > image->bottom) std::swap(image->top, image->bottom);
    const BITMAPINFOHEADER* h = image->header;
    const int bits = h->biBitCount;
    const uint32_t maxColumns = bits == 1 ? 65535 : 32768;
    if (int64_t{image->right} >= h->biWidth || image->right >= maxColumns ||
        int64_t{image->bottom} >= h->biHeight || image->bottom >= 32768)
        return IMG_BAD_ARGUMENT;
    if (int64_t{bits} * h->biWidth / 8 > image->rowBytes) return IMG_BAD_ARGUMENT;
    // A block of ours must hold every row the header claims.
    if (Is_Live_Range(image->header, 40) &&
        !Is_Live_Range(image->pixels, uint64_t(image->rowBytes) * uint64_t(h->biHeight)))
        return IMG_BAD_ARGUMENT;
    if (h->biCompression != 0) return IMG_COMPRESSED_PIXELS;
    if (bits >= 32 || !(depthMask >> bits & 1u)) return IMG_BAD_DEPTH;
    return IMG_OK;
}

int CheckImage8or24(ImageDescriptor* image) { return CheckImage(image, 1u << 8 | 1u << 24); }
int CheckImage1or8or24(ImageDescriptor* image) { return CheckImage(image, 1u << 1 | 1u << 8 | 1u << 24); }
int CheckImage1or8or16or24(ImageDescriptor* image)
{
    return CheckImage(image, 1u << 1 | 1u << 8 | 1u << 16 | 1u << 24);
}

void SetGrayPalette(ImageDescriptor* image)
{
    if (!image->header) return;
    const int bits = Depth(image);
    if (bits == 16) {
        image->flags = IMG_GRAY_SCALE;
        return;
    }
    if (bits < 1 || bits > 8 || !image->palette) return;
    image->flags |= IMG_GRAY_SCALE;
    const int capacity = Palette_Capacity(image);
    image->colorCount = std::min(PaletteColorCount(image->header), capacity);
    const int step = GrayStep(bits);
    for (int i = 0; i < image->colorCount; ++i) {
        uint8_t* entry = image->palette + 4 * i;
        entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i * step);
        entry[3] = 0;
    }
}

int IsGrayImage(const ImageDescriptor* image)
{
    if (!image->header) return 0;
    const int bits = Depth(image);
    if (bits == 16 && image->flags == IMG_GRAY_SCALE) return 1;
    if (image->colorCount <= 0 || !image->palette || bits > 16) return 0;
    if (image->colorCount > Palette_Capacity(image)) return 0;
    const int step = GrayStep(bits);
    for (int i = 0; i < image->colorCount; ++i) {
        const uint8_t* entry = image->palette + 4 * i;
        if (entry[0] != entry[1] || entry[1] != entry[2]) return 0;
    }
    for (int i = 0; i < image->colorCount; ++i)
        if (image->palette[4 * i + 2] != i * step) return 0;
    return 1;
}

void FreeImageMemory(void* block) { std::free(block); }
