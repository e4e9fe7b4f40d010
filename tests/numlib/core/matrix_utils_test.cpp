// Transposition, square copies, the symmetric fill and the sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

std::vector<double> naive_transpose(int m, int n, const std::vector<double>& a)
{
    std::vector<double> t(a.size());
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) t[static_cast<std::size_t>(j * m + i)] = a[static_cast<std::size_t>(i * n + j)];
    return t;
}

TEST(Transpose, EveryShapeEveryPathAgreesWithTheNaiveLoop)
{
    std::vector<std::pair<int, int>> shapes;
    for (int m = 1; m <= 24; ++m)
        for (int n = 1; n <= 24; ++n) shapes.emplace_back(m, n);
    shapes.insert(shapes.end(), {{97, 101}, {1, 1000}, {1000, 1}, {64, 1024}});
    for (auto [m, n] : shapes) {
        SCOPED_TRACE(::testing::Message() << m << " x " << n);
        std::vector<double> a(static_cast<std::size_t>(m) * n);
        std::iota(a.begin(), a.end(), 1.0);
        const auto want = naive_transpose(m, n, a);

        std::vector<double> out(a.size());
        M1RAN_F_d(m, n, a.data(), out.data());
        ASSERT_EQ(out, want);
        auto same = a;
        M1RAN_F_d(m, n, same.data(), same.data());
        ASSERT_EQ(same, want);
        // The memory-free method, which the copying one falls back on.
        std::vector<double> inplace(a.size());
        M1RAN_F_inplace_d(m, n, a.data(), inplace.data());
        ASSERT_EQ(inplace, want);
        // Back again restores the matrix exactly.
        M1RAN_F_inplace_d(n, m, inplace.data(), inplace.data());
        ASSERT_EQ(inplace, a);

        std::vector<int> ai(a.begin(), a.end());
        M1RAN_I(m, n, ai.data(), ai.data());
        ASSERT_TRUE(std::equal(ai.begin(), ai.end(), want.begin()));
        std::vector<nml_cplx_d> ac(a.size());
        for (std::size_t k = 0; k < a.size(); ++k) ac[k] = {a[k], -a[k]};
        M1RAN_C_d(m, n, ac.data(), ac.data());
        for (std::size_t k = 0; k < a.size(); ++k) ASSERT_EQ(ac[k].im, -want[k]);
    }
    const float in[6] = {1, 2, 3, 4, 5, 6};
    float out[6];
    M1RAN_F_f(2, 3, in, out);
    EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{1, 4, 2, 5, 3, 6}));
}

TEST(Transpose, DimensionsBelowOnePostAndMoveNothing)
{
    nml_test::ErrorCapture capture;
    double a[2] = {1, 2};
    double b[2] = {7, 7};
    M1RAN_F_d(0, 2, a, b);
    M1RAN_F_d(2, -1, a, b);
    M1RAN_F_inplace_d(0, 2, a, b);  // rows are reported as rows here too
    M1RAN_C_f(1, 0, nullptr, nullptr);
    M1RAN_I(0, 0, nullptr, nullptr);
    EXPECT_EQ(b[0], 7);
    const struct {
        int code, value;
        const char* routine;
    } rows[] = {{620, 0, "M1RAN_F"}, {621, -1, "M1RAN_F"}, {620, 0, "M1RAN_F"},
                {621, 0, "M1RAN_C"}, {620, 0, "M1RAN_I"}, {621, 0, "M1RAN_I"}};
    ASSERT_EQ(capture.posted().size(), std::size(rows));
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const auto& p = capture.posted()[k];
        EXPECT_EQ(p.type, NML_TERMINAL);
        EXPECT_EQ(p.code, rows[k].code) << k;
        EXPECT_EQ(p.ints[1], rows[k].value) << k;
        EXPECT_EQ(p.routine, rows[k].routine) << k;
    }
}

TEST(SquareCopy, WidensAndNarrowsInPlace)
{
    std::vector<double> buf(25, -1);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) buf[static_cast<std::size_t>(i + 3 * j)] = 10 * i + j;
    CRGRG_d(3, buf.data(), 3, buf.data(), 5);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(buf[static_cast<std::size_t>(i + 5 * j)], 10 * i + j);
    CRGRG_d(3, buf.data(), 5, buf.data(), 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(buf[static_cast<std::size_t>(i + 3 * j)], 10 * i + j);
    float f[4] = {1, 2, 3, 4}, g[4] = {};
    CRGRG_f(2, f, 2, g, 2);
    EXPECT_EQ(g[3], 4);

    nml_test::ErrorCapture capture;
    CRGRG_d(0, buf.data(), 3, buf.data(), 3);
    CRGRG_d(3, buf.data(), 2, buf.data(), 3);
    CRGRG_f(3, f, 3, g, 1);
    ASSERT_EQ(capture.posted().size(), 3u);
    const auto& p = capture.posted();
    EXPECT_EQ(p[0].code, 604);
    EXPECT_EQ(p[0].ints[1], 0);
    EXPECT_EQ(p[1].code, 605);
    EXPECT_EQ(p[1].ints[1], 2);
    EXPECT_EQ(p[1].ints[2], 3);
    EXPECT_EQ(p[2].code, 606);
    EXPECT_EQ(p[2].ints[1], 1);
    EXPECT_EQ(p[2].ints[2], 3);
    for (const auto& e : p) EXPECT_EQ(e.routine, "CRGRG");
}

TEST(SymmetricFill, CopiesTheUpperTriangleDown)
{
    // Column-major 3 x 3 with leading dimension 4; zeros below the diagonal.
    double a[12] = {1, 0, 0, -9, 2, 4, 0, -9, 3, 5, 6, -9};
    int n = 3, lda = 4;
    nml_dcsfrg(&n, a, &lda);
    const double want[12] = {1, 2, 3, -9, 2, 4, 5, -9, 3, 5, 6, -9};
    EXPECT_EQ(std::vector<double>(a, a + 12), std::vector<double>(want, want + 12));

    nml_test::ErrorCapture capture;
    int zero = 0, two = 2;
    float f[9] = {};
    nml_csfrg(&zero, f, &lda);
    nml_csfrg(&n, f, &two);
    ASSERT_EQ(capture.posted().size(), 2u);
    EXPECT_EQ(capture.posted()[0].code, 2025);
    EXPECT_EQ(capture.posted()[0].routine, "nml_csfrg");
    EXPECT_EQ(capture.posted()[1].code, 2026);
    EXPECT_EQ(capture.posted()[1].ints[1], 3);
    EXPECT_EQ(capture.posted()[1].ints[2], 2);
}

std::vector<double> sort_input(int n, int kind, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        switch (kind) {
        case 0: v[k] = std::uniform_real_distribution<double>(-1, 1)(gen); break;
        case 1: v[k] = static_cast<double>(gen() % 5); break;  // many duplicates
        case 2: v[k] = k; break;
        case 3: v[k] = n - k; break;
        default: v[k] = (k % 3 == 0) ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(gen() % 50);
        }
    }
    return v;
}

TEST(Sort, AscendingWithPermutationForManySizesAndOrders)
{
    unsigned seed = 7;
    for (int n : {1, 2, 3, 11, 12, 13, 100, 1000, 100000})
        for (int kind = 0; kind <= 4; ++kind) {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " kind=" << kind);
            const auto in = sort_input(n, kind, seed++);
            std::vector<double> out(in.size());
            std::vector<int> perm(in.size());
            std::iota(perm.begin(), perm.end(), 1);
            nml_svrgp_d(n, in.data(), out.data(), perm.data());
            // NaNs go last; the numbers before them ascend.
            auto want = in;
            std::stable_partition(want.begin(), want.end(), [](double v) { return !std::isnan(v); });
            const auto numbers = std::count_if(in.begin(), in.end(), [](double v) { return !std::isnan(v); });
            std::sort(want.begin(), want.begin() + numbers);
            for (std::size_t k = 0; k < out.size(); ++k) {
                if (std::isnan(want[k])) ASSERT_TRUE(std::isnan(out[k])) << k;
                else ASSERT_EQ(out[k], want[k]) << k;
                const double from = in[static_cast<std::size_t>(perm[k] - 1)];
                ASSERT_TRUE(from == out[k] || (std::isnan(from) && std::isnan(out[k]))) << k;
            }
            auto same = in;
            SVRGN_d(n, same.data(), same.data());
            for (std::size_t k = 0; k < out.size(); ++k) ASSERT_TRUE(same[k] == out[k] || std::isnan(out[k]));
        }
    const float f[3] = {3, 1, 2};
    float fo[3];
    int perm[3] = {1, 2, 3};
    nml_svrgp_f(3, f, fo, perm);
    EXPECT_EQ(std::vector<float>(fo, fo + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<int>(perm, perm + 3), (std::vector<int>{2, 3, 1}));
}

TEST(Sort, CountBelowOnePosts)
{
    nml_test::ErrorCapture capture;
    double d[1] = {1};
    SVRGN_d(0, d, d);
    SVRGN_f(-2, nullptr, nullptr);
    nml_svrgp_d(0, d, d, nullptr);
    ASSERT_EQ(capture.posted().size(), 3u);
    const auto& p = capture.posted();
    EXPECT_EQ(p[0].code, 615);
    EXPECT_EQ(p[0].ints[1], 0);
    EXPECT_EQ(p[0].routine, "SVRGN");
    EXPECT_EQ(p[1].ints[1], -2);
    EXPECT_EQ(p[2].code, 616);
    EXPECT_EQ(p[2].routine, "nml_svrgp");
}

}  // namespace
