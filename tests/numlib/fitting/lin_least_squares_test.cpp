// The linear least-squares publics against NumPy's lstsq in the full,
// factor-only and solve-only modes, the returned factors, Q and pivots,
// and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "numlib/fitting/fit_common.h"
#include "numlib/nml.h"
#include "tests/numlib/fitting/expect_post.h"
#include "tests/numlib/fitting/qr_tables.h"

namespace {

using Vec = std::vector<double>;

struct LsCase {
    const char* name;
    int m, n, rank;
    const double *a, *b, *x, *res;
};
#define LS_CASE(N)                                                                                       \
    LsCase{#N, qr_tables::k##N##Rows, qr_tables::k##N##Cols, qr_tables::k##N##Rank, qr_tables::k##N##A, \
           qr_tables::k##N##B, qr_tables::k##N##X, qr_tables::k##N##Res}
const LsCase kFull[] = {LS_CASE(LsSquare), LS_CASE(LsTall)};
const LsCase kDeficient[] = {LS_CASE(LsTwin), LS_CASE(LsCombo)};
#undef LS_CASE

// a with row stride cd (extra columns hold a marker).
template <class T>
std::vector<T> strided(const LsCase& c, int cd)
{
    std::vector<T> a(static_cast<std::size_t>(c.m * cd), T(-77));
    for (int i = 0; i < c.m; ++i)
        for (int j = 0; j < c.n; ++j) a[static_cast<std::size_t>(i * cd + j)] = static_cast<T>(c.a[i * c.n + j]);
    return a;
}

template <class T>
void full_rank_matches_lstsq(double tol)
{
    nml_test::ErrorCapture errors;
    for (const LsCase& c : kFull) {
        SCOPED_TRACE(c.name);
        const int cd = c.n + 2;
        std::vector<T> a = strided<T>(c, cd);
        const std::vector<T> a_before = a;
        std::vector<T> b(c.b, c.b + c.m);
        T* res = nullptr;
        T* x = nullptr;
        if constexpr (std::is_same_v<T, double>)
            x = nml_d_lin_least_squares_gen(c.m, c.n, a.data(), b.data(), NML_A_COL_DIM, cd, NML_RESIDUAL, &res, 0);
        else
            x = nml_f_lin_least_squares_gen(c.m, c.n, a.data(), b.data(), NML_A_COL_DIM, cd, NML_RESIDUAL, &res, 0);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(res, nullptr);
        for (int j = 0; j < c.n; ++j) EXPECT_NEAR(x[j], c.x[j], tol) << j;
        for (int i = 0; i < c.m; ++i) EXPECT_NEAR(res[i], c.res[i], tol) << i;
        EXPECT_EQ(a, a_before);
        std::free(x);
        std::free(res);
    }
    EXPECT_TRUE(errors.posted().empty());
}

TEST(LinLeastSquares, FullRankMatchesLstsq)
{
    full_rank_matches_lstsq<double>(1e-12);
    full_rank_matches_lstsq<float>(2e-4);
}

TEST(LinLeastSquares, RankDeficientResidualsMatchLstsq)
{
    nml_test::ErrorCapture errors;
    for (const LsCase& c : kDeficient) {
        SCOPED_TRACE(c.name);
        Vec a(c.a, c.a + c.m * c.n), b(c.b, c.b + c.m), res(static_cast<std::size_t>(c.m));
        int rank = -1;
        double* x = nml_d_lin_least_squares_gen(c.m, c.n, a.data(), b.data(), NML_RANK_TOLERANCE, 1e-10, &rank,
                                                NML_RESIDUAL_USER, res.data(), 0);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(rank, c.rank);
        // lstsq's x has minimum norm; ours has n - rank zeros. The
        // residuals are the same.
        int zeros = 0;
        for (int j = 0; j < c.n; ++j) zeros += x[j] == 0.0;
        EXPECT_EQ(zeros, c.n - c.rank);
        for (int i = 0; i < c.m; ++i) EXPECT_NEAR(res[static_cast<std::size_t>(i)], c.res[i], 1e-12) << i;
        std::free(x);
    }
    EXPECT_TRUE(errors.posted().empty());
}

// Factor only, then solve only with the returned factors, pivots and rank:
// the same x as one full call, also for a deficient matrix.
TEST(LinLeastSquares, FactorThenSolveGivesTheFullSolution)
{
    nml_test::ErrorCapture errors;
    for (const LsCase& c : {kFull[1], kDeficient[0]}) {
        SCOPED_TRACE(c.name);
        Vec a(c.a, c.a + c.m * c.n), b(c.b, c.b + c.m);
        double* full = nml_d_lin_least_squares_gen(c.m, c.n, a.data(), b.data(), 0);
        ASSERT_NE(full, nullptr);
        double *qraux = nullptr, *qr = nullptr;
        std::vector<int> ipvt(static_cast<std::size_t>(c.n), 0);
        int rank = 0;
        Vec mine(static_cast<std::size_t>(c.n), 5.0);
        EXPECT_EQ(nml_d_lin_least_squares_gen(c.m, c.n, a.data(), nullptr, NML_FACTOR_ONLY, NML_FACTOR_ALLOC, &qraux,
                                              &qr, NML_PIVOT, ipvt.data(), NML_RANK_TOLERANCE_ADR, nullptr, &rank, 0),
                  nullptr);
        // A NULL tolerance address is refused; then with the default one.
        EXPECT_TRUE(errors.has(NML_TERMINAL, 104));
        errors.clear();
        const double tol = std::sqrt(std::ldexp(1.0, -52));
        EXPECT_EQ(nml_d_lin_least_squares_gen(c.m, c.n, a.data(), nullptr, NML_FACTOR_ONLY, NML_FACTOR_ALLOC, &qraux,
                                              &qr, NML_PIVOT, ipvt.data(), NML_RANK_TOLERANCE_ADR, &tol, &rank,
                                              NML_RETURN_USER, mine.data(), 0),
                  mine.data());
        EXPECT_EQ(mine, Vec(static_cast<std::size_t>(c.n), 5.0));
        ASSERT_NE(qr, nullptr);
        EXPECT_EQ(rank, c.rank);
        Vec res(static_cast<std::size_t>(c.m));
        double* x = nml_d_lin_least_squares_gen(c.m, c.n, nullptr, b.data(), NML_SOLVE_ONLY, NML_FACTOR_USER, qraux,
                                                qr, NML_PIVOT, ipvt.data(), NML_RANK_TOLERANCE, 0.0, &rank,
                                                NML_RESIDUAL_USER, res.data(), 0);
        ASSERT_NE(x, nullptr);
        for (int j = 0; j < c.n; ++j) EXPECT_EQ(x[j], full[j]) << j;
        for (int i = 0; i < c.m; ++i) EXPECT_NEAR(res[static_cast<std::size_t>(i)], c.res[i], 1e-12) << i;
        // A rank above min(m, n) would read beyond R: refused, factors kept.
        const Vec qr_before(qr, qr + c.m * c.n);
        int too_big = c.n + 1;
        EXPECT_EQ(nml_d_lin_least_squares_gen(c.m, c.n, nullptr, b.data(), NML_SOLVE_ONLY, NML_FACTOR_USER, qraux, qr,
                                              NML_RANK_TOLERANCE, 0.0, &too_big, 0),
                  nullptr);
        nml_test::expect_single_post(errors, NML_TERMINAL, 3094, "nml_d_lin_least_squares_gen", {c.n + 1, c.n});
        EXPECT_EQ(Vec(qr, qr + c.m * c.n), qr_before);
        errors.clear();
        std::free(full);
        std::free(x);
        std::free(qr);
        std::free(qraux);
    }
}

// Q (with a wider row stride) times R of the returned factors gives A with
// its columns in pivot order; pinning column 1 keeps it first.
TEST(LinLeastSquares, QAndFactorsReproduceA)
{
    nml_test::ErrorCapture errors;
    const LsCase& c = kFull[1];
    const int m = c.m, n = c.n, qcd = m + 2, rcd = n + 1;
    Vec a(c.a, c.a + m * n), b(c.b, c.b + m);
    std::vector<int> ipvt(static_cast<std::size_t>(n), 0);
    ipvt[0] = 1;
    double *q = nullptr, *qraux = nullptr, *qr = nullptr;
    double* x = nml_d_lin_least_squares_gen(m, n, a.data(), b.data(), NML_PIVOT, ipvt.data(), NML_Q, &q,
                                            NML_Q_COL_DIM, qcd, NML_FACTOR_ALLOC, &qraux, &qr, NML_QR_COL_DIM, rcd, 0);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(ipvt[0], 1);
    for (int i = 0; i < m; ++i) {
        for (int j = m; j < qcd; ++j) EXPECT_EQ(q[i * qcd + j], 0.0);
        EXPECT_EQ(qr[i * rcd + n], 0.0);
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int l = 0; l <= std::min(j, m - 1); ++l) s += q[i * qcd + l] * qr[l * rcd + j];
            EXPECT_NEAR(s, c.a[i * n + ipvt[static_cast<std::size_t>(j)] - 1], 1e-13) << i << "," << j;
        }
    }
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            double s = 0;
            for (int l = 0; l < m; ++l) s += q[l * qcd + i] * q[l * qcd + j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
        }
    EXPECT_TRUE(errors.posted().empty());
    std::free(x);
    std::free(q);
    std::free(qr);
    std::free(qraux);
}

// Of two groups of one kind (residuals, Q, factors: allocated or the
// caller's) the later one holds; the earlier one's array is left alone.
TEST(LinLeastSquares, LaterOptionOfAKindWins)
{
    nml_test::ErrorCapture errors;
    const LsCase& c = kFull[1];
    const int m = c.m, n = c.n;
    const Vec marker(static_cast<std::size_t>(m * m), -5.0);
    for (bool user_last : {false, true}) {
        SCOPED_TRACE(user_last ? "caller's arrays last" : "allocated arrays last");
        Vec a(c.a, c.a + m * n), b(c.b, c.b + m);
        Vec res = marker, q = marker, qr = marker, qraux = marker;
        res.resize(static_cast<std::size_t>(m));
        qraux.resize(static_cast<std::size_t>(n));
        qr.resize(static_cast<std::size_t>(m * n));
        double *p_res = nullptr, *p_q = nullptr, *p_qr = nullptr, *p_qraux = nullptr;
        double* x = user_last
                        ? nml_d_lin_least_squares_gen(m, n, a.data(), b.data(), NML_RESIDUAL, &p_res, NML_RESIDUAL_USER,
                                                      res.data(), NML_Q, &p_q, NML_Q_USER, q.data(), NML_FACTOR_ALLOC,
                                                      &p_qraux, &p_qr, NML_FACTOR_USER, qraux.data(), qr.data(), 0)
                        : nml_d_lin_least_squares_gen(m, n, a.data(), b.data(), NML_RESIDUAL_USER, res.data(),
                                                      NML_RESIDUAL, &p_res, NML_Q_USER, q.data(), NML_Q, &p_q,
                                                      NML_FACTOR_USER, qraux.data(), qr.data(), NML_FACTOR_ALLOC,
                                                      &p_qraux, &p_qr, 0);
        ASSERT_NE(x, nullptr);
        EXPECT_TRUE(errors.posted().empty());
        const double* got_res = user_last ? res.data() : p_res;
        const double* got_q = user_last ? q.data() : p_q;
        const double* got_qr = user_last ? qr.data() : p_qr;
        ASSERT_NE(got_res, nullptr);
        ASSERT_NE(got_q, nullptr);
        ASSERT_NE(got_qr, nullptr);
        for (int i = 0; i < m; ++i) EXPECT_NEAR(got_res[i], c.res[i], 1e-12) << i;
        // Q is orthogonal, and Q R holds the pivoted columns' norms.
        for (int j = 0; j < m; ++j) {
            double s = 0;
            for (int l = 0; l < m; ++l) s += got_q[l * m + j] * got_q[l * m + j];
            EXPECT_NEAR(s, 1.0, 1e-14) << j;
        }
        EXPECT_NE(got_qr[0], -5.0);
        if (user_last) {
            EXPECT_EQ(p_res, nullptr);
            EXPECT_EQ(p_q, nullptr);
            EXPECT_EQ(p_qr, nullptr);
            EXPECT_EQ(p_qraux, nullptr);
        } else {
            EXPECT_EQ(res, Vec(static_cast<std::size_t>(m), -5.0));
            EXPECT_EQ(q, marker);
            EXPECT_EQ(qr, Vec(static_cast<std::size_t>(m * n), -5.0));
            EXPECT_EQ(qraux, Vec(static_cast<std::size_t>(n), -5.0));
        }
        std::free(x);
        std::free(p_res);
        std::free(p_q);
        std::free(p_qr);
        std::free(p_qraux);
    }
}

TEST(LinLeastSquares, ToleranceOfOneGivesRankZeroAndResidualB)
{
    nml_test::ErrorCapture errors;
    const LsCase& c = kFull[0];
    Vec a(c.a, c.a + c.m * c.n), b(c.b, c.b + c.m);
    double* res = nullptr;
    int rank = -1;
    double* x = nml_d_lin_least_squares_gen(c.m, c.n, a.data(), b.data(), NML_RANK_TOLERANCE, 1.0, &rank,
                                            NML_RESIDUAL, &res, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(rank, 0);
    EXPECT_EQ(Vec(x, x + c.n), Vec(static_cast<std::size_t>(c.n), 0.0));
    EXPECT_EQ(Vec(res, res + c.m), b);
    std::free(x);
    std::free(res);
}

TEST(LinLeastSquares, Refusals)
{
    double a[6] = {1, 2, 3, 4, 5, 6}, b[3] = {1, 1, 1}, aux[2] = {}, qr[6] = {};
    double user[2] = {8, 9};
    int rank = 1;
    const struct {
        const char* what;
        double* (*call)(double*, double*, double*, double*, double*, int*);
        int code;
        std::vector<int> ints;
        bool user_back;
    } cases[] = {
        {"unknown code", [](double* a0, double* b0, double*, double*, double*, int*) { return nml_d_lin_least_squares_gen(3, 2, a0, b0, NML_A_COL_DIM, 2, 4242, 0); }, 11001, {4242, 7}, false},
        {"unknown code after the caller's array", [](double* a0, double* b0, double*, double*, double* u, int*) { return nml_d_lin_least_squares_gen(3, 2, a0, b0, NML_RETURN_USER, u, 4242, 0); }, 11001, {4242, 7}, true},
        {"a missing", [](double*, double* b0, double*, double*, double*, int*) { return nml_d_lin_least_squares_gen(3, 2, nullptr, b0, 0); }, 150, {}, false},
        {"size", [](double* a0, double* b0, double*, double*, double*, int*) { return nml_d_lin_least_squares_gen(0, 2, a0, b0, 0); }, 3089, {0, 2}, false},
        {"a_col_dim", [](double* a0, double* b0, double*, double*, double*, int*) { return nml_d_lin_least_squares_gen(3, 2, a0, b0, NML_A_COL_DIM, 1, 0); }, 1021, {3, 1}, false},
        {"q_col_dim", [](double* a0, double* b0, double*, double*, double* u, int*) { return nml_d_lin_least_squares_gen(3, 2, a0, b0, NML_Q_COL_DIM, 2, NML_RETURN_USER, u, 0); }, 1023, {3, 2}, true},
        {"both modes", [](double* a0, double* b0, double* x, double* q, double*, int* r) { return nml_d_lin_least_squares_gen(3, 2, a0, b0, NML_FACTOR_ONLY, NML_SOLVE_ONLY, NML_FACTOR_USER, x, q, NML_RANK_TOLERANCE, 0.0, r, 0); }, 1096, {}, false},
        {"factor nowhere", [](double* a0, double* b0, double*, double*, double*, int*) { return nml_d_lin_least_squares_gen(3, 2, a0, b0, NML_FACTOR_ONLY, 0); }, 1025, {}, false},
        {"no factors", [](double* a0, double* b0, double*, double*, double*, int* r) { return nml_d_lin_least_squares_gen(3, 2, a0, b0, NML_SOLVE_ONLY, NML_RANK_TOLERANCE, 0.0, r, 0); }, 1027, {}, false},
        {"no rank", [](double* a0, double* b0, double* x, double* q, double*, int*) { return nml_d_lin_least_squares_gen(3, 2, a0, b0, NML_SOLVE_ONLY, NML_FACTOR_USER, x, q, 0); }, 1028, {}, false},
        {"null pivot", [](double* a0, double* b0, double*, double*, double*, int*) { return nml_d_lin_least_squares_gen(3, 2, a0, b0, NML_PIVOT, nullptr, 0); }, 104, {}, false},
        {"null q", [](double* a0, double* b0, double*, double*, double*, int*) { return nml_d_lin_least_squares_gen(3, 2, a0, b0, NML_Q_USER, nullptr, 0); }, 105, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nml_test::ErrorCapture errors;
        double* x = c.call(a, b, aux, qr, user, &rank);
        EXPECT_EQ(x, c.user_back ? user : nullptr);
        std::vector<int> ints(c.ints);
        ASSERT_FALSE(errors.posted().empty());
        const auto& e = errors.posted().back();
        EXPECT_EQ(e.type, NML_TERMINAL);
        EXPECT_EQ(e.code, c.code);
        for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(e.ints[i + 1], ints[i]);
    }
    EXPECT_EQ(Vec(a, a + 6), (Vec{1, 2, 3, 4, 5, 6}));
}

TEST(LinLeastSquares, OutOfMemoryFreesAndRestores)
{
    const struct {
        int failing;  // allocation that fails, counted from 1
        int code;
    } cases[] = {{1, 200}, {3, 200}, {6, 200}, {7, 1029}, {8, 1029}};
    static int count, fail_at;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        nml_test::ErrorCapture errors;
        count = 0;
        fail_at = c.failing;
        nml::fit::set_allocator([](std::size_t bytes) { return ++count == fail_at ? nullptr : std::malloc(bytes); });
        const LsCase& ls = kFull[0];
        Vec a(ls.a, ls.a + ls.m * ls.n), b(ls.b, ls.b + ls.m);
        double* q = nullptr;
        double* x = nml_d_lin_least_squares_gen(ls.m, ls.n, a.data(), b.data(), NML_Q, &q, 0);
        nml::fit::set_allocator(nullptr);
        EXPECT_EQ(x, nullptr);
        EXPECT_EQ(q, nullptr);
        EXPECT_TRUE(errors.has(NML_TERMINAL, c.code));
        EXPECT_EQ(a, Vec(ls.a, ls.a + ls.m * ls.n));
    }
}

}  // namespace
