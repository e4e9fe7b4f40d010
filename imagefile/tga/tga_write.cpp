#include <cstring>
#include <vector>

#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/tga/tga_codec.h"
#include "imagefile/core/untrusted_input.h"

namespace {

constexpr size_t kFlush = 131072;
constexpr size_t kIdLength = 46;

void Flush_Literal(const uint8_t* pixels, size_t count, std::vector<uint8_t>& out)
{
    if (count == 0) return;
    out.push_back(static_cast<uint8_t>(count - 1));
    out.insert(out.end(), pixels, pixels + 3 * count);
}

}  // namespace

void Tga_Encode_Row(const uint8_t* row, size_t n, std::vector<uint8_t>& out)
{
    size_t at = 0;
    while (at < n) {
        const size_t chunk = n - at <= 127 ? n - at : 128;
        const uint8_t* p = row + 3 * at;
        size_t runs[128];
        size_t k = 0;
        for (size_t i = 0; i < chunk;) {
            size_t j = i + 1;
            while (j < chunk && std::memcmp(p + 3 * j, p + 3 * i, 3) == 0) ++j;
            runs[k++] = j - i;
            i = j;
        }
        // Single pixels between short runs join one literal packet.
        size_t pos = 0, literal = 0;
        for (size_t j = 0; j < k;) {
            if (runs[j] == 1) {
                if (j + 1 < k && runs[j + 1] == 1) {
                    literal += 2, pos += 2, j += 2;
                    continue;
                }
                if (j + 2 < k && runs[j + 1] == 2 && runs[j + 2] == 1) {
                    literal += 3, pos += 3, j += 2;
                    continue;
                }
                literal += 1, pos += 1, j += 1;
                Flush_Literal(p + 3 * (pos - literal), literal, out);
                literal = 0;
                continue;
            }
            Flush_Literal(p + 3 * (pos - literal), literal, out);
            literal = 0;
            out.push_back(static_cast<uint8_t>(127 + runs[j]));
            out.insert(out.end(), p + 3 * pos, p + 3 * pos + 3);
            pos += runs[j];
            j += 1;
        }
        Flush_Literal(p + 3 * (pos - literal), literal, out);
        at += chunk;
    }
}

int Tga_Save_To(ImageIO& io, ImageDescriptor* image, int rle)
{
    if (rle != 0 && rle != 1) return IMG_BAD_ARGUMENT;
    const int64_t width = Area_Width(image);
    const int64_t rows = Area_Height(image);
    uint8_t head[18 + kIdLength] = {uint8_t{kIdLength}, 0, uint8_t(rle ? 10 : 2)};
    Put_LE16(head + 12, static_cast<uint32_t>(width));
    Put_LE16(head + 14, static_cast<uint32_t>(rows));
    head[16] = 24;
    std::memcpy(head + 18, "Voduve Image", 12);
    Write_Or_Fail(io, head, sizeof head);

    const size_t rowBytes = 3 * size_t(width);
    std::vector<uint8_t> out;
    out.reserve(kFlush + rowBytes + rowBytes / 128 + 8);
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* row = Image_Row(image, image->bottom - r) + 3 * size_t(image->left);
        if (rle)
            Tga_Encode_Row(row, size_t(width), out);
        else
            out.insert(out.end(), row, row + rowBytes);
        if (out.size() >= kFlush) {
            Write_Or_Fail(io, out.data(), out.size());
            out.clear();
        }
    }
    uint8_t footer[26] = {};
    std::memcpy(footer + 8, "TRUEVISION-XFILE.", 18);
    out.insert(out.end(), footer, footer + sizeof footer);
    Write_Or_Fail(io, out.data(), out.size());
    return IMG_OK;
}
