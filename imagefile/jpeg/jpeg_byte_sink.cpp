#include <cstring>

#include "imagefile/core/codec_error.h"
#include "imagefile/jpeg/jpeg_writer.h"

void JpegByteSink::Bytes(const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (used_ + n > kSize) Flush();
    if (n > kSize) {
        if (!io_.Write_All(p, n)) Fail(IMG_SHORT_WRITE, JPEG_SHORT_WRITE);
        return;
    }
    std::memcpy(buffer_.data() + used_, p, n);
    used_ += n;
}

void JpegByteSink::Flush()
{
    if (used_ != 0 && !io_.Write_All(buffer_.data(), used_)) Fail(IMG_SHORT_WRITE, JPEG_SHORT_WRITE);
    used_ = 0;
}

void JpegQuantFromQuality(int quality, const std::uint8_t* base, JpegQuantTable& table)
{
    quality = quality <= 0 ? 1 : quality > 100 ? 100 : quality;
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    table.wide = false;
    for (int k = 0; k < 64; ++k) {
        int t = (base[k] * scale + 50) / 100;
        if (t <= 0) t = 1;
        // The largest quantiser whose stored value (8 x t) fits 15 bits, so
        // that the table written is the one used.
        if (t > 4095) t = 4095;
        if (t > 255) table.wide = true;
        table.divisors[k] = static_cast<std::uint16_t>(8 * t);
        table.reciprocals[k] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) / (8 * t) + 1);
    }
}

void WriteJpegHuffTable(JpegByteSink& sink, int tcTh, const std::uint8_t counts[16],
                        const std::uint8_t* values)
{
    int n = 0;
    for (int i = 0; i < 16; ++i) n += counts[i];
    sink.Word(0xFFC4);
    sink.Word(n + 19);
    sink.Byte(tcTh);
    sink.Bytes(counts, 16);
    sink.Bytes(values, static_cast<std::size_t>(n));
}
