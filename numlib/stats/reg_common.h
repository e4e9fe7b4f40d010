// What the regression routines share: the kernels and message slots of each
// precision, 1-based column-major views, and the routine-stack helpers.
#pragma once

#include "numlib/core/kernels.h"
#include "numlib/core/nml_error.h"
#include "numlib/core/nml_kernels.h"
#include "numlib/stats/error_rank.h"

namespace nml::regress {

using nml::detail::Index;
using nml::detail::machine;

template <class T>
struct Prec;

template <>
struct Prec<double> {
    static void Param(int slot, double v) { nml_err_param_double(slot, v); }
    static void Tri_Solve(const char* trans, const char* diag, int n, const double* a, int lda,
                          double* x)
    {
        nml_tri_solve_d("UPPER", trans, diag, n, a, lda, x, 1);
    }
    static void Ger(int m, int n, const double* x, int incx, const double* y, int incy, double* a,
                    int lda)
    {
        SGER_d(m, n, 1.0, x, incx, y, incy, a, lda);
    }
};

template <>
struct Prec<float> {
    static void Param(int slot, float v) { nml_err_param_float(slot, v); }
    static void Tri_Solve(const char* trans, const char* diag, int n, const float* a, int lda,
                          float* x)
    {
        nml_tri_solve_f("UPPER", trans, diag, n, a, lda, x, 1);
    }
    static void Ger(int m, int n, const float* x, int incx, const float* y, int incy, float* a,
                    int lda)
    {
        SGER(m, n, 1.0f, x, incx, y, incy, a, lda);
    }
};

// Column-major matrix with 1-based indices and leading dimension ld.
template <class T>
struct Mat1 {
    T* p;
    Index ld;
    T& operator()(Index i, Index j) const { return p[(i - 1) + (j - 1) * ld]; }
    T* at(Index i, Index j) const { return p + (i - 1) + (j - 1) * ld; }
};

// A type that stops the work: FATAL, TERMINAL or worse, but not the
// immediate warning.
inline bool failed(int type) { return stats::Failed(type); }
inline bool failed_here() { return failed(nml_err_type_at_level(0)); }

// Runs work() with name pushed on the routine stack (no destructors: a
// trapped signal may leave by a long jump).
template <class Work>
void named(const char* name, Work work)
{
    nml_err_push_name(name);
    work();
    nml_err_pop_name(name);
}

}  // namespace nml::regress
