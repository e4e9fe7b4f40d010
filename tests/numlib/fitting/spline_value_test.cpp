// Evaluation of spline records: ends of the knot range, knot faults, the
// grid options and the results after errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "numlib/fitting/fit_common.h"
#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

// A cubic with fourfold end knots on [0, 3] and an interior knot at 1 and 2.
struct Cubic {
    double t[10] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    double c[6] = {1, -2, 3, 0.5, 2, -1};
    nml_spline_rec_d* sp = nullptr;
    Cubic()
    {
        const int order[] = {4}, n[] = {6};
        double* kk[] = {t};
        double* cc[] = {c};
        sp = nml_d_spline_create(1, 1, order, n, NML_SPLINE_KNOTS, kk, NML_SPLINE_COEF, cc, 0);
    }
    ~Cubic() { std::free(sp); }
};

TEST(SplineValue, EndsOfTheKnotRange)
{
    nml_test::ErrorCapture errors;
    Cubic s;
    // Clamped ends: the spline takes its end coefficients there; at the
    // last knot the value is the limit from the left, beyond both ends 0.
    EXPECT_DOUBLE_EQ(nml_d_spline_value(0.0, s.sp, 0), 1.0);
    EXPECT_DOUBLE_EQ(nml_d_spline_value(3.0, s.sp, 0), -1.0);
    EXPECT_NEAR(nml_d_spline_value(3.0 - 1e-9, s.sp, 0), -1.0, 1e-7);
    EXPECT_EQ(nml_d_spline_value(3.0 + 1e-12, s.sp, 0), 0.0);
    EXPECT_EQ(nml_d_spline_value(-1e-12, s.sp, 0), 0.0);
    // A grid point beyond the ends continues the end polynomial instead.
    double v[2];
    const double g[] = {-0.5, 3.5};
    nml_d_spline_value(0.0, s.sp, NML_GRID_VALUES_USER, 2, g, v, 0);
    EXPECT_NE(v[0], 0.0);
    EXPECT_NE(v[1], 0.0);
    EXPECT_TRUE(errors.posted().empty());
}

TEST(SplineValue, KnotFaultsNameTheirPositions)
{
    struct Case {
        double t[10];
        int code;
        int first, last;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 1, 1, 1, 1, 1, 3}, 3028, 4, 8},  // five equal knots, order 4
        {{0, 0, 0, 0, 2, 1, 3, 3, 3, 3}, 3029, 4, 5},
    };
    for (const Case& c : cases) {
        nml_test::ErrorCapture errors;
        Cubic s;
        for (int i = 0; i < 10; ++i) s.sp->knots[0][i] = c.t[i];
        EXPECT_TRUE(std::isnan(nml_d_spline_value(0.5, s.sp, 0)));
        ASSERT_EQ(errors.posted().size(), 1u);
        const auto& e = errors.posted()[0];
        EXPECT_EQ(e.type, NML_FATAL);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.routine, "NML_B3INT ");
        EXPECT_EQ(e.ints[1], c.first);
        EXPECT_EQ(e.ints[2], c.last);
        EXPECT_EQ(e.strings[1], "X");
    }
}

TEST(SplineValue, GridFaultsLeaveNanNotUnsetValues)
{
    Cubic s;
    {
        // Two equal grid points: 3122 for each equal pair, NaN everywhere.
        nml_test::ErrorCapture errors;
        const double g[] = {0.5, 1.0, 1.0, 1.0, 2.0};
        double* values = nullptr;
        nml_d_spline_value(0.0, s.sp, NML_GRID_VALUES, 5, g, &values, 0);
        ASSERT_NE(values, nullptr);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isnan(values[i]));
        std::free(values);
        int count = 0;
        for (const auto& e : errors.posted()) count += e.code == 3122;
        EXPECT_EQ(count, 2);
    }
    {
        // The grid's scratch cannot be had: the array handed back holds NaN.
        nml_test::ErrorCapture errors;
        static int calls;
        calls = 0;
        nml::fit::set_allocator([](std::size_t bytes) -> void* { return ++calls == 2 ? nullptr : std::malloc(bytes); });
        const double g[] = {0.5, 1.0, 2.0};
        double* values = nullptr;
        nml_d_spline_value(0.0, s.sp, NML_GRID_VALUES, 3, g, &values, 0);
        nml::fit::set_allocator(nullptr);
        ASSERT_NE(values, nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(values[i]));
        std::free(values);
        EXPECT_TRUE(errors.has(NML_TERMINAL, 202));
    }
}

TEST(SplineValue, UnknownOptionGivesNan)
{
    Cubic s;
    nml_test::ErrorCapture errors;
    EXPECT_TRUE(std::isnan(nml_d_spline_value(0.5, s.sp, 4242, 0)));
    EXPECT_TRUE(errors.has(NML_TERMINAL, 103));
    EXPECT_EQ(errors.posted()[0].ints[2], 3);
}

TEST(SplineValue, IntervalMemoryDoesNotLeakBetweenSplines)
{
    // Alternate far jumps on a long and a short knot sequence; each value
    // must not depend on where the previous search ended.
    nml_test::ErrorCapture errors;
    const int nlong = 50;
    std::vector<double> tl(nlong + 4), cl(nlong);
    for (int i = 0; i < nlong + 4; ++i) tl[i] = std::min(std::max(i - 3, 0), nlong - 3);
    for (int i = 0; i < nlong; ++i) cl[i] = std::sin(0.3 * i);
    const int order[] = {4}, n[] = {nlong};
    double* kk[] = {tl.data()};
    double* cc[] = {cl.data()};
    nml_spline_rec_d* big = nml_d_spline_create(1, 1, order, n, NML_SPLINE_KNOTS, kk, NML_SPLINE_COEF, cc, 0);
    Cubic small;
    const double xs[] = {46.5, 0.25, 2.5, 12.0, 47.0, 1.5, 0.0, 30.2};
    std::vector<double> first;
    for (int round = 0; round < 2; ++round) {
        // The second round walks backwards, so every search starts elsewhere.
        for (std::size_t s = 0; s < std::size(xs); ++s) {
            const std::size_t i = round == 0 ? s : std::size(xs) - 1 - s;
            const double a = nml_d_spline_value(xs[i], big, 0);
            const double b = nml_d_spline_value(xs[i] / 16.0, small.sp, 0);
            if (round == 0) {
                first.push_back(a);
                first.push_back(b);
            } else {
                EXPECT_EQ(a, first[2 * i]);
                EXPECT_EQ(b, first[2 * i + 1]);
            }
        }
    }
    std::free(big);
    EXPECT_TRUE(errors.posted().empty());
}

}  // namespace
