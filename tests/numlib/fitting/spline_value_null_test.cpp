// A spline value asked of a NULL spline posts the missing-argument error.
#include <gtest/gtest.h>

#include <cmath>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

TEST(SplineValueNull, NullSplinePostsTerminal150)
{
    nml_test::ErrorCapture capture;
    EXPECT_TRUE(std::isnan(nml_d_spline_value(1.0, nullptr, 0)));
    EXPECT_TRUE(std::isnan(nml_f_spline_value(1.0F, nullptr, 0)));
    ASSERT_EQ(capture.posted().size(), 2u);
    for (const auto& e : capture.posted()) {
        EXPECT_EQ(e.code, 150);
        EXPECT_EQ(e.strings[1], "sp");
    }
}

}  // namespace
