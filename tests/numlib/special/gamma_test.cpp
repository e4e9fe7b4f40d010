// Gamma and log-gamma against glibc, their error rows and the poles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/numlib/special/special_test_util.h"

namespace {

// Relative error allowed, by band: Stirling's exponential magnifies the
// rounding of its argument, reflection that of sin(pi x) for x < -10.
// u is the unit roundoff of the build.
double Gamma_Tolerance(double x, double u)
{
    const double y = std::fabs(x);
    if (y <= 10) return 20 * u;
    if (x > 0) return u * (2 * y * std::log(y) + 20);
    const double distance = std::fabs(x - std::nearbyint(x));
    return u * (2 * y * std::log(y) + 20 + y / distance);
}

TEST(Gamma, DoubleAndFloatAgreeWithGlibc)
{
    nml_test::ErrorCapture capture;
    double worst = 0, worst_f = 0, worst_lg = 0, worst_lgf = 0;
    std::vector<double> xs;
    for (double x = -170.4; x <= 171.6; x += 0.0713) xs.push_back(x);
    for (double x : {1e-300, 1e-10, 0.5, 1.0, 2.0, 10.0, 10.5, -1.5, -10.5, -0.5, 9.999999}) {
        xs.push_back(x);
    }
    for (double x : xs) {
        SCOPED_TRACE(x);
        if (x == std::trunc(x) && x <= 0) continue;
        const double g = nml_d_gamma(x);
        const double ref = std::tgamma(x);
        EXPECT_NEAR(g, ref, Gamma_Tolerance(x, 2e-16) * std::fabs(ref));
        if (std::fabs(x) <= 10) worst = std::max(worst, Ulps(g, ref));
        const double lg = nml_d_log_gamma(x);
        const double lref = std::lgamma(x);
        EXPECT_NEAR(lg, lref, Gamma_Tolerance(x, 2e-16) * std::max(1.0, std::fabs(lref)));
        if (std::fabs(x) <= 10 && std::fabs(lref) > 0.5) worst_lg = std::max(worst_lg, Ulps(lg, lref));
        const float xf = static_cast<float>(x);
        if (xf > -33.9f && xf < 35.0f && xf != std::trunc(xf)) {
            const double gf = nml_f_gamma(xf);
            const double fref = std::tgamma(static_cast<double>(xf));
            const double tol = Gamma_Tolerance(xf, 0x1p-23);
            EXPECT_NEAR(gf, fref, tol * std::fabs(fref));
            if (std::fabs(xf) <= 10) worst_f = std::max(worst_f, Ulps(static_cast<float>(gf), fref));
            const double lgf = nml_f_log_gamma(xf);
            const double lfref = std::lgamma(static_cast<double>(xf));
            EXPECT_NEAR(lgf, lfref, tol * std::max(1.0, std::fabs(lfref)));
            if (std::fabs(xf) <= 10 && std::fabs(lfref) > 0.5) {
                worst_lgf = std::max(worst_lgf, Ulps(static_cast<float>(lgf), lfref));
            }
        }
    }
    // Only the half-precision warnings next to negative integers.
    for (const auto& e : capture.posted()) EXPECT_EQ(e.code, 9020);
    std::printf("worst ulps (|x| <= 10): gamma %.1f gamma_f %.1f lgamma %.1f lgamma_f %.1f\n",
                worst, worst_f, worst_lg, worst_lgf);
}

TEST(Gamma, ExactValuesOnEachPath)
{
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_gamma(1), 1.0);
    EXPECT_EQ(nml_d_gamma(2), 1.0);
    EXPECT_NEAR(nml_d_gamma(0.5), std::sqrt(M_PI), 4e-16);
    EXPECT_NEAR(nml_d_gamma(10), 362880.0, 362880.0 * 4e-16);
    EXPECT_NEAR(nml_d_gamma(-1.5), 4 * std::sqrt(M_PI) / 3, 1e-15);
    EXPECT_NEAR(nml_d_log_gamma(3), std::log(2.0), 1e-16);
    EXPECT_EQ(nml_f_gamma(1), 1.0f);
    EXPECT_TRUE(capture.posted().empty());
}

struct ErrorRow {
    const char* what;
    double (*f)(double);
    double x;
    int type, code;
    const char* routine;
    bool nan_result;
    double result;  // when not NaN
};

double Gamma_D(double x) { return nml_d_gamma(x); }
double Log_Gamma_D(double x) { return nml_d_log_gamma(x); }
double Gamma_F(double x) { return nml_f_gamma(static_cast<float>(x)); }
double Log_Gamma_F(double x) { return nml_f_log_gamma(static_cast<float>(x)); }

TEST(Gamma, ErrorRowsAndPoles)
{
    const ErrorRow rows[] = {
        {"zero", Gamma_D, 0, NML_TERMINAL, 9024, "l_gamma", true, 0},
        {"next to zero", Gamma_D, 1e-309, NML_FATAL, 9011, "l_gamma", true, 0},
        {"next to zero, negative", Gamma_D, -1e-310, NML_FATAL, 9011, "l_gamma", true, 0},
        {"negative integer", Gamma_D, -1, NML_TERMINAL, 9006, "l_gamma", true, 0},
        {"negative integer -10", Gamma_D, -10, NML_TERMINAL, 9006, "l_gamma", true, 0},
        {"near a negative integer", Gamma_D, -3 - 1e-9, NML_WARNING, 9020, "l_gamma", false,
         std::tgamma(-3 - 1e-9)},
        {"overflow", Gamma_D, 172, NML_FATAL, 9009, "l_gamma", true, 0},
        {"underflow", Gamma_D, -170.6, NML_ALERT, 9014, "l_gamma", false, 0},
        // Poles below -10: the computed sine is not zero there.
        {"pole -11", Gamma_D, -11, NML_FATAL, 9021, "l_gamma", true, 0},
        {"pole below xmin", Gamma_D, -171, NML_FATAL, 9021, "l_gamma", true, 0},
        {"log pole -11", Log_Gamma_D, -11, NML_FATAL, 9006, "l_log_gamma", true, 0},
        {"log pole -1e300", Log_Gamma_D, -1e300, NML_FATAL, 9006, "l_log_gamma", true, 0},
        {"log pole -2", Log_Gamma_D, -2, NML_TERMINAL, 9006, "l_gamma", true, 0},
        {"log zero", Log_Gamma_D, 0, NML_TERMINAL, 9024, "l_gamma", true, 0},
        {"log too large", Log_Gamma_D, 1e306, NML_FATAL, 9013, "l_log_gamma", true, 0},
        {"log near a negative integer", Log_Gamma_D, -20 + 1e-9, NML_WARNING, 9020, "l_log_gamma",
         false, std::lgamma(-20 + 1e-9)},
        {"float overflow", Gamma_F, 36, NML_FATAL, 9009, "l_gamma", true, 0},
        {"float underflow", Gamma_F, -34.5, NML_ALERT, 9014, "l_gamma", false, 0},
        {"float pole", Gamma_F, -12, NML_FATAL, 9021, "l_gamma", true, 0},
        {"float log pole", Log_Gamma_F, -12, NML_FATAL, 9006, "l_log_gamma", true, 0},
    };
    for (const ErrorRow& row : rows) {
        SCOPED_TRACE(row.what);
        nml_test::ErrorCapture capture;
        const double r = row.f(row.x);
        if (row.nan_result) {
            EXPECT_TRUE(std::isnan(r)) << r;
        } else {
            EXPECT_NEAR(r, row.result, 1e-6 * std::fabs(row.result));
        }
        ASSERT_FALSE(capture.posted().empty());
        const nml_test::PostedError& e = capture.posted().front();
        EXPECT_EQ(e.type, row.type);
        EXPECT_EQ(e.code, row.code);
        EXPECT_EQ(e.routine, row.routine);
        const bool single = row.f == Gamma_F || row.f == Log_Gamma_F;
        const double x = single ? static_cast<double>(static_cast<float>(row.x)) : row.x;
        if (row.code != 9024) {
            EXPECT_EQ(e.reals[1], x);
        }
    }
}

TEST(Gamma, BoundsOfTheRangeTravelWithTheirErrors)
{
    nml_test::ErrorCapture capture;
    nml_d_gamma(172);
    EXPECT_NEAR(capture.posted().back().reals[2], 171.6145, 1e-4);
    nml_d_gamma(-170.6);
    EXPECT_NEAR(capture.posted().back().reals[2], -170.5675, 1e-4);
    nml_f_gamma(36);
    EXPECT_NEAR(capture.posted().back().reals[2], 35.0308, 1e-4);
    nml_f_gamma(-34.5f);
    EXPECT_NEAR(capture.posted().back().reals[2], -33.9626, 1e-4);
    nml_d_log_gamma(-1e306);
    EXPECT_NEAR(capture.posted().back().reals[2] / 2.5327e305, 1, 1e-4);
}

TEST(Gamma, NanGivesNanWithoutError)
{
    nml_test::ErrorCapture capture;
    EXPECT_TRUE(std::isnan(nml_d_gamma(std::nan(""))));
    EXPECT_TRUE(std::isnan(nml_d_log_gamma(std::nan(""))));
    EXPECT_TRUE(std::isnan(nml_f_gamma(std::nanf(""))));
    EXPECT_TRUE(std::isnan(nml_f_log_gamma(std::nanf(""))));
    EXPECT_TRUE(capture.posted().empty());
}

}  // namespace
