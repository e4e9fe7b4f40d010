// Integer DCTs of Loeffler, Ligtenberg and Moschytz with 13-bit constants,
// as the reference integer codec computes them.
#include "imagefile/jpeg/jpeg_codec.h"
#include "imagefile/jpeg/jpeg_kernels.h"
#include "imagefile/jpeg/jpeg_writer.h"

namespace {

constexpr int c0298 = 2446, c0390 = 3196, c0541 = 4433, c0765 = 6270, c0899 = 7373,
              c1175 = 9633, c1501 = 12299, c1847 = 15137, c1961 = 16069, c2053 = 16819,
              c2562 = 20995, c3072 = 25172;

// One 1-D inverse transform; outputs still carry the 13-bit scale. The sums
// wrap modulo 2^32 (as the reference decoder's do in practice) so that the
// coefficients of a damaged file cannot overflow a signed integer.
struct Idct1D {
    int o[8];
    Idct1D(int i0, int i1, int i2, int i3, int i4, int i5, int i6, int i7, unsigned round)
    {
        using U = std::uint32_t;
        const U d0 = U(i0), d1 = U(i1), d2 = U(i2), d3 = U(i3), d4 = U(i4), d5 = U(i5), d6 = U(i6),
                d7 = U(i7);
        const U z1e = (d2 + d6) * U(c0541);
        const U t2 = z1e - d6 * U(c1847);
        const U t3 = z1e + d2 * U(c0765);
        const U t0 = ((d0 + d4) << 13) + round;
        const U t1 = ((d0 - d4) << 13) + round;
        const U e0 = t0 + t3, e3 = t0 - t3, e1 = t1 + t2, e2 = t1 - t2;

        U z1 = d7 + d1, z2 = d5 + d3, z3 = d7 + d3, z4 = d5 + d1;
        const U z5 = (z3 + z4) * U(c1175);
        U o0 = d7 * U(c0298), o1 = d5 * U(c2053), o2 = d3 * U(c3072), o3 = d1 * U(c1501);
        z1 = U(0) - z1 * U(c0899);
        z2 = U(0) - z2 * U(c2562);
        z3 = z5 - z3 * U(c1961);
        z4 = z5 - z4 * U(c0390);
        o0 += z1 + z3;
        o1 += z2 + z4;
        o2 += z2 + z3;
        o3 += z1 + z4;
        o[0] = static_cast<int>(e0 + o3);
        o[7] = static_cast<int>(e0 - o3);
        o[1] = static_cast<int>(e1 + o2);
        o[6] = static_cast<int>(e1 - o2);
        o[2] = static_cast<int>(e2 + o1);
        o[5] = static_cast<int>(e2 - o1);
        o[3] = static_cast<int>(e3 + o0);
        o[4] = static_cast<int>(e3 - o0);
    }
};

}  // namespace

void JpegInverseDctPortable(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out,
                    int stride)
{
    int work[64];
    for (int c = 0; c < 8; ++c) {
        const std::int16_t* in = coef + c;
        const std::uint16_t* q = quant + c;
        if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
            const int dc = static_cast<int>(static_cast<std::uint32_t>(in[0] * q[0]) << 2);
            for (int r = 0; r < 8; ++r) work[r * 8 + c] = dc;
            continue;
        }
        const Idct1D t(in[0] * q[0], in[8] * q[8], in[16] * q[16], in[24] * q[24], in[32] * q[32],
                       in[40] * q[40], in[48] * q[48], in[56] * q[56], 1u << 10);
        for (int r = 0; r < 8; ++r) work[r * 8 + c] = t.o[r] >> 11;
    }
    for (int r = 0; r < 8; ++r, out += stride) {
        const int* w = work + r * 8;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            // The full computation gives the same value.
            const std::uint8_t v = kJpegIdctLimit[static_cast<int>(static_cast<std::uint32_t>(w[0]) + 16) >> 5 & 1023];
            for (int c = 0; c < 8; ++c) out[c] = v;
            continue;
        }
        const Idct1D t(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], 1u << 17);
        for (int c = 0; c < 8; ++c) out[c] = kJpegIdctLimit[(t.o[c] >> 18) & 1023];
    }
}

namespace {

// One 1-D forward transform of the eight values d[0..7] (`step` apart), the
// outputs left unscaled: out[0] and out[4] carry no constant, the others the
// 13-bit scale.
template <class T>
inline void Fdct1D(const T* d, int step, int* out)
{
    const int d0 = d[0], d1 = d[step], d2 = d[2 * step], d3 = d[3 * step], d4 = d[4 * step],
              d5 = d[5 * step], d6 = d[6 * step], d7 = d[7 * step];
    const int tmp0 = d0 + d7, tmp7 = d0 - d7, tmp1 = d1 + d6, tmp6 = d1 - d6, tmp2 = d2 + d5,
              tmp5 = d2 - d5, tmp3 = d3 + d4, tmp4 = d3 - d4;
    const int tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    const int z1e = (tmp12 + tmp13) * c0541;
    out[0] = tmp10 + tmp11;
    out[4] = tmp10 - tmp11;
    out[2] = z1e + tmp13 * c0765;
    out[6] = z1e - tmp12 * c1847;
    const int z1 = -(tmp4 + tmp7) * c0899, z2 = -(tmp5 + tmp6) * c2562;
    const int z5 = (tmp4 + tmp6 + tmp5 + tmp7) * c1175;
    const int z3 = z5 - (tmp4 + tmp6) * c1961, z4 = z5 - (tmp5 + tmp7) * c0390;
    out[7] = tmp4 * c0298 + z1 + z3;
    out[5] = tmp5 * c2053 + z2 + z4;
    out[3] = tmp6 * c3072 + z2 + z3;
    out[1] = tmp7 * c1501 + z1 + z4;
}

}  // namespace

void JpegForwardDctPortable(const std::uint8_t* in, int stride, const JpegQuantTable& quant,
                    std::int16_t* coef)
{
    // Pass 1 along the rows, keeping two fraction bits; pass 2 down the
    // columns, eight at a time (each column a lane), removing them.
    alignas(16) int work[64];
    for (int i = 0; i < 8; ++i, in += stride) {
        int centred[8], e[8];
        for (int j = 0; j < 8; ++j) centred[j] = in[j] - 128;
        Fdct1D(centred, 1, e);
        int* w = work + i * 8;
        w[0] = e[0] * 4;
        w[4] = e[4] * 4;
        for (int j : {1, 2, 3, 5, 6, 7}) w[j] = (e[j] + 1024) >> 11;
    }
    alignas(16) int out[64];
    for (int i = 0; i < 8; ++i) {
        int e[8];
        Fdct1D(work + i, 8, e);
        out[i] = (e[0] + 2) >> 2;
        out[32 + i] = (e[4] + 2) >> 2;
        for (int j : {1, 2, 3, 5, 6, 7}) out[j * 8 + i] = (e[j] + 16384) >> 15;
    }
    // Rounded division of the magnitude by exact reciprocals.
    for (int k = 0; k < 64; ++k) {
        const int c = out[k];
        const std::uint32_t biased = static_cast<std::uint32_t>(c < 0 ? -c : c) + quant.divisors[k] / 2u;
        const auto q = static_cast<std::int32_t>(std::uint64_t{biased} * quant.reciprocals[k] >> 32);
        coef[k] = static_cast<std::int16_t>(c < 0 ? -q : q);
    }
}

bool JpegUseAvx2()
{
    static const bool use = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return use;
}

void JpegInverseDct(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out,
                    int stride)
{
    if (JpegUseAvx2()) JpegInverseDctAvx2(coef, quant, out, stride);
    else JpegInverseDctPortable(coef, quant, out, stride);
}

void JpegForwardDct(const std::uint8_t* in, int stride, const JpegQuantTable& quant,
                    std::int16_t* coef)
{
    if (JpegUseAvx2()) JpegForwardDctAvx2(in, stride, quant, coef);
    else JpegForwardDctPortable(in, stride, quant, coef);
}
