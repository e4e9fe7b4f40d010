// Residuals or Jacobians that are not finite: both nonlinear solvers end
// with an error and keep the last point whose residuals and Jacobian were
// finite, instead of reading NaN as convergence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/fitting/nls_problems.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using nls_test::g_counts;
using nml_test::ErrorCapture;

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

void nan_residual(int, int, double[], double f[])
{
    ++g_counts.fcn;
    f[0] = 1;
    f[1] = kNan;
}
void infinite_residual(int, int, double[], double f[])
{
    ++g_counts.fcn;
    f[0] = -kInf;
    f[1] = 1;
}
// Each residual finite, their sum of squares not.
void overflowing_residual(int, int, double[], double f[])
{
    ++g_counts.fcn;
    f[0] = 1e200;
    f[1] = 1;
}
// Zero at 3; f is not a number right of 0, so a difference step from 0
// leaves its domain.
void line_left_of_zero(int, int, double x[], double f[])
{
    ++g_counts.fcn;
    f[0] = x[0] <= 0 ? x[0] - 3 : kNan;
    f[1] = 0;
}
void line(int, int, double x[], double f[])
{
    ++g_counts.fcn;
    f[0] = x[0] - 3;
    f[1] = 0;
}
void nan_jacobian(int, int, double[], double j[], int ld)
{
    ++g_counts.jac;
    j[0] = kNan;
    j[ld] = 0;
}
void line_jacobian(int, int, double[], double j[], int ld)
{
    j[0] = 1;
    j[ld] = 0;
}
// Right until x reaches 2; the Gauss-Newton step from 0 lands at 3.
void jacobian_nan_from_two(int, int, double x[], double j[], int ld)
{
    ++g_counts.jac;
    j[0] = x[0] < 2 ? 1 : kNan;
    j[ld] = 0;
}

struct Case {
    const char* what;
    nml_lsq_fcn_d fcn;
    nml_lsq_jac_d jac;  // null: forward differences
    int code;
    int fcn_calls;  // evaluations of f before the solve ends
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"residual NaN at the start", nan_residual, nullptr, 8075, 1},
        {"residual infinite at the start", infinite_residual, nullptr, 8075, 1},
        {"sum of squares overflows at the start", overflowing_residual, nullptr, 8075, 1},
        {"difference Jacobian leaves the domain", line_left_of_zero, nullptr, 8076, 2},
        {"Jacobian NaN at the start", line, nan_jacobian, 8076, 1},
        {"Jacobian NaN at the next point", line, jacobian_nan_from_two, 8076, 2},
    };
    return table;
}

double* solve(bool bounded, const Case& c, double* start, double* lower, double* upper, double** fvec)
{
    if (bounded) {
        return c.jac != nullptr
                   ? nml_d_bounded_least_squares(c.fcn, 2, 1, 0, lower, upper, NML_START_POINT, start,
                                                 NML_JACOBIAN_FCN, c.jac, NML_FCN_VALUES, fvec, 0)
                   : nml_d_bounded_least_squares(c.fcn, 2, 1, 0, lower, upper, NML_START_POINT, start,
                                                 NML_FCN_VALUES, fvec, 0);
    }
    return c.jac != nullptr ? nml_d_nonlin_least_squares(c.fcn, 2, 1, NML_START_POINT, start, NML_JACOBIAN_FCN,
                                                         c.jac, NML_FCN_VALUES, fvec, 0)
                            : nml_d_nonlin_least_squares(c.fcn, 2, 1, NML_START_POINT, start, NML_FCN_VALUES, fvec, 0);
}

TEST(NonlinNonFinite, EndsWithAnErrorAtTheLastFinitePoint)
{
    for (bool bounded : {false, true}) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(testing::Message() << c.what << (bounded ? ", bounded" : ", unbounded"));
            ErrorCapture errors;
            g_counts = {};
            double start = 0;
            double lower = -10;
            double upper = 10;
            double* fvec = nullptr;
            double* x = solve(bounded, c, &start, &lower, &upper, &fvec);
            ASSERT_NE(x, nullptr);
            EXPECT_EQ(x[0], 0.0);
            ASSERT_EQ(errors.posted().size(), 1u);
            EXPECT_EQ(errors.posted()[0].type, NML_FATAL);
            EXPECT_EQ(errors.posted()[0].code, c.code);
            if (c.code == 8076) {
                EXPECT_EQ(errors.posted()[0].ints[1], 0);  // row
                EXPECT_EQ(errors.posted()[0].ints[2], 0);  // column
            }
            EXPECT_EQ(g_counts.fcn, c.fcn_calls);
            // The residuals handed back belong to the returned point.
            ASSERT_NE(fvec, nullptr);
            std::vector<double> f(2);
            c.fcn(2, 1, x, f.data());
            for (int i = 0; i < 2; ++i) EXPECT_EQ(std::isnan(fvec[i]), std::isnan(f[i])) << i;
            for (int i = 0; i < 2; ++i) {
                if (!std::isnan(f[i])) {
                    EXPECT_EQ(fvec[i], f[i]) << i;
                }
            }
            std::free(x);
            std::free(fvec);
        }
    }
}

// No Jacobian is handed back when none at the returned point was finite;
// the one at the last finite point is.
TEST(NonlinNonFinite, JacobianOutputOnlyWhenFinite)
{
    ErrorCapture errors;
    double start = 0;
    double jac[2] = {-7, -7};
    int rank = -1;
    double* x = nml_d_nonlin_least_squares(line, 2, 1, NML_START_POINT, &start, NML_JACOBIAN_FCN, nan_jacobian,
                                           NML_JACOBIAN_USER, jac, NML_RANK, &rank, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jac[0], -7.0);
    EXPECT_EQ(rank, -1);
    std::free(x);

    x = nml_d_nonlin_least_squares(line, 2, 1, NML_START_POINT, &start, NML_JACOBIAN_FCN, jacobian_nan_from_two,
                                   NML_JACOBIAN_USER, jac, NML_RANK, &rank, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(jac[0], 1.0);
    EXPECT_EQ(jac[1], 0.0);
    EXPECT_EQ(rank, 1);
    std::free(x);
}

TEST(NonlinNonFinite, BoundsThatAreNotNumbersAreRefused)
{
    for (int side : {0, 1}) {
        ErrorCapture errors;
        double lower = side == 0 ? kNan : -1;
        double upper = side == 1 ? kNan : 1;
        EXPECT_EQ(nml_d_bounded_least_squares(line, 2, 1, 0, &lower, &upper, 0), nullptr);
        EXPECT_TRUE(errors.has(NML_TERMINAL, 8073));
    }
}

TEST(NonlinNonFinite, SinglePrecisionStartPoint)
{
    ErrorCapture errors;
    float* x = nml_f_nonlin_least_squares(
        [](int, int, float[], float f[]) {
            f[0] = std::numeric_limits<float>::quiet_NaN();
            f[1] = 0;
        },
        2, 1, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(errors.has(NML_FATAL, 8075));
    std::free(x);
}

// A residual so small that the first trust radius underflows to 0: with a
// zero step tolerance the bounded test of a too short step (strictly below
// the tolerance) never held, and the zero step was retried for ever.
void tiny_line(int, int, double x[], double f[])
{
    ++g_counts.fcn;
    f[0] = 1e-120 * (x[0] - 1);
}

// Tolerances, bound and radius that are not numbers are replaced like
// negative ones, with their warnings, instead of passing every test.
TEST(NonlinNonFinite, HostileControlsEndTheSolve)
{
    for (bool bounded : {false, true}) {
        SCOPED_TRACE(bounded ? "bounded" : "unbounded");
        {
            ErrorCapture errors;
            g_counts = {};
            double start = 0, lower = -10, upper = 10;
            double* x = bounded ? nml_d_bounded_least_squares(tiny_line, 1, 1, 0, &lower, &upper, NML_START_POINT,
                                                              &start, NML_GRADIENT_TOLERANCE, 0.0, NML_STEP_TOLERANCE,
                                                              0.0, NML_ABSOLUTE_FCN_TOLERANCE, 0.0, 0)
                                : nml_d_nonlin_least_squares(tiny_line, 1, 1, NML_START_POINT, &start,
                                                             NML_GRADIENT_TOLERANCE, 0.0, NML_STEP_TOLERANCE, 0.0,
                                                             NML_ABSOLUTE_FCN_TOLERANCE, 0.0, 0);
            ASSERT_NE(x, nullptr);
            EXPECT_LE(g_counts.fcn, 400);
            std::free(x);
        }
        ErrorCapture errors;
        g_counts = {};
        double start = 0, lower = -10, upper = 10;
        double* x = bounded ? nml_d_bounded_least_squares(line, 2, 1, 0, &lower, &upper, NML_START_POINT, &start,
                                                          NML_STEP_TOLERANCE, kNan, NML_TRUST_RADIUS, kNan,
                                                          NML_STEP_LIMIT, kNan, NML_GRADIENT_TOLERANCE, kNan, 0)
                            : nml_d_nonlin_least_squares(line, 2, 1, NML_START_POINT, &start, NML_STEP_TOLERANCE, kNan,
                                                         NML_TRUST_RADIUS, kNan, NML_STEP_LIMIT, kNan,
                                                         NML_GRADIENT_TOLERANCE, kNan, 0);
        ASSERT_NE(x, nullptr);
        EXPECT_NEAR(x[0], 3.0, 1e-6);
        for (int code : {8058, 8062, 8063, 8072}) EXPECT_TRUE(errors.has(NML_WARNING_IMMEDIATE, code)) << code;
        std::free(x);
    }
}

// A replaced parameter is reported and the solve still runs and returns
// its result, with a Jacobian function too.
TEST(NonlinNonFinite, ReplacedParameterKeepsTheResult)
{
    for (bool bounded : {false, true}) {
        SCOPED_TRACE(bounded ? "bounded" : "unbounded");
        ErrorCapture errors;
        double start = 0, lower = -10, upper = 10;
        double* x = bounded ? nml_d_bounded_least_squares(line, 2, 1, 0, &lower, &upper, NML_START_POINT, &start,
                                                          NML_STEP_LIMIT, -1.0, NML_JACOBIAN_FCN, line_jacobian, 0)
                            : nml_d_nonlin_least_squares(line, 2, 1, NML_START_POINT, &start, NML_STEP_LIMIT, -1.0,
                                                         NML_JACOBIAN_FCN, line_jacobian, 0);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x[0], 3.0);
        EXPECT_TRUE(errors.has(NML_WARNING_IMMEDIATE, 8062));
        std::free(x);
    }
}

// Finite residuals and Jacobian whose gradient overflows to inf - inf: the
// relative-gradient test used to skip the NaN and read convergence at the
// start, with nothing posted.
void huge_pair(int, int, double x[], double f[])
{
    f[0] = 1e150 + x[0];
    f[1] = 1e150;
}
void opposite_huge_jacobian(int, int, double[], double j[], int ld)
{
    j[0] = 1e200;
    j[ld] = -1e200;
}

TEST(NonlinNonFinite, GradientThatIsNotANumberIsNeverConvergence)
{
    for (bool bounded : {false, true}) {
        SCOPED_TRACE(bounded ? "bounded" : "unbounded");
        ErrorCapture errors;
        double lower = -1e300, upper = 1e300;
        double* x = bounded ? nml_d_bounded_least_squares(huge_pair, 2, 1, 0, &lower, &upper, NML_JACOBIAN_FCN,
                                                          opposite_huge_jacobian, 0)
                            : nml_d_nonlin_least_squares(huge_pair, 2, 1, NML_JACOBIAN_FCN, opposite_huge_jacobian, 0);
        ASSERT_NE(x, nullptr);
        EXPECT_FALSE(errors.posted().empty());
        std::free(x);
    }
}

}  // namespace
