// The analysis-of-variance table: a hand-worked table whose p-value has a
// closed form (F(1, 2) is the square of Student's t with 2 degrees of
// freedom), and the degenerate tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numlib/nml.h"
#include "numlib/stats/g1aov.h"
#include "tests/numlib/stats/reg_test_util.h"

namespace {

const double kNan = std::nan("");

// Equal to a tolerance, or both NaN.
void Expect_Table(const double* got, const std::vector<double>& want, double tol)
{
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << "entry " << i << " is " << got[i];
        } else if (std::isinf(want[i])) {
            EXPECT_EQ(got[i], want[i]) << "entry " << i;
        } else {
            EXPECT_NEAR(got[i], want[i], tol * (1 + std::fabs(want[i]))) << "entry " << i;
        }
    }
}

TEST(Anova, Tables)
{
    struct Case {
        double dfr, ssr, dfe, sse, ybar;
        std::vector<double> want;
    };
    const double inf = INFINITY;
    const Case cases[] = {
        {1, 9, 2, 2, 10,
         {1, 2, 3, 9, 2, 11, 9, 1, 9, 1 - 3 / std::sqrt(11.0), 900.0 / 11, 100 * (1 - 3.0 / 11), 1, 10, 10}},
        // A perfect fit with no error degrees of freedom.
        {1, 8, 0, 0, 4, {1, 0, 1, 8, 0, 8, 8, kNan, kNan, kNan, 100, kNan, kNan, 4, kNan}},
        // Nothing explained.
        {0, 0, 3, 6, 1, {0, 3, 3, 0, 6, 6, kNan, 2, kNan, kNan, 0, 0, std::sqrt(2.0), 1, 100 * std::sqrt(2.0)}},
        // No spread at all: R-squared is 0/0.
        {0, 0, 3, 0, 1, {0, 3, 3, 0, 0, 0, kNan, 0, kNan, kNan, kNan, kNan, 0, 1, 0}},
        // An exact fit with error degrees of freedom: F is infinite and
        // lies beyond every value of the distribution.
        {1, 9, 2, 0, 3, {1, 2, 3, 9, 0, 9, 9, 0, inf, 0, 100, 100, 0, 3, 0}},
        // Error but no error degrees of freedom: no distribution to consult.
        {1, 9, 0, 2, 3, {1, 0, 1, 9, 2, 11, 9, inf, 0, kNan, 900.0 / 11, 0, inf, 3, inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dfr << " " << c.ssr << " " << c.dfe << " " << c.sse);
        nml_test::ErrorCapture capture;
        double t[15];
        nml_g1aov_d(c.dfr, c.ssr, c.dfe, c.sse, c.ybar, t);
        Expect_Table(t, c.want, 1e-14);
        float tf[15];
        nml_g1aov_f(static_cast<float>(c.dfr), static_cast<float>(c.ssr), static_cast<float>(c.dfe),
                    static_cast<float>(c.sse), static_cast<float>(c.ybar), tf);
        const std::vector<double> got_f(tf, tf + 15);
        Expect_Table(got_f.data(), c.want, 1e-6);
        EXPECT_TRUE(capture.posted().empty());
    }
}

TEST(Anova, NegativeInputsLeaveTheTableAlone)
{
    nml_test::ErrorCapture capture;
    std::vector<double> t(15, 7.0);
    nml_g1aov_d(1, 9, -2, 2, 10, t.data());
    ASSERT_TRUE(reg_test::Has(capture, NML_TERMINAL, 11061));
    EXPECT_EQ(capture.posted().back().strings[1], "DFE");
    EXPECT_EQ(capture.posted().back().reals[1], -2.0);
    EXPECT_EQ(t, std::vector<double>(15, 7.0));
}

}  // namespace
