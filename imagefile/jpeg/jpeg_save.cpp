// JPEG writing: the area of interest of an 8- or 24-bit image as a JFIF
// file, baseline with the standard tables, progressive, or sequential with
// optimised tables.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imagefile/core/codec_error.h"
#include "imagefile/core/format_lock.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/jpeg/jpeg.h"
#include "imagefile/jpeg/jpeg_source.h"
#include "imagefile/jpeg/jpeg_writer.h"
#include "imagefile/core/untrusted_input.h"

namespace {

void WriteHeaders(JpegByteSink& sink, const JpegEncodeState& st, const JpegQuantTable* quant,
                  int width, int height)
{
    static const std::uint8_t app0[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0,
                                        1,    1,    0,    0,    1, 0,  1,   0,   0};
    sink.Bytes(app0, sizeof app0);
    const int tables = st.components == 3 ? 2 : 1;
    bool wide = false;
    for (int t = 0; t < tables; ++t) {
        const JpegQuantTable& q = quant[t];
        wide = wide || q.wide;
        sink.Word(0xFFDB);
        sink.Word(q.wide ? 131 : 67);
        sink.Byte((q.wide ? 0x10 : 0) | t);
        for (int k = 0; k < 64; ++k) {
            const int v = q.divisors[kJpegNaturalOrder[k]] / 8;
            if (q.wide) sink.Word(v);
            else sink.Byte(v);
        }
    }
    sink.Word(st.mode == 1 ? 0xFFC2 : wide ? 0xFFC1 : 0xFFC0);
    sink.Word(8 + 3 * st.components);
    sink.Byte(8);
    sink.Word(height);
    sink.Word(width);
    sink.Byte(st.components);
    for (int i = 0; i < st.components; ++i) {
        sink.Byte(st.comp[i].id);
        sink.Byte(st.comp[i].h << 4 | st.comp[i].v);
        sink.Byte(st.comp[i].table);
    }
}

void StandardTables(JpegByteSink& sink, JpegEncodeState& st)
{
    const JpegStandardTable* dc[2] = {&kJpegStdDcLuminance, &kJpegStdDcChrominance};
    const JpegStandardTable* ac[2] = {&kJpegStdAcLuminance, &kJpegStdAcChrominance};
    for (int t = 0; t < (st.components == 3 ? 2 : 1); ++t) {
        BuildJpegHuffTable(st.dc[t], dc[t]->counts, dc[t]->values, true);
        BuildJpegHuffTable(st.ac[t], ac[t]->counts, ac[t]->values, false);
        WriteJpegHuffTable(sink, t, dc[t]->counts, dc[t]->values);
        WriteJpegHuffTable(sink, 0x10 | t, ac[t]->counts, ac[t]->values);
    }
    sink.Word(0xFFDA);
    sink.Word(6 + 2 * st.components);
    sink.Byte(st.components);
    for (int i = 0; i < st.components; ++i) {
        sink.Byte(st.comp[i].id);
        sink.Byte(st.comp[i].table * 0x11);
    }
    sink.Byte(0);
    sink.Byte(63);
    sink.Byte(0);
}

// 8 x 8 samples of a block whose component is sampled by 1/fx, 1/fy of the
// plane: the mean of each fx x fy square (2 x 2 rounded with the alternating bias
// 1, 2).
void Downsample(const std::uint8_t* plane, int stride, int fx, int fy, std::uint8_t* out)
{
    if (fx == 2 && fy == 2) {
#if defined(__SSE2__)
        // Per row: the two source rows widened and added, neighbours summed
        // in pairs by a multiply-add with ones, the bias added, shifted.
        const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1),
                      bias = _mm_setr_epi32(1, 2, 1, 2);
        for (int y = 0; y < 8; ++y, plane += 2 * stride) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + stride));
            const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            const __m128i left = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(low, ones), bias), 2);
            const __m128i right = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(high, ones), bias), 2);
            const __m128i words = _mm_packs_epi32(left, right);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * y), _mm_packus_epi16(words, words));
        }
#else
        for (int y = 0; y < 8; ++y, plane += 2 * stride)
            for (int x = 0; x < 8; ++x) {
                const std::uint8_t* s = plane + 2 * x;
                out[y * 8 + x] = static_cast<std::uint8_t>((s[0] + s[1] + s[stride] + s[stride + 1] + 1 + (x & 1)) >> 2);
            }
#endif
        return;
    }
    const int n = fx * fy;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int sum = 0;
            for (int j = 0; j < fy; ++j)
                for (int i = 0; i < fx; ++i) sum += plane[(y * fy + j) * stride + x * fx + i];
            out[y * 8 + x] = static_cast<std::uint8_t>((sum + n / 2) / n);
        }
}

int Encode(ImageIO& io, const ImageDescriptor* image, int quality, int mode)
{
    JpegEncodeState st;
    st.mode = mode;
    const int bits = Image_Bits(image);
    const int colourMode = bits == 24 ? 0 : (image->flags & IMG_GRAY_SCALE) ? 2 : 1;
    st.components = colourMode == 2 ? 1 : 3;
    const int width = static_cast<int>(Area_Width(image));
    const int height = static_cast<int>(Area_Height(image));
    JpegQuantTable quant[2];
    JpegQuantFromQuality(quality, kJpegBaseLuminance, quant[0]);
    JpegQuantFromQuality(quality, kJpegBaseChrominance, quant[1]);

    const int hMax = st.components == 3 ? 2 : 1;
    const int mcu = 8 * hMax;
    st.mcusWide = (width + mcu - 1) / mcu;
    st.mcusHigh = (height + mcu - 1) / mcu;
    for (int i = 0; i < st.components; ++i) {
        JpegEncodeComponent& c = st.comp[i];
        c.id = i + 1;
        c.h = c.v = i == 0 ? hMax : 1;
        c.table = i == 0 ? 0 : 1;
        c.blocksWide = ((width * c.h + hMax - 1) / hMax + 7) / 8;
        c.blocksHigh = ((height * c.v + hMax - 1) / hMax + 7) / 8;
        c.bufferWide = st.mcusWide * c.h;
        c.bufferHigh = st.mcusHigh * c.v;
        if (mode != 0)
            c.coef.assign(Checked_Size(static_cast<std::uint64_t>(c.bufferWide) * c.bufferHigh, 128) / 2, 0);
    }

    JpegByteSink sink(io);
    WriteHeaders(sink, st, quant, width, height);
    if (mode == 0) StandardTables(sink, st);

    // One MCU row of each component's full-resolution samples, as wide as
    // the whole MCUs; the missing samples repeat the last column and row.
    const int planeWide = st.mcusWide * mcu;
    const std::size_t planeSize = static_cast<std::size_t>(planeWide) * mcu;
    std::vector<std::uint8_t> planes(3 * planeSize);
    std::uint8_t* p[3] = {planes.data(), planes.data() + planeSize, planes.data() + 2 * planeSize};
    std::vector<std::uint8_t> paletteRow(colourMode == 1 ? static_cast<std::size_t>(width) * 3 : 0);
    const int bytes = bits / 8;
    int predictor[3] = {};
    alignas(16) std::int16_t coef[64];
    std::uint8_t samples[64];
    for (int my = 0; my < st.mcusHigh; ++my) {
        const int y0 = my * mcu;
        const int r = std::min(mcu, height - y0);
        for (int row = 0; row < r; ++row) {
            const std::uint8_t* src = Image_Row(image, image->top + y0 + row) +
                                      static_cast<std::ptrdiff_t>(image->left) * bytes;
            const std::size_t at = static_cast<std::size_t>(row) * planeWide;
            if (colourMode == 1) {
                for (int i = 0; i < width; ++i)
                    std::memcpy(&paletteRow[3 * static_cast<std::size_t>(i)], image->palette + 4 * src[i], 3);
                src = paletteRow.data();
            }
            if (st.components == 3) JpegBgrToYcc(src, p[0] + at, p[1] + at, p[2] + at, width);
            else std::memcpy(p[0] + at, src, static_cast<std::size_t>(width));
            for (int c = 0; c < st.components; ++c) {
                std::uint8_t* dst = p[c] + at;
                std::memset(dst + width, dst[width - 1], static_cast<std::size_t>(planeWide - width));
            }
        }
        for (int c = 0; c < st.components; ++c)
            for (int row = r; row < mcu; ++row)
                std::memcpy(p[c] + static_cast<std::size_t>(row) * planeWide,
                            p[c] + static_cast<std::size_t>(r - 1) * planeWide, static_cast<std::size_t>(planeWide));
        for (int mx = 0; mx < st.mcusWide; ++mx) {
            for (int ci = 0; ci < st.components; ++ci) {
                JpegEncodeComponent& c = st.comp[ci];
                const int f = hMax / c.h;
                for (int j = 0; j < c.v; ++j)
                    for (int b = 0; b < c.h; ++b) {
                        const std::uint8_t* at = p[ci] + static_cast<std::size_t>(j) * 8 * planeWide + mx * mcu + b * 8;
                        if (f == 1) {
                            JpegForwardDct(at, planeWide, quant[c.table], coef);
                        } else {
                            Downsample(at, planeWide, f, f, samples);
                            JpegForwardDct(samples, 8, quant[c.table], coef);
                        }
                        if (mode == 0) {
                            EncodeJpegBlock(sink, st.dc[c.table], st.ac[c.table], predictor[ci], coef);
                        } else {
                            std::int16_t* to = c.coef.data() +
                                ((static_cast<std::size_t>(my) * c.v + j) * c.bufferWide + mx * c.h + b) * 64;
                            std::memcpy(to, coef, sizeof coef);
                        }
                    }
            }
        }
    }
    if (mode == 0) sink.EndSegment();
    else EncodeJpegScans(st, sink);
    sink.Word(0xFFD9);
    sink.Flush();
    return 0;
}

int Save_Worker(const char* name, void** block, std::size_t* size, ImageDescriptor* image,
                int quality, int mode)
{
    if (mode != 1 && mode != 2) mode = 0;
    const int checked = CheckImage8or24(image);
    if (checked) return checked;
    std::unique_lock<std::recursive_mutex> lock(Format_Lock(ImageFormat::jpeg));
    int& detail = Jpeg_Detail();
    detail = 0;
    std::unique_ptr<ImageIO> io = Open_Source_For_Write(name);
    if (!io) return IMG_CANNOT_CREATE;
    const int rc = Run_Guarded([&] { return Encode(*io, image, quality, mode); }, &detail);
    return Finish_Save(std::move(lock), rc, name, *io, block, size);
}

}  // namespace

extern "C" int JpegSave(const char* fileName, ImageDescriptor* image, int quality, int mode)
{
    if (!fileName) return IMG_CANNOT_CREATE;
    return Save_Worker(fileName, nullptr, nullptr, image, quality, mode);
}

extern "C" int JpegSaveMemory(void** block, std::size_t* size, ImageDescriptor* image, int quality,
                              int mode)
{
    return Save_Worker(nullptr, block, size, image, quality, mode);
}
