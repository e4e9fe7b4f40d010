// Complex arithmetic against std::complex<double> as the oracle, including
// values near overflow and underflow where the true result is finite.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using C = std::complex<double>;

void expect_close(nml_cplx_d got, C want, double rel)
{
    ASSERT_TRUE(std::isfinite(got.re) && std::isfinite(got.im)) << got.re << " " << got.im;
    const double scale = std::abs(want);
    EXPECT_NEAR(got.re, want.real(), rel * scale);
    EXPECT_NEAR(got.im, want.imag(), rel * scale);
}

const C kSqrtCases[] = {{-4, 0}, {-3, 4}, {4, 3}, {0, 2}, {0, -2}, {-1, -1}, {2, -7}, {-5, 1e-12}, {1e-9, 1},
                        {1.7e308, 1.7e308}, {-1.7e308, 1e308}, {1e-310, 3e-310}, {-4e-320, 0}, {5e-324, 5e-324}};

TEST(ComplexSqrt, PrincipalRootInEveryQuadrantAndAtTheEdgesOfRange)
{
    for (const C& z : kSqrtCases) {
        SCOPED_TRACE(::testing::Message() << z);
        expect_close(nml_cplx_sqrt_d({z.real(), z.imag()}), std::sqrt(z), 4e-16);
        // The single twin rounds the double root once.
        const std::complex<float> zf(static_cast<float>(z.real()), static_cast<float>(z.imag()));
        if (std::abs(zf) > 0 && std::isfinite(std::abs(C(zf)))) {
            const C want = std::sqrt(C(zf));
            const nml_cplx_f got = nml_cplx_sqrt_f({zf.real(), zf.imag()});
            EXPECT_NEAR(got.re, want.real(), 2e-7 * std::abs(want));
            EXPECT_NEAR(got.im, want.imag(), 2e-7 * std::abs(want));
        }
    }
    const nml_cplx_d zero = nml_cplx_sqrt_d({0, 0});
    EXPECT_EQ(zero.re, 0.0);
    EXPECT_EQ(zero.im, 0.0);
}

TEST(ComplexDivide, SmithsMethodStaysFiniteWhereTheQuotientIs)
{
    const C cases[][2] = {
        {{1, 2}, {3, 4}},          {{1, 2}, {4, 3}},         {{-7, 0.5}, {0, 2}},    {{3, -1}, {1e-3, 5}},
        {{1e308, 1e308}, {1, 1}},  {{1e308, -1e308}, {2e307, 3e307}}, {{1, 1}, {1e308, 1e308}},
        {{1e-308, 2e-308}, {3e-308, 1e-308}}, {{1e-300, 1e-300}, {1e300, 1e-300}}, {{4e-320, 0}, {1e-10, 0}},
        {{1e-310, 1e-310}, {1e-310, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c[0] << " / " << c[1]);
        const C want = c[0] / c[1];
        const nml_cplx_d got = nml_c_div_d({c[0].real(), c[0].imag()}, {c[1].real(), c[1].imag()});
        if (std::abs(want) < 1e-300) {
            EXPECT_NEAR(got.re, want.real(), 1e-320);
            EXPECT_NEAR(got.im, want.imag(), 1e-320);
        } else {
            expect_close(got, want, 1e-15);
        }
    }
    const nml_cplx_f f = nml_c_div({1, 2}, {3, 4});
    EXPECT_FLOAT_EQ(f.re, 0.44f);
    EXPECT_FLOAT_EQ(f.im, 0.08f);
}

TEST(ComplexDivide, ByZeroPostsAndGivesNan)
{
    nml_test::ErrorCapture capture;
    const nml_cplx_d d = nml_c_div_d({1, 2}, {0, 0});
    const nml_cplx_f f = nml_c_div({1, 2}, {0, -0.0f});
    EXPECT_TRUE(std::isnan(d.re) && std::isnan(d.im));
    EXPECT_TRUE(std::isnan(f.re) && std::isnan(f.im));
    ASSERT_EQ(capture.posted().size(), 2u);
    for (const auto& p : capture.posted()) {
        EXPECT_EQ(p.type, NML_TERMINAL);
        EXPECT_EQ(p.code, 607);
        EXPECT_EQ(p.routine, "nml_c_div");
    }
}

TEST(ComplexFunctions, AgreeWithTheStandardLibrary)
{
    const C zs[] = {{0.5, -1.25}, {-2, 0.75}, {3, 0}, {0, -1}};
    for (const C& z : zs) {
        SCOPED_TRACE(::testing::Message() << z);
        const nml_cplx_d d{z.real(), z.imag()};
        expect_close(nml_cplx_exp_d(d), std::exp(z), 4e-16);
        expect_close(nml_cplx_log_d(d), std::log(z), 4e-16);
        expect_close(nml_cplx_sin_d(d), std::sin(z), 4e-16);
        expect_close(nml_cplx_cos_d(d), std::cos(z), 4e-16);
        expect_close(nml_cplx_mul_d(d, {1.5, -0.25}), z * C(1.5, -0.25), 4e-16);
        EXPECT_DOUBLE_EQ(nml_cplx_abs_d(d), std::abs(z));
        EXPECT_DOUBLE_EQ(nml_cplx_arg_d(d), std::arg(z));
    }
    const nml_cplx_d one = nml_cplx_exp_d({0, 0});
    EXPECT_EQ(one.re, 1.0);
    EXPECT_EQ(one.im, 0.0);
    const nml_cplx_d minus = nml_cplx_exp_d({0, -0.0});
    EXPECT_TRUE(std::signbit(minus.im));  // the imaginary zero passes through
    EXPECT_NEAR(nml_cplx_exp_d({0, std::numbers::pi}).re, -1.0, 1e-15);
    EXPECT_EQ(nml_cplx_arg_d({0, 0}), 0.0);
    EXPECT_EQ(nml_cplx_arg_f({0, 0}), 0.0f);
    const nml_cplx_d log0 = nml_cplx_log_d({0, 0});
    EXPECT_EQ(log0.re, -HUGE_VAL);
    EXPECT_EQ(log0.im, 0.0);
}

TEST(ComplexVectors, FillSwapScaleNorm)
{
    nml_cplx_d x[3] = {{1, 1}, {2, 2}, {3, 3}};
    nml_cplx_d y[3] = {{-1, 0}, {-2, 0}, {-3, 0}};
    int n = 3, minus = -1, plus = 1, two = 2, zero = 0;
    nml_cplx_vec_swap_d(&n, x, &minus, y, &plus);
    // x(3) pairs with y(1), x(2) with y(2), x(1) with y(3).
    EXPECT_EQ(x[2].re, -1);
    EXPECT_EQ(x[1].re, -2);
    EXPECT_EQ(x[0].re, -3);
    EXPECT_EQ(y[0].re, 3);
    EXPECT_EQ(y[2].re, 1);

    nml_cplx_f f[4] = {};
    const nml_cplx_f v{2, -1};
    int two_n = 2;
    nml_cplx_vec_fill_f(&two_n, &v, f, &two);
    EXPECT_EQ(f[0].re, 2);
    EXPECT_EQ(f[2].im, -1);
    EXPECT_EQ(f[1].re, 0);
    nml_cplx_vec_fill_f(&two_n, &v, f + 1, &zero);  // no walk for a stride of 0
    EXPECT_EQ(f[1].re, 0);

    nml_cplx_d s[2] = {{1, 2}, {3, -1}};
    const nml_cplx_d a{0, 1};
    nml_cplx_vec_scale_d(&two_n, &a, s, &plus);
    EXPECT_EQ(s[0].re, -2);
    EXPECT_EQ(s[0].im, 1);
    const double half = 0.5;
    nml_cplx_vec_scale_real_d(&two_n, &half, s, &plus);
    EXPECT_EQ(s[1].re, 0.5);

    const nml_cplx_d v34[2] = {{3, 4}, {0, 0}};
    EXPECT_EQ(nml_cplx_vec_norm2_d(&two_n, v34, &plus), 5.0);
    // Parts near the ends of the range still give the finite norm.
    const nml_cplx_d big[2] = {{3e200, 4e200}, {0, 0}};
    const nml_cplx_d tiny[2] = {{3e-200, 4e-200}, {0, 0}};
    EXPECT_DOUBLE_EQ(nml_cplx_vec_norm2_d(&two_n, big, &plus), 5e200);
    EXPECT_DOUBLE_EQ(nml_cplx_vec_norm2_d(&two_n, tiny, &plus), 5e-200);
    const nml_cplx_f bigf[1] = {{3e30f, 4e30f}};
    int one = 1;
    EXPECT_FLOAT_EQ(nml_cplx_vec_norm2_f(&one, bigf, &plus), 5e30f);
}

}  // namespace
