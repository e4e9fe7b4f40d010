// Beta, log-beta and the incomplete gamma function against Boost.Math.
#include <gtest/gtest.h>

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstdio>

#include "tests/numlib/special/special_test_util.h"

namespace {

// ln gamma(a) + ln P carries a rounding of size a ln a.
double Incomplete_Tolerance(double a) { return 2e-16 * (60 + 4 * a * std::log(a + 2)); }

const double kArgs[] = {0.01, 0.3, 0.5, 1.0, 2.0, 3.7, 9.5, 10.0, 12.5, 30.0, 85.0, 150.0, 400.0};

TEST(Beta, DoubleAndFloatAgreeWithBoost)
{
    nml_test::ErrorCapture capture;
    double worst = 0, worst_f = 0, worst_log = 0;
    for (double a : kArgs) {
        for (double b : kArgs) {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            const double ref = boost::math::beta(a, b);
            const double lref = std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
            // The log of a product of gammas, or Stirling sums of size
            // (a + b) ln(a + b).
            const double tol = 2e-16 * (40 + 2 * (a + b) * std::log(a + b + 1));
            if (ref > 1e-300) {
                EXPECT_NEAR(nml_d_beta(a, b), ref, tol * ref);
                worst = std::max(worst, Ulps(nml_d_beta(a, b), ref));
            }
            EXPECT_NEAR(nml_d_log_beta(a, b), lref, tol * std::max(1.0, std::fabs(lref)));
            if (std::fabs(lref) > 1) worst_log = std::max(worst_log, Ulps(nml_d_log_beta(a, b), lref));
            const float af = static_cast<float>(a), bf = static_cast<float>(b);
            const double fref = boost::math::beta(static_cast<double>(af), static_cast<double>(bf));
            const double ftol = 0x1p-23 * (40 + 2 * (a + b) * std::log(a + b + 1));
            if (fref > 1e-36) {
                EXPECT_NEAR(nml_f_beta(af, bf), fref, ftol * fref);
                worst_f = std::max(worst_f, Ulps(nml_f_beta(af, bf), fref));
            }
            EXPECT_NEAR(nml_f_log_beta(af, bf), lref, ftol * std::max(1.0, std::fabs(lref)));
        }
    }
    for (const auto& e : capture.posted()) EXPECT_EQ(e.code, 9018);
    std::printf("worst ulps: beta %.1f beta_f %.1f log_beta %.1f\n", worst, worst_f, worst_log);
}

TEST(Beta, KnownValuesAndUnderflow)
{
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_beta(1, 1), 1.0);
    EXPECT_NEAR(nml_d_beta(0.5, 0.5), M_PI, 1e-15);
    EXPECT_NEAR(nml_d_beta(2, 3), 1.0 / 12, 1e-17);
    EXPECT_NEAR(nml_d_log_beta(2, 3), std::log(1.0 / 12), 4e-16);
    EXPECT_NEAR(nml_d_beta(200, 200) / 9.7132e-122, 1, 1e-4);
    EXPECT_TRUE(capture.posted().empty());
    EXPECT_EQ(nml_d_beta(1000, 1000), 0.0);
    EXPECT_TRUE(Posted(capture, NML_ALERT, 9018, "l_beta", 1000.0));
    EXPECT_EQ(capture.posted().back().reals[2], 1000.0);
}

TEST(Beta, ErrorRows)
{
    nml_test::ErrorCapture capture;
    EXPECT_TRUE(std::isnan(nml_d_beta(0, 1)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9031, "l_beta", 0));
    EXPECT_TRUE(std::isnan(nml_d_beta(1, -1)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9031, "l_beta", 1.0));
    EXPECT_EQ(capture.posted().back().reals[2], -1.0);
    EXPECT_TRUE(std::isnan(nml_f_beta(std::nanf(""), 1)));
    EXPECT_EQ(capture.posted().back().code, 9031);
    EXPECT_TRUE(std::isnan(nml_d_log_beta(0, 5)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9038, "l_log_beta", 0));
    capture.clear();
    EXPECT_TRUE(std::isnan(nml_d_log_beta(std::nan(""), 5)));
    EXPECT_TRUE(capture.posted().empty());
}

TEST(GammaIncomplete, AgreesWithBoostOnEveryBranch)
{
    nml_test::ErrorCapture capture;
    const double as[] = {0.05, 0.5, 1, 2.5, 5, 20, 100, 150, 170};
    const double xs[] = {1e-5, 0.1, 0.5, 1, 1.0000001, 3, 5, 20, 100, 150, 300};
    double worst = 0;
    for (double a : as) {
        for (double x : xs) {
            SCOPED_TRACE(testing::Message() << a << ", " << x);
            const double ref = boost::math::tgamma_lower(a, x);
            const double got = nml_d_gamma_incomplete(a, x);
            EXPECT_NEAR(got, ref, Incomplete_Tolerance(a) * ref);
            worst = std::max(worst, Ulps(got, ref));
        }
    }
    // gamma(0.5, x) = sqrt(pi) erf(sqrt(x)) on both sides of 1.
    for (double x : {0.3, 0.99, 1.01, 4.0}) {
        EXPECT_NEAR(nml_d_gamma_incomplete(0.5, x), std::sqrt(M_PI) * std::erf(std::sqrt(x)),
                    4e-15);
    }
    for (double x : {0.5, 3.0}) EXPECT_NEAR(nml_d_gamma_incomplete(1, x), -std::expm1(-x), 4e-16);
    EXPECT_EQ(nml_d_gamma_incomplete(2.5, 0), 0.0);
    EXPECT_TRUE(capture.posted().empty());
    std::printf("worst ulps: gamma_incomplete %.1f\n", worst);
}

TEST(GammaIncomplete, StaysFiniteWhereTheTrueValueIs)
{
    nml_test::ErrorCapture capture;
    // exp(ln gamma(a) + a ln x) alone overflows here.
    for (double a : {100.0, 150.0, 160.0}) {
        const double got = nml_d_gamma_incomplete(a, a);
        const double ref = boost::math::tgamma_lower(a, a);
        EXPECT_NEAR(got, ref, Incomplete_Tolerance(a) * ref) << a;
    }
    EXPECT_TRUE(capture.posted().empty());
}

TEST(GammaIncomplete, ErrorRows)
{
    nml_test::ErrorCapture capture;
    EXPECT_TRUE(std::isnan(nml_d_gamma_incomplete(0, 1)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9032, "l_gamma_incomplete", 0));
    EXPECT_TRUE(std::isnan(nml_d_gamma_incomplete(1, -1)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9033, "l_gamma_incomplete", -1.0));
    capture.clear();
    EXPECT_TRUE(std::isnan(nml_d_gamma_incomplete(-2, -3)));
    ASSERT_EQ(capture.posted().size(), 2u);
    EXPECT_EQ(capture.posted()[0].code, 9032);
    EXPECT_EQ(capture.posted()[1].code, 9033);
    capture.clear();
    // The continued fraction does not settle in 200 terms.
    EXPECT_TRUE(std::isnan(nml_d_gamma_incomplete(1000, 1000)));
    EXPECT_TRUE(capture.has(NML_FATAL, 9035));
    EXPECT_EQ(capture.posted().front().routine, "R9LGIT");
    capture.clear();
    EXPECT_TRUE(std::isnan(nml_d_gamma_incomplete(std::nan(""), 1)));
    EXPECT_TRUE(capture.posted().empty());
}

}  // namespace
