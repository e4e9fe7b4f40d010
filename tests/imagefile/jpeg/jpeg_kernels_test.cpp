// The AVX2 builds of the JPEG kernels give exactly the portable builds'
// bytes: on ordinary and hostile coefficient blocks, on random sample
// blocks under every quality's tables, on every chroma pair and on a grid
// of colours.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "imagefile/jpeg/jpeg_codec.h"
#include "imagefile/jpeg/jpeg_kernels.h"
#include "imagefile/jpeg/jpeg_writer.h"

namespace {

#define REQUIRE_AVX2() \
    if (!JpegUseAvx2()) GTEST_SKIP() << "no AVX2 on this processor"

// Kinds of coefficient block: what files hold, and what damaged ones can.
enum class Blocks { Sparse, DcOnly, ColumnsDcOnly, Extreme };

std::int16_t Coefficient(std::mt19937& rng, Blocks kind, int k)
{
    switch (kind) {
    case Blocks::Sparse:
        return static_cast<std::int16_t>(rng() % 3 == 0 || k == 0 ? int(rng() % 241) - 120 : 0);
    case Blocks::DcOnly:
        return static_cast<std::int16_t>(k == 0 ? std::int16_t(rng()) : 0);
    case Blocks::ColumnsDcOnly:  // AC zero in some columns, large values elsewhere
        return static_cast<std::int16_t>(k >= 8 && (k & 5) ? 0 : int(rng() % 4001) - 2000);
    case Blocks::Extreme:
        return static_cast<std::int16_t>(rng() % 2 ? std::int16_t(rng()) : 0);
    }
    return 0;
}

TEST(JpegKernels, InverseDctMatchesPortable)
{
    REQUIRE_AVX2();
    std::mt19937 rng(3);
    constexpr int kStride = 13;
    for (Blocks kind : {Blocks::Sparse, Blocks::DcOnly, Blocks::ColumnsDcOnly, Blocks::Extreme})
        for (int trial = 0; trial < 4000; ++trial) {
            std::int16_t coef[64];
            std::uint16_t quant[64];
            const bool wideQuant = kind == Blocks::Extreme || trial % 2;
            for (int k = 0; k < 64; ++k) {
                coef[k] = Coefficient(rng, kind, k);
                quant[k] = static_cast<std::uint16_t>(wideQuant ? rng() : 1 + rng() % 99);
            }
            // Bytes around each row stay untouched.
            std::vector<std::uint8_t> a(8 * kStride + 4, 0x5A), b(a);
            JpegInverseDctPortable(coef, quant, a.data() + 2, kStride);
            JpegInverseDctAvx2(coef, quant, b.data() + 2, kStride);
            ASSERT_EQ(a, b) << "kind " << int(kind) << " trial " << trial;
        }
}

TEST(JpegKernels, ForwardDctMatchesPortable)
{
    REQUIRE_AVX2();
    std::mt19937 rng(4);
    for (int quality : {1, 10, 50, 75, 85, 95, 100})
        for (const std::uint8_t* base : {kJpegBaseLuminance, kJpegBaseChrominance}) {
            JpegQuantTable quant;
            JpegQuantFromQuality(quality, base, quant);
            for (int trial = 0; trial < 1000; ++trial) {
                constexpr int kStride = 11;
                std::uint8_t samples[8 * kStride];
                // Noise, flat blocks, and the extremes 0 and 255.
                const int style = trial % 3;
                for (auto& s : samples)
                    s = static_cast<std::uint8_t>(style == 0 ? rng() : style == 1 ? 77 : (rng() % 2) * 255);
                std::int16_t a[64], b[64];
                JpegForwardDctPortable(samples, kStride, quant, a);
                JpegForwardDctAvx2(samples, kStride, quant, b);
                ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << "quality " << quality << " trial " << trial;
            }
        }
}

TEST(JpegKernels, ColourConversionMatchesPortable)
{
    REQUIRE_AVX2();
    // Every chroma pair, with luma 0, 255 and varying, in rows of lengths
    // that leave every remainder after the vector steps.
    constexpr int kPairs = 256 * 256;
    std::vector<std::uint8_t> y(kPairs), cb(kPairs), cr(kPairs);
    for (int i = 0; i < kPairs; ++i) {
        cb[i] = static_cast<std::uint8_t>(i & 255);
        cr[i] = static_cast<std::uint8_t>(i >> 8);
    }
    for (int lumaStyle = 0; lumaStyle < 3; ++lumaStyle) {
        for (int i = 0; i < kPairs; ++i)
            y[i] = static_cast<std::uint8_t>(lumaStyle == 0 ? 0 : lumaStyle == 1 ? 255 : i * 37 + 11);
        std::vector<std::uint8_t> a(3 * kPairs + 3, 1), b(a);
        JpegYccToBgrPortable(y.data(), cb.data(), cr.data(), a.data(), kPairs);
        JpegYccToBgrAvx2(y.data(), cb.data(), cr.data(), b.data(), kPairs);
        ASSERT_EQ(a, b) << "full chroma, luma style " << lumaStyle;
        std::fill(a.begin(), a.end(), 1);
        std::fill(b.begin(), b.end(), 1);
        JpegYccToBgrHalfChromaPortable(y.data(), cb.data(), cr.data(), a.data(), kPairs);
        JpegYccToBgrHalfChromaAvx2(y.data(), cb.data(), cr.data(), b.data(), kPairs);
        ASSERT_EQ(a, b) << "half chroma, luma style " << lumaStyle;
    }
    // Every blue-red pair with green from 0 to 255 in steps of 5.
    for (int g = 0; g < 256; g += 5) {
        std::vector<std::uint8_t> bgr(3 * static_cast<std::size_t>(kPairs));
        for (int i = 0; i < kPairs; ++i) {
            bgr[3 * i] = static_cast<std::uint8_t>(i & 255);
            bgr[3 * i + 1] = static_cast<std::uint8_t>(g);
            bgr[3 * i + 2] = static_cast<std::uint8_t>(i >> 8);
        }
        std::vector<std::uint8_t> a(bgr.size()), b(bgr.size());
        JpegBgrToYccPortable(bgr.data(), a.data(), a.data() + kPairs, a.data() + 2 * kPairs, kPairs);
        JpegBgrToYccAvx2(bgr.data(), b.data(), b.data() + kPairs, b.data() + 2 * kPairs, kPairs);
        ASSERT_EQ(a, b) << "to YCbCr, green " << g;
    }
    std::mt19937 rng(5);
    for (int n = 0; n <= 100; ++n) {
        std::vector<std::uint8_t> bgr(3 * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            y[i] = static_cast<std::uint8_t>(rng());
            cb[i] = static_cast<std::uint8_t>(rng());
            cr[i] = static_cast<std::uint8_t>(rng());
        }
        for (auto& v : bgr) v = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> a(bgr.size() + 3, 9), b(a);
        JpegYccToBgrPortable(y.data(), cb.data(), cr.data(), a.data(), n);
        JpegYccToBgrAvx2(y.data(), cb.data(), cr.data(), b.data(), n);
        ASSERT_EQ(a, b) << "full chroma, n " << n;
        JpegYccToBgrHalfChromaPortable(y.data(), cb.data(), cr.data(), a.data(), n);
        JpegYccToBgrHalfChromaAvx2(y.data(), cb.data(), cr.data(), b.data(), n);
        ASSERT_EQ(a, b) << "half chroma, n " << n;
        std::vector<std::uint8_t> pa(3 * static_cast<std::size_t>(n) + 3, 7), pb(pa);
        JpegBgrToYccPortable(bgr.data(), pa.data(), pa.data() + n + 1, pa.data() + 2 * n + 2, n);
        JpegBgrToYccAvx2(bgr.data(), pb.data(), pb.data() + n + 1, pb.data() + 2 * n + 2, n);
        ASSERT_EQ(pa, pb) << "to YCbCr, n " << n;
    }
}

}  // namespace
