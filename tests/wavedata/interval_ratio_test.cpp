#include "wavedata/interval_ratio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "wavedata/seed_series.h"
#include "wavedata/wave_trace.h"

namespace {

TEST(IntervalRatio, SmallestFractionOfTheRates)
{
    struct Case {
        double old_interval, new_interval;
        std::int64_t up, down;
    };
    const Case cases[] = {
        {1.0 / 40, 1.0 / 200, 5, 1},
        {1.0 / 20, 1.0 / 100, 5, 1},
        {0.05, 0.01f, 5, 1},   // a float interval stands for its decimal
        {0.05f, 0.01, 5, 1},
        {1.0 / 40, 1.0 / 100, 5, 2},
        {0.01, 0.03, 1, 3},
        {0.01, 0.02f, 1, 2},
        {1.0 / 200, 1.0 / 40, 1, 5},
        {1.0 / 50, 1.0 / 250.0, 5, 1},
        {1.0 / 100, 1.0 / 1.0, 1, 100},
        {1.0, 1.0 + 1e-7, 1, 1},
        {0.025f, 0.005f, 5, 1},               // 40 -> 200 Hz from float intervals
        {0.001f, 1000.0f, 1, 1000000},        // 1000 Hz -> 0.001 Hz: not 1/999999
        {1000.0f, 0.001f, 1000000, 1},
        {0.001f, 10000.0f, 1, 10000000},      // 1000 Hz -> 0.0001 Hz
        {1.0f / 3, 0.001f, 1000, 3},          // 3 Hz -> 1000 Hz
        {0.02f, 1.0f / 999, 999, 50},         // 50 Hz -> 999 Hz
        {1.0f / 19.98f, 0.01f, 5000, 999},    // 19.98 Hz -> 100 Hz
    };
    for (const Case& c : cases) {
        Interval_Ratio r;
        ASSERT_TRUE(Interval_Ratio_Of(c.old_interval, c.new_interval, &r)) << c.old_interval << " " << c.new_interval;
        EXPECT_EQ(r.up, c.up) << c.old_interval << " " << c.new_interval;
        EXPECT_EQ(r.down, c.down) << c.old_interval << " " << c.new_interval;
    }

    // A ratio that is no small fraction still comes within float precision.
    Interval_Ratio r;
    ASSERT_TRUE(Interval_Ratio_Of(0.0123456789, 0.01, &r));
    EXPECT_NEAR(static_cast<double>(r.up) / static_cast<double>(r.down), 1.23456789, 6e-7);
    ASSERT_TRUE(Interval_Ratio_Of(0.01 * M_PI, 0.01, &r));
    EXPECT_NEAR(static_cast<double>(r.up) / static_cast<double>(r.down), M_PI, 1.5e-6);

    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    for (auto [a, b] : {std::pair{0.0, 0.01}, {0.01, 0.0}, {-0.01, 0.01}, {nan, 0.01}, {0.01, inf},
                        {1e4, 1e-6}, {1e-6, 1e4}})
        EXPECT_FALSE(Interval_Ratio_Of(a, b, &r)) << a << " " << b;
}

TEST(IntervalRatio, MapsNativeSamplesOntoWholePositions)
{
    const std::vector<float> x = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        int n;
        Interval_Ratio r;
        std::vector<float> out;
    };
    const Case cases[] = {
        {5, {2, 1}, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4}},  // past the last sample: the last
        {10, {1, 2}, {0, 2, 4, 6, 8}},                          // shrinking: the sample at or before
        {4, {5, 2}, {0, 0.4f, 0.8f, 1.2f, 1.6f, 2, 2.4f, 2.8f, 3, 3}},
        {3, {1, 1}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Ratio_Count(c.n, c.r), static_cast<int>(c.out.size()));
        std::vector<float> out(c.out.size());
        Resample_Ratio(x.data(), c.n, out.data(), static_cast<int>(out.size()), c.r);
        for (std::size_t j = 0; j < out.size(); ++j) EXPECT_FLOAT_EQ(out[j], c.out[j]) << c.n << " " << j;
    }
    EXPECT_EQ(Ratio_Count(0, {5, 1}), 0);
    EXPECT_EQ(Ratio_Count(1 << 30, {5, 1}), -1);
    EXPECT_EQ(Ratio_Index(300, {1, 2}), 150);
    EXPECT_EQ(Ratio_Index(1 << 30, {5, 1}), std::numeric_limits<int>::max());
}

// The interval a resampling gives keeps the last of the longest trace a
// SEED load builds at its time to 1 us.
TEST(IntervalRatio, IntervalTrueOverTheLongestTrace)
{
    const double n = static_cast<double>(SEED_MAX_TRACE_SAMPLES - 1);
    for (auto [native, rate, up] : {std::tuple{40.0, 200.0, 5}, {20.0, 200.0, 10}, {20.0, 100.0, 5},
                                    {50.0, 250.0, 5}, {1.0, 100.0, 100}}) {
        ZQ_WaveTrace t;  // empty: only the interval changes
        t.SetSampleInterval(1.0 / native);
        ASSERT_TRUE(t.Resample(1.0 / rate));
        EXPECT_NEAR(n * up * t.GetSampleInterval(), n / native, 1e-6) << native << " -> " << rate;
        ASSERT_TRUE(t.Resample(static_cast<float>(1.0 / native)));  // back, through a float
        EXPECT_NEAR(n * t.GetSampleInterval(), n / native, 1e-6) << native << " -> " << rate;
    }
}

}  // namespace
