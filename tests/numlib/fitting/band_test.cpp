// Band solves and condition estimates against LAPACK (dgbsv, dgbcon), the
// exact 1-norm condition from a dense inverse, and the reference dtbsv.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numlib/fitting/band.h"
#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

extern "C" {
void dgbsv_(const int* n, const int* kl, const int* ku, const int* nrhs, double* ab, const int* ldab, int* ipiv,
            double* b, const int* ldb, int* info);
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab, const int* ldab, int* ipiv,
             int* info);
void dgbcon_(const char* norm, const int* n, const int* kl, const int* ku, const double* ab, const int* ldab,
             const int* ipiv, const double* anorm, double* rcond, double* work, int* iwork, int* info, std::size_t);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
void dtbsv_(const char* uplo, const char* trans, const char* diag, const int* n, const int* k, const double* a,
            const int* lda, double* x, const int* incx, std::size_t, std::size_t, std::size_t);
}

namespace {

using nml::fit::band_factor_rcond;
using nml::fit::band_solve;
using nml::fit::tri_band_solve;

struct Band {
    int n, nl, nu;
    std::vector<double> dense;  // column-major n x n
    double& at(int i, int j) { return dense[static_cast<std::size_t>(i + j * n)]; }
    // Our input storage: A(i, j) in row nu + i - j (0-based) of column j.
    std::vector<double> ours() const
    {
        const int lda = nl + nu + 1;
        std::vector<double> a(static_cast<std::size_t>(lda * n), 0.0);
        for (int j = 0; j < n; ++j)
            for (int i = std::max(0, j - nu); i <= std::min(n - 1, j + nl); ++i)
                a[static_cast<std::size_t>(nu + i - j + j * lda)] = dense[static_cast<std::size_t>(i + j * n)];
        return a;
    }
    // LAPACK's factor storage: the same rows shifted down by nl.
    std::vector<double> lapack() const
    {
        const int ldab = 2 * nl + nu + 1;
        std::vector<double> a(static_cast<std::size_t>(ldab * n), 0.0);
        for (int j = 0; j < n; ++j)
            for (int i = std::max(0, j - nu); i <= std::min(n - 1, j + nl); ++i)
                a[static_cast<std::size_t>(nl + nu + i - j + j * ldab)] = dense[static_cast<std::size_t>(i + j * n)];
        return a;
    }
    double norm1() const
    {
        double best = 0;
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int i = 0; i < n; ++i) s += std::fabs(dense[static_cast<std::size_t>(i + j * n)]);
            best = std::max(best, s);
        }
        return best;
    }
    // 1 / (|A|_1 |A^-1|_1) through a dense inverse.
    double exact_rcond() const
    {
        std::vector<double> inv = dense;
        std::vector<int> piv(static_cast<std::size_t>(n));
        int info = 0;
        dgetrf_(&n, &n, inv.data(), &n, piv.data(), &info);
        const int lwork = 64 * n;
        std::vector<double> work(static_cast<std::size_t>(lwork));
        dgetri_(&n, inv.data(), &n, piv.data(), work.data(), &lwork, &info);
        Band b{n, n - 1, n - 1, inv};
        return 1.0 / (norm1() * b.norm1());
    }
};

Band random_band(int n, int nl, int nu, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    Band b{n, nl, nu, std::vector<double>(static_cast<std::size_t>(n * n), 0.0)};
    for (int j = 0; j < n; ++j)
        for (int i = std::max(0, j - nu); i <= std::min(n - 1, j + nl); ++i) b.at(i, j) = d(gen);
    return b;
}

Band transposed(const Band& b)
{
    Band t{b.n, b.nu, b.nl, b.dense};
    for (int i = 0; i < b.n; ++i)
        for (int j = 0; j < b.n; ++j) t.dense[static_cast<std::size_t>(i + j * b.n)] = b.dense[static_cast<std::size_t>(j + i * b.n)];
    return t;
}

TEST(BandSolve, AgreesWithLapackForBothPaths)
{
    nml_test::ErrorCapture errors;
    struct Case {
        int n, nl, nu;
    };
    const Case cases[] = {{7, 0, 0}, {9, 1, 2}, {12, 3, 1}, {6, 5, 5}, {1, 0, 0}, {40, 4, 6}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        for (int ipath : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.n << " " << c.nl << " " << c.nu << " path " << ipath);
            Band a = random_band(c.n, c.nl, c.nu, seed++);
            std::vector<double> b(static_cast<std::size_t>(c.n));
            for (int i = 0; i < c.n; ++i) b[static_cast<std::size_t>(i)] = std::cos(1.0 + i);
            // The oracle solves A x = b or, for path 2, A^T x = b.
            Band o = ipath == 1 ? a : transposed(a);
            std::vector<double> ab = o.lapack(), want = b;
            std::vector<int> piv(static_cast<std::size_t>(c.n));
            const int ldab = 2 * o.nl + o.nu + 1, one = 1;
            int info = 0;
            dgbsv_(&c.n, &o.nl, &o.nu, &one, ab.data(), &ldab, piv.data(), want.data(), &c.n, &info);
            ASSERT_EQ(info, 0);
            const std::vector<double> stored = a.ours();
            std::vector<double> fac(static_cast<std::size_t>((2 * c.nl + c.nu + 1) * c.n)), wk(static_cast<std::size_t>(c.n));
            std::vector<int> ipvt(static_cast<std::size_t>(c.n));
            // x given as b: the solution overwrites the right-hand side.
            std::vector<double> x = b;
            ASSERT_TRUE(band_solve(c.n, stored.data(), c.nl + c.nu + 1, c.nl, c.nu, x.data(), ipath, x.data(),
                                   fac.data(), ipvt.data(), wk.data()));
            for (int i = 0; i < c.n; ++i) EXPECT_NEAR(x[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], 1e-11 * (1 + std::fabs(want[static_cast<std::size_t>(i)])));
        }
    }
    EXPECT_TRUE(errors.posted().empty());
}

TEST(BandSolve, ConditionEstimateAgainstLapackAndTheExactValue)
{
    nml_test::ErrorCapture errors;
    struct Case {
        int n, nl, nu;
    };
    const Case cases[] = {{6, 1, 1}, {10, 2, 3}, {15, 4, 1}, {30, 3, 3}, {8, 7, 7}};
    unsigned seed = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.nl << " " << c.nu);
        Band a = random_band(c.n, c.nl, c.nu, seed++);
        for (int i = 0; i < c.n; ++i) a.at(i, i) += 0.5;
        const std::vector<double> stored = a.ours();
        std::vector<double> fac(static_cast<std::size_t>((2 * c.nl + c.nu + 1) * c.n)), z(static_cast<std::size_t>(c.n));
        std::vector<int> ipvt(static_cast<std::size_t>(c.n));
        double rcond = -1;
        ASSERT_TRUE(band_factor_rcond(c.n, stored.data(), c.nl + c.nu + 1, c.nl, c.nu, fac.data(),
                                      2 * c.nl + c.nu + 1, ipvt.data(), &rcond, z.data()));
        std::vector<double> ab = a.lapack();
        std::vector<int> piv(static_cast<std::size_t>(c.n)), iwork(static_cast<std::size_t>(c.n));
        std::vector<double> work(static_cast<std::size_t>(3 * c.n));
        const int ldab = 2 * c.nl + c.nu + 1;
        int info = 0;
        dgbtrf_(&c.n, &c.n, &c.nl, &c.nu, ab.data(), &ldab, piv.data(), &info);
        const double anorm = a.norm1();
        double lapack_rcond = 0;
        dgbcon_("1", &c.n, &c.nl, &c.nu, ab.data(), &ldab, piv.data(), &anorm, &lapack_rcond, work.data(),
                iwork.data(), &info, 1);
        const double exact = a.exact_rcond();
        // An estimate of |A^-1| from below: the reciprocal is never below
        // the exact value, and for such matrices within a factor of 10.
        EXPECT_GE(rcond, exact * (1 - 1e-12));
        EXPECT_LE(rcond, 10 * exact);
        EXPECT_LE(lapack_rcond / rcond, 10.0);
        EXPECT_LE(rcond / lapack_rcond, 10.0);
    }
    // The tridiagonal matrix 2, 4, 1 of order 6, whose reciprocal condition
    // NumPy gives as 0.16655052264808362.
    Band t{6, 1, 1, std::vector<double>(36, 0.0)};
    for (int i = 0; i < 6; ++i) {
        t.at(i, i) = 4;
        if (i > 0) t.at(i, i - 1) = 2;
        if (i < 5) t.at(i, i + 1) = 1;
    }
    EXPECT_NEAR(t.exact_rcond(), 0.16655052264808362, 1e-15);
    const std::vector<double> st = t.ours();
    std::vector<double> fac(24), z(6);
    std::vector<int> ipvt(6);
    double rcond = 0;
    ASSERT_TRUE(band_factor_rcond(6, st.data(), 3, 1, 1, fac.data(), 4, ipvt.data(), &rcond, z.data()));
    EXPECT_GE(rcond, 0.16655052264808362 * (1 - 1e-12));
    EXPECT_TRUE(errors.posted().empty());
}

TEST(BandSolve, SingularAndNearlySingularMatrices)
{
    {
        // A zero column: FATAL 1004, no warning, x untouched.
        nml_test::ErrorCapture errors;
        Band a = random_band(5, 1, 1, 9);
        for (int i = 0; i < 5; ++i) a.at(i, 2) = 0;
        const std::vector<double> st = a.ours();
        std::vector<double> b(5, 1.0), x(5, 7.0), fac(20), wk(5);
        std::vector<int> ipvt(5);
        EXPECT_FALSE(band_solve(5, st.data(), 3, 1, 1, b.data(), 1, x.data(), fac.data(), ipvt.data(), wk.data()));
        ASSERT_EQ(errors.posted().size(), 1u);
        EXPECT_EQ(errors.posted()[0].code, 1004);
        EXPECT_EQ(errors.posted()[0].type, NML_FATAL);
        for (double v : x) EXPECT_EQ(v, 7.0);
    }
    {
        // Diagonal 1 and 1e-17: solved, and WARNING 1003 from the factor
        // routine and again from the driver.
        nml_test::ErrorCapture errors;
        const double a[] = {1.0, 1e-17};
        double b[] = {2.0, 3e-17}, fac[2], wk[2];
        int ipvt[2];
        EXPECT_TRUE(band_solve(2, a, 1, 0, 0, b, 1, b, fac, ipvt, wk));
        EXPECT_DOUBLE_EQ(b[0], 2.0);
        EXPECT_DOUBLE_EQ(b[1], 3.0);
        ASSERT_EQ(errors.posted().size(), 2u);
        for (const auto& e : errors.posted()) {
            EXPECT_EQ(e.type, NML_WARNING);
            EXPECT_EQ(e.code, 1003);
            EXPECT_DOUBLE_EQ(e.reals[1], 1e-17);
        }
    }
    {
        // Argument faults of the driver, first failing check only.
        struct Case {
            int n, lda, nl, nu, ipath, code;
        };
        const Case cases[] = {{0, 3, 1, 1, 1, 1001}, {4, 3, 4, 0, 1, 1074}, {4, 3, 0, -1, 1, 1075},
                              {4, 2, 1, 1, 1, 1076}, {4, 3, 1, 1, 3, 3097}};
        for (const Case& c : cases) {
            nml_test::ErrorCapture errors;
            double a[12] = {}, b[4] = {}, x[4] = {}, fac[16] = {}, wk[4] = {};
            int ipvt[4];
            EXPECT_FALSE(band_solve(c.n, a, c.lda, c.nl, c.nu, b, c.ipath, x, fac, ipvt, wk));
            ASSERT_EQ(errors.posted().size(), 1u);
            EXPECT_EQ(errors.posted()[0].code, c.code);
        }
    }
}

TEST(BandSolve, TriangularBandSolveMatchesReferenceTbsv)
{
    nml_test::ErrorCapture errors;
    const int n = 7, k = 2, lda = 4;
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> d(0.5, 1.5);
    std::vector<double> a(static_cast<std::size_t>(lda * n));
    for (double& v : a) v = d(gen);
    for (const char* uplo : {"U", "l"}) {
        for (const char* trans : {"N", "T", "c"}) {
            for (const char* diag : {"N", "u"}) {
                for (int incx : {1, -1, 2}) {
                    SCOPED_TRACE(testing::Message() << uplo << trans << diag << incx);
                    std::vector<double> x(static_cast<std::size_t>(n * std::abs(incx)));
                    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(1.0 + static_cast<double>(i));
                    std::vector<double> want = x;
                    dtbsv_(uplo, trans, diag, &n, &k, a.data(), &lda, want.data(), &incx, 1, 1, 1);
                    tri_band_solve(uplo, trans, diag, n, k, a.data(), lda, x.data(), incx);
                    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], want[i], 1e-12 * (1 + std::fabs(want[i])));
                }
            }
        }
    }
    EXPECT_TRUE(errors.posted().empty());
    tri_band_solve("U", "X", "N", n, k, a.data(), lda, a.data(), 1);
    EXPECT_TRUE(errors.has(NML_TERMINAL, 1019));
}

}  // namespace
