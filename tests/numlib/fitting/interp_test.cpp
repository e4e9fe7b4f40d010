// Spline interpolation against SciPy's make_interp_spline, and its checks
// of the data against the knots.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numlib/fitting/interp.h"
#include "numlib/nml.h"
#include "tests/numlib/fitting/spline_tables.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using namespace spline_tables;
using nml::fit::interpolate;

struct Work {
    std::vector<double> bcoef, wk, xs, fs;
    std::vector<int> iwork;
    Work(int n, int k)
        : bcoef(static_cast<std::size_t>(n)), wk(static_cast<std::size_t>((5 * k - 2) * n)),
          xs(static_cast<std::size_t>(n)), fs(static_cast<std::size_t>(n)), iwork(static_cast<std::size_t>(n))
    {
    }
    bool run(int n, const double* x, const double* f, int k, const double* t)
    {
        return interpolate(n, x, f, k, t, bcoef.data(), wk.data(), xs.data(), fs.data(), iwork.data());
    }
};

TEST(Interpolation, CoefficientsMatchScipyInAnyDataOrder)
{
    nml_test::ErrorCapture errors;
    const int n = static_cast<int>(std::size(kInterpX));
    struct Case {
        int k;
        const double* t;
        const double* c;
    };
    const Case cases[] = {{2, kInterp2Knots, kInterp2Coef}, {4, kInterp4Knots, kInterp4Coef}, {6, kInterp6Knots, kInterp6Coef}};
    std::vector<double> rx(kInterpX, kInterpX + n), rf(kInterpF, kInterpF + n);
    std::reverse(rx.begin(), rx.end());
    std::reverse(rf.begin(), rf.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        Work w(n, c.k), r(n, c.k);
        ASSERT_TRUE(w.run(n, kInterpX, kInterpF, c.k, c.t));
        ASSERT_TRUE(r.run(n, rx.data(), rf.data(), c.k, c.t));
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(w.bcoef[static_cast<std::size_t>(i)], c.c[i], 1e-12 * (1 + std::fabs(c.c[i])));
            EXPECT_EQ(r.bcoef[static_cast<std::size_t>(i)], w.bcoef[static_cast<std::size_t>(i)]);
        }
    }
    EXPECT_TRUE(errors.posted().empty());
}

TEST(Interpolation, CubicThroughFourPointsIsReproduced)
{
    // x^3 - 2x on 0, 1, 2.5, 4; SciPy gives the coefficients 0, -8/3, -16/3, 56.
    nml_test::ErrorCapture errors;
    const double x[] = {0, 1, 2.5, 4};
    double f[4];
    for (int i = 0; i < 4; ++i) f[i] = x[i] * x[i] * x[i] - 2 * x[i];
    const double e = 4 + 1e-9;
    const double t[] = {0, 0, 0, 0, e, e, e, e};
    Work w(4, 4);
    ASSERT_TRUE(w.run(4, x, f, 4, t));
    const double want[] = {0, -8.0 / 3, -16.0 / 3, 56};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w.bcoef[static_cast<std::size_t>(i)], want[i], 1e-6);
}

TEST(Interpolation, DataFaults)
{
    const double t[] = {0, 0, 1, 2, 3, 4, 4};  // order 2, five coefficients
    const double f[] = {1, 2, 3, 4, 5};
    struct Case {
        const char* what;
        double x[5];
        int code;
        int first, second;  // integer parameters checked, -1 for none
    };
    const Case cases[] = {
        {"equal abscissas name both positions", {0.5, 1.5, 0.7, 1.5, 4.0}, 3034, 1, 3},
        {"first point at t(k+1)", {1.0, 1.5, 2.5, 3.5, 4.0}, 3103, -1, -1},
        {"interior point outside its support", {0.0, 0.5, 0.7, 3.5, 4.0}, 3101, 2, 4},
        {"last point at the start of its support", {0.0, 0.5, 1.5, 2.5, 3.0}, 3102, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nml_test::ErrorCapture errors;
        Work w(5, 2);
        EXPECT_FALSE(w.run(5, c.x, f, 2, t));
        ASSERT_EQ(errors.posted().size(), 1u);
        const auto& e = errors.posted()[0];
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.type, NML_FATAL);
        if (c.first >= 0) {
            // Sorting need not be stable: either order of the pair.
            EXPECT_EQ(std::min(e.ints[1], e.ints[2]), c.first);
            EXPECT_EQ(std::max(e.ints[1], e.ints[2]), c.second);
        }
    }
    // A last point exactly at t(ndata + k) is accepted.
    nml_test::ErrorCapture errors;
    Work w(5, 2);
    const double x[] = {0.0, 1.5, 2.5, 3.5, 4.0};
    EXPECT_TRUE(w.run(5, x, f, 2, t));
    EXPECT_TRUE(errors.posted().empty());
}

}  // namespace
