// General linear systems: solutions, inverses and condition numbers against
// reference LAPACK, the hand-back of factors and inverses, and every error.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "numlib/linalg/lu.h"
#include "numlib/nml.h"
#include "tests/numlib/linalg/reference_lapack.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using Matrix = std::vector<double>;  // row-major n x n

Matrix random_matrix(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix a(static_cast<std::size_t>(n) * n);
    for (double& v : a) v = u(gen);
    return a;
}

Matrix hilbert(int n)
{
    Matrix a(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(i * n + j)] = 1.0 / (i + j + 1);
    return a;
}

Matrix vandermonde(int n)
{
    Matrix a(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(i * n + j)] = std::pow(1.0 + 0.5 * i, j);
    return a;
}

Matrix transposed(int n, const Matrix& a)
{
    Matrix t(a.size());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) t[static_cast<std::size_t>(j * n + i)] = a[static_cast<std::size_t>(i * n + j)];
    return t;
}

double norm1(int n, const Matrix& a)
{
    double best = 0.0;
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += std::fabs(a[static_cast<std::size_t>(i * n + j)]);
        best = std::max(best, s);
    }
    return best;
}

struct Lapack {
    std::vector<double> x;
    Matrix inverse;  // row-major
    double rcond = 0.0;
};

Lapack lapack_solve(int n, const Matrix& a, const std::vector<double>& b)
{
    Lapack r;
    Matrix f = transposed(n, a);
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    r.x = b;
    int info = 0;
    const int one = 1;
    dgesv_(&n, &one, f.data(), &n, ipiv.data(), r.x.data(), &n, &info);
    const double anorm = norm1(n, a);
    std::vector<double> work(static_cast<std::size_t>(4 * n));
    std::vector<int> iwork(static_cast<std::size_t>(n));
    dgecon_("1", &n, f.data(), &n, &anorm, &r.rcond, work.data(), iwork.data(), &info, 1);
    const int lwork = 4 * n;
    dgetri_(&n, f.data(), &n, ipiv.data(), work.data(), &lwork, &info);
    r.inverse = transposed(n, f);
    return r;
}

struct Case {
    const char* name;
    int n;
    Matrix a;
};

std::vector<Case> well_posed_cases()
{
    std::vector<Case> cases;
    // Past 64 columns the factoring updates the trailing columns a group of
    // panels at a time, with a narrow last panel at 72 and 130.
    for (int n : {1, 2, 3, 7, 8, 9, 16, 17, 50, 64, 65, 72, 73, 130}) cases.push_back({"random", n, random_matrix(n, 1000u + static_cast<unsigned>(n))});
    cases.push_back({"hilbert", 8, hilbert(8)});
    cases.push_back({"vandermonde", 8, vandermonde(8)});
    return cases;
}

TEST(LinSolGen, SolutionInverseAndConditionAgreeWithLapack)
{
    nml_test::ErrorCapture capture;
    for (const Case& c : well_posed_cases()) {
        SCOPED_TRACE(::testing::Message() << c.name << " n = " << c.n);
        const int n = c.n;
        std::vector<double> b(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = 1.0 + i;
        Matrix a = c.a;
        const Matrix a_before = a;
        const std::vector<double> b_before = b;
        const Lapack want = lapack_solve(n, a, b);
        double cond = 0.0;
        double* inv = nullptr;
        double* x = nml_d_lin_sol_gen(n, a.data(), b.data(), NML_CONDITION, &cond, NML_INVERSE_ALLOC, &inv, 0);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(inv, nullptr);
        const double kappa = 1.0 / want.rcond;
        const double tol = 1e-13 * kappa + 1e-14;
        double xmax = 0.0;
        for (double v : want.x) xmax = std::max(xmax, std::fabs(v));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], want.x[static_cast<std::size_t>(i)], tol * xmax) << i;
        double imax = 0.0;
        for (double v : want.inverse) imax = std::max(imax, std::fabs(v));
        for (std::size_t k = 0; k < want.inverse.size(); ++k) EXPECT_NEAR(inv[k], want.inverse[k], tol * imax) << k;
        // Both are estimates of the same 1-norm condition number; neither
        // exceeds the exact value computed from LAPACK's inverse.
        const double exact = norm1(n, a) * norm1(n, want.inverse);
        EXPECT_LE(cond, exact * (1 + 1e-6));
        EXPECT_GE(cond, exact / (10.0 * n));
        EXPECT_NEAR(cond, kappa, 9.0 * kappa);
        EXPECT_EQ(a, a_before);
        EXPECT_EQ(b, b_before);
        std::free(x);
        std::free(inv);
    }
}

TEST(LinSolGen, NearlySingularHilbertWarnsAndStillSolves)
{
    nml_test::ErrorCapture capture;
    const int n = 12;
    Matrix a = hilbert(n);
    std::vector<double> b(static_cast<std::size_t>(n), 1.0);
    double cond = 0.0;
    double* x = nml_d_lin_sol_gen(n, a.data(), b.data(), NML_CONDITION, &cond, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(capture.has(NML_WARNING, 1003));
    EXPECT_GT(cond, 1e15);
    std::free(x);
}

TEST(LinSolGen, SingularMatricesHandNothingBack)
{
    struct Singular {
        const char* name;
        int n;
        Matrix a;
    };
    const std::vector<Singular> cases = {
        {"zero row", 3, {1, 2, 3, 0, 0, 0, 4, 5, 6}},
        {"zero column", 3, {1, 0, 3, 2, 0, 5, 4, 0, 7}},
        {"dependent rows", 3, {1, 2, 3, 2, 4, 6, 1, 0, 1}},
        {"tiny 1 x 1", 1, {1e-310}},
    };
    for (const Singular& c : cases) {
        SCOPED_TRACE(c.name);
        nml_test::ErrorCapture capture;
        Matrix a = c.a;
        std::vector<double> b(static_cast<std::size_t>(c.n), 1.0);
        std::vector<double> xu(static_cast<std::size_t>(c.n), -7.0);
        int* pvt = nullptr;
        double* fac = nullptr;
        double* inv = nullptr;
        double cond = -1.0;
        double* x = nml_d_lin_sol_gen(c.n, a.data(), b.data(), NML_FACTOR_ALLOC, &pvt, &fac, NML_INVERSE_ALLOC, &inv,
                                      NML_CONDITION, &cond, NML_RETURN_USER, xu.data(), 0);
        EXPECT_EQ(x, xu.data());  // the caller's array whatever happened
        EXPECT_TRUE(capture.has(NML_FATAL, 1004));
        EXPECT_EQ(pvt, nullptr);
        EXPECT_EQ(fac, nullptr);
        EXPECT_EQ(inv, nullptr);
        EXPECT_EQ(cond, -1.0);
        EXPECT_EQ(a, c.a);
    }
}

// What the header says of non-finite input, which is not refused: in b it
// runs through the substitutions without an error; in a a NaN makes the
// matrix singular, and an infinity, by where it stands, gives the
// ill-conditioned warning, a singular matrix, or no error and a NaN solution.
TEST(LinSolGen, NonFiniteInputAsTheHeaderSays)
{
    const double inf = INFINITY;
    struct Input {
        const char* name;
        int n;
        Matrix a;
        std::vector<double> b;
        int type, code;  // 0, 0: no error
        bool nan_solution;
    };
    const Matrix good = {4, 1, 2, 1, 3, 1, 2, 1, 5};
    const std::vector<Input> cases = {
        {"NaN in b", 3, good, {NAN, 1, 1}, 0, 0, true},
        {"inf in b", 3, good, {inf, 1, 1}, 0, 0, true},
        {"-inf and inf in b", 3, good, {1, -inf, inf}, 0, 0, false},
        {"NaN on a's diagonal", 3, {4, 1, 2, 1, 3, 1, 2, 1, NAN}, {1, 1, 1}, NML_FATAL, 1004, false},
        {"NaN off a's diagonal", 3, {4, NAN, 2, 1, 3, 1, 2, 1, 5}, {1, 1, 1}, NML_FATAL, 1004, false},
        {"inf on a's diagonal", 3, {4, 1, 2, 1, inf, 1, 2, 1, 5}, {1, 1, 1}, NML_WARNING, 1003, false},
        // An infinity in a leaves a NaN estimate where it does not give a
        // reciprocal condition number of 0: ill-conditioned all the same.
        {"-inf in a's first row", 3, {4, -inf, 2, 1, 3, 1, 2, 1, 5}, {1, 1, 1}, NML_WARNING, 1003, false},
        {"-inf below a's diagonal", 3, {4, 1, 2, 1, 3, 1, -inf, 1, 5}, {1, 1, 1}, NML_FATAL, 1004, false},
        {"inf below a's diagonal, 2 x 2", 2, {4, 1, inf, 5}, {1, 1}, NML_WARNING, 1003, false},
        {"inf, 1 x 1 (a finite solution 0)", 1, {inf}, {1}, NML_WARNING, 1003, false},
    };
    for (const Input& c : cases) {
        SCOPED_TRACE(c.name);
        nml_test::ErrorCapture capture;
        Matrix a = c.a;
        std::vector<double> b = c.b;
        double cond = -1.0;
        double* x = nml_d_lin_sol_gen(c.n, a.data(), b.data(), NML_CONDITION, &cond, 0);
        if (c.type == NML_FATAL) {
            ASSERT_EQ(capture.posted().size(), 1u);
            EXPECT_TRUE(capture.has(c.type, c.code));
            EXPECT_EQ(x, nullptr);
            continue;
        }
        ASSERT_NE(x, nullptr);
        if (c.type == NML_WARNING) {
            ASSERT_EQ(capture.posted().size(), 1u);
            EXPECT_TRUE(capture.has(c.type, c.code));
            EXPECT_EQ(cond, inf);
        } else {
            EXPECT_TRUE(capture.posted().empty());
            bool finite = true, all_nan = true;
            for (int i = 0; i < c.n; ++i) {
                finite = finite && std::isfinite(x[i]);
                all_nan = all_nan && std::isnan(x[i]);
            }
            EXPECT_FALSE(finite);
            EXPECT_EQ(all_nan, c.nan_solution);
        }
        std::free(x);
    }
}

TEST(LinSolGen, RowsArePivotedAsIfScaledToOne)
{
    nml_test::ErrorCapture capture;
    double a[4] = {1, 1e10, 1, 1};
    double b[2] = {1, 2};
    int pvt[2] = {0, 0};
    double fac[4];
    double* x = nml_d_lin_sol_gen(2, a, b, NML_FACTOR, pvt, fac, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(pvt[0], 2);
    EXPECT_EQ(pvt[1], 2);
    // Row 2 pivots: U = {{1, 1}, {0, 1e10 - 1}}, multiplier -1.
    EXPECT_EQ(fac[0], 1.0);
    EXPECT_EQ(fac[2], -1.0);
    std::free(x);
    // Ties go to the lowest row, also across chunks of 400.
    std::vector<double> v(900, 0.5), s(900, 1.0);
    v[850] = -0.5;
    EXPECT_EQ(nml::detail::scaled_absmax_index(900, v.data(), s.data()), 1);
    v[850] = 0.75;
    EXPECT_EQ(nml::detail::scaled_absmax_index(900, v.data(), s.data()), 851);
    std::vector<double> zeros(5, 0.0);
    EXPECT_EQ(nml::detail::scaled_absmax_index(5, zeros.data(), s.data()), 1);
}

TEST(LinSolGen, FactorHandBackAndSolveOnly)
{
    nml_test::ErrorCapture capture;
    const int n = 11;  // more than one panel of eight
    const Matrix a0 = random_matrix(n, 7u);
    Matrix a = a0;
    std::vector<double> b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = std::sin(i + 1.0);
    double* x = nml_d_lin_sol_gen(n, a.data(), b.data(), 0);
    ASSERT_NE(x, nullptr);

    // An allocated factor with two spare columns: 0.0 there.
    const int cd = n + 2;
    int* pvt = nullptr;
    double* fac = nullptr;
    EXPECT_EQ(nml_d_lin_sol_gen(n, a.data(), nullptr, NML_FACTOR_ONLY, NML_FAC_COL_DIM, cd, NML_FACTOR_ALLOC, &pvt,
                                &fac, 0),
              nullptr);
    ASSERT_NE(fac, nullptr);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(fac[i * cd + n], 0.0);
        EXPECT_EQ(fac[i * cd + n + 1], 0.0);
    }
    // The caller's factor keeps its spare columns.
    std::vector<double> user(static_cast<std::size_t>(n * cd), 42.0);
    std::vector<int> upvt(static_cast<std::size_t>(n));
    std::vector<double> untouched(static_cast<std::size_t>(n), 5.0);
    double* r = nml_d_lin_sol_gen(n, a.data(), nullptr, NML_FACTOR_ONLY, NML_FAC_COL_DIM, cd, NML_FACTOR, upvt.data(),
                                  user.data(), NML_RETURN_USER, untouched.data(), 0);
    EXPECT_EQ(r, untouched.data());
    EXPECT_EQ(untouched, std::vector<double>(static_cast<std::size_t>(n), 5.0));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(user[static_cast<std::size_t>(i * cd + n)], 42.0);
        for (int j = 0; j < n; ++j) EXPECT_EQ(user[static_cast<std::size_t>(i * cd + j)], fac[i * cd + j]);
        EXPECT_EQ(upvt[static_cast<std::size_t>(i)], pvt[i]);
    }
    // Solving with the factor gives the one-step solution.
    double* xs = nml_d_lin_sol_gen(n, nullptr, b.data(), NML_SOLVE_ONLY, NML_FAC_COL_DIM, cd, NML_FACTOR, pvt, fac, 0);
    ASSERT_NE(xs, nullptr);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(xs[i], x[i], 1e-12 * (1 + std::fabs(x[i])));
    // The transposed system from the same factor: a^T x = b.
    double* xt = nml_d_lin_sol_gen(n, nullptr, b.data(), NML_SOLVE_ONLY, NML_TRANSPOSE, NML_FAC_COL_DIM, cd, NML_FACTOR,
                                   pvt, fac, 0);
    ASSERT_NE(xt, nullptr);
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += a0[static_cast<std::size_t>(i * n + j)] * xt[i];
        EXPECT_NEAR(s, b[static_cast<std::size_t>(j)], 1e-12);
    }
    // b and the result the same array: solved in place.
    std::vector<double> inplace = b;
    EXPECT_EQ(nml_d_lin_sol_gen(n, a.data(), inplace.data(), NML_RETURN_USER, inplace.data(), 0), inplace.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(inplace[static_cast<std::size_t>(i)], x[i], 1e-13 * (1 + std::fabs(x[i])));
    // A matrix with spare columns of its own, and the inverse alone.
    Matrix wide(static_cast<std::size_t>(n * cd), 9.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) wide[static_cast<std::size_t>(i * cd + j)] = a0[static_cast<std::size_t>(i * n + j)];
    std::vector<double> inv(static_cast<std::size_t>(n * cd), 3.0);
    EXPECT_EQ(nml_d_lin_sol_gen(n, wide.data(), nullptr, NML_A_COL_DIM, cd, NML_INVERSE_ONLY, NML_INV_COL_DIM, cd,
                                NML_INVERSE_USER, inv.data(), 0),
              nullptr);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(inv[static_cast<std::size_t>(i * cd + n)], 3.0);
        double s = 0.0;
        for (int k = 0; k < n; ++k) s += inv[static_cast<std::size_t>(i * cd + k)] * b[static_cast<std::size_t>(k)];
        EXPECT_NEAR(s, x[i], 1e-12 * (1 + std::fabs(x[i])));
    }
    EXPECT_TRUE(capture.posted().empty());
    for (double* p : {x, xs, xt, fac}) std::free(p);
    std::free(pvt);
}

struct ErrorCase {
    const char* name;
    int code;
    std::vector<int> ints;
    double* (*call)();
};

double g_a[4] = {2, 1, 1, 3};
double g_b[2] = {1, 2};
int g_pvt[2] = {1, 2};
double g_fac[4] = {2, 1, -0.5, 2.5};
double g_cond;
double* g_pinv;

TEST(LinSolGen, EveryArgumentErrorIsPostedAndReturnsNull)
{
    const std::vector<ErrorCase> cases = {
        {"unknown code", 103, {99, 4}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, 99, 0); }},
        {"NULL pivots", 104, {}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_FACTOR, nullptr, g_fac, 0); }},
        {"NULL factor", 105, {}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_FACTOR, g_pvt, nullptr, 0); }},
        {"NULL inverse", 104, {}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_INVERSE_USER, nullptr, 0); }},
        {"NULL x", 104, {}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_RETURN_USER, nullptr, 0); }},
        {"NULL cond", 104, {}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_CONDITION, nullptr, 0); }},
        {"NULL a", 150, {}, [] { return nml_d_lin_sol_gen(2, nullptr, g_b, 0); }},
        {"NULL b", 150, {}, [] { return nml_d_lin_sol_gen(2, g_a, nullptr, 0); }},
        {"NULL a for an inverse", 150, {},
         [] {
             return nml_d_lin_sol_gen(2, nullptr, g_b, NML_SOLVE_ONLY, NML_FACTOR, g_pvt, g_fac, NML_INVERSE_ALLOC, &g_pinv,
                                      0);
         }},
        {"n = 0", 1010, {0}, [] { return nml_d_lin_sol_gen(0, g_a, g_b, 0); }},
        {"a column dimension", 1014, {2, 1}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_A_COL_DIM, 1, 0); }},
        {"factor column dimension", 1014, {2, 1}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_FAC_COL_DIM, 1, 0); }},
        {"inverse column dimension", 1013, {2, 1},
         [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_INVERSE_ONLY, NML_INVERSE_ALLOC, &g_pinv, NML_INV_COL_DIM, 1, 0); }},
        {"two modes", 1091, {}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_FACTOR_ONLY, NML_INVERSE_ONLY, 0); }},
        {"solve without factor", 1027, {}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_SOLVE_ONLY, 0); }},
        {"solve with condition", 1038, {},
         [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_SOLVE_ONLY, NML_FACTOR, g_pvt, g_fac, NML_CONDITION, &g_cond, 0); }},
        {"inverse only without inverse", 1039, {}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_INVERSE_ONLY, 0); }},
        {"factor only without factor", 1040, {}, [] { return nml_d_lin_sol_gen(2, g_a, g_b, NML_FACTOR_ONLY, 0); }},
        {"pivot out of range", 1041, {2, 3},
         [] {
             static int bad[2] = {1, 3};
             return nml_d_lin_sol_gen(2, nullptr, g_b, NML_SOLVE_ONLY, NML_FACTOR, bad, g_fac, 0);
         }},
        {"zero diagonal of a given factor", 1004, {},
         [] {
             static double zero_u[4] = {0, 1, 0, 1};
             return nml_d_lin_sol_gen(2, nullptr, g_b, NML_SOLVE_ONLY, NML_FACTOR, g_pvt, zero_u, 0);
         }},
        {"no memory", 201, {INT_MAX}, [] { return nml_d_lin_sol_gen(INT_MAX, g_a, g_b, 0); }},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        nml_test::ErrorCapture capture;
        const double a_before[4] = {g_a[0], g_a[1], g_a[2], g_a[3]};
        double x_user[2] = {0, 0};
        (void)x_user;
        EXPECT_EQ(c.call(), nullptr);
        ASSERT_FALSE(capture.posted().empty());
        const auto& e = capture.posted().front();
        EXPECT_EQ(e.code, c.code);
        for (std::size_t k = 0; k < c.ints.size(); ++k) EXPECT_EQ(e.ints[k + 1], c.ints[k]) << k;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(g_a[k], a_before[k]);
    }
}

// An unknown positive code is reported and the list read on; a negative
// one ends it. The caller's solution array is the result whatever happened.
TEST(LinSolGen, OptionListReadOnAndCallersArrayReturned)
{
    double xu[2] = {-7, -7};
    double cond = -1;
    const struct {
        const char* name;
        double* (*call)(double* xu, double* cond);
        double* result;  // xu or null
        std::vector<std::vector<int>> posts;  // code and position of each 103
    } cases[] = {
        {"unknown then the caller's array",
         [](double* x, double*) { return nml_d_lin_sol_gen(2, g_a, g_b, 99, NML_RETURN_USER, x, 0); }, xu, {{99, 4}}},
        {"two unknown codes",
         [](double* x, double* c) {
             return nml_d_lin_sol_gen(2, g_a, g_b, NML_RETURN_USER, x, 99, NML_CONDITION, c, 98, 0);
         },
         xu, {{99, 6}, {98, 9}}},
        {"negative code ends the list",
         [](double* x, double*) { return nml_d_lin_sol_gen(2, g_a, g_b, -5, NML_RETURN_USER, x, 0); }, nullptr,
         {{-5, 4}}},
        {"argument error", [](double* x, double*) { return nml_d_lin_sol_gen(0, g_a, g_b, NML_RETURN_USER, x, 0); },
         xu, {}},
        {"mode error",
         [](double* x, double*) { return nml_d_lin_sol_gen(2, g_a, g_b, NML_RETURN_USER, x, NML_FACTOR_ONLY, 0); },
         xu, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nml_test::ErrorCapture capture;
        EXPECT_EQ(c.call(xu, &cond), c.result);
        EXPECT_EQ(xu[0], -7.0);  // nothing solved after an error
        EXPECT_EQ(cond, -1.0);
        ASSERT_FALSE(capture.posted().empty());
        if (c.posts.empty()) continue;
        ASSERT_EQ(capture.posted().size(), c.posts.size());
        for (std::size_t k = 0; k < c.posts.size(); ++k) {
            EXPECT_EQ(capture.posted()[k].code, 103);
            EXPECT_EQ(capture.posted()[k].ints[1], c.posts[k][0]);
            EXPECT_EQ(capture.posted()[k].ints[2], c.posts[k][1]);
        }
    }
}

TEST(LinSolGen, InnerRoutinesRefuseBadDimensionsAndPaths)
{
    using namespace nml::detail;
    double a[4] = {1, 0, 0, 1};
    double w[4] = {0, 0, 0, 0};
    int pvt[2] = {1, 2};
    double rcond = 0.0;
    struct Inner {
        const char* name;
        int code;
        std::vector<int> ints;
        void (*call)(double*, double*, int*, double*);
    };
    const std::vector<Inner> cases = {
        {"factor lda", 1011, {2, 1}, [](double* m, double* f, int* p, double*) { dl2trg(2, m, 1, f, 2, p, f); }},
        {"factor ldfac", 1012, {2, 1}, [](double* m, double* f, int* p, double*) { dl2trg(2, m, 2, f, 1, p, f); }},
        {"estimate n", 1010, {0}, [](double* m, double* f, int* p, double* rc) { l2crg(0, m, 2, f, 2, p, rc, f); }},
        {"norm lda", 1015, {2, 1}, [](double* m, double*, int*, double*) { (void)nr1rr(2, 2, m, 1); }},
        {"norm rows", 1016, {0}, [](double* m, double*, int*, double*) { (void)nr1rr(0, 2, m, 2); }},
        {"norm columns", 1017, {0}, [](double* m, double*, int*, double*) { (void)nr1rr(2, 0, m, 2); }},
        {"solve path", 1033, {1, 2, 3}, [](double* m, double* f, int* p, double*) { dlfsrg(2, m, 2, p, f, 3, f); }},
        {"inverse ldainv", 1013, {2, 1},
         [](double* m, double* f, int* p, double* rc) { l2nrg(2, m, 2, f, 1, f, p, rc); }},
        {"triangle path", 3097, {0}, [](double* m, double* f, int*, double*) { linrt(2, m, 2, 0, f, 2); }},
        {"triangle singular", 1004, {}, [](double*, double* f, int*, double*) { linrt(2, f, 2, 1, f, 2); }},
    };
    for (const Inner& c : cases) {
        SCOPED_TRACE(c.name);
        nml_test::ErrorCapture capture;
        for (double& v : w) v = 0.0;
        c.call(a, w, pvt, &rcond);
        ASSERT_FALSE(capture.posted().empty());
        EXPECT_EQ(capture.posted().front().code, c.code);
        for (std::size_t k = 0; k < c.ints.size(); ++k) EXPECT_EQ(capture.posted().front().ints[k + 1], c.ints[k]);
    }
}

}  // namespace
