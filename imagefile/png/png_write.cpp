#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/png/png_codec.h"
#include "imagefile/core/untrusted_input.h"

namespace {

constexpr size_t kIdatSize = 8192;

void Write_Chunk(ImageIO& io, const char* type, const uint8_t* data, size_t n, int detail = 0)
{
    uint8_t head[8];
    Put_BE32(head, static_cast<uint32_t>(n));
    std::memcpy(head + 4, type, 4);
    uint8_t tail[4];
    Put_BE32(tail, Png_Crc(Png_Crc(0, head + 4, 4), data, n));
    if (!io.Write_All(head, 8) || (n && !io.Write_All(data, n)) || !io.Write_All(tail, 4))
        Fail(IMG_SHORT_WRITE, detail);
}

// Filters `raw` (n bytes) against the previous raw row into out[1..n] and
// stores the filter type in out[0].
void Filter(int type, const uint8_t* raw, const uint8_t* previous, size_t n, size_t bpp, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(type);
    uint8_t* o = out + 1;
    for (size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? raw[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
        int predictor = 0;
        switch (type) {
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) / 2; break;
        case 4: predictor = Png_Paeth(a, b, c); break;
        default: break;
        }
        o[i] = static_cast<uint8_t>(raw[i] - predictor);
    }
}

uint64_t Score(const uint8_t* filtered, size_t n)
{
    uint64_t sum = 0;
    for (size_t i = 1; i <= n; ++i) sum += std::min<unsigned>(filtered[i], 256u - filtered[i]);
    return sum;
}

class Deflater {
public:
    Deflater(ImageIO& io, int strategy) : io_(io)
    {
        std::memset(&z_, 0, sizeof z_);
        if (deflateInit2(&z_, 6, Z_DEFLATED, 15, 8, strategy) != Z_OK) Fail(IMG_NO_MEMORY, png_zlib_init);
        z_.next_out = out_;
        z_.avail_out = kIdatSize;
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void Add(const uint8_t* bytes, size_t n) { Run(bytes, n, Z_NO_FLUSH); }
    void Finish()
    {
        Run(nullptr, 0, Z_FINISH);
        if (z_.avail_out < kIdatSize) Flush();
    }

private:
    void Run(const uint8_t* bytes, size_t n, int flush)
    {
        z_.next_in = const_cast<Bytef*>(bytes);
        z_.avail_in = static_cast<uInt>(n);
        for (;;) {
            const int status = deflate(&z_, flush);
            if (status == Z_STREAM_ERROR) Fail(IMG_PNG_DEFLATE_FAILED, png_deflate_failed);
            if (z_.avail_out == 0) {
                Flush();
                continue;
            }
            if (flush == Z_FINISH ? status == Z_STREAM_END : z_.avail_in == 0) return;
            if (status != Z_OK && status != Z_BUF_ERROR) Fail(IMG_PNG_DEFLATE_FAILED, png_deflate_failed);
        }
    }
    void Flush()
    {
        Write_Chunk(io_, "IDAT", out_, kIdatSize - z_.avail_out, png_idat_write);
        z_.next_out = out_;
        z_.avail_out = kIdatSize;
    }

    ImageIO& io_;
    z_stream z_;
    uint8_t out_[kIdatSize];
};

}  // namespace

int Png_Save_To(ImageIO& io, ImageDescriptor* image, int option)
{
    const int bits = Image_Bits(image);
    const bool grey = bits == 8 && (image->flags & IMG_GRAY_SCALE);
    const int colorType = bits == 24 ? 2 : grey ? 0 : 3;
    const int depth = bits == 1 ? 1 : 8;
    if (Png_Image_Id(colorType, depth) < 0 || (bits != 1 && bits != 8 && bits != 24)) Fail(IMG_PNG_ERROR, png_bad_pairing);
    const uint32_t width = static_cast<uint32_t>(Area_Width(image));
    const uint32_t rows = static_cast<uint32_t>(Area_Height(image));
    const bool interlace = option & 1;
    // Filter type to use, or -1 to choose per row.
    int filter = 0;
    if (colorType != 3) {
        const int v = option <= 11 ? option >> 1 & 7 : 1;
        filter = v == 0 ? -1 : v <= 5 ? v - 1 : 0;
    }

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Write_Or_Fail(io, kSignature, 8);
    uint8_t header[13] = {};
    Put_BE32(header, width);
    Put_BE32(header + 4, rows);
    header[8] = static_cast<uint8_t>(depth);
    header[9] = static_cast<uint8_t>(colorType);
    header[12] = interlace ? 1 : 0;
    Write_Chunk(io, "IHDR", header, 13);
    if (colorType == 3) {
        // An empty colour table would make an invalid file: then the whole table is written.
        const int capacity = Palette_Capacity(image);
        const int colors = image->colorCount > 0 ? std::min(image->colorCount, capacity) : capacity;
        std::vector<uint8_t> plte(3 * size_t(colors));
        for (int i = 0; i < colors; ++i)
            for (int c = 0; c < 3; ++c) plte[3 * size_t(i) + size_t(c)] = image->palette[4 * i + 2 - c];
        Write_Chunk(io, "PLTE", plte.data(), plte.size());
    }

    Deflater deflater(io, filter == 0 ? Z_DEFAULT_STRATEGY : Z_FILTERED);
    const size_t pixelBytes = bits == 24 ? 3 : 1;
    const size_t lineBytes = (size_t(width) * size_t(bits) + 7) / 8;
    std::vector<uint8_t> raw(lineBytes), previous(lineBytes), out(lineBytes + 1), best(lineBytes + 1);
    const int passes = interlace ? 7 : 1;
    for (int p = 0; p < passes; ++p) {
        const PngPass pass = interlace ? kAdam7[p] : kNoInterlace;
        if (width <= uint32_t(pass.x0)) continue;
        const size_t count = (width - size_t(pass.x0) + size_t(pass.dx) - 1) / size_t(pass.dx);
        const size_t n = (count * size_t(bits) + 7) / 8;
        std::fill(previous.begin(), previous.end(), uint8_t{0});
        for (uint32_t r = uint32_t(pass.y0); r < rows; r += uint32_t(pass.dy)) {
            const uint8_t* src = Image_Row(image, int64_t{image->top} + r);
            if (bits == 1) {
                std::fill(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n), uint8_t{0});
                for (size_t k = 0; k < count; ++k) {
                    const size_t bit = image->left + size_t(pass.x0) + k * size_t(pass.dx);
                    if (src[bit / 8] >> (7 - bit % 8) & 1) raw[k / 8] = static_cast<uint8_t>(raw[k / 8] | 0x80u >> (k % 8));
                }
            } else if (bits == 8) {
                for (size_t k = 0; k < count; ++k) raw[k] = src[image->left + pass.x0 + k * size_t(pass.dx)];
            } else {
                for (size_t k = 0; k < count; ++k) {
                    const uint8_t* s = src + 3 * (image->left + pass.x0 + k * size_t(pass.dx));
                    raw[3 * k] = s[2], raw[3 * k + 1] = s[1], raw[3 * k + 2] = s[0];
                }
            }
            if (filter >= 0) {
                Filter(filter, raw.data(), previous.data(), n, pixelBytes, out.data());
                deflater.Add(out.data(), n + 1);
            } else {
                uint64_t lowest = UINT64_MAX;
                for (int type = 0; type < 5; ++type) {
                    Filter(type, raw.data(), previous.data(), n, pixelBytes, out.data());
                    const uint64_t score = Score(out.data(), n);
                    if (score < lowest) lowest = score, best.swap(out);
                }
                deflater.Add(best.data(), n + 1);
            }
            std::copy(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n), previous.begin());
        }
    }
    deflater.Finish();
    Write_Chunk(io, "IEND", nullptr, 0);
    return IMG_OK;
}
