// The chi-squared distribution function and its inverse against Boost.Math.
#include <gtest/gtest.h>

#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <cstdio>

#include "tests/numlib/special/special_test_util.h"

namespace {

double Cdf(double x, double df)
{
    return boost::math::cdf(boost::math::chi_squared(df), x);
}

double Quantile(double p, double df)
{
    return boost::math::quantile(boost::math::chi_squared(df), p);
}

const double kDfs[] = {0.5, 1, 2, 2.5, 7, 10, 25.5, 40, 65, 66, 100, 1000};

// The series are good to about 1e-8; Wilson-Hilferty above 65 to 2e-4.
double Cdf_Tolerance(double df) { return df > 65 ? 2e-4 : 1e-8; }

TEST(ChiSquaredCdf, AgreesWithBoostOverEveryMethod)
{
    nml_test::ErrorCapture capture;
    double worst = 0, worst_f = 0;
    for (double df : kDfs) {
        for (double q : {1e-6, 0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99, 0.999999}) {
            const double x = Quantile(q, df);
            SCOPED_TRACE(testing::Message() << x << ", " << df);
            const double ref = Cdf(x, df);
            const double err = std::fabs(nml_d_chi_squared_cdf(x, df) - ref);
            EXPECT_LE(err, Cdf_Tolerance(df));
            if (df <= 65) worst = std::max(worst, err);
            const float xf = static_cast<float>(x), df_f = static_cast<float>(df);
            const double ferr = std::fabs(nml_f_chi_squared_cdf(xf, df_f) -
                                          Cdf(static_cast<double>(xf), static_cast<double>(df_f)));
            // exp of a float sum of size df.
            EXPECT_LE(ferr, df > 65 ? 2e-4 : 0x1p-23 * (16 + 2 * df));
            if (df <= 65) worst_f = std::max(worst_f, ferr);
        }
    }
    EXPECT_TRUE(capture.posted().empty());
    std::printf("worst absolute: chi_squared_cdf %.2e chi_squared_cdf_f %.2e\n", worst, worst_f);
}

TEST(ChiSquaredCdf, TinyArgumentsKeepTheirMass)
{
    nml_test::ErrorCapture capture;
    // With few degrees of freedom the mass just above 0 is large.
    const struct {
        double x, df;
    } cases[] = {{1e-12, 0.5}, {1e-12, 1}, {1e-13, 3}, {1e-300, 0.5}, {1e-20, 2},
                 {1, 30}, {1.9, 25.5}, {1.5, 65}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.df);
        const double ref = Cdf(c.x, c.df);
        EXPECT_NEAR(nml_d_chi_squared_cdf(c.x, c.df), ref, 1e-10 * ref);
    }
    EXPECT_EQ(nml_d_chi_squared_cdf(0, 0.5), 0.0);
    EXPECT_TRUE(capture.posted().empty());
}

TEST(ChiSquaredCdf, NoJumpToOneInTheNormalApproximation)
{
    nml_test::ErrorCapture capture;
    // z just above 5 for 66 degrees of freedom: Phi(z) is 1 - 2.9e-7, not 1.
    for (double x : {150.0, 160.0, 175.0}) {
        SCOPED_TRACE(x);
        const double upper = 1 - nml_d_chi_squared_cdf(x, 66);
        EXPECT_GT(upper, 0);
        EXPECT_NEAR(upper, 1 - Cdf(x, 66), 2e-4 * (1 - Cdf(x, 66)) + 1e-7);
    }
    EXPECT_TRUE(capture.posted().empty());
}

TEST(ChiSquaredCdf, EdgeCasesAndErrors)
{
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_chi_squared_cdf(201, 10), 1.0);
    EXPECT_NEAR(1 - nml_d_chi_squared_cdf(200, 65), 1 - Cdf(200, 65), 1e-16);
    EXPECT_EQ(nml_d_chi_squared_cdf(1.5, 70), 0.0);
    EXPECT_FALSE(std::isnan(nml_d_chi_squared_cdf(1, 0.5)));
    EXPECT_TRUE(std::isnan(nml_d_chi_squared_cdf(std::nan(""), 3)));
    EXPECT_TRUE(capture.posted().empty());

    EXPECT_EQ(nml_d_chi_squared_cdf(-1, 3), 0.0);
    ASSERT_TRUE(Posted(capture, NML_NOTE, 9055, "l_chi_squared_cdf", -1.0));
    EXPECT_EQ(capture.posted().back().strings[1], "chi_squared");
    EXPECT_TRUE(std::isnan(nml_d_chi_squared_cdf(1, 0.4)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9051, "l_chi_squared_cdf", 0.4));
    EXPECT_TRUE(std::isnan(nml_f_chi_squared_cdf(1, 0.4f)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9051, "l_chi_squared_cdf", 0));
    EXPECT_EQ(nml_d_chi_squared_cdf(2.5, 1000), 0.0);
    EXPECT_TRUE(Posted(capture, NML_ALERT, 9019, "l_chi_squared_cdf", 0));
}

// The accuracy the header states for the normal approximation above 65
// degrees of freedom: the function's absolute error about 0.011 / df, the
// inverse's relative error for p from 0.001 to 0.999.
TEST(ChiSquared, NormalApproximationAsAccurateAsStated)
{
    nml_test::ErrorCapture capture;
    const struct {
        double df, inverse;  // relative bound of the inverse
    } rows[] = {{66, 1.7e-3}, {100, 8e-4}, {1000, 2e-5}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.df);
        double worst = 0;
        for (double q = 1e-6; q < 1; q += 0.001) {
            const double x = Quantile(q, r.df);
            worst = std::max(worst, std::fabs(nml_d_chi_squared_cdf(x, r.df) - Cdf(x, r.df)));
        }
        EXPECT_LE(worst, 0.0115 / r.df);
        EXPECT_GE(worst, 0.009 / r.df);  // no better either: the figure is the approximation's
        for (double p : {0.001, 0.01, 0.2, 0.5, 0.8, 0.99, 0.999}) {
            EXPECT_NEAR(nml_d_chi_squared_inverse_cdf(p, r.df), Quantile(p, r.df), r.inverse * Quantile(p, r.df)) << p;
        }
    }
}

TEST(ChiSquaredInverse, AgreesWithBoostAndReturnsP)
{
    nml_test::ErrorCapture capture;
    double worst = 0, worst_back = 0;
    for (double df : kDfs) {
        for (double p : {1e-10, 1e-4, 0.01, 0.05, 0.3, 0.5, 0.8, 0.95, 0.999, 1 - 1e-10}) {
            SCOPED_TRACE(testing::Message() << p << ", " << df);
            const double x = nml_d_chi_squared_inverse_cdf(p, df);
            // The inverse solves our own distribution function.
            const double back = std::fabs(nml_d_chi_squared_cdf(x, df) - p);
            EXPECT_LE(back, 1e-12 * std::max(p, 1e-3));
            worst_back = std::max(worst_back, back / std::max(p, 1e-3));
            if (df <= 65 && p >= 0.01 && p <= 0.999) {
                EXPECT_NEAR(x, Quantile(p, df), 1e-7 * Quantile(p, df));
                worst = std::max(worst, std::fabs(x - Quantile(p, df)) / Quantile(p, df));
            }
            const float pf = static_cast<float>(p), df_f = static_cast<float>(df);
            // Float quantiles below the normal range cannot meet a relative
            // tolerance.
            if (pf < 1 && Quantile(p, df) > 1e-30) {
                const float xf = nml_f_chi_squared_inverse_cdf(pf, df_f);
                // Down to the float distribution function's own noise.
                EXPECT_LE(std::fabs(nml_f_chi_squared_cdf(xf, df_f) - pf),
                          0x1p-23f * (16 + 2 * std::min(df_f, 65.0f)));
            }
        }
    }
    // The normal approximation underflows at some probes: handled inside.
    for (const auto& e : capture.posted()) EXPECT_EQ(e.code, 9019);
    EXPECT_NEAR(nml_d_chi_squared_inverse_cdf(0.999, 1000), Quantile(0.999, 1000), 1.0);
    EXPECT_EQ(nml_err_type_at_level(1), 0);
    std::printf("worst: chi_squared_inverse relative %.2e, round trip %.2e\n", worst, worst_back);
}

TEST(ChiSquaredInverse, SmallProbabilitiesForFewDegreesOfFreedom)
{
    nml_test::ErrorCapture capture;
    // Quantiles far below 1e-12.
    for (double df : {0.5, 1.0}) {
        for (double p : {1e-4, 1e-6}) {
            SCOPED_TRACE(testing::Message() << p << ", " << df);
            EXPECT_NEAR(nml_d_chi_squared_inverse_cdf(p, df), Quantile(p, df), 1e-7 * Quantile(p, df));
        }
    }
    EXPECT_TRUE(capture.posted().empty());
}

TEST(ChiSquaredInverse, InvalidArguments)
{
    nml_test::ErrorCapture capture;
    for (double p : {0.0, 1.0}) {
        EXPECT_TRUE(std::isnan(nml_d_chi_squared_inverse_cdf(p, 5)));
        EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9043, "l_chi_squared_inverse_cdf", p));
    }
    EXPECT_TRUE(std::isnan(nml_d_chi_squared_inverse_cdf(0.5, 0.2)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9051, "l_chi_squared_inverse_cdf", 0.2));
    capture.clear();
    // Both checks run.
    EXPECT_TRUE(std::isnan(nml_f_chi_squared_inverse_cdf(2, 0.2f)));
    ASSERT_EQ(capture.posted().size(), 2u);
    EXPECT_EQ(capture.posted()[0].code, 9043);
    EXPECT_EQ(capture.posted()[1].code, 9051);
}

}  // namespace
