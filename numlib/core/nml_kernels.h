/* Scalar helpers, strided vector kernels and matrix kernels in float and
   double. Vectors are addressed through a stride; a negative stride stores
   the vector backwards, as in the BLAS. Matrices are column-major with a
   leading dimension. C-compatible. */
#ifndef NML_KERNELS_H
#define NML_KERNELS_H

#ifdef __cplusplus
extern "C" {
#endif

/* a when b < a, else b (so b when either is NaN); the min twins alike. */
double nml_max2_d(double a, double b);
float nml_max2_f(float a, float b);
int nml_max2_i(int a, int b);
double nml_min2_d(double a, double b);
float nml_min2_f(float a, float b);
int nml_min2_i(int a, int b);

/* x to the integer power n (1/x for negative n; 1 for n = 0). */
double nml_pow_int_d(double x, int n);
float nml_pow_int_f(float x, int n);

/* 1 when the first characters agree without regard to case; lengths unused. */
int nml_same_letter(const char* a, int alen, const char* b, int blen);

/* Largest / smallest of n values given after n (nml_f_*: passed as doubles);
   0 for n <= 0. */
double nml_d_vmax(int n, ...);
double nml_d_vmin(int n, ...);
float nml_f_vmax(int n, ...);
float nml_f_vmin(int n, ...);
int nml_i_vmax(int n, ...);
int nml_i_vmin(int n, ...);

double nml_vec_dot_d(int n, const double x[], int incx, const double y[], int incy);
float nml_vec_dot_f(int n, const float x[], int incx, const float y[], int incy);
/* Sum of |x(k)|; 0 for n <= 0 or incx < 1. */
double nml_vec_abs_sum_d(int n, const double x[], int incx);
/* First 1-based position of the largest |x(k)|; 0 for n <= 0, 1 for n = 1 or incx < 1. */
int nml_vec_absmax_index_d(int n, const double x[], int incx);
int nml_vec_absmax_index_f(int n, const float x[], int incx);
/* Euclidean norm, scaled against overflow and underflow. */
double nml_vec_norm2_d(int n, const double x[], int incx);
float nml_vec_norm2_f(int n, const float x[], int incx);
/* y(k) := a*x(k). */
void nml_vec_scale_to_d(int n, double a, const double x[], int incx, double y[], int incy);
void nml_vec_scale_to_f(int n, float a, const float x[], int incx, float y[], int incy);
/* y(k) := x(k); overlapping unit-stride vectors are allowed. */
void nml_vec_copy_d(int n, const double x[], int incx, double y[], int incy);
void nml_vec_copy_f(int n, const float x[], int incx, float y[], int incy);
/* x := c*x + s*y, y := c*y - s*x. */
void nml_vec_rotate_d(int n, double x[], int incx, double y[], int incy, double c, double s);
void nml_vec_rotate_f(int n, float x[], int incx, float y[], int incy, float c, float s);
/* Rotation annihilating b against a: a becomes r, b the reconstruction value. */
void nml_givens_make_d(double* a, double* b, double* c, double* s);
void nml_givens_make_f(float* a, float* b, float* c, float* s);

/* y := alpha*op(a)*x + beta*y, op selected by trans "N", "T" or "C". */
void DGEMV(const char* trans, int trans_len, const int* m, const int* n, const double* alpha,
           const double a[], const int* lda, const double x[], const int* incx,
           const double* beta, double y[], const int* incy);
void SGEMV(const char* trans, int trans_len, const int* m, const int* n, const float* alpha,
           const float a[], const int* lda, const float x[], const int* incx, const float* beta,
           float y[], const int* incy);
/* a := a + alpha*x*y^T on the m x n matrix a. */
void SGER_d(int m, int n, double alpha, const double x[], int incx, const double y[], int incy,
            double a[], int lda);
void SGER(int m, int n, float alpha, const float x[], int incx, const float y[], int incy,
          float a[], int lda);
/* Solves op(a)*z = x in place for the triangular n x n matrix a. */
void nml_tri_solve_d(const char* uplo, const char* trans, const char* diag, int n,
                     const double a[], int lda, double x[], int incx);
void nml_tri_solve_f(const char* uplo, const char* trans, const char* diag, int n,
                     const float a[], int lda, float x[], int incx);

#ifdef __cplusplus
}
#endif

#endif
