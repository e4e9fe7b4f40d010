// Simple statistics against numpy/SciPy tables and the worked cases of the
// routine: values, warnings, options, the caller's data and arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/stats/stats_fixtures.h"
#include "tests/numlib/support/error_capture.h"

namespace {

const double kNan = std::nan("");

template <class T>
struct Freed {
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using Result = std::unique_ptr<T, Freed<T>>;

bool Same_Bits(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

// Compares rows 0-16 of each variable with a table; the interval rows carry
// the error of the quantile approximations.
template <class T>
void Expect_Table(const T* got, int cols, const double (*want)[17], int rows, double rel)
{
    for (int j = 0; j < cols; ++j) {
        for (int r = 0; r < rows; ++r) {
            SCOPED_TRACE(testing::Message() << "variable " << j << " row " << r);
            const double g = static_cast<double>(got[r * cols + j]);
            const double w = want[j][r];
            double tol = rel * std::fabs(w);
            if (r == NML_STAT_SKEWNESS || r == NML_STAT_KURTOSIS) tol = rel * (1 + std::fabs(w));
            if (r == NML_STAT_MEAN_LOWER || r == NML_STAT_MEAN_UPPER) {
                tol = std::max(tol, 2e-5 * std::fabs(w - want[j][NML_STAT_MEAN]));
            }
            if (r == NML_STAT_VARIANCE_LOWER || r == NML_STAT_VARIANCE_UPPER) tol = std::max(tol, 2e-5 * w);
            if (r == NML_STAT_ROBUST_SCALE) tol = std::max(tol, 1e-7 * w);
            EXPECT_NEAR(g, w, tol);
        }
    }
}

TEST(SimpleStatistics, ShapesMatchScipyInBothBuildsAndLeaveDataAsGiven)
{
    nml_test::ErrorCapture capture;
    std::vector<double> x(std::begin(kShapes), std::end(kShapes));
    Result<double> d(nml_d_simple_statistics(kShapesRows, kShapesCols, x.data(), NML_MEDIAN_AND_SCALE, 0));
    ASSERT_NE(d, nullptr);
    Expect_Table(d.get(), kShapesCols, kShapesStats, 17, 1e-13);
    EXPECT_TRUE(Same_Bits(x.data(), kShapes, sizeof kShapes));

    std::vector<float> xf(x.begin(), x.end());
    const std::vector<float> xf0 = xf;
    Result<float> f(nml_f_simple_statistics(kShapesRows, kShapesCols, xf.data(), NML_MEDIAN_AND_SCALE, 0));
    ASSERT_NE(f, nullptr);
    Expect_Table(f.get(), kShapesCols, kShapesStats, 17, 2e-5);
    EXPECT_TRUE(Same_Bits(xf.data(), xf0.data(), xf.size() * sizeof(float)));
    EXPECT_TRUE(capture.posted().empty());
}

TEST(SimpleStatistics, LargeOffsetKeepsItsDigits)
{
    nml_test::ErrorCapture capture;
    std::vector<double> x(std::begin(kOffset), std::end(kOffset));
    Result<double> d(nml_d_simple_statistics(kOffsetRows, 1, x.data(), NML_MEDIAN_AND_SCALE, 0));
    ASSERT_NE(d, nullptr);
    // One rounding of 1e9 is 1.2e-7 in every deviation; the spread is 1.
    Expect_Table(d.get(), 1, kOffsetStats, 17, 1e-6);
    EXPECT_NEAR(d.get()[NML_STAT_MEAN], kOffsetStats[0][NML_STAT_MEAN], 3e-7);
    EXPECT_TRUE(Same_Bits(x.data(), kOffset, sizeof kOffset));
}

TEST(SimpleStatistics, MissingValuesDropTheWholeObservation)
{
    nml_test::ErrorCapture capture;
    std::vector<double> x(std::begin(kShapes), std::end(kShapes));
    // A NaN in one variable of each dropped observation, with a payload that
    // must survive the call.
    std::uint64_t payload = 0x7ff8000000001234u;
    for (int k = 0; k < 2; ++k) std::memcpy(&x[static_cast<std::size_t>(kShapesDropped[k] * kShapesCols + k)], &payload, 8);
    const std::vector<double> x0 = x;
    Result<double> d(nml_d_simple_statistics(kShapesRows, kShapesCols, x.data(), NML_MEDIAN_AND_SCALE, 0));
    ASSERT_NE(d, nullptr);
    Expect_Table(d.get(), kShapesCols, kShapesKeptStats, 14, 1e-13);
    for (int r = NML_STAT_MEDIAN; r <= NML_STAT_ROBUST_SCALE; ++r) {
        for (int j = 0; j < kShapesCols; ++j) EXPECT_TRUE(std::isnan(d.get()[r * kShapesCols + j]));
    }
    EXPECT_TRUE(capture.has(NML_WARNING_IMMEDIATE, 11062));
    EXPECT_TRUE(Same_Bits(x.data(), x0.data(), x.size() * sizeof(double)));
}

struct Case {
    const char* what;
    std::vector<double> x;  // one variable unless cols says otherwise
    int cols;
    std::vector<std::pair<int, double>> want;  // row * cols + variable, value (NaN: expect NaN)
    std::vector<int> warnings;                 // WARNING_IMMEDIATE codes expected, in order
};

TEST(SimpleStatistics, WorkedCases)
{
    const double sml = DBL_MIN;
    const Case cases[] = {
        {"two variables", {1, 4, 2, 5, 3, 9}, 2,
         {{0, 2}, {1, 6}, {2, 1}, {3, 7}, {18, 3}, {19, 3}, {28, 2}, {29, 5}}, {}},
        {"two observations", {1, 3}, 1,
         {{0, 2}, {1, 2}, {2, std::sqrt(2.0)}, {3, 0}, {4, -2}, {7, 2}, {9, 2}, {14, 2}}, {}},
        {"median absolute deviation", {1, 2, 3, 4, 100}, 1,
         {{14, 3}, {15, 1}, {16, 1.482602218505602}}, {}},
        {"even count", {1, 2, 3, 4}, 1, {{14, 2.5}, {15, 1}}, {}},
        {"one observation", {7}, 1,
         {{0, 7}, {1, kNan}, {2, kNan}, {3, kNan}, {4, kNan}, {5, 7}, {6, 7}, {7, 0}, {8, kNan}, {9, 1},
          {10, kNan}, {11, kNan}, {12, kNan}, {13, kNan}, {14, 7}},
         {11067}},
        {"no observation left", {kNan, kNan}, 1,
         {{0, kNan}, {5, kNan}, {6, kNan}, {7, kNan}, {9, 0}, {10, kNan}, {14, kNan}}, {11067, 11062}},
        {"all equal", {5, 5, 5}, 1,
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {8, 0}, {10, 5}, {11, 5}, {12, 0}, {13, 0}}, {11076}},
        {"mean zero", {-1, 1}, 1, {{0, 0}, {8, kNan}}, {11078}},
        {"small scale", {1e-17, 3e-17}, 1, {{8, std::sqrt(0.5)}}, {}},
        {"range below sqrt of sml", {1e-160, 2e-160}, 1, {{1, 0}, {2, 0}, {3, kNan}, {4, kNan}}, {11073}},
        {"range below cube root of sml", {1e-110, 3e-110}, 1, {{1, 2e-220}, {3, kNan}, {4, kNan}}, {11074, 11075}},
        {"range below fourth root of sml", {1e-90, 3e-90}, 1, {{1, 2e-180}, {3, 0}, {4, kNan}}, {11075}},
        {"squares underflow", {1e-300, 2e-300}, 1, {{1, 0}, {2, 0}, {3, kNan}, {4, kNan}}, {11077}},
        {"squares underflow around zero", {-sml, sml}, 1, {{0, 0}, {2, 0}, {8, kNan}}, {11077, 11078}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nml_test::ErrorCapture capture;
        std::vector<double> x = c.x;
        const int n = static_cast<int>(x.size()) / c.cols;
        Result<double> d(nml_d_simple_statistics(n, c.cols, x.data(), NML_MEDIAN_AND_SCALE, 0));
        ASSERT_NE(d, nullptr);
        for (const auto& [at, value] : c.want) {
            SCOPED_TRACE(at);
            if (std::isnan(value)) {
                EXPECT_TRUE(std::isnan(d.get()[at])) << d.get()[at];
            } else {
                EXPECT_NEAR(d.get()[at], value, 1e-7 * std::fabs(value) + 1e-300);
            }
        }
        std::vector<int> codes;
        for (const auto& e : capture.posted()) {
            EXPECT_EQ(e.type, NML_WARNING_IMMEDIATE);
            codes.push_back(e.code);
        }
        EXPECT_EQ(codes, c.warnings);
    }
}

TEST(SimpleStatistics, ConfidenceOptionsAndIntervalsNotAskedFor)
{
    nml_test::ErrorCapture capture;
    double x[] = {1, 2, 4, 8, 16, 3, 5, 7, 9, 11};
    const double mean = 6.6, var = 190.4 / 9, sd = std::sqrt(var);
    // t(0.95; 9) and chi-squared(0.95; 9), (0.05; 9) by SciPy.
    const double t95 = 1.8331129326536335, c95 = 16.918977604620448, c05 = 3.325112843066815;
    double level = 90;
    Result<double> d(nml_d_simple_statistics(10, 1, x, NML_MEAN_CONFIDENCE_ADR, &level,
                                             NML_VARIANCE_CONFIDENCE, 90.0, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d.get()[10], mean - t95 * sd / std::sqrt(10.0), 1e-5);
    EXPECT_NEAR(d.get()[11], mean + t95 * sd / std::sqrt(10.0), 1e-5);
    EXPECT_NEAR(d.get()[12], 9 * var / c95, 1e-5);
    EXPECT_NEAR(d.get()[13], 9 * var / c05, 1e-4);
    // Levels <= 0 ask for no interval: the rows hold NaN, not what was there.
    double mine[14];
    std::fill(std::begin(mine), std::end(mine), 7.0);
    EXPECT_EQ(nml_d_simple_statistics(10, 1, x, NML_MEAN_CONFIDENCE, 0.0, NML_VARIANCE_CONFIDENCE, -1.0,
                                      NML_RETURN_USER, mine, 0),
              mine);
    for (int r = 10; r < 14; ++r) EXPECT_TRUE(std::isnan(mine[r])) << r;
    EXPECT_NEAR(mine[0], mean, 1e-15);
    EXPECT_TRUE(capture.posted().empty());
}

TEST(SimpleStatistics, ResultStrideLeavesTheCallersPadding)
{
    nml_test::ErrorCapture capture;
    // x with a padding column of its own, holding values that must survive.
    double x[] = {1, 4, -0.0, 2, 5, kNan, 3, 9, 1e300};
    double x0[9];
    std::memcpy(x0, x, sizeof x);
    double mine[15 * 3];
    std::fill(std::begin(mine), std::end(mine), -7.0);
    ASSERT_EQ(nml_d_simple_statistics(3, 2, x, NML_X_COL_DIM, 3, NML_STAT_RESULT_COL_DIM, 3, NML_MEDIAN,
                                      NML_RETURN_USER, mine, 0),
              mine);
    EXPECT_TRUE(Same_Bits(x, x0, sizeof x));
    for (int r = 0; r < 15; ++r) EXPECT_EQ(mine[r * 3 + 2], -7.0) << r;
    EXPECT_EQ(mine[0 * 3 + 0], 2);
    EXPECT_EQ(mine[0 * 3 + 1], 6);
    EXPECT_EQ(mine[14 * 3 + 1], 5);
    // An array of ours has NaN beyond the variables.
    Result<double> d(nml_d_simple_statistics(3, 2, x, NML_X_COL_DIM, 3, NML_STAT_RESULT_COL_DIM, 3, 0));
    ASSERT_NE(d, nullptr);
    for (int r = 0; r < 14; ++r) EXPECT_TRUE(std::isnan(d.get()[r * 3 + 2])) << r;
    EXPECT_NEAR(d.get()[1 * 3 + 1], 7, 1e-14);
}

TEST(SimpleStatistics, ArgumentAndOptionErrors)
{
    double x[] = {1, 2, 3};
    struct Failure {
        const char* what;
        std::function<double*()> call;
        int code;
        int int1, int2;
    };
    double* null_level = nullptr;
    const Failure failures[] = {
        {"no observation", [&] { return nml_d_simple_statistics(0, 1, x, 0); }, 603, 0, 1},
        {"no variable", [&] { return nml_d_simple_statistics(3, 0, x, 0); }, 603, 0, 1},
        {"unknown first option", [&] { return nml_d_simple_statistics(3, 1, x, 12345, 0); }, 11001, 12345, 4},
        // Reading stops there: the double after it is never taken for a code.
        {"unknown after a value", [&] { return nml_d_simple_statistics(3, 1, x, NML_MEAN_CONFIDENCE, 90.0, 777, 2.5, 0); },
         11001, 777, 6},
        {"negative code", [&] { return nml_d_simple_statistics(3, 1, x, NML_MEDIAN, -4, 0); }, 11001, -4, 5},
        {"x stride below variables", [&] { return nml_d_simple_statistics(1, 3, x, NML_X_COL_DIM, 2, 0); }, 601, 3, 2},
        {"result stride below variables", [&] { return nml_d_simple_statistics(1, 3, x, NML_STAT_RESULT_COL_DIM, 1, 0); },
         601, 3, 1},
        {"no x", [&] { return nml_d_simple_statistics(3, 1, nullptr, 0); }, 150, 0, 0},
        {"no level", [&] { return nml_d_simple_statistics(3, 1, x, NML_MEAN_CONFIDENCE_ADR, null_level, 0); }, 104, 0, 0},
        {"mean level 100", [&] { return nml_d_simple_statistics(3, 1, x, NML_MEAN_CONFIDENCE, 100.0, 0); }, 11064, 0, 0},
        {"variance level 120", [&] { return nml_d_simple_statistics(3, 1, x, NML_VARIANCE_CONFIDENCE, 120.0, 0); }, 11065, 0, 0},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        nml_test::ErrorCapture capture;
        EXPECT_EQ(f.call(), nullptr);
        ASSERT_EQ(capture.posted().size(), 1u);
        const auto& e = capture.posted()[0];
        EXPECT_EQ(e.type, NML_TERMINAL);
        EXPECT_EQ(e.code, f.code);
        if (f.int1 != 0 || f.int2 != 0) {
            EXPECT_EQ(e.ints[1], f.int1);
            EXPECT_EQ(e.ints[2], f.int2);
        }
        EXPECT_EQ(x[0], 1);
        EXPECT_EQ(x[2], 3);
    }
}

TEST(SimpleStatistics, RepeatedMedianOptionAndFailedCoreIntoCallersArray)
{
    nml_test::ErrorCapture capture;
    double x[] = {1, 2, 3, 4, 100};
    Result<double> d(nml_d_simple_statistics(5, 1, x, NML_MEDIAN_AND_SCALE, NML_MEDIAN, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d.get()[14], 3);
    ASSERT_EQ(capture.posted().size(), 1u);
    EXPECT_EQ(capture.posted()[0].code, 11117);
    EXPECT_EQ(capture.posted()[0].strings[1], "NML_MEDIAN and NML_MEDIAN_AND_SCALE");

    capture.clear();
    float mine[14];
    float xf[] = {1, 2, 3, 4, 100};
    float level = 100;
    EXPECT_EQ(nml_f_simple_statistics(5, 1, xf, NML_MEAN_CONFIDENCE_ADR, &level, NML_RETURN_USER, mine, 0), mine);
    EXPECT_TRUE(capture.has(NML_TERMINAL, 11064));
    EXPECT_EQ(capture.posted().back().reals[1], 100.0);
    // No observation was used: no statistic, not a mean of 0.
    for (int r = 0; r < NML_STAT_COUNT; ++r) EXPECT_TRUE(std::isnan(mine[r])) << r;
    EXPECT_EQ(mine[NML_STAT_COUNT], 0);
    EXPECT_EQ(xf[4], 100);
}

#if defined(__SANITIZE_ADDRESS__)
#define NML_NO_HUGE_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NML_NO_HUGE_MALLOC 1
#endif
#endif

TEST(SimpleStatistics, ResultThatCannotBeHadIsAnError)
{
#ifdef NML_NO_HUGE_MALLOC
    GTEST_SKIP() << "the sanitizer's allocator ends the process on a huge request";
#else
    nml_test::ErrorCapture capture;
    double x[] = {1, 2, 3};
    EXPECT_EQ(nml_d_simple_statistics(3, 1, x, NML_STAT_RESULT_COL_DIM, 0x7fffffff, NML_MEDIAN_AND_SCALE, 0),
              nullptr);
    ASSERT_EQ(capture.posted().size(), 1u);
    EXPECT_EQ(capture.posted()[0].code, 202);
    EXPECT_EQ(capture.posted()[0].ints[1], 3);
    EXPECT_EQ(capture.posted()[0].ints[2], 1);
    EXPECT_EQ(x[1], 2);
#endif
}

}  // namespace
