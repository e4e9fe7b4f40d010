// J0, J1, Y0, Y1 against glibc across the series, near and far ranges.
#include <gtest/gtest.h>

#include <math.h>

#include <cmath>
#include <cstdio>

#include "tests/numlib/special/special_test_util.h"

namespace {

struct Function {
    const char* name;
    double (*ours)(double);
    double (*glibc)(double);
    bool negative_arguments;
};

const Function kFunctions[] = {
    {"J0", nml_d_bessel_J0, ::j0, true},
    {"J1", nml_d_bessel_J1, ::j1, true},
    {"Y0", nml_d_bessel_Y0, ::y0, false},
    {"Y1", nml_d_bessel_Y1, ::y1, false},
};

// Near a zero only an absolute bound holds: a few units of the modulus,
// growing with x from the rounding of the phase x - pi/4.
double Tolerance(double x)
{
    const double ax = std::fabs(x);
    const double modulus = std::hypot(::j0(ax), ::y0(ax)) + std::hypot(::j1(ax), ::y1(ax));
    return 8 * 0x1p-53 * modulus * std::max(1.0, ax);
}

TEST(Bessel, AgreesWithGlibc)
{
    nml_test::ErrorCapture capture;
    for (const Function& f : kFunctions) {
        double worst = 0;
        for (double x = 1e-3; x < 200; x = x < 12 ? x + 0.0123 : x * 1.01) {
            for (double s : {1.0, -1.0}) {
                if (s < 0 && !f.negative_arguments) continue;
                SCOPED_TRACE(testing::Message() << f.name << "(" << s * x << ")");
                const double got = f.ours(s * x);
                const double ref = f.glibc(s * x);
                EXPECT_NEAR(got, ref, Tolerance(x));
                if (std::fabs(ref) > 0.05) worst = std::max(worst, Ulps(got, ref));
            }
        }
        std::printf("worst ulps away from zeros: %s %.1f\n", f.name, worst);
    }
    EXPECT_TRUE(capture.posted().empty());
}

TEST(Bessel, PublishedValuesAndSymmetry)
{
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_bessel_J0(0), 1.0);
    EXPECT_EQ(nml_d_bessel_J1(0), 0.0);
    EXPECT_NEAR(nml_d_bessel_J0(1), 0.7651976865579666, Tolerance(1));
    EXPECT_NEAR(nml_d_bessel_Y0(1), 0.08825696421567696, Tolerance(1));
    EXPECT_NEAR(nml_d_bessel_J1(1), 0.44005058574493355, Tolerance(1));
    EXPECT_NEAR(nml_d_bessel_Y1(1), -0.7812128213002887, Tolerance(1));
    EXPECT_NEAR(nml_d_bessel_J0(5), -0.1775967713143383, Tolerance(5));
    EXPECT_NEAR(nml_d_bessel_Y1(10), 0.24901542420695388, Tolerance(10));
    for (double x : {0.5, 3.9, 4.1, 8.0, 8.1, 50.0}) {
        EXPECT_EQ(nml_d_bessel_J0(-x), nml_d_bessel_J0(x));
        EXPECT_EQ(nml_d_bessel_J1(-x), -nml_d_bessel_J1(x));
    }
    EXPECT_EQ(nml_d_bessel_J1(1e-300), 5e-301);
    EXPECT_TRUE(capture.posted().empty());
}

TEST(Bessel, ErrorRows)
{
    struct Row {
        const char* what;
        double (*f)(double);
        double x;
        int type, code;
        const char* routine;
        double bound;  // real parameter 2, 0 when none
        bool nan_result;
    };
    const Row rows[] = {
        {"Y0 at 0", nml_d_bessel_Y0, 0, NML_TERMINAL, 9027, "l_bessel_Y0", 0, true},
        {"Y1 negative", nml_d_bessel_Y1, -1, NML_TERMINAL, 9027, "l_bessel_Y1", 0, true},
        {"Y1 overflow", nml_d_bessel_Y1, 1e-308, NML_FATAL, 9012, "l_bessel_Y1", 3.531e-308, true},
        {"J0 half precision", nml_d_bessel_J0, 1e8, NML_WARNING, 9025, "l_bessel_J0", 9.49e7, false},
        {"Y1 half precision", nml_d_bessel_Y1, 1e8, NML_WARNING, 9025, "l_bessel_Y1", 9.49e7, false},
        {"J0 no precision", nml_d_bessel_J0, 1e16, NML_FATAL, 9026, "l_d9b0mp", 4.5036e15, true},
        {"J1 no precision", nml_d_bessel_J1, -1e16, NML_FATAL, 9026, "l_d9b1mp", 4.5036e15, true},
        // x/2 is subnormal: reported, and still returned.
        {"J1 underflow", nml_d_bessel_J1, 1e-308, NML_ALERT, 9017, "l_bessel_J1", 4.45e-308, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        nml_test::ErrorCapture capture;
        const double r = row.f(row.x);
        EXPECT_EQ(std::isnan(r), row.nan_result) << r;
        ASSERT_FALSE(capture.posted().empty());
        const nml_test::PostedError& e = capture.posted().front();
        EXPECT_EQ(e.type, row.type);
        EXPECT_EQ(e.code, row.code);
        EXPECT_EQ(e.routine, row.routine);
        if (row.code != 9026) {
            EXPECT_EQ(e.reals[1], row.x);
        }
        if (row.bound != 0) {
            EXPECT_NEAR(e.reals[2] / row.bound, 1, 1e-3);
        }
    }
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_bessel_J1(1e-308), 5e-309);
    EXPECT_NEAR(nml_d_bessel_J0(1e8), ::j0(1e8), 1e-9);
}

TEST(Bessel, NanGivesNanWithoutError)
{
    nml_test::ErrorCapture capture;
    for (const Function& f : kFunctions) EXPECT_TRUE(std::isnan(f.ours(std::nan("")))) << f.name;
    EXPECT_TRUE(capture.posted().empty());
}

}  // namespace
