/* Vector kernels of the band solvers. Callable from C. */
#ifndef NML_FIT_KERNELS_H
#define NML_FIT_KERNELS_H

#ifdef __cplusplus
extern "C" {
#endif

/* y(i) := y(i) + a*x(i) for n pairs; a negative stride starts at the far end. */
void nml_vec_add_scaled_d(int n, double a, const double x[], int incx, double y[], int incy);
void nml_vec_add_scaled_f(int n, float a, const float x[], int incx, float y[], int incy);
/* Sum of |x(1 + i*incx)|, i = 0 .. n-1; 0 for n <= 0 or incx < 1. */
float nml_vec_abs_sum_f(int n, const float x[], int incx);

#ifdef __cplusplus
}
#endif

#endif
