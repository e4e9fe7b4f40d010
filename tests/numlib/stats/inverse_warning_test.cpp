// A warning that a distribution inverse posts, even one printed at once
// (WARNING_IMMEDIATE, numbered above TERMINAL), leaves the confidence limits
// of the simple statistics as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "numlib/core/error_context.h"
#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

struct Seen {
    int made_immediate = 0;
    int limit_failed = 0;  // postings of 11082: a chi-squared limit given up
};
Seen g_seen;

// The chi-squared inverse probes its distribution function where the
// Wilson-Hilferty approximation underflows and posts an ALERT there. This
// hook makes each of those postings a WARNING_IMMEDIATE of the same routine,
// so the inverse returns its usual value with that warning left.
void Make_Alert_Immediate(int type, int code, const char* routine, const nml::detail::Params&)
{
    if (code == 11082) ++g_seen.limit_failed;
    if (type != NML_ALERT || std::strcmp(routine, "l_chi_squared_cdf") != 0) return;
    ++g_seen.made_immediate;
    nml_e1mes(NML_WARNING_IMMEDIATE, code, " ");
}

template <class T>
struct Build;
template <>
struct Build<double> {
    static double* Stats(int n, double* x) { return nml_d_simple_statistics(n, 1, x, 0); }
};
template <>
struct Build<float> {
    static float* Stats(int n, float* x) { return nml_f_simple_statistics(n, 1, x, 0); }
};

// Rows 0 to 13 of one variable of 1001 observations: 1000 degrees of
// freedom put the inverse's probes where the approximation underflows.
template <class T>
std::vector<T> Statistics(bool warn)
{
    std::vector<T> x(1001);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<T>(std::sin(0.37 * static_cast<double>(i)));
    nml_test::ErrorCapture quiet;
    g_seen = {};
    if (warn) nml::detail::Set_Post_Hook(Make_Alert_Immediate);
    T* s = Build<T>::Stats(static_cast<int>(x.size()), x.data());
    nml::detail::Set_Post_Hook(nullptr);
    std::vector<T> rows;
    if (s != nullptr) rows.assign(s, s + NML_STAT_VARIANCE_UPPER + 1);
    std::free(s);
    return rows;
}

template <class T>
void Expect_Warning_Changes_Nothing()
{
    const std::vector<T> plain = Statistics<T>(false);
    const std::vector<T> warned = Statistics<T>(true);
    ASSERT_GT(g_seen.made_immediate, 0) << "no warning reached the inverse: the test shows nothing";
    EXPECT_EQ(g_seen.limit_failed, 0);
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(NML_STAT_VARIANCE_UPPER + 1));
    ASSERT_EQ(warned.size(), plain.size());
    EXPECT_LT(warned[NML_STAT_VARIANCE_LOWER], warned[NML_STAT_VARIANCE]);
    EXPECT_GT(warned[NML_STAT_VARIANCE_UPPER], warned[NML_STAT_VARIANCE]);
    EXPECT_TRUE(std::isfinite(warned[NML_STAT_VARIANCE_UPPER]));
    EXPECT_EQ(std::memcmp(warned.data(), plain.data(), plain.size() * sizeof(T)), 0);
}

TEST(SimpleStatisticsInverseWarning, ImmediateWarningIsNoFailureDouble) { Expect_Warning_Changes_Nothing<double>(); }

TEST(SimpleStatisticsInverseWarning, ImmediateWarningIsNoFailureFloat) { Expect_Warning_Changes_Nothing<float>(); }

}  // namespace
