// The Chebyshev-series ranges of erf, erfc, log-gamma and gamma, densely,
// against Boost.Math in long double: the bounds hold whatever order the
// series are summed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstdio>

#include "tests/numlib/special/special_test_util.h"

namespace {

// Distance from the long double reference in double ulps at its binade.
double Ulps_From(double got, long double ref)
{
    int e;
    std::frexp(static_cast<double>(ref), &e);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - ref)) / std::ldexp(1.0, e - 53);
}

struct Range {
    const char* name;
    double (*ours)(double);
    long double (*reference)(long double);
    double lo, hi;
    double ulps;       // bound at x = 0 ...
    double ulps_x2;    // ... growing by this times x^2 (exp(-x^2) of a rounded square)
    double min_value;  // skip points next to a zero of the function
};

long double Erf(long double x) { return boost::math::erf(x); }
long double Erfc(long double x) { return boost::math::erfc(x); }
long double Lgamma(long double x) { return boost::math::lgamma(x); }
long double Tgamma(long double x) { return boost::math::tgamma(x); }

const Range kRanges[] = {
    {"erf, erf series", nml_d_erf, Erf, -1, 1, 2, 0, 0},
    // 1 - erf: erf's rounding in units of the smaller erfc.
    {"erfc, erf series", nml_d_erfc, Erfc, -1, 1, 8, 0, 0},
    {"erf, erfc series", nml_d_erf, Erf, 1, 6, 2, 0, 0},
    {"erfc, middle series", nml_d_erfc, Erfc, 1, 2, 4, 1, 0},
    {"erfc, tail series", nml_d_erfc, Erfc, 2, 26, 4, 1, 0},
    {"log-gamma, gamma series", nml_d_log_gamma, Lgamma, 1e-3, 10, 4, 0, 0.5},
    {"log-gamma, Stirling series", nml_d_log_gamma, Lgamma, 10, 1000, 5, 0, 0},
    {"gamma, positive", nml_d_gamma, Tgamma, 1e-3, 10, 6, 0, 0},
    {"gamma, negative", nml_d_gamma, Tgamma, -9.9999, -1e-3, 8, 0, 0},
};

TEST(BoostSweeps, DenseSweepsAgreeWithBoost)
{
    nml_test::ErrorCapture capture;
    constexpr int kPoints = 100000;
    for (const Range& r : kRanges) {
        double worst = 0;
        for (int i = 0; i <= kPoints; ++i) {
            // An irrational offset keeps the points off round numbers.
            const double x = r.lo + (r.hi - r.lo) * (i + 0.381966) / (kPoints + 1);
            const long double ref = r.reference(x);
            if (std::fabs(static_cast<double>(ref)) < r.min_value) continue;
            const double got = r.ours(x);
            const double ulps = Ulps_From(got, ref);
            const double bound = r.ulps + r.ulps_x2 * x * x;
            EXPECT_LE(ulps, bound) << r.name << " at x = " << x;
            worst = std::max(worst, ulps / bound);
        }
        std::printf("%s: worst %.2f of the bound\n", r.name, worst);
    }
    EXPECT_TRUE(capture.posted().empty());
}

}  // namespace
