// The routines on the factored QR: the job digits of the solve, the
// explicit Q, vector permutation and the least-squares driver with its
// pseudo-rank. Oracles: identities of the factorisation (Q^T Q = I,
// Q^T X P = R, rsd + xb = y, rsd orthogonal to the basis columns).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numlib/core/nml_error.h"
#include "numlib/fitting/householder_qr.h"
#include "tests/numlib/fitting/expect_post.h"
#include "tests/numlib/fitting/qr_tables.h"

namespace {

using namespace nml::fit;
using Vec = std::vector<double>;

// Column-major copy of a row-major table.
Vec column_major(const double* a, int m, int n)
{
    Vec c(static_cast<std::size_t>(m * n));
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) c[static_cast<std::size_t>(i + j * m)] = a[i * n + j];
    return c;
}

struct Factored {
    int m, n;
    Vec x, qr, qraux;
    std::vector<int> ipvt;
    double at(const Vec& v, int i, int j) const { return v[static_cast<std::size_t>(i + j * m)]; }
};

Factored factor_tall()
{
    Factored f{qr_tables::kTallRows, qr_tables::kTallCols, {}, {}, {}, {}};
    f.x = column_major(qr_tables::kTallA, f.m, f.n);
    f.qr = f.x;
    f.qraux.assign(static_cast<std::size_t>(f.n), 0.0);
    f.ipvt.assign(static_cast<std::size_t>(f.n), 0);
    Vec work(static_cast<std::size_t>(2 * f.n));
    EXPECT_TRUE(householder_qr(f.m, f.n, f.x.data(), f.m, true, f.ipvt.data(), f.qr.data(), f.m, f.qraux.data(),
                               f.qraux.data(), work.data()));
    return f;
}

const Vec kY = {0.3, -1.2, 2.5, 0.7, -0.4, 1.9, -2.2};

TEST(QrSolve, JobDigitsAgreeWithTheFactorisation)
{
    nml_test::ErrorCapture errors;
    Factored f = factor_tall();
    const int m = f.m, n = f.n;
    const Vec qr_before = f.qr;
    Vec q(static_cast<std::size_t>(m * m)), work(static_cast<std::size_t>(2 * m));
    ASSERT_TRUE(qr_form_q(m, n, f.qr.data(), m, f.qraux.data(), q.data(), m, work.data()));
    // Q^T Q = I and Q^T X P = R.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            double s = 0;
            for (int l = 0; l < m; ++l) s += f.at(q, l, i) * f.at(q, l, j);
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
        }
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int l = 0; l < m; ++l) s += f.at(q, l, i) * f.at(f.x, l, f.ipvt[static_cast<std::size_t>(j)] - 1);
            EXPECT_NEAR(s, i <= j ? f.at(f.qr, i, j) : 0.0, 1e-13) << i << "," << j;
        }
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        Vec qy(7), qty(7), b(static_cast<std::size_t>(k)), rsd(7), xb(7);
        ASSERT_TRUE(qr_apply<double>(m, k, f.qr.data(), m, f.qraux.data(), kY.data(), 11111, qy.data(), qty.data(),
                             b.data(), rsd.data(), xb.data()));
        EXPECT_EQ(f.qr, qr_before);
        for (int i = 0; i < m; ++i) {
            double qyi = 0, qtyi = 0, fit = 0;
            for (int l = 0; l < m; ++l) {
                qyi += f.at(q, i, l) * kY[static_cast<std::size_t>(l)];
                qtyi += f.at(q, l, i) * kY[static_cast<std::size_t>(l)];
            }
            for (int j = 0; j < k; ++j) fit += f.at(f.x, i, f.ipvt[static_cast<std::size_t>(j)] - 1) * b[static_cast<std::size_t>(j)];
            // Q*y and Q^T*y use the first k reflections: all of Q at k = n.
            if (k == n) {
                EXPECT_NEAR(qy[static_cast<std::size_t>(i)], qyi, 1e-14);
                EXPECT_NEAR(qty[static_cast<std::size_t>(i)], qtyi, 1e-14);
            }
            EXPECT_NEAR(xb[static_cast<std::size_t>(i)], fit, 1e-13);
            EXPECT_NEAR(rsd[static_cast<std::size_t>(i)] + xb[static_cast<std::size_t>(i)], kY[static_cast<std::size_t>(i)], 1e-14);
        }
        // The residual is orthogonal to the k basis columns.
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int i = 0; i < m; ++i) s += f.at(f.x, i, f.ipvt[static_cast<std::size_t>(j)] - 1) * rsd[static_cast<std::size_t>(i)];
            EXPECT_NEAR(s, 0.0, 1e-13);
        }
    }
    // Job 1 still forms qty; job 10000 gives only qy; qty may share y.
    Vec qty(7, 9.0), xb(7, 9.0), qy(7, 9.0), untouched(7, 9.0);
    ASSERT_TRUE(qr_apply<double>(m, 2, f.qr.data(), m, f.qraux.data(), kY.data(), 1, untouched.data(), qty.data(),
                         untouched.data(), untouched.data(), xb.data()));
    EXPECT_NE(qty, Vec(7, 9.0));
    ASSERT_TRUE(qr_apply<double>(m, 2, f.qr.data(), m, f.qraux.data(), kY.data(), 10000, qy.data(), untouched.data(),
                         untouched.data(), untouched.data(), untouched.data()));
    EXPECT_EQ(untouched, Vec(7, 9.0));
    Vec in_place = kY;
    ASSERT_TRUE(qr_apply<double>(m, 2, f.qr.data(), m, f.qraux.data(), in_place.data(), 1000, nullptr, in_place.data(),
                         nullptr, nullptr, nullptr));
    for (int i = 0; i < m; ++i) EXPECT_NEAR(in_place[static_cast<std::size_t>(i)], qty[static_cast<std::size_t>(i)], 1e-15);
    EXPECT_TRUE(errors.posted().empty());
}

TEST(QrSolve, ZeroDiagonalStopsTheBackSubstitution)
{
    {
        nml_test::ErrorCapture errors;
        double qr = 4.0, aux = 0.0, y = 2.0, qty = 0, b = 0, rsd = 7;
        ASSERT_TRUE(qr_apply<double>(1, 1, &qr, 1, &aux, &y, 110, nullptr, &qty, &b, &rsd, nullptr));
        EXPECT_EQ(qty, 2.0);
        EXPECT_EQ(b, 0.5);
        EXPECT_EQ(rsd, 0.0);
        qr = 0.0;
        EXPECT_FALSE(qr_apply<double>(1, 1, &qr, 1, &aux, &y, 110, nullptr, &qty, &b, &rsd, nullptr));
        nml_test::expect_single_post(errors, NML_FATAL, 1009, "nml_lqrsl", {1});
    }
    // R(2, 2) = R(3, 3) = 0: the largest is reported; rsd and xb keep the
    // parts of qty without the final reflections.
    nml_test::ErrorCapture errors;
    Factored f = factor_tall();
    f.qr[static_cast<std::size_t>(1 + 1 * f.m)] = 0.0;
    f.qr[static_cast<std::size_t>(2 + 2 * f.m)] = 0.0;
    Vec qty(7), b(3), rsd(7), xb(7);
    EXPECT_FALSE(qr_apply<double>(f.m, 3, f.qr.data(), f.m, f.qraux.data(), kY.data(), 111, nullptr, qty.data(), b.data(),
                          rsd.data(), xb.data()));
    nml_test::expect_single_post(errors, NML_FATAL, 1009, "nml_lqrsl", {3});
    for (int i = 0; i < f.m; ++i) {
        const double q = qty[static_cast<std::size_t>(i)];
        EXPECT_EQ(rsd[static_cast<std::size_t>(i)], i < 3 ? 0.0 : q);
        EXPECT_EQ(xb[static_cast<std::size_t>(i)], i < 3 ? q : 0.0);
    }
}

TEST(QrSolve, ArgumentErrors)
{
    double qr[4] = {1, 0, 0, 1}, aux[2] = {}, y[2] = {1, 2}, out[2] = {}, work[4] = {};
    int ip[2] = {1, 2};
    const struct {
        const char* what;
        bool (*call)(double*, double*, double*, double*, double*, int*);
        int code;
        const char* routine;
        std::vector<int> ints;
    } cases[] = {
        {"n", [](double* q, double* a, double* y0, double* o, double*, int*) { return qr_apply<double>(0, 1, q, 2, a, y0, 100, o, o, o, o, o); }, 3091, "nml_lqrsl", {0}},
        {"ldqr", [](double* q, double* a, double* y0, double* o, double*, int*) { return qr_apply<double>(2, 1, q, 1, a, y0, 100, o, o, o, o, o); }, 3092, "nml_lqrsl", {2, 1}},
        {"k small", [](double* q, double* a, double* y0, double* o, double*, int*) { return qr_apply<double>(2, 0, q, 2, a, y0, 100, o, o, o, o, o); }, 3093, "nml_lqrsl", {0}},
        {"k large", [](double* q, double* a, double* y0, double* o, double*, int*) { return qr_apply<double>(2, 3, q, 2, a, y0, 100, o, o, o, o, o); }, 3094, "nml_lqrsl", {3, 2}},
        {"job", [](double* q, double* a, double* y0, double* o, double*, int*) { return qr_apply<double>(2, 1, q, 2, a, y0, 100000, o, o, o, o, o); }, 3093, "nml_lqrsl", {100000}},
        {"q size", [](double* q, double* a, double*, double* o, double* w, int*) { return qr_form_q(2, 0, q, 2, a, o, 2, w); }, 1030, "l_l2err", {2, 0}},
        {"q ldqr", [](double* q, double* a, double*, double* o, double* w, int*) { return qr_form_q(2, 2, q, 1, a, o, 2, w); }, 1031, "l_l2err", {2, 1}},
        {"q ldq", [](double* q, double* a, double*, double* o, double* w, int*) { return qr_form_q(2, 2, q, 2, a, o, 1, w); }, 1032, "l_l2err", {2, 1}},
        {"permute n", [](double*, double*, double* y0, double* o, double*, int* p) { return permute(0, y0, p, 1, o); }, 3096, "l_permu", {0}},
        {"permute path", [](double*, double*, double* y0, double* o, double*, int* p) { return permute(2, y0, p, 3, o); }, 3097, "l_permu", {3}},
        {"driver size", [](double* q, double* a, double* y0, double* o, double* w, int* p) { int k; return qr_least_squares(-1, 2, q, 2, y0, 0.0, o, o, &k, q, a, p, w); }, 3089, "nml_l2qrr", {-1, 2}},
        {"driver lda", [](double* q, double* a, double* y0, double* o, double* w, int* p) { int k; return qr_least_squares(2, 2, q, 1, y0, 0.0, o, o, &k, q, a, p, w); }, 3090, "nml_l2qrr", {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nml_test::ErrorCapture errors;
        EXPECT_FALSE(c.call(qr, aux, y, out, work, ip));
        ASSERT_EQ(errors.posted().size(), 1u);
        nml_test::expect_single_post(errors, NML_TERMINAL, c.code, c.routine, {c.ints.begin()[0]});
    }
}

TEST(QrSolve, PermutationRoundTripAndRefusal)
{
    nml_test::ErrorCapture errors;
    const Vec x = {10, 20, 30, 40, 50};
    std::vector<int> p = {3, 5, 1, 2, 4};
    Vec forward(5), back(5);
    ASSERT_TRUE(permute(5, x.data(), p.data(), 1, forward.data()));
    EXPECT_EQ(forward, (Vec{30, 50, 10, 20, 40}));
    ASSERT_TRUE(permute(5, forward.data(), p.data(), 2, back.data()));
    EXPECT_EQ(back, x);
    EXPECT_EQ(p, (std::vector<int>{3, 5, 1, 2, 4}));
    std::vector<int> identity = {1, 2, 3, 4, 5};
    Vec same = x;
    ASSERT_TRUE(permute(5, same.data(), identity.data(), 2, same.data()));
    EXPECT_EQ(same, x);
    // An entry out of range: refused with the vector as it came.
    std::vector<int> bad = {2, 1, 6, 3, 4};
    EXPECT_FALSE(permute(5, x.data(), bad.data(), 1, forward.data()));
    nml_test::expect_single_post(errors, NML_TERMINAL, 3098, "l_permu", {3, 5, 6});
    EXPECT_EQ(bad, (std::vector<int>{2, 1, 6, 3, 4}));
    // A repeated entry stays inside the vector and is restored.
    errors.clear();
    std::vector<int> twice = {2, 2, 1};
    for (int path : {1, 2}) {
        Vec y = {1, 2, 3};
        EXPECT_TRUE(permute(3, y.data(), twice.data(), path, y.data()));
        EXPECT_EQ(twice, (std::vector<int>{2, 2, 1}));
    }
}

TEST(QrSolve, DriverPseudoRank)
{
    nml_test::ErrorCapture errors;
    // Tall case with its last column replaced by its first.
    const int m = qr_tables::kTallRows, n = qr_tables::kTallCols;
    Vec a = column_major(qr_tables::kTallA, m, n);
    for (int i = 0; i < m; ++i) a[static_cast<std::size_t>(i + (n - 1) * m)] = a[static_cast<std::size_t>(i)];
    const struct {
        double tol;
        int rank;
    } cases[] = {{1e-6, n - 1}, {1.0, 0}, {-1.0, n}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tol);
        Vec x(4, 9.0), res(7, 9.0), qr(a.size()), aux(4), work(7);
        std::vector<int> ipvt(4, 0);
        int kbasis = -1;
        ASSERT_TRUE(qr_least_squares(m, n, a.data(), m, kY.data(), c.tol, x.data(), res.data(), &kbasis, qr.data(),
                                     aux.data(), ipvt.data(), work.data()));
        EXPECT_EQ(kbasis, c.rank);
        if (c.rank == 0) {
            EXPECT_EQ(x, Vec(4, 0.0));
            EXPECT_EQ(res, kY);
        } else if (c.rank == n - 1) {
            EXPECT_TRUE(x[0] == 0.0 || x[3] == 0.0);
            EXPECT_NE(x[0] + x[3], 0.0);
            // b - A*x is what the driver reports.
            for (int i = 0; i < m; ++i) {
                double fit = 0;
                for (int j = 0; j < n; ++j) fit += a[static_cast<std::size_t>(i + j * m)] * x[static_cast<std::size_t>(j)];
                EXPECT_NEAR(res[static_cast<std::size_t>(i)], kY[static_cast<std::size_t>(i)] - fit, 1e-13);
            }
        }
    }
    EXPECT_TRUE(errors.posted().empty());
}

}  // namespace
