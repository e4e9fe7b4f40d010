// YCbCr <-> RGB with 16-bit fixed-point factors; the reader looks its terms
// up in tables built once.
#include "imagefile/jpeg/jpeg_codec.h"
#include "imagefile/jpeg/jpeg_color_loop.h"
#include "imagefile/jpeg/jpeg_kernels.h"

namespace {

struct YccTables {
    std::int16_t crToR[256];
    std::int16_t cbToB[256];
    std::int32_t crToG[256];
    std::int32_t cbToG[256];
    constexpr YccTables() : crToR(), cbToB(), crToG(), cbToG()
    {
        for (int i = 0; i < 256; ++i) {
            const int x = i - 128;
            // Division truncates toward zero.
            crToR[i] = static_cast<std::int16_t>((91881 * x + 32768) / 65536);
            cbToB[i] = static_cast<std::int16_t>((116130 * x + 32768) / 65536);
            crToG[i] = 32768 - 46802 * x;
            cbToG[i] = -22554 * x;
        }
    }
};
constexpr YccTables kYcc;

}  // namespace

void JpegYccToBgrPortable(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                  std::uint8_t* bgr, int n)
{
    const std::uint8_t* limit = kJpegSampleLimit;
    for (int i = 0; i < n; ++i, bgr += 3) {
        const int yy = y[i];
        const int b = cb[i], r = cr[i];
        bgr[0] = limit[yy + kYcc.cbToB[b]];
        bgr[1] = limit[yy + ((kYcc.cbToG[b] + kYcc.crToG[r]) >> 16)];
        bgr[2] = limit[yy + kYcc.crToR[r]];
    }
}

void JpegYccToBgrHalfChromaPortable(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                            std::uint8_t* bgr, int n)
{
    const std::uint8_t* limit = kJpegSampleLimit;
    // Each chroma pair's terms serve two pixels.
    for (int pairs = n / 2; pairs > 0; --pairs, y += 2, bgr += 6) {
        const int b = *cb++, r = *cr++;
        const int toB = kYcc.cbToB[b], toG = (kYcc.cbToG[b] + kYcc.crToG[r]) >> 16, toR = kYcc.crToR[r];
        const int y0 = y[0], y1 = y[1];
        bgr[0] = limit[y0 + toB];
        bgr[1] = limit[y0 + toG];
        bgr[2] = limit[y0 + toR];
        bgr[3] = limit[y1 + toB];
        bgr[4] = limit[y1 + toG];
        bgr[5] = limit[y1 + toR];
    }
    if (n & 1) JpegYccToBgrPortable(y, cb, cr, bgr, 1);
}

void JpegBgrToYccPortable(const std::uint8_t* bgr, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                          int n)
{
    BgrToYccLoop(bgr, y, cb, cr, n);
}

void JpegYccToBgr(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                  std::uint8_t* bgr, int n)
{
    if (JpegUseAvx2()) JpegYccToBgrAvx2(y, cb, cr, bgr, n);
    else JpegYccToBgrPortable(y, cb, cr, bgr, n);
}

void JpegYccToBgrHalfChroma(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                            std::uint8_t* bgr, int n)
{
    if (JpegUseAvx2()) JpegYccToBgrHalfChromaAvx2(y, cb, cr, bgr, n);
    else JpegYccToBgrHalfChromaPortable(y, cb, cr, bgr, n);
}

void JpegBgrToYcc(const std::uint8_t* bgr, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, int n)
{
    if (JpegUseAvx2()) JpegBgrToYccAvx2(bgr, y, cb, cr, n);
    else BgrToYccLoop(bgr, y, cb, cr, n);
}
