// The Student t inverse and the Poisson distribution against Boost.Math.
#include <gtest/gtest.h>

#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstdio>

#include "tests/numlib/special/special_test_util.h"

namespace {

double T_Quantile(double p, double df)
{
    return boost::math::quantile(boost::math::students_t(df), p);
}

// Relative accuracy of the closed forms, the inverse beta and Hill's
// approximation, which is weakest just above 2.
double T_Tolerance(double df)
{
    if (df == 1) return 1.1e-5;
    if (df == 2) return 1e-8;
    if (df < 2) return 2e-5;
    if (df < 3) return 1.5e-3;
    if (df < 20) return 1e-5;
    return 3e-7;
}

TEST(TInverse, AgreesWithBoostByBand)
{
    nml_test::ErrorCapture capture;
    for (double df : {1.0, 1.3, 1.5, 1.9, 2.0, 2.1, 2.5, 3.0, 4.0, 5.0, 10.0, 20.0, 30.0, 1e3}) {
        for (double p : {1e-6, 0.001, 0.025, 0.1, 0.3, 0.49, 0.51, 0.75, 0.95, 0.975, 0.9999}) {
            SCOPED_TRACE(testing::Message() << p << ", " << df);
            const double ref = T_Quantile(p, df);
            const double got = nml_d_t_inverse(p, df);
            EXPECT_NEAR(got, ref, T_Tolerance(df) * std::fabs(ref));
            const float pf = static_cast<float>(p), df_f = static_cast<float>(df);
            const double fref = T_Quantile(static_cast<double>(pf), static_cast<double>(df_f));
            // Float cancellation in the closed form near p = 1/2 and in
            // Hill's large intermediate terms.
            EXPECT_NEAR(nml_f_t_inverse(pf, df_f), fref, (T_Tolerance(df) + 5e-5) * std::fabs(fref));
            // Back through P(T <= t) = 1 - I_(df/(df+t^2))(df/2, 1/2)/2 for t > 0.
            const double tail = nml_d_beta_incomplete(df / (df + got * got), df / 2, 0.5) / 2;
            const double back = got > 0 ? 1 - tail : tail;
            EXPECT_NEAR(back, p, 10 * T_Tolerance(df) * std::min(p, 1 - p));
        }
    }
    // The inverse beta may stop on an ulp-sized step between 1 and 2.
    for (const auto& e : capture.posted()) EXPECT_EQ(e.code, 9047);
}

TEST(TInverse, CentreAndPublishedValues)
{
    nml_test::ErrorCapture capture;
    for (double df : {1.0, 1.5, 2.0, 7.0}) EXPECT_EQ(nml_d_t_inverse(0.5, df), 0.0);
    EXPECT_NEAR(nml_d_t_inverse(0.975, 1), 12.70620, 2e-4);
    EXPECT_NEAR(nml_d_t_inverse(0.975, 2), 4.302653, 1e-6);
    EXPECT_NEAR(nml_d_t_inverse(0.975, 10), 2.228139, 1e-5);
    EXPECT_NEAR(nml_d_t_inverse(0.025, 5), -2.570582, 2e-5);
    EXPECT_NEAR(nml_d_t_inverse(0.975, 1.5), 6.016663, 1e-4);
}

TEST(TInverse, InvalidArguments)
{
    nml_test::ErrorCapture capture;
    EXPECT_TRUE(std::isnan(nml_d_t_inverse(0.3, 0.9)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9042, "l_t_inverse_cdf", 0.9));
    // The degrees of freedom are checked first.
    capture.clear();
    EXPECT_TRUE(std::isnan(nml_f_t_inverse(1, 0.5f)));
    ASSERT_EQ(capture.posted().size(), 1u);
    EXPECT_EQ(capture.posted().back().code, 9042);
    for (double p : {0.0, 1.0}) {
        EXPECT_TRUE(std::isnan(nml_d_t_inverse(p, 5)));
        EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9043, "l_t_inverse_cdf", p));
    }
}

TEST(PoissonCdf, AgreesWithBoost)
{
    nml_test::ErrorCapture capture;
    double worst = 0;
    for (double theta : {1e-3, 0.5, 1.0, 2.5, 10.0, 100.0, 750.0, 900.0, 3000.0}) {
        for (double z : {-30.0, -5.0, -2.0, -0.5, 0.0, 1.0, 3.0, 10.0, 40.0}) {
            const int k = static_cast<int>(std::floor(theta + z * std::sqrt(theta)));
            if (k < 0) continue;
            SCOPED_TRACE(testing::Message() << k << ", " << theta);
            const double ref = boost::math::cdf(boost::math::poisson(theta), k);
            const double got = nml_d_poisson_cdf(k, theta);
            // Relative in the lower tail, absolute near 1.
            EXPECT_NEAR(got, ref, 1e-11 * std::min(ref, 1 - ref) + 4e-12 * ref);
            worst = std::max(worst, std::fabs(got - ref) / ref);
        }
    }
    EXPECT_TRUE(capture.posted().empty());
    std::printf("worst relative: poisson_cdf %.2e\n", worst);
}

TEST(PoissonCdf, EdgeCases)
{
    nml_test::ErrorCapture capture;
    EXPECT_NEAR(nml_d_poisson_cdf(0, 1), 0.36787944117144233, 1e-16);
    EXPECT_NEAR(nml_d_poisson_cdf(3, 2.5), 0.7575761331330659, 1e-15);
    EXPECT_EQ(nml_d_poisson_cdf(0, 800), 0.0);
    EXPECT_NEAR(nml_d_poisson_cdf(1000, 900), 0.99950937, 1e-8);
    EXPECT_EQ(nml_d_poisson_cdf(5, 1e-20), 1.0);
    EXPECT_TRUE(capture.posted().empty());

    EXPECT_EQ(nml_d_poisson_cdf(-1, 3), 0.0);
    ASSERT_TRUE(Posted(capture, NML_NOTE, 9054, "l_poisson_cdf", 0));
    EXPECT_EQ(capture.posted().back().ints[1], -1);
    // The mean is checked first.
    EXPECT_TRUE(std::isnan(nml_d_poisson_cdf(-1, 0)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9064, "l_poisson_cdf", 0));
    EXPECT_TRUE(std::isnan(nml_d_poisson_cdf(3, std::nan(""))));
}

}  // namespace
