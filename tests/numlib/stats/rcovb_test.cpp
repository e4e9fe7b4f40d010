// Covariances of regression coefficients: s2 (R^T R)^-1 against an LU
// inverse of the cross-products matrix, and small hand-worked factors.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numlib/nml.h"
#include "numlib/stats/rcovb.h"
#include "tests/numlib/stats/reg_test_util.h"

namespace {

using reg_test::From_Rows;
using reg_test::Has;

TEST(Rcovb, HandWorkedFactors)
{
    struct Case {
        int m;
        std::vector<double> rows;
        double s2;
        std::vector<double> want;  // rows of the covariance matrix
    };
    const Case cases[] = {
        {1, {2}, 4, {1}},
        {1, {-2}, 4, {1}},  // a negative diagonal element is still a factor
        {2, {2, 1, 0, 0}, 1, {0.25, 0, 0, 0}},
        {2, {1, 1, 0, 1}, 1, {2, -1, -1, 1}},
        {2, {-1, 1, 0, 1}, 1, {2, 1, 1, 1}},
        {2, {1, 1, 0, 1}, 0, {0, 0, 0, 0}},
    };
    nml_test::ErrorCapture capture;
    for (const Case& c : cases) {
        std::vector<double> r(static_cast<std::size_t>(c.m) * c.m);
        for (int k = 0; k < c.m * c.m; ++k)
            r[static_cast<std::size_t>(k % c.m * c.m + k / c.m)] = c.rows[k];
        std::vector<double> cov(r.size(), 9.0);
        nml_rcovb_d(c.m, r.data(), c.m, c.s2, cov.data(), c.m);
        EXPECT_EQ(cov, c.want) << c.rows[0] << " s2 " << c.s2;
        std::vector<float> rf(r.begin(), r.end()), covf(r.size());
        nml_rcovb_f(c.m, rf.data(), c.m, static_cast<float>(c.s2), covf.data(), c.m);
        EXPECT_EQ(std::vector<double>(covf.begin(), covf.end()), c.want);
    }
    EXPECT_TRUE(capture.posted().empty());
}

// An error variance that is not finite (no error degrees of freedom) makes
// NaN only where the product is non-zero: dependent coefficients keep their
// zero rows and columns.
TEST(Rcovb, NonFiniteVarianceLeavesZerosAlone)
{
    nml_test::ErrorCapture capture;
    const auto r = From_Rows(3, 3, {2, 1, 1, 0, 0, 0, 0, 0, 4});  // the second coefficient dependent
    for (double s2 : {std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(s2);
        std::vector<double> cov(9, 7.0);
        nml_rcovb_d(3, r.data(), 3, s2, cov.data(), 3);
        std::vector<float> rf(r.begin(), r.end()), covf(9, 7.0f);
        nml_rcovb_f(3, rf.data(), 3, static_cast<float>(s2), covf.data(), 3);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const bool zero = i == 1 || j == 1;
                const double v = cov[static_cast<std::size_t>(i * 3 + j)];
                const float vf = covf[static_cast<std::size_t>(i * 3 + j)];
                if (zero) {
                    EXPECT_EQ(v, 0.0) << i << j;
                    EXPECT_EQ(vf, 0.0f) << i << j;
                } else {
                    EXPECT_FALSE(std::isfinite(v)) << i << j;
                    EXPECT_FALSE(std::isfinite(vf)) << i << j;
                }
            }
        }
    }
    EXPECT_TRUE(capture.posted().empty());
}

TEST(Rcovb, RefusedArgumentsLeaveCovAlone)
{
    struct Case {
        int m, ldr, ldc;
        double s2, r12;  // R = [[0, r12], [0, 1]] when r12 != 0, else the identity
        int code;
        std::vector<int> ints;
        const char* name;
    };
    const Case cases[] = {
        {0, 2, 2, 1, 0, 603, {0, 1}, "m"},
        {2, 1, 2, 1, 0, 601, {2, 1}, "m"},
        {2, 2, 1, 1, 0, 601, {2, 1}, "m"},
        {2, 2, 2, -1, 0, 11061, {}, "s2"},
        {2, 2, 2, 1, 3, 11060, {1, 2}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        nml_test::ErrorCapture capture;
        const auto r = c.r12 != 0 ? From_Rows(2, 2, {0, c.r12, 0, 1}) : From_Rows(2, 2, {1, 0, 0, 1});
        std::vector<double> cov(4, -9.0);
        nml_rcovb_d(c.m, r.data(), c.ldr, c.s2, cov.data(), c.ldc);
        ASSERT_TRUE(Has(capture, NML_TERMINAL, c.code, c.ints));
        if (c.name != nullptr) {
            EXPECT_EQ(capture.posted().back().strings[1], c.name);
        }
        if (c.code == 11061) {
            EXPECT_EQ(capture.posted().back().reals[1], -1.0);
        }
        EXPECT_EQ(cov, std::vector<double>(4, -9.0));
    }
    nml_test::ErrorCapture capture;
    const auto r = From_Rows(2, 2, {1, 0, 0, 1});
    std::vector<double> cov(4, -9.0);
    nml_rcovb_d(2, r.data(), 2, 1, cov.data(), 1);
    EXPECT_EQ(capture.posted().back().strings[2], "cov_col_dim");
}

// Random factors, full rank and with dependent positions, against
// s2 times the LU inverse of R^T R (of its independent part); the result
// in a wider array and over R itself.
TEST(Rcovb, EqualsScaledInverseOfCrossProducts)
{
    nml_test::ErrorCapture capture;
    std::mt19937 gen(3);
    const double s2 = 2.5;
    for (int m = 1; m <= 7; ++m) {
        for (int dependent = -1; dependent < m; dependent += 3) {
            SCOPED_TRACE(testing::Message() << "m " << m << " dependent " << dependent);
            auto r = reg_test::Random_Upper(gen, m, m, true);
            if (dependent >= 0)
                for (int j = dependent; j < m; ++j) r[static_cast<std::size_t>(j) * m + dependent] = 0;
            // R^T R with the dependent position replaced by an identity row
            // and column, so that LU can invert it; that entry is then 0.
            std::vector<double> a(static_cast<std::size_t>(m) * m, 0.0);
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < m; ++j)
                    for (int k = 0; k <= std::min(i, j); ++k)
                        a[static_cast<std::size_t>(j) * m + i] +=
                            r[static_cast<std::size_t>(i) * m + k] * r[static_cast<std::size_t>(j) * m + k];
            if (dependent >= 0) {
                for (int k = 0; k < m; ++k) {
                    a[static_cast<std::size_t>(k) * m + dependent] = 0;
                    a[static_cast<std::size_t>(dependent) * m + k] = 0;
                }
                a[static_cast<std::size_t>(dependent) * m + dependent] = 1;
            }
            auto want = reg_test::Lu_Inverse(m, a);
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < m; ++j) {
                    double& w = want[static_cast<std::size_t>(j) * m + i];
                    w = i == dependent || j == dependent ? 0.0 : s2 * w;
                }

            const int wide = m + 2;
            std::vector<double> cov(static_cast<std::size_t>(wide) * m, 7.0);
            nml_rcovb_d(m, r.data(), m, s2, cov.data(), wide);
            std::vector<double> over = r;
            nml_rcovb_d(m, over.data(), m, s2, over.data(), m);
            for (int j = 0; j < m; ++j) {
                for (int i = 0; i < m; ++i) {
                    const double w = want[static_cast<std::size_t>(j) * m + i];
                    EXPECT_NEAR(cov[static_cast<std::size_t>(j) * wide + i], w, 1e-12 * (1 + std::fabs(w)));
                    EXPECT_NEAR(over[static_cast<std::size_t>(j) * m + i], w, 1e-12 * (1 + std::fabs(w)));
                }
                for (int i = m; i < wide; ++i) EXPECT_EQ(cov[static_cast<std::size_t>(j) * wide + i], 7.0);
            }
        }
    }
    EXPECT_TRUE(capture.posted().empty());
}

}  // namespace
