// Least-squares splines through the publics against SciPy's
// make_lsq_spline (with square-root weights), BSpline and PPoly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/fitting/spline_tables.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using namespace spline_tables;

struct FitCase {
    int order;
    const double* knots;
    int num_knots;
    const double* coef;
    const double* values;  // derivatives 0 .. order-1 at kEvalX
    const double* grid;
    const double* grid_values;  // value and first derivative on grid
};

template <std::size_t K, std::size_t C, std::size_t V, std::size_t G, std::size_t GV>
FitCase make(int order, const double (&k)[K], const double (&c)[C], const double (&v)[V], const double (&g)[G],
             const double (&gv)[GV])
{
    static_assert(GV == 2 * G && V >= C);
    return {order, k, static_cast<int>(K), c, v, g, gv};
}

const FitCase kCases[] = {
    make(kCase0Order, kCase0Knots, kCase0Coef, kCase0Values, kCase0Grid, kCase0GridValues),
    make(kCase1Order, kCase1Knots, kCase1Coef, kCase1Values, kCase1Grid, kCase1GridValues),
    make(kCase2Order, kCase2Knots, kCase2Coef, kCase2Values, kCase2Grid, kCase2GridValues),
    make(kCase3Order, kCase3Knots, kCase3Coef, kCase3Values, kCase3Grid, kCase3GridValues),
};
constexpr int kNData = static_cast<int>(std::size(kDataX));
constexpr int kNEval = static_cast<int>(std::size(kEvalX));
constexpr int kNGrid = static_cast<int>(std::size(kCase0Grid));

double tol_of(double scale) { return 1e-10 * std::max(1.0, std::fabs(scale)); }

TEST(SplineLeastSquares, WeightedFitsValuesAndDerivativesMatchScipy)
{
    nml_test::ErrorCapture errors;
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.order);
        const int n = c.num_knots - c.order;
        nml_spline_rec_d* sp = nml_d_spline_least_squares(kNData, kDataX, kDataF, n, NML_SPLINE_ORDER, c.order,
                                                          NML_SPLINE_KNOTS, c.knots, NML_DATA_WEIGHTS, kDataW, 0);
        ASSERT_NE(sp, nullptr);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(sp->coef[0][i], c.coef[i], tol_of(c.coef[i])) << i;
        for (int d = 0; d < c.order; ++d) {
            for (int i = 0; i < kNEval; ++i) {
                const double want = c.values[d * kNEval + i];
                EXPECT_NEAR(nml_d_spline_value(kEvalX[i], sp, NML_DERIV_ORDER, d, 0), want, 1e-8 * std::max(1.0, std::fabs(want)))
                    << "derivative " << d << " at " << kEvalX[i];
            }
        }
        // The order-th derivative of a spline of that order is 0.
        EXPECT_EQ(nml_d_spline_value(0.1, sp, NML_DERIV_ORDER, c.order, 0), 0.0);
        // Grid values run through the piecewise-polynomial form, which
        // extrapolates the end pieces.
        for (int d = 0; d < 2; ++d) {
            double* values = nullptr;
            std::vector<double> user(kNGrid, -1.0);
            EXPECT_TRUE(std::isnan(nml_d_spline_value(0.0, sp, NML_DERIV_ORDER, d, NML_GRID_VALUES, kNGrid, c.grid,
                                                      &values, NML_GRID_VALUES_USER, kNGrid, c.grid, user.data(), 0)));
            ASSERT_NE(values, nullptr);
            for (int i = 0; i < kNGrid; ++i) {
                const double want = c.grid_values[d * kNGrid + i];
                EXPECT_NEAR(values[i], want, 1e-8 * std::max(1.0, std::fabs(want))) << d << " " << c.grid[i];
                EXPECT_EQ(user[i], values[i]);
            }
            std::free(values);
        }
        std::free(sp);
    }
    EXPECT_TRUE(errors.posted().empty());
}

TEST(SplineLeastSquares, SinglePrecisionFollowsTheSameFit)
{
    nml_test::ErrorCapture errors;
    const FitCase& c = kCases[0];
    std::vector<float> x(kDataX, kDataX + kNData), f(kDataF, kDataF + kNData), w(kDataW, kDataW + kNData);
    std::vector<float> t(c.knots, c.knots + c.num_knots);
    const int n = c.num_knots - c.order;
    nml_spline_rec_f* sp = nml_f_spline_least_squares(kNData, x.data(), f.data(), n, NML_SPLINE_KNOTS, t.data(),
                                                      NML_DATA_WEIGHTS, w.data(), 0);
    ASSERT_NE(sp, nullptr);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(sp->coef[0][i], c.coef[i], 2e-4 * std::max(1.0, std::fabs(c.coef[i])));
    for (int i = 0; i < kNEval; ++i)
        EXPECT_NEAR(nml_f_spline_value(static_cast<float>(kEvalX[i]), sp, 0), c.values[i], 2e-4);
    std::free(sp);
    EXPECT_TRUE(errors.posted().empty());
}

TEST(SplineLeastSquares, DefaultKnotsAndUnweightedSse)
{
    nml_test::ErrorCapture errors;
    std::vector<double> x(21), f(21);
    for (int i = 0; i < 21; ++i) {
        x[i] = 10.0 * i / 20.0;
        f[i] = std::sin(x[i]);
    }
    // Increasing, decreasing and shuffled data give the same record: the
    // smallest and largest abscissa are found wherever they stand.
    std::vector<int> orders[3];
    for (auto& o : orders) o.resize(21);
    std::iota(orders[0].begin(), orders[0].end(), 0);
    std::iota(orders[1].rbegin(), orders[1].rend(), 0);
    orders[2] = {20, 3, 17, 0, 9, 4, 11, 6, 19, 2, 8, 13, 1, 15, 5, 10, 16, 7, 12, 18, 14};
    const double knots[] = {0, 0, 0, 0, 5, 10.001, 10.001, 10.001, 10.001};
    for (const auto& order : orders) {
        std::vector<double> xs(21), fs(21), w(21);
        for (int i = 0; i < 21; ++i) {
            xs[i] = x[order[i]];
            fs[i] = f[order[i]];
            w[i] = 1.0 + order[i];
        }
        double sse = -1;
        nml_spline_rec_d* sp = nml_d_spline_least_squares(21, xs.data(), fs.data(), 5, NML_RETURN_SSE, &sse, 0);
        ASSERT_NE(sp, nullptr);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(sp->knots[0][i], knots[i]) << i;
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(sp->coef[0][i], kSinCoef[i], 1e-12);
        EXPECT_NEAR(sse, kSinSse, 1e-12);
        std::free(sp);
        // With fixed knots the returned sum ignores the weights.
        double wsse = -1;
        sp = nml_d_spline_least_squares(21, xs.data(), fs.data(), 5, NML_DATA_WEIGHTS, w.data(), NML_RETURN_SSE, &wsse, 0);
        ASSERT_NE(sp, nullptr);
        double direct = 0;
        for (int i = 0; i < 21; ++i) {
            const double r = nml_d_spline_value(xs[i], sp, 0) - fs[i];
            direct += r * r;
        }
        EXPECT_NEAR(wsse, direct, 1e-12);
        std::free(sp);
    }
    EXPECT_TRUE(errors.posted().empty());
}

TEST(SplineLeastSquares, ArgumentAndDataFaults)
{
    const double x[] = {0, 1, 2, 3, 4, 5};
    const double f[] = {1, 2, 0, 1, 3, 2};
    const double same[] = {2, 2, 2, 2, 2, 2};
    const double bad_w[] = {1, 1, -2, 1, 1, 1};
    const double zero_w[] = {0, 0, 0, 0, 0, 0};
    const double low_knots[] = {0.5, 0.5, 2, 5, 5};  // order 2, 3 coefficients: x(1) below t(k)
    const double high_knots[] = {0, 0, 2, 4.5, 4.5};
    struct Case {
        const char* what;
        const double* x;
        int n;
        int k;
        const double* knots;
        const double* w;
        bool optimize;
        int type, code;
    };
    const Case cases[] = {
        {"more coefficients than data", x, 7, 4, nullptr, nullptr, false, NML_TERMINAL, 3051},
        {"order below 1", x, 3, 0, nullptr, nullptr, false, NML_TERMINAL, 3031},
        {"fewer coefficients than order", x, 3, 4, nullptr, nullptr, false, NML_TERMINAL, 3032},
        {"all data at one abscissa", same, 5, 4, nullptr, nullptr, false, NML_FATAL, 3028},
        {"negative weight", x, 4, 4, nullptr, bad_w, false, NML_FATAL, 3046},
        {"all weights zero", x, 4, 4, nullptr, zero_w, false, NML_FATAL, 3050},
        {"data below the fit interval", x, 3, 2, low_knots, nullptr, false, NML_FATAL, 3053},
        {"data above the fit interval", x, 3, 2, high_knots, nullptr, false, NML_FATAL, 3052},
        {"optimised knots need an interior knot", x, 4, 4, nullptr, nullptr, true, NML_TERMINAL, 3032},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nml_test::ErrorCapture errors;
        nml_spline_rec_d* sp = nullptr;
        if (c.optimize)
            sp = nml_d_spline_least_squares(6, c.x, f, c.n, NML_SPLINE_ORDER, c.k, NML_OPTIMIZE_KNOTS, 0);
        else if (c.knots != nullptr)
            sp = nml_d_spline_least_squares(6, c.x, f, c.n, NML_SPLINE_ORDER, c.k, NML_SPLINE_KNOTS, c.knots, 0);
        else if (c.w != nullptr)
            sp = nml_d_spline_least_squares(6, c.x, f, c.n, NML_SPLINE_ORDER, c.k, NML_DATA_WEIGHTS, c.w, 0);
        else
            sp = nml_d_spline_least_squares(6, c.x, f, c.n, NML_SPLINE_ORDER, c.k, 0);
        EXPECT_EQ(sp, nullptr);
        EXPECT_TRUE(errors.has(c.type, c.code));
    }
    // All data at one abscissa with n = k: one piece on [a, a + 0.001].
    nml_test::ErrorCapture errors;
    nml_spline_rec_d* sp = nml_d_spline_least_squares(6, same, f, 2, NML_SPLINE_ORDER, 2, 0);
    ASSERT_NE(sp, nullptr);
    EXPECT_DOUBLE_EQ(sp->knots[0][3], 2.001);
    EXPECT_NEAR(nml_d_spline_value(2.0, sp, 0), 1.5, 1e-9);
    std::free(sp);
}

// Data, weights or knots that are not finite would give a record of NaN
// knots or coefficients: refused before any fit, fixed or optimised knots.
TEST(SplineLeastSquares, NonFiniteInputsAreRefused)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const double x[] = {0, 1, 2, 3, 4, 5, 6, 7};
    const double f[] = {1, 2, 0, 1, 3, 2, 2, 1};
    const double w[] = {1, 1, 1, 1, 1, 1, 1, 1};
    const double knots[] = {0, 0, 0, 0, 3.5, 7, 7, 7, 7};
    const double x_nan[] = {0, 1, 2, nan, 4, 5, 6, 7};
    const double x_inf[] = {0, 1, 2, 3, 4, 5, 6, inf};
    const double f_nan[] = {1, 2, 0, 1, 3, 2, 2, nan};
    const double f_inf[] = {-inf, 2, 0, 1, 3, 2, 2, 1};
    const double w_nan[] = {1, 1, nan, 1, 1, 1, 1, 1};
    const double knots_nan[] = {0, 0, 0, 0, nan, 7, 7, 7, 7};
    struct Case {
        const char* what;
        const double* x;
        const double* f;
        const double* w;
        const double* knots;
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"abscissa NaN", x_nan, f, nullptr, nullptr, "xdata", 3},
        {"abscissa infinite", x_inf, f, nullptr, nullptr, "xdata", 7},
        {"value NaN", x, f_nan, nullptr, nullptr, "fdata", 7},
        {"value infinite", x, f_inf, nullptr, nullptr, "fdata", 0},
        {"weight NaN", x, f, w_nan, nullptr, "weights", 2},
        {"knot NaN", x, f, w, knots_nan, "knots", 4},
    };
    for (bool optimize : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (optimize ? ", optimised knots" : ", fixed knots"));
            nml_test::ErrorCapture errors;
            const double* weights = c.w != nullptr ? c.w : w;
            const double* t = c.knots != nullptr ? c.knots : knots;
            double sse = -1;
            nml_spline_rec_d* sp =
                optimize ? nml_d_spline_least_squares(8, c.x, c.f, 5, NML_DATA_WEIGHTS, weights, NML_SPLINE_KNOTS, t,
                                                      NML_OPTIMIZE_KNOTS, NML_RETURN_SSE, &sse, 0)
                         : nml_d_spline_least_squares(8, c.x, c.f, 5, NML_DATA_WEIGHTS, weights, NML_SPLINE_KNOTS, t,
                                                      NML_RETURN_SSE, &sse, 0);
            EXPECT_EQ(sp, nullptr);
            std::free(sp);
            EXPECT_EQ(sse, -1.0);
            ASSERT_EQ(errors.posted().size(), 1u);
            EXPECT_EQ(errors.posted()[0].type, NML_TERMINAL);
            EXPECT_EQ(errors.posted()[0].code, 3036);
            EXPECT_EQ(errors.posted()[0].strings[1], c.name);
            EXPECT_EQ(errors.posted()[0].ints[1], c.index);
        }
    }
    // Default knots and weights from NaN data, in single precision too.
    nml_test::ErrorCapture errors;
    EXPECT_EQ(nml_d_spline_least_squares(8, x_nan, f, 5, 0), nullptr);
    const float xf[] = {0, 1, 2, 3, 4, 5, 6, std::nanf("")};
    const float ff[] = {1, 2, 0, 1, 3, 2, 2, 1};
    EXPECT_EQ(nml_f_spline_least_squares(8, xf, ff, 5, 0), nullptr);
    ASSERT_EQ(errors.posted().size(), 2u);
    EXPECT_EQ(errors.posted()[1].code, 3036);
    EXPECT_EQ(errors.posted()[1].ints[1], 7);
}

TEST(SplineLeastSquares, UnsupportedBasisFunctionGetsZero)
{
    // No data between 2 and 3: the B-spline of order 1 on [2, 3) meets no
    // point and its coefficient is dropped to 0; the others are means.
    nml_test::ErrorCapture errors;
    const double x[] = {0.2, 0.5, 1.5, 1.7, 3.5, 3.9};
    const double f[] = {1, 3, 4, 6, 7, 9};
    const double t[] = {0, 1, 2, 3, 4};
    nml_spline_rec_d* sp = nml_d_spline_least_squares(6, x, f, 4, NML_SPLINE_ORDER, 1, NML_SPLINE_KNOTS, t, 0);
    ASSERT_NE(sp, nullptr);
    const double want[] = {2, 5, 0, 8};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(sp->coef[0][i], want[i]);
    std::free(sp);
    EXPECT_TRUE(errors.posted().empty());
}

}  // namespace
