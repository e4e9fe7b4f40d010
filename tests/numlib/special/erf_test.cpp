// Error function and complement against glibc over every branch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/numlib/special/special_test_util.h"

namespace {

// Points across [lo, hi] plus the branch seams.
std::vector<double> Sweep(double lo, double hi, double step)
{
    std::vector<double> xs;
    for (double x = lo; x <= hi; x += step) xs.push_back(x);
    for (double seam : {1.0, 2.0, 6.01, 4.0, 9.18}) {
        for (double s : {seam, -seam}) {
            xs.push_back(std::nextafter(s, 0.0));
            xs.push_back(s);
            xs.push_back(std::nextafter(s, 2 * s));
        }
    }
    return xs;
}

TEST(Erf, DoubleAndFloatAgreeWithGlibc)
{
    nml_test::ErrorCapture capture;
    double worst_erf = 0, worst_erfc = 0, worst_ferf = 0, worst_ferfc = 0;
    for (double x : Sweep(-7, 26.5, 0.0037)) {
        SCOPED_TRACE(x);
        const double e = Ulps(nml_d_erf(x), std::erf(x));
        EXPECT_LE(e, 2) << nml_d_erf(x);
        worst_erf = std::max(worst_erf, e);
        // exp(-x*x) of a rounded square: up to x^2 ulps from the rounding alone.
        const double c = Ulps(nml_d_erfc(x), std::erfc(x));
        EXPECT_LE(c, 4 + x * x);
        worst_erfc = std::max(worst_erfc, c);
        const float xf = static_cast<float>(x);
        if (std::fabs(xf) <= 9.1f) {
            const double fe = Ulps(nml_f_erf(xf), std::erf(static_cast<double>(xf)));
            const double fc = Ulps(nml_f_erfc(xf), std::erfc(static_cast<double>(xf)));
            EXPECT_LE(fe, 2);
            EXPECT_LE(fc, 4 + x * x);
            worst_ferf = std::max(worst_ferf, fe);
            worst_ferfc = std::max(worst_ferfc, fc);
        }
    }
    EXPECT_TRUE(capture.posted().empty());
    std::printf("worst ulps: erf %.2f erfc %.2f erf_f %.2f erfc_f %.2f\n", worst_erf, worst_erfc,
                worst_ferf, worst_ferfc);
}

TEST(Erf, ThresholdsAndSmallArguments)
{
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_erf(0), 0.0);
    EXPECT_EQ(nml_d_erf(7), 1.0);
    EXPECT_EQ(nml_d_erf(-7), -1.0);
    EXPECT_EQ(nml_f_erf(4.1f), 1.0f);
    EXPECT_EQ(nml_d_erfc(-6.1), 2.0);
    EXPECT_EQ(nml_f_erfc(-4.1f), 2.0f);
    // Linear branch next to zero.
    const double sqeps = std::sqrt(2 * 0x1p-53);
    EXPECT_EQ(nml_d_erf(sqeps), 2 * sqeps / 1.772453850905516);
    EXPECT_EQ(nml_d_erfc(1e-10), 1 - 2e-10 / 1.772453850905516);
    for (double x : {1.5, 2.5, 5.0, 20.0}) {
        EXPECT_NEAR(nml_d_erfc(x) + nml_d_erfc(-x), 2.0, 4e-16);
    }
    EXPECT_TRUE(capture.posted().empty());
}

TEST(Erf, NanGivesNanWithoutError)
{
    nml_test::ErrorCapture capture;
    const double nan = std::nan("");
    EXPECT_TRUE(std::isnan(nml_d_erf(nan)));
    EXPECT_TRUE(std::isnan(nml_d_erfc(nan)));
    EXPECT_TRUE(std::isnan(nml_f_erf(std::nanf(""))));
    EXPECT_TRUE(std::isnan(nml_f_erfc(std::nanf(""))));
    EXPECT_TRUE(capture.posted().empty());
}

TEST(Erf, UnderflowAlertCarriesArgumentAndBound)
{
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_erfc(30), 0.0);
    ASSERT_TRUE(Posted(capture, NML_ALERT, 9015, "l_erfc", 30.0));
    EXPECT_NEAR(capture.posted().back().reals[2], 26.5333, 1e-4);
    EXPECT_GT(nml_d_erfc(26.5), 0.0);
    EXPECT_EQ(nml_f_erfc(9.2f), 0.0f);
    ASSERT_TRUE(Posted(capture, NML_ALERT, 9015, "l_erfc", static_cast<double>(9.2f)));
    EXPECT_NEAR(capture.posted().back().reals[2], 9.18494, 1e-4);
    EXPECT_EQ(capture.posted().size(), 2u);
}

}  // namespace
