#include <algorithm>
#include <cstring>

#include "imagefile/core/bit_copy.h"
#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/pcx/pcx_codec.h"
#include "imagefile/core/untrusted_input.h"

namespace {

constexpr size_t kFlush = 65536;

void Put_Rgb(uint8_t* out, const uint8_t* palette, int n)
{
    for (int i = 0; i < n; ++i) {
        out[3 * i] = palette[4 * i + 2];
        out[3 * i + 1] = palette[4 * i + 1];
        out[3 * i + 2] = palette[4 * i];
    }
}

}  // namespace

void Pcx_Encode_Line(const uint8_t* line, size_t n, std::vector<uint8_t>& out)
{
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 63 && line[i + run] == line[i]) ++run;
        if (run == 1 && line[i] < 0xC0)
            out.push_back(line[i]);
        else
            out.insert(out.end(), {static_cast<uint8_t>(0xC0 + run), line[i]});
        i += run;
    }
}

int Pcx_Save_To(ImageIO& io, ImageDescriptor* image)
{
    const int bits = Image_Bits(image);
    const int64_t width = Area_Width(image);
    const int64_t rows = Area_Height(image);
    const int colors = std::max(0, std::min(image->colorCount, Palette_Capacity(image)));
    size_t lineBytes = bits == 8 ? size_t(width) : size_t(width + 7) / 8;
    lineBytes += lineBytes & 1;

    uint8_t h[128] = {10, uint8_t(colors > 0 ? 5 : 3), 1, uint8_t(bits)};
    Put_LE16(h + 4, image->left);
    Put_LE16(h + 6, image->top);
    Put_LE16(h + 8, image->right);
    Put_LE16(h + 10, image->bottom);
    Put_LE16(h + 12, 640);
    Put_LE16(h + 14, 480);
    if (colors <= 16) Put_Rgb(h + 16, image->palette, colors);
    h[65] = 1;
    Put_LE16(h + 66, static_cast<uint32_t>(lineBytes));
    Put_LE16(h + 68, 1);
    Write_Or_Fail(io, h, sizeof h);

    std::vector<uint8_t> line(lineBytes), out;  // the padding byte stays 0
    out.reserve(kFlush + 2 * lineBytes + 2);
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* row = Image_Row(image, image->top + r);
        if (bits == 1)
            ExtractBits(line.data(), row + image->left / 8, image->left, unsigned(width));
        else
            std::memcpy(line.data(), row + image->left, size_t(width));
        Pcx_Encode_Line(line.data(), lineBytes, out);
        if (out.size() >= kFlush) {
            Write_Or_Fail(io, out.data(), out.size());
            out.clear();
        }
    }
    // 8-bit files keep their colours in the 256-entry table after the
    // pixels, where readers of 8-bit files look for them.
    if (bits == 8 && colors > 0) {
        uint8_t trailer[769] = {12};
        Put_Rgb(trailer + 1, image->palette, std::min(colors, 256));
        out.insert(out.end(), trailer, trailer + sizeof trailer);
    }
    Write_Or_Fail(io, out.data(), out.size());
    return IMG_OK;
}
