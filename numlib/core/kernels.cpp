// C entry points of the vector and matrix kernels.
#include "numlib/core/nml_kernels.h"

#include "numlib/core/kernels.h"
#include "numlib/core/matrix_kernels.h"
#include "numlib/core/post_error.h"

#include <cctype>

namespace nml::detail {

NML_HOT_CLONES double norm2_run(int n, const double* x, int incx) { return norm2_body(n, x, incx); }
NML_HOT_CLONES float norm2_run(int n, const float* x, int incx) { return norm2_body(n, x, incx); }

NML_HOT_CLONES void gemv_run(const char* name, const char* trans, int m, int n, double alpha, const double* a,
                             int lda, const double* x, int incx, double beta, double* y, int incy)
{
    gemv_body(name, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}
NML_HOT_CLONES void gemv_run(const char* name, const char* trans, int m, int n, float alpha, const float* a,
                             int lda, const float* x, int incx, float beta, float* y, int incy)
{
    gemv_body(name, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}
NML_HOT_CLONES void ger_run(int m, int n, double alpha, const double* x, int incx, const double* y, int incy,
                            double* a, int lda)
{
    ger_body(m, n, alpha, x, incx, y, incy, a, lda);
}
NML_HOT_CLONES void ger_run(int m, int n, float alpha, const float* x, int incx, const float* y, int incy,
                            float* a, int lda)
{
    ger_body(m, n, alpha, x, incx, y, incy, a, lda);
}
NML_HOT_CLONES void tri_solve_run(const char* uplo, const char* trans, const char* diag, int n, const double* a,
                                  int lda, double* x, int incx)
{
    tri_solve_body(uplo, trans, diag, n, a, lda, x, incx);
}
NML_HOT_CLONES void tri_solve_run(const char* uplo, const char* trans, const char* diag, int n, const float* a,
                                  int lda, float* x, int incx)
{
    tri_solve_body(uplo, trans, diag, n, a, lda, x, incx);
}

}  // namespace nml::detail

using namespace nml::detail;

namespace {

// The three mode texts of the triangular solve; false after posting.
bool Mode_Texts_Given(const char* routine, const char* uplo, const char* trans, const char* diag)
{
    if (uplo != nullptr && trans != nullptr && diag != nullptr) return true;
    nml_err_push_name(routine);
    if (Given(uplo, "uplo") && Given(trans, "trans")) Given(diag, "diag");
    nml_err_pop_name(routine);
    return false;
}

}  // namespace

extern "C" {

double nml_max2_d(double a, double b) { return b < a ? a : b; }
float nml_max2_f(float a, float b) { return b < a ? a : b; }
int nml_max2_i(int a, int b) { return b < a ? a : b; }
double nml_min2_d(double a, double b) { return b > a ? a : b; }
float nml_min2_f(float a, float b) { return b > a ? a : b; }
int nml_min2_i(int a, int b) { return b > a ? a : b; }

double nml_pow_int_d(double x, int n) { return pow_int(x, n); }
float nml_pow_int_f(float x, int n) { return pow_int(x, n); }

int nml_same_letter(const char* a, int, const char* b, int)
{
    return std::toupper(static_cast<unsigned char>(a[0])) == std::toupper(static_cast<unsigned char>(b[0]));
}

NML_HOT_CLONES double nml_vec_dot_d(int n, const double x[], int incx, const double y[], int incy)
{
    return dot(n, x, incx, y, incy);
}
NML_HOT_CLONES float nml_vec_dot_f(int n, const float x[], int incx, const float y[], int incy)
{
    return dot(n, x, incx, y, incy);
}
NML_HOT_CLONES double nml_vec_abs_sum_d(int n, const double x[], int incx) { return abs_sum(n, x, incx); }
NML_HOT_CLONES int nml_vec_absmax_index_d(int n, const double x[], int incx) { return absmax_index(n, x, incx); }
NML_HOT_CLONES int nml_vec_absmax_index_f(int n, const float x[], int incx) { return absmax_index(n, x, incx); }
double nml_vec_norm2_d(int n, const double x[], int incx) { return norm2(n, x, incx); }
float nml_vec_norm2_f(int n, const float x[], int incx) { return norm2(n, x, incx); }

NML_HOT_CLONES void nml_vec_scale_to_d(int n, double a, const double x[], int incx, double y[], int incy)
{
    scale_to(n, a, x, incx, y, incy);
}
NML_HOT_CLONES void nml_vec_scale_to_f(int n, float a, const float x[], int incx, float y[], int incy)
{
    scale_to(n, a, x, incx, y, incy);
}
void nml_vec_copy_d(int n, const double x[], int incx, double y[], int incy) { copy(n, x, incx, y, incy); }
void nml_vec_copy_f(int n, const float x[], int incx, float y[], int incy) { copy(n, x, incx, y, incy); }
NML_HOT_CLONES void nml_vec_rotate_d(int n, double x[], int incx, double y[], int incy, double c, double s)
{
    rotate(n, x, incx, y, incy, c, s);
}
NML_HOT_CLONES void nml_vec_rotate_f(int n, float x[], int incx, float y[], int incy, float c, float s)
{
    rotate(n, x, incx, y, incy, c, s);
}
void nml_givens_make_d(double* a, double* b, double* c, double* s) { givens_make(a, b, c, s); }
void nml_givens_make_f(float* a, float* b, float* c, float* s) { givens_make(a, b, c, s); }

void DGEMV(const char* trans, int, const int* m, const int* n, const double* alpha, const double a[],
           const int* lda, const double x[], const int* incx, const double* beta, double y[],
           const int* incy)
{
    gemv("DGEMV ", trans, *m, *n, *alpha, a, *lda, x, *incx, *beta, y, *incy);
}
void SGEMV(const char* trans, int, const int* m, const int* n, const float* alpha, const float a[],
           const int* lda, const float x[], const int* incx, const float* beta, float y[],
           const int* incy)
{
    gemv("SGEMV ", trans, *m, *n, *alpha, a, *lda, x, *incx, *beta, y, *incy);
}
void SGER_d(int m, int n, double alpha, const double x[], int incx, const double y[], int incy,
            double a[], int lda)
{
    ger(m, n, alpha, x, incx, y, incy, a, lda);
}
void SGER(int m, int n, float alpha, const float x[], int incx, const float y[], int incy, float a[],
          int lda)
{
    ger(m, n, alpha, x, incx, y, incy, a, lda);
}
void nml_tri_solve_d(const char* uplo, const char* trans, const char* diag, int n, const double a[],
                     int lda, double x[], int incx)
{
    if (Mode_Texts_Given("nml_tri_solve_d", uplo, trans, diag)) tri_solve(uplo, trans, diag, n, a, lda, x, incx);
}
void nml_tri_solve_f(const char* uplo, const char* trans, const char* diag, int n, const float a[],
                     int lda, float x[], int incx)
{
    if (Mode_Texts_Given("nml_tri_solve_f", uplo, trans, diag)) tri_solve(uplo, trans, diag, n, a, lda, x, incx);
}

}  // extern "C"
