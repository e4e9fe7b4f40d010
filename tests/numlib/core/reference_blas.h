// The reference BLAS routines the kernel tests and benchmarks compare with
// (Fortran interface: every argument by address, string lengths appended).
#pragma once

#include <cstddef>

extern "C" {
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
float sdot_(const int* n, const float* x, const int* incx, const float* y, const int* incy);
double dasum_(const int* n, const double* x, const int* incx);
double dnrm2_(const int* n, const double* x, const int* incx);
float snrm2_(const int* n, const float* x, const int* incx);
int idamax_(const int* n, const double* x, const int* incx);
int isamax_(const int* n, const float* x, const int* incx);
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
void scopy_(const int* n, const float* x, const int* incx, float* y, const int* incy);
void dscal_(const int* n, const double* a, double* x, const int* incx);
void sscal_(const int* n, const float* a, float* x, const int* incx);
void daxpy_(const int* n, const double* a, const double* x, const int* incx, double* y, const int* incy);
void drot_(const int* n, double* x, const int* incx, double* y, const int* incy, const double* c, const double* s);
void srot_(const int* n, float* x, const int* incx, float* y, const int* incy, const float* c, const float* s);
void drotg_(double* a, double* b, double* c, double* s);
void srotg_(float* a, float* b, float* c, float* s);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy, std::size_t);
void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a, const int* lda,
            const float* x, const int* incx, const float* beta, float* y, const int* incy, std::size_t);
void dger_(const int* m, const int* n, const double* alpha, const double* x, const int* incx, const double* y,
           const int* incy, double* a, const int* lda);
void sger_(const int* m, const int* n, const float* alpha, const float* x, const int* incx, const float* y,
           const int* incy, float* a, const int* lda);
void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* a, const int* lda,
            double* x, const int* incx, std::size_t, std::size_t, std::size_t);
void strsv_(const char* uplo, const char* trans, const char* diag, const int* n, const float* a, const int* lda,
            float* x, const int* incx, std::size_t, std::size_t, std::size_t);
}
