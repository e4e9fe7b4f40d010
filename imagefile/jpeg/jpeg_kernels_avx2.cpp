// AVX2 builds of the JPEG kernels (this unit alone is compiled for AVX2 and
// runs only after the processor check): the integer arithmetic of the
// portable kernels, eight 32-bit lanes at a time, wrapping the same way, so
// every output byte is the same. No dynamic initialisation here: nothing
// of this unit may run before the check.
#include <immintrin.h>

#include "imagefile/jpeg/jpeg_codec.h"
#include "imagefile/jpeg/jpeg_color_loop.h"
#include "imagefile/jpeg/jpeg_kernels.h"
#include "imagefile/jpeg/jpeg_writer.h"

namespace {

using V = __m256i;

inline V Add(V a, V b) { return _mm256_add_epi32(a, b); }
inline V Sub(V a, V b) { return _mm256_sub_epi32(a, b); }
inline V Mul(V a, int c) { return _mm256_mullo_epi32(a, _mm256_set1_epi32(c)); }

constexpr int c0298 = 2446, c0390 = 3196, c0541 = 4433, c0765 = 6270, c0899 = 7373,
              c1175 = 9633, c1501 = 12299, c1847 = 15137, c1961 = 16069, c2053 = 16819,
              c2562 = 20995, c3072 = 25172;

// Rows become columns.
inline void Transpose(V r[8])
{
    const V t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const V t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const V t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const V t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const V u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const V u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const V u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const V u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// The inverse 1-D transform of the portable kernel, in place.
inline void Idct8(V d[8], V round)
{
    const V z1e = Mul(Add(d[2], d[6]), c0541);
    const V t2 = Sub(z1e, Mul(d[6], c1847));
    const V t3 = Add(z1e, Mul(d[2], c0765));
    const V t0 = Add(_mm256_slli_epi32(Add(d[0], d[4]), 13), round);
    const V t1 = Add(_mm256_slli_epi32(Sub(d[0], d[4]), 13), round);
    const V e0 = Add(t0, t3), e3 = Sub(t0, t3), e1 = Add(t1, t2), e2 = Sub(t1, t2);
    V z1 = Add(d[7], d[1]), z2 = Add(d[5], d[3]), z3 = Add(d[7], d[3]), z4 = Add(d[5], d[1]);
    const V z5 = Mul(Add(z3, z4), c1175);
    V o0 = Mul(d[7], c0298), o1 = Mul(d[5], c2053), o2 = Mul(d[3], c3072), o3 = Mul(d[1], c1501);
    const V zero = _mm256_setzero_si256();
    z1 = Sub(zero, Mul(z1, c0899));
    z2 = Sub(zero, Mul(z2, c2562));
    z3 = Sub(z5, Mul(z3, c1961));
    z4 = Sub(z5, Mul(z4, c0390));
    o0 = Add(o0, Add(z1, z3));
    o1 = Add(o1, Add(z2, z4));
    o2 = Add(o2, Add(z2, z3));
    o3 = Add(o3, Add(z1, z4));
    d[0] = Add(e0, o3);
    d[7] = Sub(e0, o3);
    d[1] = Add(e1, o2);
    d[6] = Sub(e1, o2);
    d[2] = Add(e2, o1);
    d[5] = Sub(e2, o1);
    d[3] = Add(e3, o0);
    d[4] = Sub(e3, o0);
}

// The forward 1-D transform of the portable kernel, in place.
inline void Fdct8(V d[8])
{
    const V tmp0 = Add(d[0], d[7]), tmp7 = Sub(d[0], d[7]), tmp1 = Add(d[1], d[6]),
            tmp6 = Sub(d[1], d[6]), tmp2 = Add(d[2], d[5]), tmp5 = Sub(d[2], d[5]),
            tmp3 = Add(d[3], d[4]), tmp4 = Sub(d[3], d[4]);
    const V tmp10 = Add(tmp0, tmp3), tmp13 = Sub(tmp0, tmp3), tmp11 = Add(tmp1, tmp2),
            tmp12 = Sub(tmp1, tmp2);
    const V z1e = Mul(Add(tmp12, tmp13), c0541);
    d[0] = Add(tmp10, tmp11);
    d[4] = Sub(tmp10, tmp11);
    d[2] = Add(z1e, Mul(tmp13, c0765));
    d[6] = Sub(z1e, Mul(tmp12, c1847));
    const V zero = _mm256_setzero_si256();
    const V z1 = Sub(zero, Mul(Add(tmp4, tmp7), c0899)), z2 = Sub(zero, Mul(Add(tmp5, tmp6), c2562));
    const V z5 = Mul(Add(Add(tmp4, tmp6), Add(tmp5, tmp7)), c1175);
    const V z3 = Sub(z5, Mul(Add(tmp4, tmp6), c1961)), z4 = Sub(z5, Mul(Add(tmp5, tmp7), c0390));
    d[7] = Add(Mul(tmp4, c0298), Add(z1, z3));
    d[5] = Add(Mul(tmp5, c2053), Add(z2, z4));
    d[3] = Add(Mul(tmp6, c3072), Add(z2, z3));
    d[1] = Add(Mul(tmp7, c1501), Add(z1, z4));
}

// Shuffles between three planes of 16 bytes and the 48 bytes they
// interleave into (byte j of the 48 is byte j / 3 of plane j % 3), per
// 16-byte part of the 48 and plane; 0x80 where another source supplies the
// byte.
struct ShuffleMasks {
    alignas(16) std::uint8_t join[3][3][16];   // planes -> part
    alignas(16) std::uint8_t split[3][3][16];  // parts -> plane
    constexpr ShuffleMasks() : join(), split()
    {
        for (int part = 0; part < 3; ++part)
            for (int plane = 0; plane < 3; ++plane)
                for (int i = 0; i < 16; ++i) {
                    const int j = 16 * part + i, k = 3 * i + plane;
                    join[part][plane][i] = static_cast<std::uint8_t>(j % 3 == plane ? j / 3 : 0x80);
                    split[part][plane][i] = static_cast<std::uint8_t>(k / 16 == part ? k % 16 : 0x80);
                }
    }
};
constexpr ShuffleMasks kShuffle;

inline __m128i Mask(int part, int plane)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffle.join[part][plane]));
}

inline __m128i Unmask(int part, int plane)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffle.split[part][plane]));
}

// 16 luma samples plus their blue, green and red terms (16-bit) as 48
// bytes of blue-green-red triples, each clamped to 0..255.
inline void Emit16(const std::uint8_t* y, V toB, V toG, V toR, std::uint8_t* bgr)
{
    const V luma = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
    const V bg = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_add_epi16(luma, toB), _mm256_add_epi16(luma, toG)), 0xD8);
    const V rr = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_add_epi16(luma, toR), _mm256_add_epi16(luma, toR)), 0xD8);
    const __m128i b = _mm256_castsi256_si128(bg), g = _mm256_extracti128_si256(bg, 1),
                  r = _mm256_castsi256_si128(rr);
    for (int part = 0; part < 3; ++part) {
        const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, Mask(part, 0)),
                                                    _mm_shuffle_epi8(g, Mask(part, 1))),
                                       _mm_shuffle_epi8(r, Mask(part, 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 16 * part), v);
    }
}

// The portable tables' terms of 8 chroma pairs: the red and blue ones
// rounded by division (truncation toward zero), the green one shifted.
inline void Terms(const std::uint8_t* cb, const std::uint8_t* cr, V& toB, V& toG, V& toR)
{
    const V centre = _mm256_set1_epi32(128), half = _mm256_set1_epi32(32768);
    const V xb = Sub(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb))), centre);
    const V xr = Sub(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr))), centre);
    const V low = _mm256_set1_epi32(0xFFFF);
    auto divide = [&](V v) {
        return _mm256_srai_epi32(Add(v, _mm256_and_si256(_mm256_srai_epi32(v, 31), low)), 16);
    };
    toR = divide(Add(Mul(xr, 91881), half));
    toB = divide(Add(Mul(xb, 116130), half));
    toG = _mm256_srai_epi32(Sub(Sub(half, Mul(xr, 46802)), Mul(xb, 22554)), 16);
}

// Two sets of 8 32-bit terms as 16 16-bit ones, in order.
inline V Narrow(V low, V high)
{
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
}

}  // namespace

void JpegInverseDctAvx2(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out,
                        int stride)
{
    __m128i raw[8];
    for (int r = 0; r < 8; ++r) raw[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * r));
    __m128i ac = raw[1];
    for (int r = 2; r < 8; ++r) ac = _mm_or_si128(ac, raw[r]);
    const __m128i zero = _mm_setzero_si128();
    if (_mm_testz_si128(_mm_or_si128(ac, _mm_srli_si128(raw[0], 2)), _mm_set1_epi8(-1))) {
        // Only a DC coefficient: every path of the portable kernel gives
        // one value.
        const int dc = static_cast<int>(static_cast<std::uint32_t>(coef[0] * quant[0]) << 2);
        const std::uint8_t v = kJpegIdctLimit[static_cast<int>(static_cast<std::uint32_t>(dc) + 16) >> 5 & 1023];
        const std::uint64_t row = 0x0101010101010101u * v;
        for (int r = 0; r < 8; ++r, out += stride) _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_cvtsi64_si128(static_cast<long long>(row)));
        return;
    }
    // Columns whose AC coefficients are all zero take the DC value times 4
    // (which differs from the full pass only by its wrap on damaged data).
    const V dcOnly = _mm256_cvtepi16_epi32(_mm_cmpeq_epi16(ac, zero));
    V d[8];
    for (int r = 0; r < 8; ++r)
        d[r] = _mm256_mullo_epi32(_mm256_cvtepi16_epi32(raw[r]),
                                  _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + 8 * r))));
    const V dc4 = _mm256_slli_epi32(d[0], 2);
    Idct8(d, _mm256_set1_epi32(1 << 10));
    for (int r = 0; r < 8; ++r) d[r] = _mm256_blendv_epi8(_mm256_srai_epi32(d[r], 11), dc4, dcOnly);
    // Rows: the shortcut of the portable kernel for rows without AC terms
    // gives what the full transform gives, so every row takes the latter.
    Transpose(d);
    Idct8(d, _mm256_set1_epi32(1 << 17));
    Transpose(d);
    // Bits 18..27 as a signed 10-bit value, plus 128, clamped: the range
    // limit table's mapping.
    const V centre = _mm256_set1_epi32(128);
    for (int r = 0; r < 8; ++r) d[r] = Add(_mm256_srai_epi32(_mm256_slli_epi32(d[r], 4), 22), centre);
    const V order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int half = 0; half < 2; ++half) {
        const V* h = d + 4 * half;
        const V bytes = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(_mm256_packs_epi32(h[0], h[1]), _mm256_packs_epi32(h[2], h[3])), order);
        const __m128i lo = _mm256_castsi256_si128(bytes), hi = _mm256_extracti128_si256(bytes, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), lo);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + stride), _mm_unpackhi_epi64(lo, lo));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * stride), hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * stride), _mm_unpackhi_epi64(hi, hi));
        out += 4 * stride;
    }
}

void JpegForwardDctAvx2(const std::uint8_t* in, int stride, const JpegQuantTable& quant,
                        std::int16_t* coef)
{
    const V centre = _mm256_set1_epi32(128);
    V d[8];
    for (int i = 0; i < 8; ++i, in += stride)
        d[i] = Sub(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in))), centre);
    // Pass 1 along the rows (a lane per row), two fraction bits kept.
    Transpose(d);
    Fdct8(d);
    for (int j = 0; j < 8; ++j)
        d[j] = j % 4 == 0 ? _mm256_slli_epi32(d[j], 2)
                          : _mm256_srai_epi32(Add(d[j], _mm256_set1_epi32(1024)), 11);
    // Pass 2 down the columns (a lane per column), the fraction removed.
    Transpose(d);
    Fdct8(d);
    for (int j = 0; j < 8; ++j)
        d[j] = j % 4 == 0 ? _mm256_srai_epi32(Add(d[j], _mm256_set1_epi32(2)), 2)
                          : _mm256_srai_epi32(Add(d[j], _mm256_set1_epi32(16384)), 15);
    // Rounded division of the magnitude by the exact reciprocals: the high
    // words of the 64-bit products, even and odd lanes apart.
    for (int j = 0; j < 8; ++j) {
        const V divisor = _mm256_cvtepu16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(quant.divisors + 8 * j)));
        const V reciprocal = _mm256_loadu_si256(reinterpret_cast<const V*>(quant.reciprocals + 8 * j));
        const V biased = Add(_mm256_abs_epi32(d[j]), _mm256_srli_epi32(divisor, 1));
        const V even = _mm256_srli_epi64(_mm256_mul_epu32(biased, reciprocal), 32);
        const V odd = _mm256_mul_epu32(_mm256_srli_epi64(biased, 32), _mm256_srli_epi64(reciprocal, 32));
        d[j] = _mm256_sign_epi32(_mm256_blend_epi32(even, odd, 0xAA), d[j]);
    }
    for (int j = 0; j < 8; j += 2)
        _mm256_storeu_si256(reinterpret_cast<V*>(coef + 8 * j), Narrow(d[j], d[j + 1]));
}

void JpegYccToBgrHalfChromaAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                std::uint8_t* bgr, int n)
{
    for (; n >= 16; n -= 16, y += 16, cb += 8, cr += 8, bgr += 48) {
        V toB, toG, toR;
        Terms(cb, cr, toB, toG, toR);
        // Each chroma pair's terms serve two pixels.
        const V bg = Narrow(toB, toG);  // 8 blue terms, then 8 green ones
        const V lo = _mm256_unpacklo_epi16(bg, bg), hi = _mm256_unpackhi_epi16(bg, bg);
        const V r = Narrow(toR, toR);
        const V rlo = _mm256_unpacklo_epi16(r, r), rhi = _mm256_unpackhi_epi16(r, r);
        Emit16(y, _mm256_permute2x128_si256(lo, hi, 0x20), _mm256_permute2x128_si256(lo, hi, 0x31),
               _mm256_permute2x128_si256(rlo, rhi, 0x20), bgr);
    }
    JpegYccToBgrHalfChromaPortable(y, cb, cr, bgr, n);
}

void JpegYccToBgrAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                      std::uint8_t* bgr, int n)
{
    for (; n >= 16; n -= 16, y += 16, cb += 16, cr += 16, bgr += 48) {
        V b0, g0, r0, b1, g1, r1;
        Terms(cb, cr, b0, g0, r0);
        Terms(cb + 8, cr + 8, b1, g1, r1);
        Emit16(y, Narrow(b0, b1), Narrow(g0, g1), Narrow(r0, r1), bgr);
    }
    JpegYccToBgrPortable(y, cb, cr, bgr, n);
}

void JpegBgrToYccAvx2(const std::uint8_t* bgr, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                      int n)
{
    int i = 0;
    for (; i + 16 <= n; i += 16, bgr += 48) {
        __m128i part[3], plane[3];
        for (int k = 0; k < 3; ++k) part[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 16 * k));
        for (int p = 0; p < 3; ++p)
            plane[p] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(part[0], Unmask(0, p)),
                                                 _mm_shuffle_epi8(part[1], Unmask(1, p))),
                                    _mm_shuffle_epi8(part[2], Unmask(2, p)));
        // The portable sums (non-negative, below 2^31), 8 pixels a vector.
        V out[3][2];
        const V round = _mm256_set1_epi32(32768), offset = _mm256_set1_epi32(8421375);
        for (int h = 0; h < 2; ++h) {
            const V b = _mm256_cvtepu8_epi32(h ? _mm_unpackhi_epi64(plane[0], plane[0]) : plane[0]);
            const V g = _mm256_cvtepu8_epi32(h ? _mm_unpackhi_epi64(plane[1], plane[1]) : plane[1]);
            const V r = _mm256_cvtepu8_epi32(h ? _mm_unpackhi_epi64(plane[2], plane[2]) : plane[2]);
            out[0][h] = Add(Add(Mul(b, 7471), Mul(r, 19595)), Add(Mul(g, 38470), round));
            out[1][h] = Sub(Sub(Add(_mm256_slli_epi32(b, 15), offset), Mul(r, 11059)), Mul(g, 21709));
            out[2][h] = Sub(Sub(Add(_mm256_slli_epi32(r, 15), offset), Mul(b, 5329)), Mul(g, 27439));
        }
        std::uint8_t* to[3] = {y + i, cb + i, cr + i};
        for (int c = 0; c < 3; ++c) {
            const V words = Narrow(_mm256_srli_epi32(out[c][0], 16), _mm256_srli_epi32(out[c][1], 16));
            const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to[c]), bytes);
        }
    }
    BgrToYccLoop(bgr, y + i, cb + i, cr + i, n - i);
}
