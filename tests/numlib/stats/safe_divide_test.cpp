// The guarded quotient of the statistics: overflow to a signed infinity,
// underflow to 0, NaN for 0 / 0 and NaN operands.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "numlib/stats/stat_real.h"

namespace {

TEST(SafeDivide, EdgesInBothBuilds)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const struct {
        double a, b, want;
    } cases[] = {
        {1, 0, inf}, {-1, 0, -inf}, {1, -0.0, inf}, {-1, -0.0, -inf}, {0, 0, nan}, {nan, 1, nan},
        {1, nan, nan}, {1e-300, 1e10, 0}, {-1e-300, 1e10, 0}, {3, 2, 1.5}, {6, -4, -1.5},
        {DBL_MAX, 0.5, inf}, {1e300, 1e-10, inf}, {-1e300, 1e-10, -inf}, {1, 4, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        const double d = nml::stats::Safe_Divide(c.a, c.b);
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(d));
        } else {
            EXPECT_EQ(d, c.want);
        }
    }
    EXPECT_EQ(nml::stats::Safe_Divide(1e-30f, 1e10f), 0.0f);
    EXPECT_EQ(nml::stats::Safe_Divide(1e30f, 1e-10f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(nml::stats::Safe_Divide(3.0f, 2.0f), 1.5f);
}

}  // namespace
