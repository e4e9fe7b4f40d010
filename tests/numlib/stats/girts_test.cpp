// Triangular solves and the generalised inverse of a regression factor
// against reference LAPACK and small hand-solved cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numlib/nml.h"
#include "numlib/stats/girts.h"
#include "tests/numlib/stats/reg_test_util.h"

namespace {

using reg_test::From_Rows;
using reg_test::Has;

TEST(Girts, SmallCases)
{
    nml_test::ErrorCapture capture;
    {
        const double r = 2, b = 6;
        double x = 0, rinv = 0;
        int rank = -1;
        l_girts_d(1, &r, 1, 1, &b, 1, 3, &rank, &x, 1, &rinv, 1);
        EXPECT_EQ(x, 3.0);
        EXPECT_EQ(rinv, 0.5);
        EXPECT_EQ(rank, 1);
    }
    // A zero second row: a consistent right-hand side solves quietly, an
    // inconsistent one warns and still zeroes the dependent unknown.
    const auto r = From_Rows(2, 2, {1, 2, 0, 0});
    struct Case {
        double b2;
        bool warns;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        capture.clear();
        const double b[] = {3, c.b2};
        double x[2] = {-1, -1};
        int rank = -1;
        l_girts_d(2, r.data(), 2, 1, b, 2, 1, &rank, x, 2, nullptr, 1);
        EXPECT_EQ(rank, 1);
        EXPECT_EQ(x[0], 3.0);
        EXPECT_EQ(x[1], 0.0);
        EXPECT_EQ(Has(capture, NML_WARNING, 11058, {2, 1}), c.warns);
        EXPECT_EQ(capture.posted().size(), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_EQ(capture.posted().back().reals[1], 1.0);
        }
    }
    // The transposed solve of the same factor: row 2 of R^T x = b reads
    // 2 x1 = b2, so b2 = 6 is consistent with x1 = 3 and 7 is not.
    for (const Case& c : {Case{6, false}, Case{7, true}}) {
        capture.clear();
        const double b[] = {3, c.b2};
        double x[2] = {-1, -1};
        int rank = -1;
        l_girts_d(2, r.data(), 2, 1, b, 2, 2, &rank, x, 2, nullptr, 1);
        EXPECT_EQ(x[0], 3.0);
        EXPECT_EQ(x[1], 0.0);
        EXPECT_EQ(Has(capture, NML_WARNING, 11059, {2, 1}), c.warns);
        EXPECT_EQ(capture.posted().size(), c.warns ? 1u : 0u);
    }
}

TEST(Girts, RefusedArgumentsLeaveOutputsAlone)
{
    struct Case {
        int n, tdr, nb, tdb, ipath, tdrinv;
        double r12;  // R = [[0, r12], [0, 1]]
        int code;
        std::vector<int> ints;
    };
    const Case cases[] = {
        {0, 2, 1, 2, 1, 2, 0, 603, {0, 1}},
        {2, 1, 1, 2, 1, 2, 0, 601, {2, 1}},
        {2, 2, -1, 2, 1, 2, 0, 603, {-1, 0}},
        {2, 2, 1, 2, 5, 2, 0, 602, {5, 1, 4}},
        {2, 2, 2, 1, 1, 2, 0, 601, {2, 1}},
        {2, 2, 1, 2, 4, 1, 0, 601, {2, 1}},
        {2, 2, 1, 2, 1, 2, 5, 11060, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        nml_test::ErrorCapture capture;
        const auto r = From_Rows(2, 2, {0, c.r12, 0, 1});
        std::vector<double> b(4, 1.0), x(4, -9.0), rinv(4, -9.0);
        int rank = -1;
        l_girts_d(c.n, r.data(), c.tdr, c.nb, b.data(), c.tdb, c.ipath, &rank, x.data(), 2,
                  rinv.data(), c.tdrinv);
        EXPECT_TRUE(Has(capture, NML_TERMINAL, c.code, c.ints));
        EXPECT_EQ(x, std::vector<double>(4, -9.0));
        EXPECT_EQ(rinv, std::vector<double>(4, -9.0));
        EXPECT_EQ(rank, -1);
    }
    nml_test::ErrorCapture capture;
    const auto r = From_Rows(2, 2, {0, 5, 0, 1});
    double x[2] = {1, 1};
    int rank = -1;
    l_girts_d(2, r.data(), 2, 1, x, 2, 1, &rank, x, 2, nullptr, 1);
    const auto& e = capture.posted().back();
    EXPECT_EQ(e.reals[1], 0.0);
    EXPECT_EQ(e.reals[2], 5.0);
}

// Full-rank factors, both solves and the inverse, against LAPACK's
// triangular solve and inverse; the float build against the same.
TEST(Girts, FullRankAgreesWithLapack)
{
    nml_test::ErrorCapture capture;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int n = 1; n <= 8; ++n) {
        const int ld = n + 2;
        const auto r = reg_test::Random_Upper(gen, n, ld, true);
        // The stride between right-hand sides is checked against their count.
        const int nb = 3, tdb = n + 3;
        std::vector<double> b(static_cast<std::size_t>(tdb) * nb);
        for (double& v : b) v = u(gen);
        for (int ipath = 1; ipath <= 4; ++ipath) {
            SCOPED_TRACE(testing::Message() << "n " << n << " ipath " << ipath);
            const bool trans = ipath % 2 == 0;
            std::vector<double> ref = b;
            int info = 0;
            dtrtrs_("U", trans ? "T" : "N", "N", &n, &nb, r.data(), &ld, ref.data(), &tdb, &info,
                    1, 1, 1);
            std::vector<double> x(b.size(), 0.0), rinv(static_cast<std::size_t>(ld) * n, 5.0);
            int rank = 0;
            l_girts_d(n, r.data(), ld, nb, b.data(), tdb, ipath, &rank, x.data(), tdb,
                      rinv.data(), ld);
            EXPECT_EQ(rank, n);
            for (int k = 0; k < nb; ++k)
                for (int i = 0; i < n; ++i) {
                    const std::size_t at = static_cast<std::size_t>(k) * tdb + i;
                    EXPECT_NEAR(x[at], ref[at], 1e-13 * (1 + std::fabs(ref[at])));
                }
            std::vector<float> rf(r.begin(), r.end()), bf(b.begin(), b.end()), xf(b.size());
            std::vector<float> rinvf(rinv.size());
            l_girts_f(n, rf.data(), ld, nb, bf.data(), tdb, ipath, &rank, xf.data(), tdb,
                      rinvf.data(), ld);
            for (std::size_t at = 0; at < x.size(); ++at) {
                if (static_cast<int>(at % tdb) < n) {
                    EXPECT_NEAR(xf[at], ref[at], 2e-5 * (1 + std::fabs(ref[at])));
                }
            }
            if (ipath < 3) continue;
            std::vector<double> inv = r;
            dtrtri_("U", "N", &n, inv.data(), &ld, &info, 1, 1);
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < ld; ++i) {
                    const std::size_t at = static_cast<std::size_t>(j) * ld + i;
                    // Rows below the block stay; the strict lower triangle is cleared.
                    const double want = i >= n ? 5.0 : i > j ? 0.0 : inv[at];
                    EXPECT_NEAR(rinv[at], want, 1e-13 * (1 + std::fabs(want)));
                }
        }
    }
    EXPECT_TRUE(capture.posted().empty());
}

// Zero rows of R: the dependent unknowns and the rows and columns of the
// inverse are zero, the rest is the solve and inverse of the independent
// block alone (LAPACK on that block).
TEST(Girts, RankDeficientMatchesTheIndependentBlock)
{
    nml_test::ErrorCapture capture;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-1, 1);
    const int n = 6;
    for (const std::vector<int>& zero : {std::vector<int>{0}, {2}, {5}, {1, 3}}) {
        auto r = reg_test::Random_Upper(gen, n, n, false);
        std::vector<bool> dep(n, false);
        for (int z : zero) {
            dep[static_cast<std::size_t>(z)] = true;
            for (int j = z; j < n; ++j) r[static_cast<std::size_t>(j) * n + z] = 0;
        }
        std::vector<int> keep;
        for (int i = 0; i < n; ++i)
            if (!dep[static_cast<std::size_t>(i)]) keep.push_back(i);
        const int m = static_cast<int>(keep.size());
        std::vector<double> block(static_cast<std::size_t>(m) * m);
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i)
                block[static_cast<std::size_t>(j) * m + i] =
                    r[static_cast<std::size_t>(keep[j]) * n + keep[i]];
        // Right-hand sides consistent with the zero rows: b = R z.
        std::vector<double> z(n), b(n, 0.0);
        for (double& v : z) v = u(gen);
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j) b[i] += r[static_cast<std::size_t>(j) * n + i] * z[j];
        std::vector<double> bk(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i) bk[i] = b[keep[i]];
        int info = 0, one = 1;
        dtrtrs_("U", "N", "N", &m, &one, block.data(), &m, bk.data(), &m, &info, 1, 1, 1);
        std::vector<double> inv = block;
        dtrtri_("U", "N", &m, inv.data(), &m, &info, 1, 1);

        std::vector<double> x = b, rinv = r;  // both in place
        int rank = 0;
        l_girts_d(n, rinv.data(), n, 1, x.data(), n, 3, &rank, x.data(), n, rinv.data(), n);
        EXPECT_EQ(rank, m);
        EXPECT_TRUE(capture.posted().empty());
        std::vector<double> want_x(n, 0.0), want_inv(static_cast<std::size_t>(n) * n, 0.0);
        for (int i = 0; i < m; ++i) {
            want_x[keep[i]] = bk[i];
            for (int j = i; j < m; ++j)
                want_inv[static_cast<std::size_t>(keep[j]) * n + keep[i]] =
                    inv[static_cast<std::size_t>(j) * m + i];
        }
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], want_x[i], 1e-13);
        for (std::size_t at = 0; at < rinv.size(); ++at)
            EXPECT_NEAR(rinv[at], want_inv[at], 1e-13) << at;
    }
}

// The inverse alone needs no right-hand-side strides.
TEST(Girts, InverseWithoutRightHandSides)
{
    nml_test::ErrorCapture capture;
    const auto r = From_Rows(2, 2, {1, 1, 0, 1});
    std::vector<double> rinv(4, 9.0);
    int rank = 0;
    l_girts_d(2, r.data(), 2, 0, nullptr, 0, 3, &rank, nullptr, 0, rinv.data(), 2);
    EXPECT_TRUE(capture.posted().empty());
    EXPECT_EQ(rinv, (std::vector<double>{1, 0, -1, 1}));
}

}  // namespace
