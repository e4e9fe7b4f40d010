// The nonlinear least-squares publics on published problems with known
// minima (Moré, Garbow and Hillstrom), every way a solve can end, and the
// options and outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/fitting/nls_problems.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using nls_test::g_counts;
using nml_test::ErrorCapture;

struct Published {
    const char* name;
    nml_lsq_fcn_d fcn;
    nml_lsq_jac_d jac;
    int m;
    int n;
    std::vector<double> start;
    std::vector<double> minimum;  // empty: the minimum is 0 at the origin
    double sum_squares;
    double x_tol;
    double abs_tol;  // absolute function tolerance
};

double sum_squares(nml_lsq_fcn_d fcn, int m, int n, double* x)
{
    std::vector<double> f(static_cast<std::size_t>(m));
    fcn(m, n, x, f.data());
    double s = 0;
    for (double v : f) s += v * v;
    return s;
}

const std::vector<Published>& published()
{
    static const std::vector<Published> table = {
        {"Rosenbrock", nls_test::rosenbrock<double>, nls_test::rosenbrock_jac<double>, 2, 2, {-1.2, 1}, {1, 1}, 0,
         1e-7, 1e-10},
        {"Freudenstein-Roth", nls_test::freudenstein_roth, nls_test::freudenstein_roth_jac, 2, 2, {0.5, -2},
         {11.41277888, -0.89680526}, 48.98425368, 1e-5, 1e-10},
        {"Bard", nls_test::bard, nls_test::bard_jac, 15, 3, {1, 1, 1}, {0.08241056, 1.13303612, 2.34369515},
         8.2148773e-3, 1e-6, 1e-10},
        {"Powell singular", nls_test::powell_singular, nls_test::powell_singular_jac, 4, 4, {3, -1, 0, 1}, {}, 0,
         1e-5, 1e-30},
    };
    return table;
}

// Each problem with forward differences and with its Jacobian function
// (rows read two entries apart beyond n); prints the evaluation counts.
TEST(NonlinLeastSquares, PublishedProblemsReachTheirMinima)
{
    ErrorCapture errors;
    for (const Published& p : published()) {
        for (bool analytic : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (analytic ? " analytic" : " differences"));
            errors.clear();
            g_counts = {};
            double* x = analytic ? nml_d_nonlin_least_squares(p.fcn, p.m, p.n, NML_START_POINT, p.start.data(),
                                                              NML_ABSOLUTE_FCN_TOLERANCE, p.abs_tol, NML_JACOBIAN_FCN,
                                                              p.jac, NML_JACOBIAN_COL_DIM, p.n + 2, 0)
                                 : nml_d_nonlin_least_squares(p.fcn, p.m, p.n, NML_START_POINT, p.start.data(),
                                                              NML_ABSOLUTE_FCN_TOLERANCE, p.abs_tol, 0);
            ASSERT_NE(x, nullptr);
            const nls_test::Counts counts = g_counts;
            for (int j = 0; j < p.n; ++j)
                EXPECT_NEAR(x[j], p.minimum.empty() ? 0.0 : p.minimum[static_cast<std::size_t>(j)], p.x_tol);
            const double ss = sum_squares(p.fcn, p.m, p.n, x);
            if (p.sum_squares == 0) EXPECT_LT(ss, 1e-16);
            else EXPECT_NEAR(ss, p.sum_squares, 1e-8 * p.sum_squares);
            for (const auto& e : errors.posted()) EXPECT_LT(e.type, NML_FATAL) << e.code;
            std::printf("%-18s %-11s fcn %4d jac %3d sum f^2 %.10g posted %d\n", p.name,
                        analytic ? "analytic" : "differences", counts.fcn, counts.jac, ss,
                        errors.posted().empty() ? 0 : errors.posted().back().code);
            std::free(x);
        }
    }
}

TEST(NonlinLeastSquares, SinglePrecisionRosenbrock)
{
    ErrorCapture errors;
    float start[2] = {-1.2f, 1.0f};
    float* x = nml_f_nonlin_least_squares(nls_test::rosenbrock<float>, 2, 2, NML_START_POINT, start, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x[0], 1.0f, 1e-3f);
    EXPECT_NEAR(x[1], 1.0f, 2e-3f);
    std::free(x);
}

// Every stopping outcome, each from a small setting of the options.
TEST(NonlinLeastSquares, EveryStoppingOutcomeIsReached)
{
    struct Case {
        const char* what;
        int type;
        int code;
        std::vector<double> start;
        int option;
        double value;
        bool int_value;
    };
    const std::vector<Case> cases = {
        {"step tolerance", NML_NOTE, 8006, {-1.2, 1}, NML_STEP_TOLERANCE, 0.5, false},
        {"iteration limit", NML_WARNING, 8017, {-1.2, 1}, NML_ITERATION_LIMIT, 1, true},
        {"evaluation limit", NML_WARNING, 8029, {-1.2, 1}, NML_FCN_EVAL_LIMIT, 6, true},
        {"five longest steps", NML_WARNING, 8032, {-1.2, 1}, NML_STEP_LIMIT, 0.05, false},
        {"mu passes", NML_FATAL, 12115, {-1.2, 1}, NML_MU_SEARCH_LIMIT, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorCapture errors;
        double* x = c.int_value ? nml_d_nonlin_least_squares(nls_test::rosenbrock<double>, 2, 2, NML_START_POINT,
                                                             c.start.data(), c.option, static_cast<int>(c.value), 0)
                                : nml_d_nonlin_least_squares(nls_test::rosenbrock<double>, 2, 2, NML_START_POINT,
                                                             c.start.data(), c.option, c.value, 0);
        EXPECT_TRUE(errors.has(c.type, c.code));
        ASSERT_NE(x, nullptr);  // the last accepted point
        EXPECT_TRUE(std::isfinite(x[0]) && std::isfinite(x[1]));
        std::free(x);
    }
}

// A residual left at the minimum: the relative function test ends the
// solve once the gradient and step tests are switched off.
TEST(NonlinLeastSquares, RelativeFunctionConvergenceWarns)
{
    ErrorCapture errors;
    double start[2] = {0.5, -2};
    double* x = nml_d_nonlin_least_squares(nls_test::freudenstein_roth, 2, 2, NML_START_POINT, start,
                                           NML_GRADIENT_TOLERANCE, 0.0, NML_STEP_TOLERANCE, 0.0, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(errors.has(NML_WARNING, 8064));
    EXPECT_NEAR(x[0], 11.41277888, 1e-5);
    std::free(x);
}

TEST(NonlinLeastSquares, JacobianLimitWarns)
{
    ErrorCapture errors;
    double start[2] = {-1.2, 1};
    double* x = nml_d_nonlin_least_squares(nls_test::rosenbrock<double>, 2, 2, NML_START_POINT, start,
                                           NML_JACOBIAN_FCN, nls_test::rosenbrock_jac<double>,
                                           NML_JACOBIAN_EVAL_LIMIT, 2, 0);
    EXPECT_TRUE(errors.has(NML_WARNING, 8065));
    EXPECT_EQ(g_counts.jac >= 2, true);
    std::free(x);
}

// f = (x - 1, x + 1): the start point 0 is the minimum; one evaluation of f
// and one Jacobian (1 + n evaluations), nothing posted.
void shifted(int, int, double x[], double f[])
{
    ++g_counts.fcn;
    f[0] = x[0] - 1;
    f[1] = x[0] + 1;
}

TEST(NonlinLeastSquares, StartAtTheMinimumReturnsAtOnce)
{
    ErrorCapture errors;
    g_counts = {};
    double* x = nml_d_nonlin_least_squares(shifted, 2, 1, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(g_counts.fcn, 2);
    EXPECT_TRUE(errors.posted().empty());
    std::free(x);
}

// One good digit makes the noise level 0.1, which the difference Jacobian
// refuses: the solve stops there instead of running on an unfilled Jacobian.
TEST(NonlinLeastSquares, JacobianErrorStopsTheSolve)
{
    ErrorCapture errors;
    g_counts = {};
    double start[2] = {-1.2, 1};
    double* x = nml_d_nonlin_least_squares(nls_test::rosenbrock<double>, 2, 2, NML_START_POINT, start,
                                           NML_FCN_DIGITS, 1, 0);
    EXPECT_EQ(x, nullptr);
    EXPECT_TRUE(errors.has(NML_TERMINAL, 8052));
    EXPECT_EQ(g_counts.fcn, 1);
}

// f = log x has its zero at 1; from 10 the Gauss-Newton step lands at -13,
// where f is not a number. Such a point is refused and the radius shrinks.
void logarithm(int, int, double x[], double f[]) { f[0] = std::log(x[0]); }

TEST(NonlinLeastSquares, NonFiniteTrialValueIsNeverADecrease)
{
    ErrorCapture errors;
    double start = 10;
    double* x = nml_d_nonlin_least_squares(logarithm, 1, 1, NML_START_POINT, &start, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x[0], 1.0, 1e-6);
    std::free(x);
}

// Residual scales weight the objective: (x)^2 + 4 (x - 3)^2 is least at 2.4,
// while the unweighted sum is least at 1.5. From 2 the weighted solve must
// move away from the unweighted minimum.
void two_targets(int, int, double x[], double f[])
{
    f[0] = x[0];
    f[1] = x[0] - 3;
}

TEST(NonlinLeastSquares, ResidualScalesWeightTheObjective)
{
    ErrorCapture errors;
    double start = 2;
    double scales[2] = {1, 2};
    double* x = nml_d_nonlin_least_squares(two_targets, 2, 1, NML_START_POINT, &start, NML_RESIDUAL_SCALES, scales, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x[0], 2.4, 1e-9);
    std::free(x);
}

void never_called(int, int, double[], double f[])
{
    ++g_counts.fcn;
    f[0] = 0;
}

TEST(NonlinLeastSquares, ArgumentErrorsComputeNothing)
{
    struct Case {
        int m, n;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {0, 1, {8054, 8057}},
        {1, 0, {8020}},
        {1, 2, {8057}},
    };
    for (const Case& c : cases) {
        ErrorCapture errors;
        g_counts = {};
        EXPECT_EQ(nml_d_nonlin_least_squares(never_called, c.m, c.n, 0), nullptr);
        std::vector<int> posted;
        for (const auto& e : errors.posted()) posted.push_back(e.code);
        EXPECT_EQ(posted, c.codes) << c.m << " " << c.n;
        EXPECT_EQ(g_counts.fcn, 0);
    }
    ErrorCapture errors;
    EXPECT_EQ(nml_d_nonlin_least_squares(never_called, 1, 1, 99999, 0), nullptr);
    ASSERT_TRUE(errors.has(NML_TERMINAL, 103));
    EXPECT_EQ(errors.posted()[0].ints[1], 99999);
    EXPECT_EQ(errors.posted()[0].ints[2], 4);
    errors.clear();
    // Rows shorter than n would overlap.
    EXPECT_EQ(nml_d_nonlin_least_squares(never_called, 2, 2, NML_JACOBIAN_COL_DIM, 1, 0), nullptr);
    EXPECT_TRUE(errors.has(NML_TERMINAL, 1024));
    errors.clear();
    EXPECT_EQ(nml_d_nonlin_least_squares(never_called, 2, 2, NML_INVERSE_JTJ_COL_DIM, 1, 0), nullptr);
    EXPECT_TRUE(errors.has(NML_TERMINAL, 1024));
    errors.clear();
    EXPECT_EQ(nml_d_nonlin_least_squares(nullptr, 2, 2, 0), nullptr);
    EXPECT_TRUE(errors.has(NML_TERMINAL, 8074));
    EXPECT_EQ(g_counts.fcn, 0);
}

// Linear residuals f = A x - b with an exact Jacobian: J'J is A'A.
struct Linear {
    int m, n;
    std::vector<double> a;  // row-major
    std::vector<double> b;
};
Linear g_linear;

void linear_fcn(int m, int n, double x[], double f[])
{
    for (int i = 0; i < m; ++i) {
        double s = -g_linear.b[static_cast<std::size_t>(i)];
        for (int j = 0; j < n; ++j) s += g_linear.a[static_cast<std::size_t>(i * n + j)] * x[j];
        f[i] = s;
    }
}
void linear_jac(int m, int n, double[], double fjac[], int ld)
{
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) fjac[i * ld + j] = g_linear.a[static_cast<std::size_t>(i * n + j)];
}

TEST(NonlinLeastSquares, RankAndInverseOfJtJ)
{
    struct Case {
        const char* what;
        Linear lin;
        int rank;
        std::vector<double> inverse;  // row-major n x n, by hand
    };
    const std::vector<Case> cases = {
        // A'A = [[3, 3], [3, 5]]: inverse [[5, -3], [-3, 3]] / 6.
        {"full rank", {3, 2, {1, 0, 1, 1, 1, 2}, {1, 2, 2}}, 2, {5.0 / 6, -0.5, -0.5, 0.5}},
        // Columns 1 and 2 equal: column 2 is dependent; on columns 1 and 3
        // A'A = [[2, -3], [-3, 10]], inverse [[10, 3], [3, 2]] / 11.
        {"dependent column",
         {3, 3, {1, 1, -3, 1, 1, 0, 0, 0, 1}, {1, 0, 2}},
         2,
         {10.0 / 11, 0, 3.0 / 11, 0, 0, 0, 3.0 / 11, 0, 2.0 / 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorCapture errors;
        g_linear = c.lin;
        const int n = c.lin.n;
        int rank = -1;
        double* inv = nullptr;
        std::vector<double> fjac(static_cast<std::size_t>(c.lin.m * (n + 1)), -7.0);
        double* x = nml_d_nonlin_least_squares(linear_fcn, c.lin.m, n, NML_JACOBIAN_FCN, linear_jac, NML_RANK, &rank,
                                               NML_INVERSE_JTJ, &inv, NML_JACOBIAN_USER, fjac.data(),
                                               NML_JACOBIAN_COL_DIM, n + 1, 0);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(inv, nullptr);
        EXPECT_EQ(rank, c.rank);
        for (std::size_t k = 0; k < c.inverse.size(); ++k) EXPECT_NEAR(inv[k], c.inverse[k], 1e-12) << k;
        for (int i = 0; i < c.lin.m; ++i) {
            for (int j = 0; j < n; ++j)
                EXPECT_EQ(fjac[static_cast<std::size_t>(i * (n + 1) + j)],
                          c.lin.a[static_cast<std::size_t>(i * n + j)]);
            EXPECT_EQ(fjac[static_cast<std::size_t>(i * (n + 1) + n)], -7.0);  // beyond n: untouched
        }
        std::free(x);
        std::free(inv);
    }
}

// Columns (1, 1e-4) apart in direction: rank 2 with the default tolerance
// of a Jacobian function (100 eps), rank 1 with 1e-3, whichever of the two
// options comes first.
TEST(NonlinLeastSquares, RankToleranceOptionHoldsInEitherOrder)
{
    ErrorCapture errors;
    g_linear = {2, 2, {1, 1, 0, 1e-4}, {0, 0}};
    for (int order = 0; order < 3; ++order) {
        int rank = -1;
        double* x = nullptr;
        if (order == 0)
            x = nml_d_nonlin_least_squares(linear_fcn, 2, 2, NML_JACOBIAN_FCN, linear_jac, NML_RANK, &rank, 0);
        else if (order == 1)
            x = nml_d_nonlin_least_squares(linear_fcn, 2, 2, NML_JACOBIAN_FCN, linear_jac, NML_TOLERANCE, 1e-3,
                                           NML_RANK, &rank, 0);
        else
            x = nml_d_nonlin_least_squares(linear_fcn, 2, 2, NML_TOLERANCE, 1e-3, NML_JACOBIAN_FCN, linear_jac,
                                           NML_RANK, &rank, 0);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(rank, order == 0 ? 2 : 1) << order;
        std::free(x);
    }
}

TEST(NonlinLeastSquares, ResidualsHandedBack)
{
    ErrorCapture errors;
    double* f = nullptr;
    double* x = nml_d_nonlin_least_squares(shifted, 2, 1, NML_FCN_VALUES, &f, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f[0], -1.0);
    EXPECT_EQ(f[1], 1.0);
    std::free(x);
    std::free(f);
}

}  // namespace
