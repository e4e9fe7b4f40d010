/* Complex numbers in single and double precision, passed and returned by
   value, and a few operations on strided complex vectors. Single-precision
   operations evaluate in double and round each part once. C-compatible. */
#ifndef NML_COMPLEX_H
#define NML_COMPLEX_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nml_cplx_f {
    float re;
    float im;
} nml_cplx_f;

typedef struct nml_cplx_d {
    double re;
    double im;
} nml_cplx_d;

typedef nml_cplx_f cplx_f;

nml_cplx_f nml_cplx_neg_f(nml_cplx_f z);
nml_cplx_d nml_cplx_neg_d(nml_cplx_d z);
nml_cplx_f nml_cplx_add_f(nml_cplx_f z, nml_cplx_f w);
nml_cplx_d nml_cplx_add_d(nml_cplx_d z, nml_cplx_d w);
nml_cplx_f nml_cplx_sub_f(nml_cplx_f z, nml_cplx_f w);
nml_cplx_d nml_cplx_sub_d(nml_cplx_d z, nml_cplx_d w);
nml_cplx_f nml_cplx_mul_f(nml_cplx_f z, nml_cplx_f w);
nml_cplx_d nml_cplx_mul_d(nml_cplx_d z, nml_cplx_d w);
/* z / w by Smith's method; w = 0 posts TERMINAL 607 under "nml_c_div" and
   gives NaN in both parts. */
nml_cplx_f nml_c_div(nml_cplx_f z, nml_cplx_f w);
nml_cplx_d nml_c_div_d(nml_cplx_d z, nml_cplx_d w);
int nml_cplx_equal_f(nml_cplx_f z, nml_cplx_f w);
int nml_cplx_equal_d(nml_cplx_d z, nml_cplx_d w);
nml_cplx_f nml_cplx_make_f(float re, float im);
nml_cplx_d nml_cplx_make_d(double re, double im);
nml_cplx_f nml_cplx_from_double_f(double re, double im);
nml_cplx_d nml_cplx_from_float_d(float re, float im);
float nml_cplx_real_f(nml_cplx_f z);
double nml_cplx_real_d(nml_cplx_d z);
float nml_cplx_imag_f(nml_cplx_f z);
double nml_cplx_imag_d(nml_cplx_d z);
nml_cplx_f nml_cplx_conj_f(nml_cplx_f z);
nml_cplx_d nml_cplx_conj_d(nml_cplx_d z);
float nml_cplx_abs_f(nml_cplx_f z);
double nml_cplx_abs_d(nml_cplx_d z);
/* atan2(im, re), 0 for z = 0. */
float nml_cplx_arg_f(nml_cplx_f z);
double nml_cplx_arg_d(nml_cplx_d z);
/* The principal square root. */
nml_cplx_f nml_cplx_sqrt_f(nml_cplx_f z);
nml_cplx_d nml_cplx_sqrt_d(nml_cplx_d z);
nml_cplx_f nml_cplx_log_f(nml_cplx_f z);
nml_cplx_d nml_cplx_log_d(nml_cplx_d z);
nml_cplx_f nml_cplx_exp_f(nml_cplx_f z);
nml_cplx_d nml_cplx_exp_d(nml_cplx_d z);
nml_cplx_f nml_cplx_sin_f(nml_cplx_f z);
nml_cplx_d nml_cplx_sin_d(nml_cplx_d z);
nml_cplx_f nml_cplx_cos_f(nml_cplx_f z);
nml_cplx_d nml_cplx_cos_d(nml_cplx_d z);

/* Vector operations; every argument by address, elements 1, 1 + inc, ... */
void nml_cplx_vec_fill_f(const int* n, const nml_cplx_f* value, nml_cplx_f x[], const int* incx);
void nml_cplx_vec_fill_d(const int* n, const nml_cplx_d* value, nml_cplx_d x[], const int* incx);
void nml_cplx_vec_swap_f(const int* n, nml_cplx_f x[], const int* incx, nml_cplx_f y[], const int* incy);
void nml_cplx_vec_swap_d(const int* n, nml_cplx_d x[], const int* incx, nml_cplx_d y[], const int* incy);
void nml_cplx_vec_scale_f(const int* n, const nml_cplx_f* a, nml_cplx_f x[], const int* incx);
void nml_cplx_vec_scale_d(const int* n, const nml_cplx_d* a, nml_cplx_d x[], const int* incx);
void nml_cplx_vec_scale_real_f(const int* n, const float* a, nml_cplx_f x[], const int* incx);
void nml_cplx_vec_scale_real_d(const int* n, const double* a, nml_cplx_d x[], const int* incx);
/* Euclidean norm, scaled when the plain sum of squares over- or underflows. */
float nml_cplx_vec_norm2_f(const int* n, const nml_cplx_f x[], const int* incx);
double nml_cplx_vec_norm2_d(const int* n, const nml_cplx_d x[], const int* incx);

#ifdef __cplusplus
}
#endif

#endif
