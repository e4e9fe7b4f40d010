// The bounded nonlinear least-squares publics: bounded Rosenbrock, linear
// residuals under non-negativity (SciPy's lsq_linear as the oracle), the
// bound types, and the release of fixed variables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/fitting/nls_problems.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using nml_test::ErrorCapture;

TEST(BoundedLeastSquares, RosenbrockWithX1AtMostHalf)
{
    for (bool analytic : {false, true}) {
        SCOPED_TRACE(analytic ? "analytic" : "differences");
        ErrorCapture errors;
        double start[2] = {-1.2, 1};
        double lower[2] = {-1e20, -1e20};
        double upper[2] = {0.5, 1e20};
        double* x = analytic ? nml_d_bounded_least_squares(nls_test::rosenbrock<double>, 2, 2, 0, lower, upper,
                                                           NML_START_POINT, start, NML_JACOBIAN_FCN,
                                                           nls_test::rosenbrock_jac<double>, 0)
                             : nml_d_bounded_least_squares(nls_test::rosenbrock<double>, 2, 2, 0, lower, upper,
                                                           NML_START_POINT, start, 0);
        ASSERT_NE(x, nullptr);
        EXPECT_NEAR(x[0], 0.5, 1e-9);
        EXPECT_NEAR(x[1], 0.25, 1e-7);
        for (const auto& e : errors.posted()) EXPECT_LT(e.type, NML_FATAL) << e.code;
        std::free(x);
    }
}

// A = [[1, 2], [3, 4], [5, 6], [7, 9]], b = [1, -1, 2, 0.5]; x >= 0.
// scipy.optimize.lsq_linear: x = [0.136904762, 0] (unbounded: [0.4068, -0.2119]).
void linear(int, int, double x[], double f[])
{
    const double a[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 9}};
    const double b[4] = {1, -1, 2, 0.5};
    for (int i = 0; i < 4; ++i) f[i] = a[i][0] * x[0] + a[i][1] * x[1] - b[i];
}

TEST(BoundedLeastSquares, LinearResidualsNonNegative)
{
    ErrorCapture errors;
    double lower[2] = {};
    double upper[2] = {};
    double start[2] = {1, 1};
    double* x = nml_d_bounded_least_squares(linear, 4, 2, 1, lower, upper, NML_START_POINT, start, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x[0], 0.136904762, 1e-8);
    EXPECT_NEAR(x[1], 0.0, 1e-12);
    EXPECT_EQ(lower[1], 0.0);
    EXPECT_EQ(upper[1], 1e20);
    std::free(x);
}

// From the corner (0, 0) of x >= 0 both variables start fixed; the minimum
// (0, 3) lies along variable 2 alone, so the released variable must move
// along its own Jacobian column.
void along_second(int, int, double x[], double f[])
{
    f[0] = x[0] + 1;
    f[1] = x[1] - 3;
}

TEST(BoundedLeastSquares, ReleasedVariableMovesAlongItsOwnColumn)
{
    ErrorCapture errors;
    double lower[2] = {};
    double upper[2] = {};
    double* x = nml_d_bounded_least_squares(along_second, 2, 2, 1, lower, upper, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_NEAR(x[1], 3.0, 1e-6);
    std::free(x);
}

// Both variables fixed and none with a gradient into the box: the projected
// start point comes back with nothing posted.
std::vector<double> g_first_x;
void outward(int, int, double x[], double f[])
{
    if (g_first_x.empty()) g_first_x.assign(x, x + 2);
    f[0] = x[0] + 1;
    f[1] = x[1] + 2;
}

TEST(BoundedLeastSquares, StartOutsideTheBoxIsProjected)
{
    ErrorCapture errors;
    g_first_x.clear();
    double lower[2] = {0, 77};
    double upper[2] = {5, 77};
    double start[2] = {-3, 9};
    double* x = nml_d_bounded_least_squares(outward, 2, 2, 3, lower, upper, NML_START_POINT, start, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_first_x, (std::vector<double>{0, 5}));
    EXPECT_EQ(lower[1], 0.0);  // bound type 3: every variable takes the first bounds
    EXPECT_EQ(upper[1], 5.0);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[1], 0.0);
    EXPECT_TRUE(errors.posted().empty());
    std::free(x);
}

// A Jacobian entry so large that the squares in the mu search overflow
// keeps the search from ever ending its passes; the pass limit ends it with
// FATAL 12115 instead of a hang.
void rosen_nan_jac(int, int, double[], double j[], int)
{
    j[0] = 1e200;
    j[1] = 10;
    j[2] = -1;
    j[3] = 0;
}

TEST(BoundedLeastSquares, MuSearchHasAPassLimit)
{
    ErrorCapture errors;
    double lower[2] = {-10, -10};
    double upper[2] = {10, 10};
    double start[2] = {-1.2, 1};
    double* x = nml_d_bounded_least_squares(nls_test::rosenbrock<double>, 2, 2, 0, lower, upper, NML_START_POINT,
                                            start, NML_JACOBIAN_FCN, rosen_nan_jac, NML_TRUST_RADIUS, 1.0, 0);
    EXPECT_TRUE(errors.has(NML_FATAL, 12115));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x[0], -1.2);
    std::free(x);
}

TEST(BoundedLeastSquares, ArgumentErrors)
{
    struct Case {
        const char* what;
        int m, n, ibtype;
        int option;
        int code;
    };
    const std::vector<Case> cases = {
        {"m and n both bad: first only", 0, 0, 0, 0, 8054},
        {"n", 1, 0, 0, 0, 8020},
        {"m below n", 1, 2, 0, 0, 8057},
        {"bound type", 2, 2, 4, 0, 8022},
        {"mu limit is not an option here", 2, 2, 0, NML_MU_SEARCH_LIMIT, 103},
        {"rank is not an option here", 2, 2, 0, NML_RANK, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorCapture errors;
        double lower[2] = {0, 0};
        double upper[2] = {1, 1};
        int dummy = 0;
        double* x = c.option != 0
                        ? nml_d_bounded_least_squares(linear, c.m, c.n, c.ibtype, lower, upper, c.option, &dummy, 0)
                        : nml_d_bounded_least_squares(linear, c.m, c.n, c.ibtype, lower, upper, 0);
        EXPECT_EQ(x, nullptr);
        ASSERT_EQ(errors.posted().size(), 1u);
        EXPECT_EQ(errors.posted()[0].code, c.code);
        if (c.code == 103) {
            EXPECT_EQ(errors.posted()[0].ints[2], 7);
        }
    }
    ErrorCapture errors;
    double lower[2] = {2, 0};
    double upper[2] = {1, 1};
    EXPECT_EQ(nml_d_bounded_least_squares(linear, 4, 2, 0, lower, upper, 0), nullptr);
    EXPECT_TRUE(errors.has(NML_TERMINAL, 8073));
}

TEST(BoundedLeastSquares, SinglePrecisionRosenbrock)
{
    ErrorCapture errors;
    float start[2] = {-1.2f, 1.0f};
    float lower[2] = {-1e20f, -1e20f};
    float upper[2] = {0.5f, 1e20f};
    float* x = nml_f_bounded_least_squares(nls_test::rosenbrock<float>, 2, 2, 0, lower, upper, NML_START_POINT,
                                           start, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x[0], 0.5f, 1e-5f);
    EXPECT_NEAR(x[1], 0.25f, 1e-3f);
    std::free(x);
}

}  // namespace
