// Scalar helpers, the extremum publics, the kernels' argument checks and
// the ends of the floating-point range.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

TEST(Scalars, PowersMaximaAndLetters)
{
    EXPECT_EQ(nml_pow_int_d(2, -3), 0.125);
    EXPECT_EQ(nml_pow_int_d(0, 0), 1.0);
    EXPECT_EQ(nml_pow_int_d(1.5, 10), 57.6650390625);  // exact in binary
    EXPECT_EQ(nml_pow_int_f(-2, 7), -128.0f);
    EXPECT_EQ(nml_pow_int_d(1, INT_MIN), 1.0);  // the magnitude does not overflow
    EXPECT_EQ(nml_pow_int_d(2, INT_MIN), 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(nml_max2_d(nan, 1), 1.0);
    EXPECT_TRUE(std::isnan(nml_max2_d(1, nan)));
    EXPECT_EQ(nml_min2_i(3, -4), -4);
    EXPECT_EQ(nml_max2_f(2, 5), 5.0f);
    EXPECT_EQ(nml_same_letter("t", 1, "Trans", 5), 1);
    EXPECT_EQ(nml_same_letter("n", 1, "T", 1), 0);
}

TEST(Scalars, ExtremumPublics)
{
    EXPECT_EQ(nml_d_vmax(0), 0.0);
    EXPECT_EQ(nml_d_vmax(3, 1.0, 7.5, -2.0), 7.5);
    EXPECT_EQ(nml_d_vmin(3, 1.0, 7.5, -2.0), -2.0);
    EXPECT_EQ(nml_f_vmax(2, 0.1, 0.2), 0.2f);
    EXPECT_EQ(nml_f_vmin(2, 0.1, 0.2), 0.1f);
    EXPECT_EQ(nml_i_vmin(3, 4, -2, 9), -2);
    EXPECT_EQ(nml_i_vmax(3, 4, -2, 9), 9);
}

TEST(VectorKernels, StridesAndRangeEnds)
{
    const double x[3] = {1, 2, 3}, y[3] = {1, 0, 0};
    EXPECT_EQ(nml_vec_dot_d(3, x, -1, y, 1), 3.0);
    EXPECT_EQ(nml_vec_dot_d(3, x, 0, x, 1), 6.0);  // stride 0 reads x(1) each time
    const double m[3] = {1, -3, 3};
    EXPECT_EQ(nml_vec_absmax_index_d(3, m, 1), 2);
    EXPECT_EQ(nml_vec_absmax_index_d(2, m, 2), 2);
    EXPECT_EQ(nml_vec_abs_sum_d(3, m, 1), 7.0);

    const double big[2] = {3e200, 4e200}, tiny[2] = {3e-200, 4e-200};
    EXPECT_DOUBLE_EQ(nml_vec_norm2_d(2, big, 1), 5e200);
    EXPECT_DOUBLE_EQ(nml_vec_norm2_d(2, tiny, 1), 5e-200);
    const float bigf[2] = {3e30f, 4e30f};
    EXPECT_FLOAT_EQ(nml_vec_norm2_f(2, bigf, 1), 5e30f);
    // The stride is honoured: elements 1 and 3 only.
    const double strided[3] = {3, 100, 4};
    EXPECT_EQ(nml_vec_norm2_d(2, strided, 2), 5.0);

    // Overlapping unit-stride copy, both directions.
    double buf[6] = {1, 2, 3, 4, 5, 6};
    nml_vec_copy_d(4, buf, 1, buf + 2, 1);
    EXPECT_EQ(std::vector<double>(buf, buf + 6), (std::vector<double>{1, 2, 1, 2, 3, 4}));
    nml_vec_copy_d(4, buf + 2, 1, buf, 1);
    EXPECT_EQ(std::vector<double>(buf, buf + 4), (std::vector<double>{1, 2, 3, 4}));
}

TEST(VectorKernels, GivensNearTheLargestNumber)
{
    double a = 3, b = 4, c = 0, s = 0;
    nml_givens_make_d(&a, &b, &c, &s);
    EXPECT_DOUBLE_EQ(a, 5);
    EXPECT_DOUBLE_EQ(c, 0.6);
    EXPECT_DOUBLE_EQ(s, 0.8);
    EXPECT_DOUBLE_EQ(b, 1 / 0.6);
    const double h = std::numeric_limits<double>::max() / 4;
    for (const auto& ab : {std::pair{3 * h, 2 * h}, std::pair{h, 3.5 * h}}) {
        a = ab.first;
        b = ab.second;
        nml_givens_make_d(&a, &b, &c, &s);
        EXPECT_DOUBLE_EQ(a, std::hypot(ab.first / 4, ab.second / 4) * 4);
        EXPECT_DOUBLE_EQ(c, ab.first / a);
        EXPECT_DOUBLE_EQ(s, ab.second / a);
    }
}

TEST(MatrixKernels, ArgumentChecksPostAndLeaveOutputsAlone)
{
    double a[4] = {1, 2, 3, 4}, x[2] = {1, 1}, y[2] = {9, 9};
    const double one = 1, zero = 0;
    struct Case {
        const char* trans;
        int m, n, lda, incx, incy;
        int code, i1, i2;
        const char* s1;
    } cases[] = {
        {"N", -1, 2, 2, 1, 1, 2033, -1, 0, ""}, {"N", 2, -3, 2, 1, 1, 2014, -3, 0, ""},
        {"N", 2, 2, 1, 1, 1, 1020, 1, 2, ""},   {"N", 0, 2, 0, 1, 1, 1020, 0, 0, ""},
        {"T", 2, 2, 2, 0, 1, 2015, 0, 0, ""},   {"T", 2, 2, 2, 1, 0, 2016, 0, 0, ""},
        {"x", 2, 2, 2, 1, 1, 1019, 0, 0, "x"},
    };
    nml_test::ErrorCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        capture.clear();
        DGEMV(c.trans, 1, &c.m, &c.n, &one, a, &c.lda, x, &c.incx, &zero, y, &c.incy);
        float af[4] = {}, xf[2] = {}, yf[2] = {};
        const float onef = 1, zerof = 0;
        SGEMV(c.trans, 1, &c.m, &c.n, &onef, af, &c.lda, xf, &c.incx, &zerof, yf, &c.incy);
        if (c.code != 1019) SGER_d(c.m, c.n, 1.0, x, c.incx, y, c.incy, a, c.lda);
        const auto& p = capture.posted();
        ASSERT_EQ(p.size(), c.code == 1019 ? 2u : 3u);
        const char* names[] = {"DGEMV ", "SGEMV ", "SGER"};
        for (std::size_t k = 0; k < p.size(); ++k) {
            EXPECT_EQ(p[k].type, NML_TERMINAL);
            EXPECT_EQ(p[k].code, c.code);
            EXPECT_EQ(p[k].routine, names[k]);
            EXPECT_EQ(p[k].ints[1], c.i1);
            if (c.code == 1020) {
                EXPECT_EQ(p[k].ints[2], c.i2);
            }
            if (c.code == 1019) {
                EXPECT_EQ(p[k].strings[1], c.s1);
            }
        }
        EXPECT_EQ(y[0], 9);
        EXPECT_EQ(a[0], 1);
    }
    capture.clear();
    // alpha = 0 and beta = 1 leave y untouched, NaN and all.
    int two = 2, inc = 1;
    double ny[2] = {std::numeric_limits<double>::quiet_NaN(), 5};
    DGEMV("N", 1, &two, &two, &zero, a, &two, x, &inc, &one, ny, &inc);
    EXPECT_TRUE(std::isnan(ny[0]));
    // beta = 0 clears y even where it held NaN.
    DGEMV("N", 1, &two, &two, &zero, a, &two, x, &inc, &zero, ny, &inc);
    EXPECT_EQ(ny[0], 0.0);
    EXPECT_TRUE(capture.posted().empty());
}

}  // namespace
