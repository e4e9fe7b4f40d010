// The incomplete beta function, its inverse and the F distribution against
// Boost.Math.
#include <gtest/gtest.h>

#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <cmath>
#include <cstdio>

#include "numlib/special/distributions_internal.h"
#include "tests/numlib/special/special_test_util.h"

namespace {

const double kShapes[] = {0.1, 0.5, 1, 2, 3.5, 7, 10, 25, 50, 200, 1000};
const double kXs[] = {0, 1e-8, 0.01, 0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9, 0.99, 1 - 1e-8, 1};

// Absolute accuracy of the sums grows with the parameters.
double Beta_Tolerance(double p, double q) { return std::max(p, q) > 50 ? 3e-12 : 1e-13; }

TEST(BetaIncomplete, AgreesWithBoost)
{
    nml_test::ErrorCapture capture;
    double worst = 0, worst_f = 0;
    for (double p : kShapes) {
        for (double q : kShapes) {
            for (double x : kXs) {
                SCOPED_TRACE(testing::Message() << x << ", " << p << ", " << q);
                const double ref = boost::math::ibeta(p, q, x);
                const double err = std::fabs(nml_d_beta_incomplete(x, p, q) - ref);
                EXPECT_LE(err, Beta_Tolerance(p, q));
                worst = std::max(worst, err);
                const float xf = static_cast<float>(x), pf = static_cast<float>(p),
                            qf = static_cast<float>(q);
                const double fref = boost::math::ibeta(static_cast<double>(pf),
                                                       static_cast<double>(qf),
                                                       static_cast<double>(xf));
                const double ferr = std::fabs(nml_f_beta_incomplete(xf, pf, qf) - fref);
                // exp of float sums of size p + q.
                EXPECT_LE(ferr, 0x1p-23 * (64 + p + q));
                worst_f = std::max(worst_f, ferr);
            }
        }
    }
    EXPECT_TRUE(capture.posted().empty());
    std::printf("worst absolute: beta_incomplete %.2e beta_incomplete_f %.2e\n", worst, worst_f);
}

TEST(BetaIncomplete, KnownValues)
{
    nml_test::ErrorCapture capture;
    EXPECT_NEAR(nml_d_beta_incomplete(0.5, 2, 3), 0.6875, 1e-15);
    EXPECT_NEAR(nml_d_beta_incomplete(0.3, 0.5, 0.5), 2 / M_PI * std::asin(std::sqrt(0.3)), 1e-15);
    EXPECT_NEAR(nml_d_beta_incomplete(0.01, 1, 1), 0.01, 1e-17);
    for (double p : {0.5, 3.0}) {
        EXPECT_EQ(nml_d_beta_incomplete(0, p, 2), 0.0);
        EXPECT_EQ(nml_d_beta_incomplete(1, p, 2), 1.0);
    }
    EXPECT_TRUE(std::isnan(nml_d_beta_incomplete(std::nan(""), 2, 3)));
    EXPECT_TRUE(capture.posted().empty());
}

TEST(BetaIncomplete, ArgumentErrorsBothReported)
{
    nml_test::ErrorCapture capture;
    EXPECT_TRUE(std::isnan(nml_d_beta_incomplete(1.5, 2, 3)));
    ASSERT_TRUE(Posted(capture, NML_TERMINAL, 120, "l_beta_incomplete", 0));
    const nml_test::PostedError& e = capture.posted().back();
    EXPECT_EQ(e.strings[1], "x");
    EXPECT_EQ(e.reals[1], 0.0);
    EXPECT_EQ(e.reals[2], 1.0);
    EXPECT_EQ(e.reals[3], 1.5);
    capture.clear();
    EXPECT_TRUE(std::isnan(nml_f_beta_incomplete(-0.5f, 0, 3)));
    ASSERT_EQ(capture.posted().size(), 2u);
    EXPECT_EQ(capture.posted()[0].code, 120);
    EXPECT_EQ(capture.posted()[1].code, 9031);
    EXPECT_EQ(capture.posted()[1].reals[2], 3.0);
}

TEST(BetaIncomplete, ClosedFormsThroughLongRescaledSums)
{
    nml_test::ErrorCapture capture;
    // I_x(1, q) = 1 - (1 - x)^q and I_x(p, 1) = x^p; large q makes the
    // finite sum start below the underflow threshold and rescale.
    const struct {
        double x, q;
    } cases[] = {{1.0 / 6, 5000}, {0.05, 20000}, {0.1, 2000}, {0.15, 900}, {0.3, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.q);
        // A rounding in each of the q products of the finite sum.
        const double tol = 2e-16 * (100 + c.q);
        EXPECT_NEAR(nml_d_beta_incomplete(c.x, 1, c.q), -std::expm1(c.q * std::log1p(-c.x)), tol);
        EXPECT_NEAR(nml_d_beta_incomplete(1 - c.x, c.q, 1), std::pow(1 - c.x, c.q), tol);
    }
    // The same sums through the F distribution: P(X <= F) with 2 and 10000
    // degrees of freedom is 1 - (1 + F/5000)^-5000.
    for (double F : {4.0, 20.0, 1000.0}) {
        EXPECT_NEAR(nml_d_F_cdf(F, 2, 10000), -std::expm1(-5000 * std::log1p(F / 5000)), 1e-12);
    }
    EXPECT_TRUE(capture.posted().empty());
}

TEST(BetaInverse, AgreesWithBoostAndReturnsP)
{
    nml_test::ErrorCapture capture;
    // The Student t inverse asks only with b = 0.5; the rest are the
    // well-behaved cases of the iteration.
    const struct {
        double p, a, b, tol;
    } cases[] = {{0.05, 2, 0.5, 1e-9},  {0.95, 5, 7, 1e-9},   {0.5, 0.5, 0.5, 1e-9},
                 {0.01, 0.75, 0.5, 2e-7}, {0.9, 0.6, 0.5, 2e-7}, {0.3, 3, 4, 1e-9},
                 {1e-6, 2, 3, 1e-9},   {0.999, 10, 2, 1e-9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << ", " << c.a << ", " << c.b);
        const double ref = boost::math::ibeta_inv(c.a, c.b, c.p);
        const double x = nml_dbetin(c.p, c.a, c.b);
        EXPECT_NEAR(x, ref, c.tol * ref);
        const float xf = nml_betin(static_cast<float>(c.p), static_cast<float>(c.a),
                                   static_cast<float>(c.b));
        EXPECT_NEAR(xf, ref, 2e-4 * ref);
    }
    EXPECT_NEAR(nml_dbetin(0.05, 2, 0.5), 0.3416278, 1e-7);
    EXPECT_NEAR(nml_dbetin(0.95, 5, 7), 0.6501885, 1e-7);
    // Near the root the step can stay at an ulp; the warning then carries
    // the result.
    for (const auto& e : capture.posted()) {
        EXPECT_EQ(e.code, 9047);
        EXPECT_EQ(e.type, NML_WARNING);
    }
}

TEST(BetaInverse, FirstFailingCheckWins)
{
    nml_test::ErrorCapture capture;
    const struct {
        double p, a, b;
        int code;
        double param;
    } cases[] = {{2, 0, 1, 9044, 0},    {2, 1, -1, 9045, -1}, {0, 1, 1, 9046, 0},
                 {1, 1, 1, 9046, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        capture.clear();
        EXPECT_TRUE(std::isnan(nml_dbetin(c.p, c.a, c.b)));
        ASSERT_EQ(capture.posted().size(), 1u);
        EXPECT_TRUE(Posted(capture, NML_TERMINAL, c.code, "nml_dbetin", 0));
        EXPECT_EQ(capture.posted().back().reals[1], c.param);
        EXPECT_TRUE(std::isnan(nml_betin(static_cast<float>(c.p), static_cast<float>(c.a),
                                         static_cast<float>(c.b))));
        EXPECT_TRUE(Posted(capture, NML_TERMINAL, c.code, "nml_betin", 0));
    }
}

TEST(FCdf, AgreesWithBoost)
{
    nml_test::ErrorCapture capture;
    const double dfs[] = {0.5, 1, 2, 5, 10, 30, 120, 1e4};
    for (double m : dfs) {
        for (double n : dfs) {
            for (double F : {1e-4, 0.1, 0.5, 1.0, 2.0, 4.0, 20.0, 1e3}) {
                SCOPED_TRACE(testing::Message() << F << ", " << m << ", " << n);
                const double ref = boost::math::cdf(boost::math::fisher_f(m, n), F);
                EXPECT_NEAR(nml_d_F_cdf(F, m, n), ref, Beta_Tolerance(m / 2, n / 2));
                const float Ff = static_cast<float>(F), mf = static_cast<float>(m),
                            nf = static_cast<float>(n);
                // exp of float sums of size (m + n)/2.
                EXPECT_NEAR(nml_f_F_cdf(Ff, mf, nf), ref, 0x1p-23 * (64 + (m + n) / 4));
            }
        }
    }
    for (double df : {1.0, 7.0}) EXPECT_NEAR(nml_d_F_cdf(1, df, df), 0.5, 1e-15);
    EXPECT_TRUE(std::isnan(nml_d_F_cdf(std::nan(""), 3, 4)));
    EXPECT_TRUE(capture.posted().empty());
}

TEST(FCdf, NonPositiveValueAndDegreesOfFreedom)
{
    nml_test::ErrorCapture capture;
    for (double F : {0.0, -2.0}) {
        EXPECT_EQ(nml_d_F_cdf(F, 3, 4), 0.0);
        EXPECT_TRUE(Posted(capture, NML_NOTE, 9050, "l_F_cdf", F));
    }
    // The degrees of freedom are checked first.
    EXPECT_TRUE(std::isnan(nml_d_F_cdf(-1, 0, 4)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9048, "l_F_cdf", 0));
    EXPECT_EQ(capture.posted().back().reals[2], 4.0);
    EXPECT_TRUE(std::isnan(nml_f_F_cdf(2, 3, -1)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9048, "l_F_cdf", 3.0));
}

}  // namespace
