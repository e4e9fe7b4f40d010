// Zeros of real polynomials with known roots, by both methods, and the
// vanishing-coefficient and error cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <cstdlib>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/linalg/eigen_accuracy.h"
#include "tests/numlib/support/ends_in_time.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using cd = std::complex<double>;

// Coefficients in increasing powers of prod (z - r).
std::vector<double> from_roots(const std::vector<cd>& roots)
{
    std::vector<cd> c{1.0};
    for (const cd& r : roots) {
        std::vector<cd> next(c.size() + 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i) {
            next[i + 1] += c[i];
            next[i] -= r * c[i];
        }
        c = next;
    }
    std::vector<double> real;
    for (const cd& v : c) real.push_back(v.real());
    return real;
}

void expect_roots(const nml_cplx_d* z, std::vector<cd> want, double tol)
{
    for (std::size_t k = 0; k < want.size(); ++k) {
        const cd got(z[k].re, z[k].im);
        auto best = std::min_element(want.begin(), want.end(),
                                     [&](const cd& p, const cd& q) { return std::abs(p - got) < std::abs(q - got); });
        ASSERT_LT(std::abs(*best - got), tol * std::max(1.0, std::abs(*best))) << "zero " << k << " = " << got;
        want.erase(best);
    }
}

TEST(ZerosPoly, KnownRootsByBothMethods)
{
    struct Case {
        const char* name;
        std::vector<cd> roots;
        double tol;
    };
    std::vector<cd> wilkinson10, unit7;
    for (int k = 1; k <= 10; ++k) wilkinson10.emplace_back(k, 0);
    for (int k = 0; k < 7; ++k) unit7.push_back(std::polar(1.0, 2 * M_PI * (k + 0.5) / 7));
    const std::vector<Case> cases = {
        {"cubic", {{1, 0}, {-2, 0}, {3, 0}}, 1e-12},
        {"complex pairs", {{1, 2}, {1, -2}, {-0.5, 0.25}, {-0.5, -0.25}, {3, 0}}, 1e-11},
        {"Wilkinson, degree 10", wilkinson10, 1e-7},
        {"double and triple", {{2, 0}, {2, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, 1e-4},
        {"unit circle", unit7, 1e-11},
        {"wide range", {{1e-3, 0}, {1, 0}, {1e3, 0}, {1e5, 0}}, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nml_test::ErrorCapture capture;
        std::vector<double> coef = from_roots(c.roots);
        const auto before = coef;
        const int n = static_cast<int>(c.roots.size());
        nml_cplx_d* z = nml_d_zeros_poly(n, coef.data(), 0);
        ASSERT_NE(z, nullptr);
        expect_roots(z, c.roots, c.tol);
        nml_cplx_d* zc = nml_d_zeros_poly(n, coef.data(), NML_BY_COMPANION_MATRIX, 0);
        ASSERT_NE(zc, nullptr);
        expect_roots(zc, c.roots, c.tol);
        EXPECT_EQ(coef, before);
        EXPECT_TRUE(capture.posted().empty());
        std::free(z);
        std::free(zc);
    }
}

TEST(ZerosPoly, QuadraticsAndVanishingCoefficientsInTheirPlaces)
{
    const double inf = HUGE_VAL;
    struct Case {
        const char* name;
        std::vector<double> coef;
        std::vector<nml_cplx_d> want;  // in order
        int warning_ints[2];
        bool same_by_companion;  // the companion matrix orders by decreasing modulus
    };
    const std::vector<Case> cases = {
        {"two real", {2, -3, 1}, {{1, 0}, {2, 0}}, {0, 0}, false},
        {"conjugate pair", {1, 0, 1}, {{0, -1}, {0, 1}}, {0, 0}, false},
        {"z^2", {0, 0, 1}, {{0, 0}, {0, 0}}, {0, 0}, true},
        {"two leading zeros", {1, 2, 0, 0}, {{-0.5, 0}, {inf, 0}, {inf, 0}}, {2, 2}, true},
        {"origin first", {0, 2, -3, 1}, {{0, 0}}, {0, 0}, false},
        {"all zero", {0, 0, 0, 0}, {{inf, 0}, {inf, 0}, {inf, 0}}, {4, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int companion = 0; companion < 2; ++companion) {
            nml_test::ErrorCapture capture;
            std::vector<double> coef = c.coef;
            const int n = static_cast<int>(coef.size()) - 1;
            std::vector<nml_cplx_d> out(static_cast<std::size_t>(n) + 1, nml_cplx_d{-5, -5});
            nml_cplx_d* z = companion ? nml_d_zeros_poly(n, coef.data(), NML_RETURN_USER, out.data(), NML_BY_COMPANION_MATRIX, 0)
                                      : nml_d_zeros_poly(n, coef.data(), NML_RETURN_USER, out.data(), 0);
            ASSERT_EQ(z, out.data());
            // Nothing written beyond the ndeg places.
            EXPECT_EQ(out[static_cast<std::size_t>(n)].re, -5.0);
            const bool ordered = !companion || c.same_by_companion;
            for (std::size_t k = 0; ordered && k < c.want.size(); ++k) {
                if (std::isinf(c.want[k].re)) {
                    EXPECT_EQ(z[k].re, c.want[k].re) << k;
                } else {
                    EXPECT_NEAR(z[k].re, c.want[k].re, 1e-12) << k;
                }
                EXPECT_NEAR(z[k].im, c.want[k].im, 1e-12) << k;
            }
            if (c.warning_ints[0] != 0) {
                ASSERT_TRUE(capture.has(NML_WARNING, 7004));
                EXPECT_EQ(capture.posted().front().ints[1], c.warning_ints[0]);
                EXPECT_EQ(capture.posted().front().ints[2], c.warning_ints[1]);
            } else {
                EXPECT_TRUE(capture.posted().empty());
            }
            EXPECT_EQ(coef, c.coef);
        }
    }
}

TEST(ZerosPoly, NonFiniteCoefficientsAreRefusedByBothMethods)
{
    const double inf = INFINITY;
    struct Case {
        const char* name;
        std::vector<double> coef;
        int index;  // the first coefficient refused
    };
    const std::vector<Case> cases = {
        {"NaN", {1, NAN, 3, 1}, 1},
        {"inf, not leading", {1, 2, inf, 1}, 2},
        {"-inf constant", {-inf, 2, 3, 1}, 0},
        {"inf leading", {1, 2, 3, inf}, 3},
        {"NaN leading", {1, 2, 3, NAN}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool companion : {false, true}) {
            SCOPED_TRACE(companion ? "companion" : "default");
            std::vector<double> coef = c.coef;
            auto call = [&] {
                nml_test::ErrorCapture capture;
                return companion ? nml_d_zeros_poly(3, coef.data(), NML_BY_COMPANION_MATRIX, 0)
                                 : nml_d_zeros_poly(3, coef.data(), 0);
            };
            ASSERT_TRUE(nml_test::ends_in_time([&] { std::free(call()); }));
            nml_test::ErrorCapture capture;
            EXPECT_EQ(companion ? nml_d_zeros_poly(3, coef.data(), NML_BY_COMPANION_MATRIX, 0)
                                : nml_d_zeros_poly(3, coef.data(), 0),
                      nullptr);
            ASSERT_EQ(capture.posted().size(), 1u);
            EXPECT_EQ(capture.posted().front().type, NML_TERMINAL);
            EXPECT_EQ(capture.posted().front().code, 7006);
            EXPECT_EQ(capture.posted().front().ints[1], c.index);
        }
    }
}

TEST(ZerosPoly, ExtremeFiniteCoefficientsEndWithoutUndefinedConversions)
{
    // Found by fuzzing: the deflated coefficients overflow to NaN, whose
    // scaling exponent was converted to int (undefined; the sanitizer build
    // stops there).
    std::vector<double> coef(30, 0.0);
    coef[2] = -1.0;
    coef[3] = 1e300;
    coef[15] = 5e-324;
    coef[16] = 7.850758265703917e-07;
    coef[18] = -1.0;
    coef[19] = 1e300;
    for (bool companion : {false, true}) {
        SCOPED_TRACE(companion ? "companion" : "default");
        ASSERT_TRUE(nml_test::ends_in_time([&] {
            nml_test::ErrorCapture quiet;
            std::free(companion ? nml_d_zeros_poly(29, coef.data(), NML_BY_COMPANION_MATRIX, 0)
                                : nml_d_zeros_poly(29, coef.data(), 0));
        }));
    }
}

TEST(ZerosPoly, CompanionZerosAsAccurateAsLapacksEigenvalues)
{
    nml_test::ErrorCapture capture;
    for (int n : {100, 200}) {
        SCOPED_TRACE(n);
        // The coefficients behind nml_test::test_matrix's companion matrix.
        std::mt19937 gen(7u);
        std::normal_distribution<double> u(0.0, 1.0);
        std::vector<double> coef(static_cast<std::size_t>(n) + 1);
        for (double& v : coef) v = u(gen);
        const std::vector<double> a = nml_test::test_matrix("companion", n, 7u);
        const double lapack = nml_test::worst_backward_error(n, a, nml_test::lapack_eigenvalues(n, a));
        nml_cplx_d* z = nml_d_zeros_poly(n, coef.data(), NML_BY_COMPANION_MATRIX, 0);
        ASSERT_NE(z, nullptr);
        std::vector<cd> zeros;
        for (int k = 0; k < n; ++k) zeros.emplace_back(z[k].re, z[k].im);
        std::free(z);
        EXPECT_LE(nml_test::worst_backward_error(n, a, zeros), 10 * std::max(lapack, 1e-16)) << "LAPACK " << lapack;
    }
    EXPECT_TRUE(capture.posted().empty());
}

TEST(ZerosPoly, ErrorsReturnNull)
{
    nml_test::ErrorCapture capture;
    std::vector<double> coef(102, 1.0);
    nml_cplx_d user[101];
    EXPECT_EQ(nml_d_zeros_poly(101, coef.data(), NML_RETURN_USER, user, 0), nullptr);
    ASSERT_TRUE(capture.has(NML_TERMINAL, 7002));
    EXPECT_EQ(capture.posted().front().ints[1], 101);
    // The companion matrix has no degree limit: z^101 + ... + 1.
    nml_cplx_d* z = nml_d_zeros_poly(101, coef.data(), NML_BY_COMPANION_MATRIX, 0);
    ASSERT_NE(z, nullptr);
    for (int k = 0; k < 101; ++k) EXPECT_NEAR(std::hypot(z[k].re, z[k].im), 1.0, 1e-7);
    std::free(z);
    capture.clear();
    EXPECT_EQ(nml_d_zeros_poly(0, coef.data(), 0), nullptr);
    EXPECT_TRUE(capture.has(NML_TERMINAL, 7002));
    capture.clear();
    EXPECT_EQ(nml_d_zeros_poly(2, coef.data(), 55, 0), nullptr);
    ASSERT_TRUE(capture.has(NML_TERMINAL, 103));
    EXPECT_EQ(capture.posted().front().ints[1], 55);
    EXPECT_EQ(capture.posted().front().ints[2], 3);
}

}  // namespace
