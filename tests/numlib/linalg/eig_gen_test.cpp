// Eigensystems of real general matrices against reference LAPACK, the order
// and normalisation of the results, the iteration limits and every error.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <random>
#include <vector>

#include "numlib/linalg/hessenberg_qr.h"
#include "numlib/nml.h"
#include "tests/numlib/linalg/eigen_accuracy.h"
#include "tests/numlib/linalg/reference_lapack.h"
#include "tests/numlib/support/ends_in_time.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using cd = std::complex<double>;

std::vector<double> random_matrix(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (double& v : a) v = u(gen);
    return a;
}

using nml_test::lapack_eigenvalues;

// Each of ours matched to a distinct LAPACK value within tol.
void expect_same_set(const nml_cplx_d* ours, std::vector<cd> want, double tol)
{
    for (std::size_t k = 0; k < want.size(); ++k) {
        const cd z(ours[k].re, ours[k].im);
        auto best = std::min_element(want.begin(), want.end(),
                                     [&](const cd& p, const cd& q) { return std::abs(p - z) < std::abs(q - z); });
        ASSERT_LT(std::abs(*best - z), tol) << "eigenvalue " << k << " = " << z;
        want.erase(best);
    }
}

// Order, residual and normalisation of values and vectors.
void expect_eigensystem(int n, const std::vector<double>& a, const nml_cplx_d* val, const nml_cplx_d* vec, double tol)
{
    for (int j = 0; j < n; ++j) {
        SCOPED_TRACE(::testing::Message() << "eigenpair " << j);
        if (j + 1 < n) {
            EXPECT_GE(std::hypot(val[j].re, val[j].im) * (1 + 1e-12), std::hypot(val[j + 1].re, val[j + 1].im));
        }
        const cd lambda(val[j].re, val[j].im);
        double norm = 0.0, biggest = 0.0, real_biggest = 0.0;
        for (int i = 0; i < n; ++i) {
            const cd v(vec[i * n + j].re, vec[i * n + j].im);
            norm += std::norm(v);
            biggest = std::max(biggest, std::abs(v));
            if (v.imag() == 0.0) real_biggest = std::max(real_biggest, v.real());
            cd av = 0;
            for (int k = 0; k < n; ++k) av += a[static_cast<std::size_t>(i * n + k)] * cd(vec[k * n + j].re, vec[k * n + j].im);
            EXPECT_LT(std::abs(av - lambda * v), tol) << "row " << i;
        }
        EXPECT_NEAR(norm, 1.0, 1e-12);
        // A component of largest modulus is real and positive.
        EXPECT_GE(real_biggest, biggest * (1 - 1e-12));
        if (val[j].im > 0) {
            ASSERT_LT(j + 1, n);
            EXPECT_EQ(val[j + 1].re, val[j].re);
            EXPECT_EQ(val[j + 1].im, -val[j].im);
        }
    }
}

TEST(EigGen, RandomMatricesAgreeWithLapack)
{
    nml_test::ErrorCapture capture;
    for (int n : {1, 2, 3, 5, 8, 13, 30}) {
        SCOPED_TRACE(::testing::Message() << "n = " << n);
        std::vector<double> a = random_matrix(n, 77u + static_cast<unsigned>(n));
        const auto before = a;
        const auto want = lapack_eigenvalues(n, a);
        nml_cplx_d* values = nml_d_eig_gen(n, a.data(), 0);
        ASSERT_NE(values, nullptr);
        expect_same_set(values, want, 1e-10);
        nml_cplx_d* vec = nullptr;
        nml_cplx_d* values2 = nml_d_eig_gen(n, a.data(), NML_VECTORS_ALLOC, &vec, 0);
        ASSERT_NE(values2, nullptr);
        ASSERT_NE(vec, nullptr);
        expect_same_set(values2, want, 1e-10);
        expect_eigensystem(n, a, values2, vec, 1e-10);
        EXPECT_EQ(a, before);
        // Single precision, against the same values.
        std::vector<float> af(a.begin(), a.end());
        nml_cplx_f* vf = nml_f_eig_gen(n, af.data(), 0);
        ASSERT_NE(vf, nullptr);
        std::vector<nml_cplx_d> widened;
        for (int k = 0; k < n; ++k) widened.push_back({vf[k].re, vf[k].im});
        expect_same_set(widened.data(), want, 2e-4);
        EXPECT_TRUE(capture.posted().empty());
        std::free(values);
        std::free(values2);
        std::free(vec);
        std::free(vf);
    }
}

// At 150 the vector iteration queues more reflections than it holds at once
// and updates z in more than one block of rows.
TEST(EigGen, LargerRandomEigensystemAgreesWithLapack)
{
    nml_test::ErrorCapture capture;
    const int n = 150;
    std::vector<double> a = random_matrix(n, 4242u);
    const auto want = lapack_eigenvalues(n, a);
    nml_cplx_d* vec = nullptr;
    nml_cplx_d* values = nml_d_eig_gen(n, a.data(), NML_VECTORS_ALLOC, &vec, 0);
    ASSERT_NE(values, nullptr);
    ASSERT_NE(vec, nullptr);
    expect_same_set(values, want, 1e-10);
    expect_eigensystem(n, a, values, vec, 1e-10);
    EXPECT_TRUE(capture.posted().empty());
    std::free(values);
    std::free(vec);
}

TEST(EigGen, OrderAndShapeCases)
{
    struct Case {
        const char* name;
        int n;
        std::vector<double> a;
        std::vector<nml_cplx_d> want;  // in the expected order
    };
    const std::vector<Case> cases = {
        {"1 x 1", 1, {4}, {{4, 0}}},
        {"rotation", 2, {0, -1, 1, 0}, {{0, 1}, {0, -1}}},
        {"by modulus, not value", 2, {2, 0, 0, -3}, {{-3, 0}, {2, 0}}},
        {"swap matrix", 2, {0, 1, 1, 0}, {{1, 0}, {-1, 0}}},
        {"triangular", 4, {1, 5, 6, 7, 0, -4, 8, 9, 0, 0, 3, 2, 0, 0, 0, 0.5}, {{-4, 0}, {3, 0}, {1, 0}, {0.5, 0}}},
        {"defective Jordan block", 3, {2, 1, 0, 0, 2, 1, 0, 0, 2}, {{2, 0}, {2, 0}, {2, 0}}},
        {"cyclic shift", 4, {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nml_test::ErrorCapture capture;
        std::vector<double> a = c.a;
        nml_cplx_d* vec = nullptr;
        nml_cplx_d* v = nml_d_eig_gen(c.n, a.data(), NML_VECTORS_ALLOC, &vec, 0);
        ASSERT_NE(v, nullptr);
        for (std::size_t k = 0; k < c.want.size(); ++k) {
            EXPECT_NEAR(v[k].re, c.want[k].re, 1e-7) << k;
            EXPECT_NEAR(v[k].im, c.want[k].im, 1e-7) << k;
        }
        for (int k = 0; k < c.n; ++k) EXPECT_NEAR(std::hypot(v[k].re, v[k].im), std::hypot(c.want.empty() ? 1.0 : c.want[static_cast<std::size_t>(k)].re, c.want.empty() ? 0.0 : c.want[static_cast<std::size_t>(k)].im), 1e-7);
        // A defective matrix has no full set of vectors; the residual holds.
        expect_eigensystem(c.n, c.a, v, vec, 1e-6);
        std::free(v);
        std::free(vec);
    }
}

TEST(EigGen, VectorOptionsAgreeAndUseTheGivenArrays)
{
    nml_test::ErrorCapture capture;
    const int n = 6;
    std::vector<double> a = random_matrix(n, 5u);
    nml_cplx_d* alloc = nullptr;
    std::vector<nml_cplx_d> user(static_cast<std::size_t>((n + 2) * n), nml_cplx_d{7, 7});
    std::vector<nml_cplx_d> values(static_cast<std::size_t>(n));
    nml_cplx_d* r = nml_d_eig_gen(n, a.data(), NML_VECTORS_ALLOC, &alloc, NML_VECTORS_USER, user.data(), NML_EVECU_DIM,
                                  n + 2, NML_RETURN_USER, values.data(), 0);
    EXPECT_EQ(r, values.data());
    ASSERT_NE(alloc, nullptr);
    for (int k = 0; k < n * n; ++k) {
        EXPECT_EQ(user[static_cast<std::size_t>(k)].re, alloc[k].re);
        EXPECT_EQ(user[static_cast<std::size_t>(k)].im, alloc[k].im);
    }
    // NULL as NML_RETURN_USER counts as not given.
    nml_cplx_d* fresh = nml_d_eig_gen(n, a.data(), NML_RETURN_USER, nullptr, 0);
    ASSERT_NE(fresh, nullptr);
    std::free(fresh);
    std::free(alloc);
}

TEST(EigGen, ErrorsReturnNullAndHandNothingBack)
{
    struct Case {
        const char* name;
        int code;
        std::vector<int> ints;
        nml_cplx_d* (*call)(nml_cplx_d*);
    };
    static double a[4] = {1, 2, 3, 4};
    static nml_cplx_d* evec;
    const std::vector<Case> cases = {
        {"unknown code", 103, {77, 5}, [](nml_cplx_d* u) { return nml_d_eig_gen(2, a, NML_RETURN_USER, u, 77, 0); }},
        {"NULL vectors", 104, {}, [](nml_cplx_d* u) { return nml_d_eig_gen(2, a, NML_RETURN_USER, u, NML_VECTORS_USER, nullptr, 0); }},
        {"NULL a", 6002, {}, [](nml_cplx_d* u) { return nml_d_eig_gen(2, nullptr, NML_RETURN_USER, u, 0); }},
        {"n = 0", 1010, {0}, [](nml_cplx_d* u) { return nml_d_eig_gen(0, a, NML_RETURN_USER, u, 0); }},
        {"a column dimension", 1014, {2, 1}, [](nml_cplx_d* u) { return nml_d_eig_gen(2, a, NML_A_COL_DIM, 1, NML_RETURN_USER, u, 0); }},
        {"vector dimension", 2003, {1, 2},
         [](nml_cplx_d* u) { return nml_d_eig_gen(2, a, NML_VECTORS_USER, u, NML_EVECU_DIM, 1, NML_RETURN_USER, u, 0); }},
        {"no memory", 201, {INT_MAX}, [](nml_cplx_d* u) { return nml_d_eig_gen(INT_MAX, a, NML_VECTORS_ALLOC, &evec, NML_RETURN_USER, u, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nml_test::ErrorCapture capture;
        nml_cplx_d user[4] = {};
        EXPECT_EQ(c.call(user), nullptr);
        ASSERT_FALSE(capture.posted().empty());
        EXPECT_EQ(capture.posted().front().code, c.code);
        for (std::size_t k = 0; k < c.ints.size(); ++k) EXPECT_EQ(capture.posted().front().ints[k + 1], c.ints[k]);
    }
}

TEST(EigGen, NonFiniteEntriesAreRefusedInsteadOfIteratedOnForEver)
{
    const double inf = INFINITY;
    struct Case {
        const char* name;
        int n;
        std::vector<double> a;
        int row, col;  // the first entry refused, 1-based
    };
    const std::vector<Case> cases = {
        {"NaN", 2, {1, NAN, 3, 4}, 1, 2},
        {"+inf on the diagonal", 2, {inf, 2, 3, 4}, 1, 1},
        {"-inf below", 3, {1, 2, 3, 4, 5, 6, 7, -inf, 9}, 3, 2},
        {"NaN and inf", 3, {1, 2, 3, 4, 5, inf, NAN, 8, 9}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool vectors : {false, true}) {
            SCOPED_TRACE(vectors ? "with vectors" : "values only");
            auto call_d = [&] {
                nml_test::ErrorCapture quiet;
                std::vector<double> a = c.a;
                nml_cplx_d* vec = nullptr;
                std::free(vectors ? nml_d_eig_gen(c.n, a.data(), NML_VECTORS_ALLOC, &vec, 0) : nml_d_eig_gen(c.n, a.data(), 0));
                std::free(vec);
            };
            auto call_f = [&] {
                nml_test::ErrorCapture quiet;
                std::vector<float> a(c.a.begin(), c.a.end());
                nml_cplx_f* vec = nullptr;
                std::free(vectors ? nml_f_eig_gen(c.n, a.data(), NML_VECTORS_ALLOC, &vec, 0) : nml_f_eig_gen(c.n, a.data(), 0));
                std::free(vec);
            };
            ASSERT_TRUE(nml_test::ends_in_time(call_d));
            ASSERT_TRUE(nml_test::ends_in_time(call_f));
            nml_test::ErrorCapture capture;
            std::vector<double> a = c.a;
            nml_cplx_d* vec = nullptr;
            EXPECT_EQ(vectors ? nml_d_eig_gen(c.n, a.data(), NML_VECTORS_ALLOC, &vec, 0) : nml_d_eig_gen(c.n, a.data(), 0),
                      nullptr);
            EXPECT_EQ(vec, nullptr);
            ASSERT_EQ(capture.posted().size(), 1u);
            EXPECT_EQ(capture.posted().front().type, NML_TERMINAL);
            EXPECT_EQ(capture.posted().front().code, 2010);
            EXPECT_EQ(capture.posted().front().ints[1], c.row);
            EXPECT_EQ(capture.posted().front().ints[2], c.col);
            capture.clear();
            std::vector<float> af(c.a.begin(), c.a.end());
            EXPECT_EQ(nml_f_eig_gen(c.n, af.data(), 0), nullptr);
            EXPECT_TRUE(capture.has(NML_TERMINAL, 2010));
        }
    }
    // Huge finite entries, whose sums or balancing factors overflow, still
    // end; the swap of 1 and the largest double has eigenvalues
    // +-sqrt(1.797e308) = +-1.34e154.
    const double big = 1.7976931348623157e308;
    std::vector<double> huge = {big, big, big, big, -big, big, big, big, big};
    std::vector<double> swap = {0, 1, big, 0};
    for (auto* a : {&huge, &swap}) {
        ASSERT_TRUE(nml_test::ends_in_time([&] {
            nml_test::ErrorCapture quiet;
            std::free(nml_d_eig_gen(a == &swap ? 2 : 3, a->data(), 0));
        }));
    }
    nml_test::ErrorCapture capture;
    nml_cplx_d* v = nml_d_eig_gen(2, swap.data(), 0);
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(std::fabs(v[0].re), std::sqrt(big), 1e-15 * std::sqrt(big));
    EXPECT_NEAR(v[0].re, -v[1].re, 1e-15 * std::sqrt(big));
    std::free(v);
}

TEST(EigGen, BackwardErrorWithinASmallMultipleOfLapacks)
{
    // Companion matrices lost up to eight digits to the elimination steps of
    // the values-only iteration; random and graded ones check the rest.
    struct Case {
        const char* kind;
        int n;
    };
    const Case cases[] = {{"companion", 100}, {"companion", 200}, {"random", 200}, {"graded", 100}, {"graded", 200}};
    nml_test::ErrorCapture capture;
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << c.kind << " " << c.n << " seed " << seed);
            std::vector<double> a = nml_test::test_matrix(c.kind, c.n, seed);
            const double lapack = nml_test::worst_backward_error(c.n, a, lapack_eigenvalues(c.n, a));
            const double floor = std::max(lapack, 1e-16);
            nml_cplx_d* values = nml_d_eig_gen(c.n, a.data(), 0);
            ASSERT_NE(values, nullptr);
            std::vector<cd> ours;
            for (int k = 0; k < c.n; ++k) ours.emplace_back(values[k].re, values[k].im);
            std::free(values);
            EXPECT_LE(nml_test::worst_backward_error(c.n, a, ours), 10 * floor) << "LAPACK " << lapack;
            nml_cplx_d* vec = nullptr;
            values = nml_d_eig_gen(c.n, a.data(), NML_VECTORS_ALLOC, &vec, 0);
            ASSERT_NE(values, nullptr);
            ours.clear();
            for (int k = 0; k < c.n; ++k) ours.emplace_back(values[k].re, values[k].im);
            std::free(values);
            std::free(vec);
            EXPECT_LE(nml_test::worst_backward_error(c.n, a, ours), 10 * floor) << "LAPACK " << lapack << ", with vectors";
        }
    }
    EXPECT_TRUE(capture.posted().empty());
}

TEST(HessenbergQr, IterationsThatDoNotConvergeStopWithTheirError)
{
    // The cyclic shift has all eigenvalues on the unit circle and needs the
    // exceptional shifts; a sweep limit far too small must end the search.
    const int n = 4;
    auto shift = [] {
        std::vector<double> h(16, 0.0);
        h[3 * 4 + 0] = 1;  // (1, 4)
        h[0 * 4 + 1] = 1;  // (2, 1)
        h[1 * 4 + 2] = 1;
        h[2 * 4 + 3] = 1;
        return h;
    };
    {
        nml_test::ErrorCapture capture;
        auto h = shift();
        std::vector<double> wr(4, -9.0), wi(4, -9.0);
        nml::detail::e5lrg(n, n, h.data(), wr.data(), wi.data(), 1);
        ASSERT_TRUE(capture.has(NML_WARNING, 2009));
        EXPECT_EQ(capture.posted().front().ints[1], 4);
    }
    {
        nml_test::ErrorCapture capture;
        auto h = shift();
        std::vector<double> z(16, 0.0), wr(4), wi(4);
        for (int i = 0; i < 4; ++i) z[static_cast<std::size_t>(i * 5)] = 1.0;
        nml::detail::e5crh(n, 1, n, h.data(), n, wr.data(), wi.data(), z.data(), 3);
        ASSERT_TRUE(capture.has(NML_FATAL, 2009));
        EXPECT_EQ(capture.posted().front().ints[1], 3);
    }
    // With the normal limits both converge: 1, -1, i, -i.
    nml_test::ErrorCapture capture;
    auto h = shift();
    std::vector<double> wr(4), wi(4);
    nml::detail::e5lrg(n, n, h.data(), wr.data(), wi.data());
    EXPECT_TRUE(capture.posted().empty());
    std::vector<double> moduli;
    for (int k = 0; k < 4; ++k) moduli.push_back(std::hypot(wr[static_cast<std::size_t>(k)], wi[static_cast<std::size_t>(k)]));
    for (double m : moduli) EXPECT_NEAR(m, 1.0, 1e-12);
}

}  // namespace
