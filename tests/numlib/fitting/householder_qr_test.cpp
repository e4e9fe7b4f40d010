// Pivoted Householder QR against SciPy's pivoted QR (LAPACK dgeqp3), the
// factorisation identity X*P = Q*R with Q rebuilt here from the reflections,
// pivot control and argument errors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numlib/core/nml_error.h"
#include "numlib/fitting/householder_qr.h"
#include "tests/numlib/fitting/qr_tables.h"
#include "tests/numlib/fitting/expect_post.h"

namespace {

using nml::fit::householder_qr;

template <class T>
struct Factors {
    int m = 0, n = 0;
    std::vector<T> qr, qraux, colnorm;
    std::vector<int> ipvt;
    T r(int i, int j) const { return i <= j ? qr[static_cast<std::size_t>(i + j * m)] : T(0); }
};

// Column-major copy of a row-major m x n table.
template <class T>
std::vector<T> column_major(const double* a, int m, int n)
{
    std::vector<T> c(static_cast<std::size_t>(m * n));
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) c[static_cast<std::size_t>(i + j * m)] = static_cast<T>(a[i * n + j]);
    return c;
}

template <class T>
Factors<T> factor(const std::vector<T>& x, int m, int n, bool pivot, std::vector<int> ipvt = {})
{
    Factors<T> f;
    f.m = m;
    f.n = n;
    f.qr.assign(x.size(), T(0));
    f.qraux.assign(static_cast<std::size_t>(n), T(0));
    f.colnorm.assign(static_cast<std::size_t>(n), T(0));
    // Without pivoting ipvt stays as given: the identity unless a test says.
    f.ipvt = ipvt;
    for (int j = 0; ipvt.empty() && j < n; ++j) f.ipvt.push_back(pivot ? 0 : j + 1);
    std::vector<T> work(static_cast<std::size_t>(2 * n), T(0));
    EXPECT_TRUE(householder_qr(m, n, x.data(), m, pivot, f.ipvt.data(), f.qr.data(), m, f.qraux.data(),
                               f.colnorm.data(), work.data()));
    return f;
}

// Q*R with Q = H(1)*...*H(k) applied reflection by reflection, compared
// with the columns of x in pivot order.
template <class T>
void expect_reproduces(const Factors<T>& f, const std::vector<T>& x, double tol)
{
    const int m = f.m, n = f.n, k = std::min(m, n);
    std::vector<double> qr(static_cast<std::size_t>(m * n), 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= std::min(j, m - 1); ++i) qr[static_cast<std::size_t>(i + j * m)] = f.r(i, j);
    for (int l = k - 1; l >= 0; --l) {
        const double lead = f.qraux[static_cast<std::size_t>(l)];
        if (lead == 0.0) continue;
        std::vector<double> u(static_cast<std::size_t>(m), 0.0);
        u[static_cast<std::size_t>(l)] = lead;
        for (int i = l + 1; i < m; ++i) u[static_cast<std::size_t>(i)] = f.qr[static_cast<std::size_t>(i + l * m)];
        for (int j = 0; j < n; ++j) {
            double t = 0;
            for (int i = l; i < m; ++i) t += u[static_cast<std::size_t>(i)] * qr[static_cast<std::size_t>(i + j * m)];
            for (int i = l; i < m; ++i) qr[static_cast<std::size_t>(i + j * m)] -= t / lead * u[static_cast<std::size_t>(i)];
        }
    }
    for (int j = 0; j < n; ++j) {
        const int col = f.ipvt[static_cast<std::size_t>(j)] - 1;
        for (int i = 0; i < m; ++i)
            EXPECT_NEAR(qr[static_cast<std::size_t>(i + j * m)], x[static_cast<std::size_t>(i + col * m)], tol)
                << i << "," << j;
    }
}

struct QrCase {
    const char* name;
    int m, n;
    const double* a;
    const int* pivots;  // 0-based
    const double* r;    // min(m, n) rows of n, row-major
};

#define QR_CASE(N) QrCase{#N, qr_tables::k##N##Rows, qr_tables::k##N##Cols, qr_tables::k##N##A, qr_tables::k##N##Pivots, qr_tables::k##N##R}
const QrCase kCases[] = {QR_CASE(Worked), QR_CASE(Tall), QR_CASE(Square), QR_CASE(Wide), QR_CASE(Deficient)};
#undef QR_CASE

template <class T>
void check_against_scipy(double tol)
{
    nml_test::ErrorCapture errors;
    for (const QrCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<T> x = column_major<T>(c.a, c.m, c.n);
        const Factors<T> f = factor(x, c.m, c.n, true);
        const int k = std::min(c.m, c.n);
        for (int j = 0; j < c.n; ++j) EXPECT_EQ(f.ipvt[static_cast<std::size_t>(j)], c.pivots[j] + 1) << j;
        // Rows of R agree up to their sign.
        for (int i = 0; i < k; ++i) {
            const double sign = (f.r(i, i) < 0) == (c.r[i * c.n + i] < 0) ? 1.0 : -1.0;
            for (int j = i; j < c.n; ++j) EXPECT_NEAR(sign * f.r(i, j), c.r[i * c.n + j], tol) << i << "," << j;
        }
        for (int l = 0; l < k; ++l) {
            const T q = f.qraux[static_cast<std::size_t>(l)];
            EXPECT_TRUE(q == T(0) || (q >= T(1) && q <= T(2))) << l;
        }
        expect_reproduces(f, x, tol);
        EXPECT_TRUE(errors.posted().empty());
    }
}

TEST(HouseholderQr, PivotsAndFactorsMatchScipy)
{
    check_against_scipy<double>(1e-12);
    check_against_scipy<float>(2e-5);
}

TEST(HouseholderQr, ReflectionSignFollowsLeadingElement)
{
    nml_test::ErrorCapture errors;
    // Column 1 is +-e1 (R(1, 1) = -+1, qraux 2); a zero column makes no reflection.
    const struct {
        std::vector<double> x;
        double qraux1, r11;
    } cases[] = {
        {{1, 0, 0, 2, 1, 1}, 2.0, -1.0},
        {{-1, 0, 0, 2, 1, 1}, 2.0, 1.0},
        {{0, 0, 0, 2, 1, 1}, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const Factors<double> f = factor(c.x, 3, 2, false);
        EXPECT_EQ(f.qraux[0], c.qraux1);
        EXPECT_EQ(f.r(0, 0), c.r11);
        EXPECT_EQ(f.colnorm[1], std::sqrt(6.0));
        expect_reproduces(f, c.x, 1e-15);
    }
}

TEST(HouseholderQr, PivotControl)
{
    nml_test::ErrorCapture errors;
    // Column norms 1, 2, 3, 4 (columns 1 .. 4 of a 4 x 4 diagonal), so free
    // columns come forward in the order 4, 3, 2, 1.
    std::vector<double> x(16, 0.0);
    for (int j = 0; j < 4; ++j) x[static_cast<std::size_t>(j + 4 * j)] = j + 1.0;
    const struct {
        const char* what;
        std::vector<int> in, out;
        std::vector<double> colnorm;  // in the order after pinning, before pivoting
    } cases[] = {
        {"all free", {0, 0, 0, 0}, {4, 3, 2, 1}, {1, 2, 3, 4}},
        {"all initial", {1, 1, 1, 1}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"all final", {-1, -1, -1, -1}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"first pinned", {1, 0, 0, 0}, {1, 4, 3, 2}, {1, 2, 3, 4}},
        {"largest to the back", {0, 0, 0, -1}, {3, 2, 1, 4}, {1, 2, 3, 4}},
        {"first to the back", {-1, 0, 0, 0}, {4, 3, 2, 1}, {4, 2, 3, 1}},
        {"both ends", {0, 0, 1, -2}, {3, 2, 1, 4}, {3, 2, 1, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Factors<double> f = factor(x, 4, 4, true, c.in);
        EXPECT_EQ(f.ipvt, c.out);
        EXPECT_EQ(f.colnorm, c.colnorm);
        expect_reproduces(f, x, 1e-14);
    }
    // Equal norms keep their order; without pivoting ipvt is left alone.
    std::vector<double> eye(9, 0.0);
    for (int j = 0; j < 3; ++j) eye[static_cast<std::size_t>(4 * j)] = 2.5;
    EXPECT_EQ(factor(eye, 3, 3, true).ipvt, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(factor(x, 4, 4, false, {7, -3, 0, 9}).ipvt, (std::vector<int>{7, -3, 0, 9}));
}

TEST(HouseholderQr, SingleRowBringsLargestForward)
{
    nml_test::ErrorCapture errors;
    const std::vector<double> x = {1.0, -5.0, 3.0};
    const Factors<double> f = factor(x, 1, 3, true);
    EXPECT_EQ(f.ipvt, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(f.qraux[0], 0.0);
    EXPECT_EQ(f.qr, (std::vector<double>{-5.0, 1.0, 3.0}));
}

TEST(HouseholderQr, InPlaceGivesTheSameFactors)
{
    nml_test::ErrorCapture errors;
    const QrCase& c = kCases[1];
    const std::vector<double> x = column_major<double>(c.a, c.m, c.n);
    const Factors<double> apart = factor(x, c.m, c.n, true);
    std::vector<double> inplace = x;
    std::vector<double> qraux(static_cast<std::size_t>(c.n));
    std::vector<double> work(static_cast<std::size_t>(2 * c.n));
    std::vector<int> ipvt(static_cast<std::size_t>(c.n), 0);
    // colnorm shares qraux, as the least-squares driver passes it.
    ASSERT_TRUE(householder_qr(c.m, c.n, inplace.data(), c.m, true, ipvt.data(), inplace.data(), c.m,
                               qraux.data(), qraux.data(), work.data()));
    EXPECT_EQ(inplace, apart.qr);
    EXPECT_EQ(qraux, apart.qraux);
    EXPECT_EQ(ipvt, apart.ipvt);
}

TEST(HouseholderQr, ArgumentErrors)
{
    const struct {
        int nrow, ncol, ldx, ldqr, code, p1, p2;
    } cases[] = {
        {0, 2, 3, 3, 3089, 0, 2},
        {3, -1, 3, 3, 3089, 3, -1},
        {3, 2, 2, 3, 3090, 3, 2},
        {3, 2, 3, 1, 3092, 3, 1},
    };
    for (const auto& c : cases) {
        nml_test::ErrorCapture errors;
        std::vector<double> x(9, 1.0), qr(9, 7.0), aux(3), work(6);
        std::vector<int> ipvt(3, 0);
        EXPECT_FALSE(householder_qr(c.nrow, c.ncol, x.data(), c.ldx, true, ipvt.data(), qr.data(), c.ldqr,
                                    aux.data(), aux.data(), work.data()));
        nml_test::expect_single_post(errors, NML_TERMINAL, c.code, "L2RRR ", {c.p1, c.p2});
        EXPECT_EQ(qr, std::vector<double>(9, 7.0));
    }
}

}  // namespace
