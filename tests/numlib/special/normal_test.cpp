// The normal distribution function and its inverse against Boost.Math.
#include <gtest/gtest.h>

#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/numlib/special/special_test_util.h"

namespace {

const boost::math::normal kNormal;

double Rel(double got, double ref) { return std::fabs(got - ref) / std::fabs(ref); }

// p from 1e-100 up to the largest double below 1, denser in the tails, with
// the seams of the approximation's coefficient sets on both sides.
std::vector<double> Probabilities(double smallest)
{
    std::vector<double> ps;
    for (double e = std::log10(smallest); e < -0.31; e += 0.173) ps.push_back(std::pow(10, e));
    for (double p = 0.5; p < 1; p += 0.0137) ps.push_back(p);
    for (int k = 2; k <= 16; ++k) ps.push_back(1 - std::pow(10.0, -k));
    ps.push_back(std::nextafter(1.0, 0.0));
    // z = 1 - 2p at 0.85; w = sqrt(-ln(1 - z^2)) at 2.5 and 4.
    std::vector<double> seams{0.075};
    for (double w : {2.5, 4.0}) seams.push_back(-std::expm1(std::log1p(-std::exp(-w * w)) / 2) / 2);
    for (double s : seams) {
        for (double p : {s, 1 - s}) {
            ps.push_back(std::nextafter(p, 0.0));
            ps.push_back(p);
            ps.push_back(std::nextafter(p, 1.0));
        }
    }
    return ps;
}

TEST(NormalCdf, AgreesWithBoostIntoBothTails)
{
    nml_test::ErrorCapture capture;
    double worst = 0, worst_f = 0;
    for (double x = -37.5; x <= 9; x += 0.0731) {
        SCOPED_TRACE(x);
        const double ref = boost::math::cdf(kNormal, x);
        // erfc of a rounded x/sqrt(2), from exp of a rounded square.
        const double tol = 4e-16 * (8 + x * x);
        EXPECT_LE(Rel(nml_d_normal_cdf(x), ref), tol);
        worst = std::max(worst, Rel(nml_d_normal_cdf(x), ref));
        const float xf = static_cast<float>(x);
        if (xf > -13) {
            const double fref = boost::math::cdf(kNormal, static_cast<double>(xf));
            EXPECT_LE(Rel(nml_f_normal_cdf(xf), fref), 0x1p-23 * (8 + x * x));
            worst_f = std::max(worst_f, Rel(nml_f_normal_cdf(xf), fref));
        }
    }
    EXPECT_TRUE(capture.posted().empty());
    std::printf("worst relative: normal_cdf %.2e normal_cdf_f %.2e\n", worst, worst_f);
}

TEST(NormalCdf, FarTailsAndNaNLeaveNothingPending)
{
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_normal_cdf(0), 0.5);
    EXPECT_EQ(nml_f_normal_cdf(0), 0.5f);
    // erfc's underflow alert is handled inside: the call leaves no error.
    EXPECT_EQ(nml_d_normal_cdf(-40), 0.0);
    EXPECT_EQ(nml_err_type_at_level(1), 0);
    EXPECT_EQ(nml_f_normal_cdf(-40), 0.0f);
    EXPECT_EQ(nml_err_type_at_level(1), 0);
    EXPECT_EQ(nml_d_normal_cdf(40), 1.0);
    capture.clear();
    EXPECT_TRUE(std::isnan(nml_d_normal_cdf(std::nan(""))));
    EXPECT_TRUE(std::isnan(nml_f_normal_cdf(std::nanf(""))));
    EXPECT_TRUE(capture.posted().empty());
}

TEST(NormalInverse, SevenDigitsFromFarLowerTailToJustBelowOne)
{
    nml_test::ErrorCapture capture;
    double worst = 0, worst_f = 0, worst_round = 0;
    for (double p : Probabilities(1e-100)) {
        SCOPED_TRACE(p);
        const double ref = boost::math::quantile(kNormal, p);
        const double got = nml_d_normal_inverse_cdf(p);
        if (p == 0.5) {
            EXPECT_EQ(got, 0.0);
            continue;
        }
        // The approximation's own error grows past 1e-95 (1.3e-7 at 1e-100).
        const double tol = p < 1e-95 ? 1.3e-7 : 1e-7;
        EXPECT_LE(Rel(got, ref), tol);
        worst = std::max(worst, Rel(got, ref));
        // Back through the distribution function: dp/p = x dx there.
        if (p < 0.5) {
            const double back = Rel(nml_d_normal_cdf(got), p);
            EXPECT_LE(back, tol * (1 + got * got));
            worst_round = std::max(worst_round, back / (1 + got * got));
        }
        const float pf = static_cast<float>(p);
        if (pf > 1e-37f && pf < 1) {
            const double fref = boost::math::quantile(kNormal, static_cast<double>(pf));
            EXPECT_LE(Rel(nml_f_normal_inverse_cdf(pf), fref), 3e-7);
            worst_f = std::max(worst_f, Rel(nml_f_normal_inverse_cdf(pf), fref));
        }
    }
    EXPECT_TRUE(capture.posted().empty());
    std::printf("worst relative: inverse %.2e inverse_f %.2e round trip %.2e\n", worst, worst_f,
                worst_round);
}

TEST(NormalInverse, ExactCentreAndTheApproximationsOwnFarTail)
{
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_normal_inverse_cdf(0.5), 0.0);
    EXPECT_EQ(nml_f_normal_inverse_cdf(0.5f), 0.0f);
    EXPECT_NEAR(nml_d_normal_inverse_cdf(0.975), 1.95996398, 3e-7);
    EXPECT_NEAR(nml_d_normal_inverse_cdf(0.025), -1.95996398, 3e-7);
    // Past 1e-200 the approximation itself drifts to a few 1e-6.
    EXPECT_NEAR(nml_d_normal_inverse_cdf(1e-300), boost::math::quantile(kNormal, 1e-300), 4e-4);
    EXPECT_NEAR(nml_f_normal_inverse_cdf(1e-8f), boost::math::quantile(kNormal, 1e-8), 2e-6);
    EXPECT_TRUE(capture.posted().empty());
}

TEST(NormalInverse, ProbabilityOutsideTheOpenInterval)
{
    nml_test::ErrorCapture capture;
    for (double p : {0.0, 1.0, -0.1, 1.5}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(std::isnan(nml_d_normal_inverse_cdf(p)));
        EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9041, "l_normal_inverse_cdf", p));
        EXPECT_EQ(capture.posted().back().reals[1], p);
        EXPECT_TRUE(std::isnan(nml_f_normal_inverse_cdf(static_cast<float>(p))));
        EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9041, "l_normal_inverse_cdf", 0));
    }
    capture.clear();
    EXPECT_TRUE(std::isnan(nml_d_normal_inverse_cdf(std::nan(""))));
    EXPECT_TRUE(capture.posted().empty());
}

}  // namespace
