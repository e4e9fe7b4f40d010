// The distributions at infinite and huge parameters: each call ends, its
// cost does not grow with the degrees of freedom, and the value is the limit
// or the true value (mpmath at 50 digits, frozen here; Boost.Math for the
// chi-squared limits).
#include <gtest/gtest.h>

#include <boost/math/distributions/chi_squared.hpp>
#include <climits>
#include <cmath>

#include "numlib/special/nml_distributions.h"
#include "tests/numlib/special/special_test_util.h"
#include "tests/numlib/support/ends_in_time.h"

namespace {

const double kInf = INFINITY;

double Chi_Squared(double x, double df) { return boost::math::cdf(boost::math::chi_squared(df), x); }

TEST(DistributionLimits, FDistributionEndsAndMeetsItsLimits)
{
    struct Case {
        double F, m, n, want, tol, tol_f;
    };
    const Case cases[] = {
        // An infinite denominator: chi-squared(m F; m); numerator: 1 - chi-squared(n / F; n).
        {1, 3, kInf, Chi_Squared(3, 3), 1e-14, 2e-5},
        {1, kInf, 4, 1 - Chi_Squared(4, 4), 1e-14, 2e-5},
        {0.25, kInf, 4, 1 - Chi_Squared(16, 4), 1e-14, 2e-5},
        {0.01, kInf, 4, 1 - Chi_Squared(400, 4), 1e-14, 2e-5},
        {100, 5, kInf, Chi_Squared(500, 5), 1e-14, 2e-5},
        {3, 7, kInf, Chi_Squared(21, 7), 1e-14, 2e-5},
        {2, 100, kInf, Chi_Squared(200, 100), 1e-14, 2e-5},
        {0.5, kInf, 100, 1 - Chi_Squared(200, 100), 1e-16, 2e-5},
        {1.2, 1e4, kInf, Chi_Squared(1.2e4, 1e4), 1e-14, 2e-5},
        {0.9, 1e4, kInf, Chi_Squared(0.9e4, 1e4), 1e-20, 1e-12},
        // Huge beside huge: within (m/n) of the chi-squared limit.
        {1.001, 1e8, 1e20, Chi_Squared(1.001e8, 1e8), 1e-12, -1},
        // Both infinite: all mass at 1.
        {0.5, kInf, kInf, 0, 0, 0},
        {2, kInf, kInf, 1, 0, 0},
        // Huge degrees of freedom (mpmath).
        {1.5, 3, 1e9, 0.78770971193743465007, 2e-14, 2e-5},
        {2, 1e12, 1e12, 1, 0, 2e-5},
        {0.999999, 1e12, 1e12, 0.30853745070458776361, 1e-10, -1},
        {1.0000015, 1e12, 1e12, 0.773372478231529137, 1e-10, -1},
        {1.0005, 3e7, 3e7, 0.91449476126665704194, 1e-13, 2e-5},
        // Beyond the mean, where the complement's fraction is taken.
        {1.05, 2e4, 2e11, 0.99999957241219799533, 1e-12, -1},
        {1.3, 200, 2e7, 0.99724944828623704367, 1e-12, 2e-5},
        {0.8, 200, 2e9, 0.017108316777618491308, 1e-15, 2e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "F(" << c.F << "; " << c.m << ", " << c.n << ")");
        ASSERT_TRUE(nml_test::ends_in_time([&] { (void)nml_d_F_cdf(c.F, c.m, c.n); }));
        ASSERT_TRUE(nml_test::ends_in_time([&] { (void)nml_f_F_cdf(static_cast<float>(c.F), static_cast<float>(c.m), static_cast<float>(c.n)); }));
        nml_test::ErrorCapture capture;
        EXPECT_NEAR(nml_d_F_cdf(c.F, c.m, c.n), c.want, c.tol);
        // A float F near 1 is too coarse for a distribution this narrow.
        if (c.tol_f >= 0) {
            EXPECT_NEAR(nml_f_F_cdf(static_cast<float>(c.F), static_cast<float>(c.m), static_cast<float>(c.n)), c.want, c.tol_f);
        }
        EXPECT_TRUE(capture.posted().empty());
    }
}

TEST(DistributionLimits, IncompleteBetaEndsAndMeetsItsLimits)
{
    struct Case {
        double x, p, q, want, tol;
    };
    const Case cases[] = {
        {0.1, 3, kInf, 1, 0}, {0, 3, kInf, 0, 0}, {0.9, kInf, 2, 0, 0}, {1, kInf, 2, 1, 0},
        // The ends of the support with parameters whose sum overflows (in
        // float too).
        {0, 3e38, 1e38, 0, 0}, {1, 1e38, 3e38, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "I_" << c.x << "(" << c.p << ", " << c.q << ")");
        ASSERT_TRUE(nml_test::ends_in_time([&] { (void)nml_d_beta_incomplete(c.x, c.p, c.q); }));
        nml_test::ErrorCapture capture;
        EXPECT_NEAR(nml_d_beta_incomplete(c.x, c.p, c.q), c.want, c.tol);
        EXPECT_NEAR(nml_f_beta_incomplete(static_cast<float>(c.x), static_cast<float>(c.p), static_cast<float>(c.q)), c.want, 1e-6);
        EXPECT_TRUE(capture.posted().empty());
    }
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_beta_incomplete(0, 1.7976931348623157e308, 1e300), 0.0);
    EXPECT_EQ(nml_d_beta_incomplete(1, 1e300, 1.7976931348623157e308), 1.0);
    // A huge finite parameter (mpmath).
    EXPECT_NEAR(nml_d_beta_incomplete(5e-9, 2.5, 4e8), 0.45058405116679822023, 1e-14);
    // Both infinite: no limit; the error for bad parameters.
    EXPECT_TRUE(std::isnan(nml_d_beta_incomplete(0.5, kInf, kInf)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9031, "l_beta_incomplete", 0));
}

TEST(DistributionLimits, ChiSquaredAtInfinity)
{
    nml_test::ErrorCapture capture;
    for (double df : {0.5, 1.0, 3.0, 10.0, 65.0, 66.0, 1e6}) {
        SCOPED_TRACE(df);
        EXPECT_EQ(nml_d_chi_squared_cdf(kInf, df), 1.0);
        EXPECT_EQ(nml_f_chi_squared_cdf(INFINITY, static_cast<float>(df)), 1.0f);
    }
    EXPECT_EQ(nml_d_chi_squared_cdf(1e300, kInf), 0.0);
    EXPECT_TRUE(capture.posted().empty());
    EXPECT_TRUE(std::isnan(nml_d_chi_squared_cdf(kInf, kInf)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9051, "l_chi_squared_cdf", 0));
}

TEST(DistributionLimits, TInverseTendsToTheNormalInverse)
{
    nml_test::ErrorCapture capture;
    for (double p : {1e-300, 1e-10, 0.025, 0.3, 0.7, 0.975, 1 - 1e-12}) {
        SCOPED_TRACE(p);
        const double z = nml_d_normal_inverse_cdf(p);
        for (double df : {kInf, 1e25, 1e300}) EXPECT_EQ(nml_d_t_inverse(p, df), z) << df;
        if (p > 1e-30 && p < 1 - 1e-7) {
            EXPECT_EQ(nml_f_t_inverse(static_cast<float>(p), INFINITY), nml_f_normal_inverse_cdf(static_cast<float>(p)));
        }
    }
    EXPECT_TRUE(capture.posted().empty());
}

TEST(DistributionLimits, PoissonForHugeCountsEndsInTime)
{
    ASSERT_TRUE(nml_test::ends_in_time([] { (void)nml_d_poisson_cdf(INT_MAX, 5.0); }, std::chrono::seconds(20)));
    nml_test::ErrorCapture capture;
    for (int k : {60, 1000, 100000, INT_MAX}) EXPECT_EQ(nml_d_poisson_cdf(k, 5.0), 1.0) << k;
    EXPECT_EQ(nml_d_poisson_cdf(INT_MAX, 1e6), 1.0);
    // The limit of an infinite mean, and a count far below a huge mean.
    EXPECT_EQ(nml_d_poisson_cdf(INT_MAX, kInf), 0.0);
    ASSERT_TRUE(nml_test::ends_in_time([] { (void)nml_d_poisson_cdf(INT_MAX, 1e300); }, std::chrono::seconds(20)));
    EXPECT_EQ(nml_d_poisson_cdf(INT_MAX, 1e300), 0.0);
    EXPECT_EQ(nml_d_poisson_cdf(1000, 1e6), 0.0);
    // Huge counts near the mean (mpmath): no sum over k terms.
    ASSERT_TRUE(nml_test::ends_in_time([] { (void)nml_d_poisson_cdf(INT_MAX - 1, 2147483647.0); }, std::chrono::seconds(20)));
    EXPECT_NEAR(nml_d_poisson_cdf(INT_MAX - 1, 2147483647.0), 0.4999971303833838, 1e-15);
    EXPECT_NEAR(nml_d_poisson_cdf(10000000, 10003000.0), 0.1714686189221633, 1e-15);
    EXPECT_NEAR(nml_d_poisson_cdf(1000000, 999500.0), 0.6917264937320254, 1e-15);
    EXPECT_NEAR(nml_d_poisson_cdf(1000000, 1003000.0), 0.0013662124705835542, 2e-16);
    EXPECT_TRUE(capture.posted().empty());
}

}  // namespace
