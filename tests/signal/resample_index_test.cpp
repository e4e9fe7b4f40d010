#include "signal/resample_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ResampleIndex, ShrinkKeepsNearestEarlierSamples)
{
    std::vector<float> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Resample_InPlace(x.data(), 10, 5);
    EXPECT_EQ(std::vector<float>(x.begin(), x.begin() + 5), (std::vector<float>{0, 2, 4, 6, 8}));
    std::vector<float> dst(3);
    Resample_To(std::vector<float>{0, 1, 2, 3, 4, 5, 6}.data(), dst.data(), 7, 3);
    EXPECT_EQ(dst, (std::vector<float>{0, 2, 4}));  // floor(i * 7 / 3)
}

TEST(ResampleIndex, GrowInterpolatesAndNeverReadsPastTheInput)
{
    // Expected values: numpy.interp(i * n / m, arange(n), x), with positions
    // past the last sample held at it. Exact-size buffers let the sanitizer
    // build see any read beyond the input.
    struct Case {
        std::vector<float> in;
        std::vector<float> out;
    } cases[] = {
        {{0, 10, 20}, {0, 3, 6, 9, 12, 15, 18, 20, 20, 20}},
        {{1, 3, 5, 7}, {1, 2, 3, 4, 5, 6, 7, 7}},
        {{4}, {4, 4, 4}},
        {{1, 2, 3, 4, 5}, {1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5}},
    };
    for (const Case& c : cases) {
        int n = static_cast<int>(c.in.size()), m = static_cast<int>(c.out.size());
        std::vector<float> dst(c.out.size());
        Resample_To(c.in.data(), dst.data(), n, m);
        for (int i = 0; i < m; ++i) EXPECT_FLOAT_EQ(dst[i], c.out[i]) << n << "->" << m << " at " << i;
        EXPECT_EQ(dst.back(), c.in.back());

        std::vector<float> x(c.out.size());
        std::copy(c.in.begin(), c.in.end(), x.begin());
        Resample_InPlace(x.data(), n, m);
        EXPECT_EQ(x, dst);
    }
}

TEST(ResampleIndex, DayLongTraceMapsToExactSamples)
{
    // 86400 s at 100 Hz; sample values are their indices (exact in float).
    const int n = 8640000, m = n - 7;
    std::vector<float> src(n);
    for (int i = 0; i < n; ++i) src[i] = static_cast<float>(i);
    std::vector<float> dst(m);
    Resample_To(src.data(), dst.data(), n, m);
    for (long long i = 0; i < m; ++i) ASSERT_EQ(dst[i], static_cast<float>(i * n / m)) << i;
}

TEST(ResampleIndex, EqualOrEmptyCounts)
{
    std::vector<float> x{1, 2, 3};
    Resample_InPlace(x.data(), 3, 3);
    EXPECT_EQ(x, (std::vector<float>{1, 2, 3}));
    std::vector<float> dst(3, -1);
    Resample_To(x.data(), dst.data(), 3, 3);
    EXPECT_EQ(dst, x);
    Resample_To(x.data(), dst.data(), 0, 3);  // nothing to map from
    EXPECT_EQ(dst, x);
}

}  // namespace
