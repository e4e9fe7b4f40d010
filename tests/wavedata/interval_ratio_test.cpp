#include "wavedata/interval_ratio.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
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
        {1.0f, 3.0f, 1, 3},                   // 1 Hz -> 1/3 Hz
        {1.0f, 11.0f, 1, 11},                 // 1 Hz -> 1/11 Hz: not 0.0909091 Hz
        {0.001f, 0.003f, 1, 3},               // 1000 Hz -> 1000/3 Hz
        {1.0f / 3, 3600.0f, 1, 10800},        // 3 Hz -> one sample an hour
        {0.025f, 1000.0f, 1, 40000},          // 40 Hz -> 0.001 Hz
        {1.0, 1.0f / 1.2345f, 2469, 2000},    // 1 Hz -> 1.2345 Hz
        {0.01f, 1.0f / 99.9999f, 999999, 1000000},  // 100 Hz -> 99.9999 Hz
        {1.0, 1.0f / 0.012345f, 2469, 200000},      // 1 Hz -> 0.012345 Hz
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

    // Intervals that are no rate end in an error, however far off.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const double tiny = std::numeric_limits<double>::denorm_min();
    for (auto [a, b] : {std::pair{0.0, 0.01}, {0.01, 0.0}, {-0.01, 0.01}, {0.01, -0.01}, {nan, 0.01}, {0.01, nan},
                        {0.01, inf}, {inf, 0.01}, {-inf, 0.01}, {1e4, 1e-6}, {1e-6, 1e4}, {tiny, 0.01},
                        {0.01, tiny}, {1e-310, 1.0}, {DBL_MAX, 0.01}, {0.01, DBL_MAX}, {1e300, 1e-300}})
        EXPECT_FALSE(Interval_Ratio_Of(a, b, &r)) << a << " " << b;
    // Two equal denormal intervals are no rates; only their ratio is known.
    ASSERT_TRUE(Interval_Ratio_Of(tiny, tiny, &r));
    EXPECT_EQ(r.up, 1);
    EXPECT_EQ(r.down, 1);
}

// A rate units / scale Hz (scale a power of ten) and the interval a file or
// a caller gives for it: float(1 / rate) as a SAC delta is written,
// 1.0f / float(rate) as the loaders form it, or 1 / rate in double.
struct Decimal_Hz {
    std::int64_t units, scale;
};
double Interval_Of(Decimal_Hz rate, int form)
{
    const double hz = static_cast<double>(rate.units) / static_cast<double>(rate.scale);
    return form == 0 ? static_cast<float>(1.0 / hz) : form == 1 ? 1.0f / static_cast<float>(hz) : 1.0 / hz;
}

// Interval_Ratio_Of for each pair of rates (old, new), both intervals made
// each way, against the ratio of the decimals in integers: (nu / ns) /
// (ou / os) = nu * os / (ns * ou), reduced. Returns the count of wrong
// ratios and fills `first` with the first few.
int Wrong_Ratios(const std::vector<std::pair<Decimal_Hz, Decimal_Hz>>& pairs, std::string* first)
{
    int wrong = 0;
    for (const auto& [from, to] : pairs) {
        std::int64_t up = to.units * from.scale, down = to.scale * from.units;
        const std::int64_t g = std::gcd(up, down);
        up /= g;
        down /= g;
        for (int form = 0; form < 3; ++form) {
            Interval_Ratio r;
            if (Interval_Ratio_Of(Interval_Of(from, form), Interval_Of(to, form), &r) && r.up == up && r.down == down)
                continue;
            if (++wrong <= 5)
                *first += " " + std::to_string(from.units) + "/" + std::to_string(from.scale) + " -> " +
                          std::to_string(to.units) + "/" + std::to_string(to.scale) + " Hz (form " +
                          std::to_string(form) + ") gave " + std::to_string(r.up) + "/" + std::to_string(r.down) +
                          " for " + std::to_string(up) + "/" + std::to_string(down) + ";";
        }
    }
    return wrong;
}

// 40 Hz to every two-decimal rate in (0.01, 1000] Hz: 40 -> 374.99 Hz is
// 37499/4000, not a fraction with smaller terms near it (9281/990 is nine
// samples a day off).
TEST(IntervalRatio, TwoDecimalRatesExact)
{
    std::vector<std::pair<Decimal_Hz, Decimal_Hz>> low, high;  // to 100 Hz, above
    for (std::int64_t units = 2; units <= 100000; ++units)
        (units <= 10000 ? low : high).push_back({{40, 1}, {units, 100}});
    std::string first;
    EXPECT_EQ(Wrong_Ratios(low, &first), 0) << first;
    first.clear();
    EXPECT_EQ(Wrong_Ratios(high, &first), 0) << "(100, 1000] Hz, of " << 3 * high.size() << ":" << first;
}

// Three-decimal rates strided over (0.001, 1000] Hz from 40 Hz, and pairs
// of random ones, from and to each other.
TEST(IntervalRatio, ThreeDecimalRatesExact)
{
    std::vector<std::pair<Decimal_Hz, Decimal_Hz>> pairs;
    for (std::int64_t units = 2; units <= 1000000; units += 331) pairs.push_back({{40, 1}, {units, 1000}});
    std::mt19937_64 random(41);
    std::uniform_int_distribution<std::int64_t> units(2, 1000000);
    for (int i = 0; i < 3000; ++i) pairs.push_back({{units(random), 1000}, {units(random), 1000}});
    std::string first;
    EXPECT_EQ(Wrong_Ratios(pairs, &first), 0) << first;
}

// Rates that are small fractions stay themselves, not a decimal near them:
// every a/b Hz with a, b up to 100, from 1 Hz.
TEST(IntervalRatio, SmallFractionRatesExact)
{
    int wrong = 0;
    for (std::int64_t a = 1; a <= 100; ++a)
        for (std::int64_t b = 1; b <= 100; ++b) {
            if (std::gcd(a, b) != 1) continue;
            const double hz = static_cast<double>(a) / static_cast<double>(b);
            for (const float interval : {static_cast<float>(1.0 / hz), 1.0f / static_cast<float>(hz)}) {
                Interval_Ratio r;
                const bool ok = Interval_Ratio_Of(1.0, interval, &r) && r.up == a && r.down == b;
                if (!ok && ++wrong <= 5) ADD_FAILURE() << a << "/" << b << " Hz gave " << r.up << "/" << r.down;
            }
        }
    EXPECT_EQ(wrong, 0);
}

// Whether the rate a ratio from 40 Hz stands for has `interval` as its own
// in one of the ways a program writes it (Interval_Of's, or 1 / double of
// a float rate, as SEED gives it): then no reading could tell the two apart.
bool Interval_Written_For_Ratio_From_40(const Interval_Ratio& r, double interval)
{
    const double hz = 40.0 * static_cast<double>(r.up) / static_cast<double>(r.down);
    return interval == static_cast<float>(1.0 / hz) || interval == 1.0f / static_cast<float>(hz) ||
           interval == 1.0 / hz || interval == 1.0 / static_cast<double>(static_cast<float>(hz));
}

// 40 Hz to each rate num / den Hz, with the interval made each way: the
// exact ratio, or one whose own interval is the very one given (float
// cannot tell the two rates apart). Returns the count of others.
int Misread_Where_Float_Tells_Apart(const std::vector<std::pair<std::int64_t, std::int64_t>>& rates,
                                    std::string* first)
{
    int wrong = 0;
    for (const auto& [num, den] : rates) {
        std::int64_t up = num, down = 40 * den;
        const std::int64_t g = std::gcd(up, down);
        up /= g;
        down /= g;
        const double hz = static_cast<double>(num) / static_cast<double>(den);
        for (int form = 0; form < 3; ++form) {
            const double interval =
                form == 0 ? static_cast<float>(1.0 / hz) : form == 1 ? 1.0f / static_cast<float>(hz) : 1.0 / hz;
            Interval_Ratio r;
            if (!Interval_Ratio_Of(0.025f, interval, &r)) r = {0, 1};
            if ((r.up == up && r.down == down) || (r.up > 0 && Interval_Written_For_Ratio_From_40(r, interval)))
                continue;
            if (++wrong <= 5)
                *first += " " + std::to_string(num) + "/" + std::to_string(den) + " Hz (form " +
                          std::to_string(form) + ") gave " + std::to_string(r.up) + "/" + std::to_string(r.down) + ";";
        }
    }
    return wrong;
}

// Finer decimals at lower rates (four places to 100 Hz, five to 10 Hz, six
// significant digits below 1 Hz) where float tells them from a fraction:
// 10.2043 Hz, not 949/93 Hz.
TEST(IntervalRatio, FinerDecimalsExactWhereFloatTellsThemApart)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> rates;
    for (std::int64_t units = 100000; units <= 1000000; units += 37) rates.push_back({units, 10000});
    for (std::int64_t units = 100000; units <= 1000000; units += 41) rates.push_back({units, 100000});
    for (std::int64_t units = 100000; units <= 1000000; units += 43) rates.push_back({units, 1000000});
    for (const auto& rate : {std::pair<std::int64_t, std::int64_t>{102043, 10000}, {108481, 10000}, {72043, 10000},
                             {28223, 100000}})
        rates.push_back(rate);
    std::string first;
    EXPECT_EQ(Misread_Where_Float_Tells_Apart(rates, &first), 0) << first;
}

// Fractions of small denominators up to 1000 Hz stay themselves where float
// tells them from a three-place decimal: 5139/7 Hz, not 734.143 Hz.
TEST(IntervalRatio, SmallDenominatorFractionsExactWhereFloatTellsThemApart)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> rates;
    for (std::int64_t den = 2; den <= 12; ++den)
        for (std::int64_t num = 1; num <= 1000 * den; ++num)
            if (std::gcd(num, den) == 1) rates.push_back({num, den});
    std::string first;
    EXPECT_EQ(Misread_Where_Float_Tells_Apart(rates, &first), 0) << first;
}

// A sample every whole number of seconds (state-of-health channels, hourly
// and daily values) is 1/n Hz, not a fine decimal that lies within float
// precision of it (1/4649 Hz beside 0.0002151 Hz).
TEST(IntervalRatio, WholeSecondIntervalsExact)
{
    int wrong = 0;
    for (std::int64_t n = 1; n <= 100000; ++n) {
        Interval_Ratio r;
        const bool ok = Interval_Ratio_Of(1.0, static_cast<float>(n), &r) && r.up == 1 && r.down == n;
        if (!ok && ++wrong <= 5) ADD_FAILURE() << "1/" << n << " Hz gave " << r.up << "/" << r.down;
    }
    EXPECT_EQ(wrong, 0);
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
