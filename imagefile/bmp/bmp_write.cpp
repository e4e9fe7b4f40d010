#include <algorithm>
#include <cstring>

#include "imagefile/core/bit_copy.h"
#include "imagefile/bmp/bmp_codec.h"
#include "imagefile/bmp/bmp_file.h"
#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/core/untrusted_input.h"

void CountRuns(uint8_t* runs, const uint8_t* bytes, int n)
{
    int count = 0;
    int i = 0;
    while (i < n) {
        int j = i + 1;
        while (j < n && bytes[j] == bytes[i]) ++j;
        if (j == n) {
            Put_LE32(runs + count, static_cast<uint32_t>(j - i));
            return;
        }
        runs[count++] = static_cast<uint8_t>(j - i);
        i = j;
    }
    Put_LE32(runs + count, 0);
}

namespace {

void Flush_Literal(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out)
{
    if (count == 0) return;
    if (count < 3) {
        for (size_t i = 0; i < count; ++i) out.insert(out.end(), {uint8_t{1}, bytes[i]});
        return;
    }
    out.insert(out.end(), {uint8_t{0}, static_cast<uint8_t>(count)});
    out.insert(out.end(), bytes, bytes + count);
    if (count & 1) out.push_back(0);
}

}  // namespace

void Bmp_Encode_Rle8_Row(const uint8_t* row, size_t n, std::vector<uint8_t>& out)
{
    size_t at = 0;
    while (at < n) {
        const size_t chunk = n - at <= 254 ? n - at : 255;
        const uint8_t* bytes = row + at;
        uint8_t runs[255 + 3];
        CountRuns(runs, bytes, static_cast<int>(chunk));
        // Run lengths up to the one stored as 32 bits, whose upper bytes are 0.
        size_t k = 0;
        while (k < chunk && runs[k] != 0) ++k;

        size_t pos = 0, literal = 0;
        for (size_t j = 0; j < k;) {
            if (runs[j] == 1) {
                if (j + 1 < k && runs[j + 1] == 1) {
                    literal += 2, pos += 2, j += 2;
                    continue;
                }
                literal += 1, pos += 1, j += 1;
                Flush_Literal(bytes + pos - literal, literal, out);
                literal = 0;
                continue;
            }
            Flush_Literal(bytes + pos - literal, literal, out);
            literal = 0;
            out.insert(out.end(), {runs[j], bytes[pos]});
            pos += runs[j];
            j += 1;
        }
        Flush_Literal(bytes + pos - literal, literal, out);
        at += chunk;
    }
    out.insert(out.end(), {uint8_t{0}, uint8_t{0}});
}

int Bmp_Save_To(ImageIO& io, ImageDescriptor* image, int rle)
{
    const int bits = Image_Bits(image);
    if (rle != 0 && rle != 1) return IMG_BAD_ARGUMENT;
    if (rle && bits != 8) return IMG_UNSUPPORTED;
    const uint32_t width = static_cast<uint32_t>(Area_Width(image));
    const uint32_t rows = static_cast<uint32_t>(Area_Height(image));

    Seek_Or_Fail(io, 54, IMG_SHORT_WRITE);
    const int colors = std::max(0, std::min({PaletteColorCount(image->header), image->colorCount, Palette_Capacity(image)}));
    std::vector<uint8_t> table(4 * size_t(colors));
    for (int i = 0; i < colors; ++i) {
        std::memcpy(&table[4 * size_t(i)], image->palette + 4 * i, 3);
        table[4 * size_t(i) + 3] = 0;
    }
    Write_Or_Fail(io, table.data(), table.size());
    const uint32_t offBits = 54 + 4 * uint32_t(colors);

    const size_t fileRow = (uint64_t(width) * uint64_t(bits) + 31) / 8 & ~uint64_t{3};
    const size_t taken = bits == 1 ? (width + 7) / 8 : size_t(bits / 8) * width;
    std::vector<uint8_t> row(fileRow + 1);
    std::vector<uint8_t> out;
    out.reserve(98304 + 2 * fileRow + 8);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* src = Image_Row(image, int64_t{image->bottom} - r);
        std::fill(row.begin(), row.end(), uint8_t{0});
        if (bits == 1)
            ExtractBits(row.data(), src + image->left / 8, image->left, width);
        else
            std::memcpy(row.data(), src + size_t(bits / 8) * image->left, taken);
        if (rle)
            Bmp_Encode_Rle8_Row(row.data(), fileRow, out);
        else
            out.insert(out.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(fileRow));
        if (out.size() >= 98304) {
            Write_Or_Fail(io, out.data(), out.size());
            out.clear();
        }
    }
    if (rle) out.insert(out.end(), {uint8_t{0}, uint8_t{1}});
    Write_Or_Fail(io, out.data(), out.size());

    const int64_t fileSize = io.Position();
    Require(fileSize >= offBits && fileSize <= 0xFFFFFFFF, IMG_SHORT_WRITE);
    uint8_t head[54] = {'B', 'M'};
    Put_LE32(head + 2, static_cast<uint32_t>(fileSize));
    Put_LE32(head + 10, offBits);
    Put_LE32(head + 14, 40);
    Put_LE32(head + 18, width);
    Put_LE32(head + 22, rows);
    Put_LE16(head + 26, 1);
    Put_LE16(head + 28, static_cast<uint32_t>(bits));
    Put_LE32(head + 30, rle ? 1 : 0);
    Put_LE32(head + 34, static_cast<uint32_t>(fileSize) - offBits);
    Put_LE32(head + 46, static_cast<uint32_t>(colors));
    Put_LE32(head + 50, static_cast<uint32_t>(colors));
    Seek_Or_Fail(io, 0, IMG_SHORT_WRITE);
    Write_Or_Fail(io, head, sizeof head);
    return IMG_OK;
}
