// A fault trapped inside the fitting publics, once their work arrays
// exist, frees every one of them and hands the caller nothing. The
// sanitizer build sees a leak through LeakSanitizer when the test program
// ends; the release build through the heap in use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"
#include "tests/numlib/support/trapped_fault.h"

namespace {

using nml_test::Expect_Nothing_Handed_Over;
using nml_test::Heap_Growth;
using nml_test::Trapped;

constexpr int kCalls = 8;
constexpr int kM = 400;  // observations of the nonlinear fits

// A straight line through kM points; from the third evaluation on, with
// g_fault set, it reads memory that is not there.
bool g_fault = false;
int g_evaluations = 0;
void Line(int m, int, double x[], double f[])
{
    if (g_fault && ++g_evaluations >= 3) f[0] = *reinterpret_cast<volatile double*>(8);
    for (int i = 0; i < m; ++i) f[i] = x[0] + x[1] * i - (1.0 + 0.5 * i + ((i % 3) - 1) * 0.01);
}

TEST(TrappedFault, NonlinearFitsWhoseResidualsFaultLeakNothing)
{
    nml_test::ErrorCapture capture;
    g_fault = true;
    double lower[2] = {-10, -10};
    double upper[2] = {10, 10};
    for (const bool bounded : {false, true}) {
        SCOPED_TRACE(bounded);
        const std::size_t growth = Heap_Growth(kCalls, [&] {
            capture.clear();
            g_evaluations = 0;
            double* x = bounded ? nml_d_bounded_least_squares(Line, kM, 2, 0, lower, upper, 0)
                                : nml_d_nonlin_least_squares(Line, kM, 2, 0);
            EXPECT_EQ(x, nullptr);
            EXPECT_TRUE(Trapped(capture));
        });
        EXPECT_LT(growth, kM * 2 * sizeof(double));
    }
    g_fault = false;
}

// The fit, its inverse of J'J and its residuals are ready when the
// caller's Jacobian array turns out unwritable: none is handed over.
TEST(TrappedFault, NonlinearFitHandsNothingOverWhenAResultArrayFaults)
{
    nml_test::ErrorCapture capture;
    auto* unwritable = reinterpret_cast<double*>(8);
    const std::size_t growth = Heap_Growth(kCalls, [&] {
        capture.clear();
        double* inverse = nullptr;
        double* residuals = nullptr;
        double* jacobian = nullptr;
        EXPECT_EQ(nml_d_nonlin_least_squares(Line, kM, 2, NML_INVERSE_JTJ, &inverse, NML_FCN_VALUES, &residuals,
                                             NML_JACOBIAN, &jacobian, NML_JACOBIAN_USER, unwritable, 0),
                  nullptr);
        EXPECT_TRUE(Trapped(capture));
        Expect_Nothing_Handed_Over({inverse, residuals, jacobian});
    });
    EXPECT_LT(growth, kM * 2 * sizeof(double));
}

// An unreadable right-hand side is read once the factors' arrays exist;
// an unwritable Q is written once the factor and residuals are ready,
// which are not handed over then.
TEST(TrappedFault, LinearLeastSquaresLeakNothing)
{
    nml_test::ErrorCapture capture;
    constexpr int m = 300, n = 6;
    auto* unusable = reinterpret_cast<double*>(8);
    std::vector<double> b(m, 1.0);
    const std::size_t growth = Heap_Growth(kCalls, [&] {
        std::vector<double> a(m * n);
        for (std::size_t k = 0; k < a.size(); ++k) a[k] = static_cast<double>((k * 7919) % 1009);
        capture.clear();
        EXPECT_EQ(nml_d_lin_least_squares_gen(m, n, a.data(), unusable, 0), nullptr);
        EXPECT_TRUE(Trapped(capture));
        capture.clear();
        double* qraux = nullptr;
        double* qr = nullptr;
        double* residuals = nullptr;
        EXPECT_EQ(nml_d_lin_least_squares_gen(m, n, a.data(), b.data(), NML_FACTOR_ALLOC, &qraux, &qr, NML_RESIDUAL,
                                              &residuals, NML_Q_USER, unusable, 0),
                  nullptr);
        EXPECT_TRUE(Trapped(capture));
        Expect_Nothing_Handed_Over({qraux, qr, residuals});
    });
    EXPECT_LT(growth, m * n * sizeof(double));
}

// An unreadable knot sequence is copied once the record exists; an
// unreadable grid is read once the grid's values and work arrays exist.
TEST(TrappedFault, SplinesLeakNothing)
{
    nml_test::ErrorCapture capture;
    constexpr int order = 4, ncoef = 1000, npts = 2000;
    std::vector<double> knots(order + ncoef), coef(ncoef, 1.0);
    for (int i = 0; i < order + ncoef; ++i) {
        const int at = i < order ? 0 : i >= ncoef ? ncoef - order + 1 : i - order + 1;
        knots[static_cast<std::size_t>(i)] = at;
    }
    double* kk[1] = {knots.data()};
    double* cc[1] = {coef.data()};
    nml_spline_rec_d* sp = nml_d_spline_create(1, 1, &order, &ncoef, NML_SPLINE_KNOTS, kk, NML_SPLINE_COEF, cc, 0);
    ASSERT_NE(sp, nullptr);
    auto* unreadable = reinterpret_cast<double*>(8);
    double* unreadable_knots[1] = {unreadable};
    const std::size_t growth = Heap_Growth(kCalls, [&] {
        capture.clear();
        EXPECT_EQ(nml_d_spline_create(1, 1, &order, &ncoef, NML_SPLINE_KNOTS, unreadable_knots, 0), nullptr);
        EXPECT_TRUE(Trapped(capture));
        capture.clear();
        double* values = nullptr;
        nml_d_spline_value(0.0, sp, NML_GRID_VALUES, npts, unreadable, &values, 0);
        EXPECT_TRUE(Trapped(capture));
        Expect_Nothing_Handed_Over({values});
    });
    EXPECT_LT(growth, ncoef * sizeof(double));
    std::free(sp);
}

// a, and the caller's factors a solve reads, are transposed in place for
// the call: a trapped fault on the right-hand side leaves them as the
// caller gave them.
TEST(TrappedFault, LinearLeastSquaresLeavesTheCallersMatricesAsGiven)
{
    nml_test::ErrorCapture capture;
    constexpr int m = 300, n = 6;
    auto* unreadable = reinterpret_cast<double*>(8);
    std::vector<double> given(m * n);
    for (std::size_t k = 0; k < given.size(); ++k) given[k] = static_cast<double>((k * 7919) % 1009);
    std::vector<double> a = given;
    EXPECT_EQ(nml_d_lin_least_squares_gen(m, n, a.data(), unreadable, 0), nullptr);
    EXPECT_TRUE(Trapped(capture));
    EXPECT_EQ(a, given);

    std::vector<double> b(m, 1.0);
    std::vector<double> qraux(n);
    std::vector<double> qr(m * n);
    int rank = 0;
    nml_d_lin_least_squares_gen(m, n, a.data(), b.data(), NML_FACTOR_ONLY, NML_FACTOR_USER, qraux.data(),
                                qr.data(), NML_RANK_TOLERANCE, 1e-10, &rank, 0);
    ASSERT_EQ(nml_err_type_at_level(0), 0);
    ASSERT_EQ(rank, n);
    const std::vector<double> factors = qr;
    capture.clear();
    EXPECT_EQ(nml_d_lin_least_squares_gen(m, n, nullptr, unreadable, NML_SOLVE_ONLY, NML_FACTOR_USER, qraux.data(),
                                          qr.data(), NML_RANK_TOLERANCE, 0.0, &rank, 0),
              nullptr);
    EXPECT_TRUE(Trapped(capture));
    EXPECT_EQ(qr, factors);
}

// a is transposed in place for the call through a temporary as large as
// a; a fault while a is read frees it too.
TEST(TrappedFault, LinearLeastSquaresWithAPartlyUnreadableMatrixLeaksNoTransposeTemporary)
{
    nml_test::ErrorCapture capture;
    constexpr int m = 300, n = 6;
    std::vector<double> b(m, 1.0);
    nml_test::UnreadableTail<double> a(m * n, m * n / 2);
    ASSERT_NE(a.data(), nullptr);
    const std::size_t growth = Heap_Growth(kCalls, [&] {
        capture.clear();
        EXPECT_EQ(nml_d_lin_least_squares_gen(m, n, a.data(), b.data(), 0), nullptr);
        EXPECT_TRUE(Trapped(capture));
    });
    EXPECT_LT(growth, m * n * sizeof(double));
}

}  // namespace
