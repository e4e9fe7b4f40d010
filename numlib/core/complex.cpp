// Complex value and vector operations. Both precisions run the double
// formulas; the single ones round each part of the result once.
#include "numlib/core/nml_complex.h"

#include "numlib/core/complex_math.h"
#include "numlib/core/kernels.h"
#include "numlib/core/post_error.h"

#include <cmath>

using namespace nml::detail;

namespace {

Cd wide(nml_cplx_f z) { return {z.re, z.im}; }
Cd wide(nml_cplx_d z) { return {z.re, z.im}; }
nml_cplx_f to_f(Cd z) { return {static_cast<float>(z.re), static_cast<float>(z.im)}; }
nml_cplx_d to_d(Cd z) { return {z.re, z.im}; }

Cd mul(Cd z, Cd w) { return {z.re * w.re - z.im * w.im, z.re * w.im + w.re * z.im}; }

// Division with the zero-divisor report; `nan` is the precision's NaN.
Cd divide(Cd z, Cd w, double nan)
{
    if (w.re == 0.0 && w.im == 0.0) {
        nml_err_push_name("nml_c_div");
        nml_err_post(kTerminal, 607);
        nml_err_pop_name("nml_c_div");
        return {nan, nan};
    }
    return smith_div(z, w);
}

template <class T>
double sqrt_threshold()
{
    const double t1 = std::pow(10.0, static_cast<double>(machine<T>(5)));
    return std::sqrt(static_cast<double>(machine<T>(4))) / t1;
}

double arg(Cd z) { return (z.re != 0.0 || z.im != 0.0) ? std::atan2(z.im, z.re) : 0.0; }

Cd log(Cd z) { return {std::log(std::hypot(z.re, z.im)), arg(z)}; }

Cd exp(Cd z)
{
    const double c = z.re != 0.0 ? std::exp(z.re) : 1.0;
    if (z.im == 0.0) return {c, z.im};
    return {c * std::cos(z.im), c * std::sin(z.im)};
}

Cd sin(Cd z) { return {std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)}; }
Cd cos(Cd z) { return {std::cos(z.re) * std::cosh(z.im), -std::sin(z.re) * std::sinh(z.im)}; }

template <class E>
void vec_fill(int n, E value, E* x, int incx)
{
    if (n <= 0 || incx < 1) return;
    for (Index k = 0, i = 0; k < n; ++k, i += incx) x[i] = value;
}

template <class E>
void vec_swap(int n, E* x, int incx, E* y, int incy)
{
    if (n <= 0) return;
    Index ix = first_index(n, incx);
    Index iy = first_index(n, incy);
    for (int k = 0; k < n; ++k, ix += incx, iy += incy) {
        const E t = x[ix];
        x[ix] = y[iy];
        y[iy] = t;
    }
}

template <class E, class F>
void vec_scale(int n, int incx, E* x, F scale)
{
    if (n <= 0 || incx <= 0) return;
    for (Index k = 0, i = 0; k < n; ++k, i += incx) x[i] = scale(x[i]);
}

template <class T, class E>
T vec_norm2(int n, const E* x, int incx)
{
    if (n <= 0) return T(0);
    const Index step = incx < 0 ? -static_cast<Index>(incx) : incx;
    T sum = T(0);
    for (Index k = 0, i = 0; k < n; ++k, i += step) sum += x[i].re * x[i].re + x[i].im * x[i].im;
    if (std::isfinite(sum) && sum >= machine<T>(1) / machine<T>(4)) return std::sqrt(sum);
    // Squares overflowed or fell into the subnormals: sum them relative to
    // the largest part.
    T big = T(0);
    for (Index k = 0, i = 0; k < n; ++k, i += step) big = std::fmax(big, std::fmax(std::fabs(x[i].re), std::fabs(x[i].im)));
    if (big == T(0) || !std::isfinite(big)) return big;
    sum = T(0);
    for (Index k = 0, i = 0; k < n; ++k, i += step) {
        const T a = x[i].re / big;
        const T b = x[i].im / big;
        sum += a * a + b * b;
    }
    return big * std::sqrt(sum);
}

}  // namespace

extern "C" {

nml_cplx_f nml_cplx_neg_f(nml_cplx_f z) { return {-z.re, -z.im}; }
nml_cplx_d nml_cplx_neg_d(nml_cplx_d z) { return {-z.re, -z.im}; }
nml_cplx_f nml_cplx_add_f(nml_cplx_f z, nml_cplx_f w) { return to_f({wide(z).re + w.re, wide(z).im + w.im}); }
nml_cplx_d nml_cplx_add_d(nml_cplx_d z, nml_cplx_d w) { return {z.re + w.re, z.im + w.im}; }
nml_cplx_f nml_cplx_sub_f(nml_cplx_f z, nml_cplx_f w) { return to_f({wide(z).re - w.re, wide(z).im - w.im}); }
nml_cplx_d nml_cplx_sub_d(nml_cplx_d z, nml_cplx_d w) { return {z.re - w.re, z.im - w.im}; }
nml_cplx_f nml_cplx_mul_f(nml_cplx_f z, nml_cplx_f w) { return to_f(mul(wide(z), wide(w))); }
nml_cplx_d nml_cplx_mul_d(nml_cplx_d z, nml_cplx_d w) { return to_d(mul(wide(z), wide(w))); }
nml_cplx_f nml_c_div(nml_cplx_f z, nml_cplx_f w) { return to_f(divide(wide(z), wide(w), machine<float>(6))); }
nml_cplx_d nml_c_div_d(nml_cplx_d z, nml_cplx_d w) { return to_d(divide(wide(z), wide(w), machine<double>(6))); }
int nml_cplx_equal_f(nml_cplx_f z, nml_cplx_f w) { return z.re == w.re && z.im == w.im; }
int nml_cplx_equal_d(nml_cplx_d z, nml_cplx_d w) { return z.re == w.re && z.im == w.im; }
nml_cplx_f nml_cplx_make_f(float re, float im) { return {re, im}; }
nml_cplx_d nml_cplx_make_d(double re, double im) { return {re, im}; }
nml_cplx_f nml_cplx_from_double_f(double re, double im) { return to_f({re, im}); }
nml_cplx_d nml_cplx_from_float_d(float re, float im) { return {re, im}; }
float nml_cplx_real_f(nml_cplx_f z) { return z.re; }
double nml_cplx_real_d(nml_cplx_d z) { return z.re; }
float nml_cplx_imag_f(nml_cplx_f z) { return z.im; }
double nml_cplx_imag_d(nml_cplx_d z) { return z.im; }
nml_cplx_f nml_cplx_conj_f(nml_cplx_f z) { return {z.re, -z.im}; }
nml_cplx_d nml_cplx_conj_d(nml_cplx_d z) { return {z.re, -z.im}; }
float nml_cplx_abs_f(nml_cplx_f z) { return static_cast<float>(std::hypot(double{z.re}, double{z.im})); }
double nml_cplx_abs_d(nml_cplx_d z) { return std::hypot(z.re, z.im); }
float nml_cplx_arg_f(nml_cplx_f z) { return static_cast<float>(arg(wide(z))); }
double nml_cplx_arg_d(nml_cplx_d z) { return arg(wide(z)); }
nml_cplx_f nml_cplx_sqrt_f(nml_cplx_f z) { return to_f(principal_sqrt(wide(z), sqrt_threshold<float>())); }
nml_cplx_d nml_cplx_sqrt_d(nml_cplx_d z) { return to_d(principal_sqrt(wide(z), sqrt_threshold<double>())); }
nml_cplx_f nml_cplx_log_f(nml_cplx_f z) { return to_f(log(wide(z))); }
nml_cplx_d nml_cplx_log_d(nml_cplx_d z) { return to_d(log(wide(z))); }
nml_cplx_f nml_cplx_exp_f(nml_cplx_f z) { return to_f(exp(wide(z))); }
nml_cplx_d nml_cplx_exp_d(nml_cplx_d z) { return to_d(exp(wide(z))); }
nml_cplx_f nml_cplx_sin_f(nml_cplx_f z) { return to_f(sin(wide(z))); }
nml_cplx_d nml_cplx_sin_d(nml_cplx_d z) { return to_d(sin(wide(z))); }
nml_cplx_f nml_cplx_cos_f(nml_cplx_f z) { return to_f(cos(wide(z))); }
nml_cplx_d nml_cplx_cos_d(nml_cplx_d z) { return to_d(cos(wide(z))); }

void nml_cplx_vec_fill_f(const int* n, const nml_cplx_f* value, nml_cplx_f x[], const int* incx)
{
    vec_fill(*n, *value, x, *incx);
}
void nml_cplx_vec_fill_d(const int* n, const nml_cplx_d* value, nml_cplx_d x[], const int* incx)
{
    vec_fill(*n, *value, x, *incx);
}
void nml_cplx_vec_swap_f(const int* n, nml_cplx_f x[], const int* incx, nml_cplx_f y[], const int* incy)
{
    vec_swap(*n, x, *incx, y, *incy);
}
void nml_cplx_vec_swap_d(const int* n, nml_cplx_d x[], const int* incx, nml_cplx_d y[], const int* incy)
{
    vec_swap(*n, x, *incx, y, *incy);
}
void nml_cplx_vec_scale_f(const int* n, const nml_cplx_f* a, nml_cplx_f x[], const int* incx)
{
    const Cd s = wide(*a);
    vec_scale(*n, *incx, x, [s](nml_cplx_f v) { return to_f(mul(s, wide(v))); });
}
void nml_cplx_vec_scale_d(const int* n, const nml_cplx_d* a, nml_cplx_d x[], const int* incx)
{
    const Cd s = wide(*a);
    vec_scale(*n, *incx, x, [s](nml_cplx_d v) { return to_d(mul(s, wide(v))); });
}
void nml_cplx_vec_scale_real_f(const int* n, const float* a, nml_cplx_f x[], const int* incx)
{
    const float s = *a;
    vec_scale(*n, *incx, x, [s](nml_cplx_f v) { return nml_cplx_f{s * v.re, s * v.im}; });
}
void nml_cplx_vec_scale_real_d(const int* n, const double* a, nml_cplx_d x[], const int* incx)
{
    const double s = *a;
    vec_scale(*n, *incx, x, [s](nml_cplx_d v) { return nml_cplx_d{s * v.re, s * v.im}; });
}
float nml_cplx_vec_norm2_f(const int* n, const nml_cplx_f x[], const int* incx)
{
    return vec_norm2<float>(*n, x, *incx);
}
double nml_cplx_vec_norm2_d(const int* n, const nml_cplx_d x[], const int* incx)
{
    return vec_norm2<double>(*n, x, *incx);
}

}  // extern "C"
