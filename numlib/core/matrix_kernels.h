// Matrix-vector product, rank-one update and triangular solve on column-major
// matrices, as templates for float and double.
#pragma once

#include "numlib/core/kernels.h"
#include "numlib/core/post_error.h"

namespace nml::detail {

template <class T>
inline void add_scaled_apart(Index n, T w, const T* __restrict x, T* __restrict y)
{
    for (Index i = 0; i < n; ++i) y[i] = w * x[i] + y[i];
}

// y += w*x over n unit-stride elements; vectors that do not overlap take
// the loop the compiler may vectorise.
template <class T>
inline void add_scaled_unit(Index n, T w, const T* x, T* y)
{
    if (x + n <= y || y + n <= x) return add_scaled_apart(n, w, x, y);
    for (Index i = 0; i < n; ++i) y[i] = w * x[i] + y[i];
}

// The checks both kernels share, posted under `name`; false after a post.
inline bool matrix_args_ok(const char* name, int m, int n, int lda, int incx, int incy)
{
    if (m < 0) post_ints(name, kTerminal, 2033, {m});
    else if (n < 0) post_ints(name, kTerminal, 2014, {n});
    else if (lda < m || lda == 0) post_ints(name, kTerminal, 1020, {lda, m});
    else if (incx == 0) post_ints(name, kTerminal, 2015, {incx});
    else if (incy == 0) post_ints(name, kTerminal, 2016, {incy});
    else return true;
    return false;
}

// y := alpha*op(a)*x + beta*y.
template <class T>
void gemv(const char* name, const char* trans, int m, int n, T alpha, const T* a, int lda,
          const T* x, int incx, T beta, T* y, int incy)
{
    if (!matrix_args_ok(name, m, n, lda, incx, incy)) return;
    if (trans == nullptr) {
        nml_err_push_name(name);
        Given(trans, "trans");
        nml_err_pop_name(name);
        return;
    }
    const char t = trans[0];
    const bool plain = t == 'N' || t == 'n';
    if (!plain && t != 'T' && t != 't' && t != 'C' && t != 'c') {
        nml_err_push_name(name);
        nml_err_param_string(1, trans);
        nml_err_post(kTerminal, 1019);
        nml_err_pop_name(name);
        return;
    }
    if (m == 0 || n == 0 || (alpha == T(0) && beta == T(1))) return;
    const int lenx = plain ? n : m;
    const int leny = plain ? m : n;
    const Index ld = lda;
    if (beta != T(1)) {
        Index iy = first_index(leny, incy);
        for (int k = 0; k < leny; ++k, iy += incy) y[iy] = beta == T(0) ? T(0) : beta * y[iy];
    }
    if (alpha == T(0)) return;
    Index jx = first_index(lenx, incx);
    Index jy = first_index(leny, incy);
    if (plain) {
        for (int j = 0; j < n; ++j, jx += incx) {
            const T w = alpha * x[jx];
            const T* col = a + j * ld;
            if (incy == 1) {
                add_scaled_unit<T>(m, w, col, y);
            } else {
                Index iy = jy;
                for (int i = 0; i < m; ++i, iy += incy) y[iy] = w * col[i] + y[iy];
            }
        }
    } else {
        for (int j = 0; j < n; ++j, jy += incy) y[jy] = alpha * dot(m, a + j * ld, 1, x, incx) + y[jy];
    }
}

// a := a + alpha*x*y^T, posted under "SGER".
template <class T>
void ger(int m, int n, T alpha, const T* x, int incx, const T* y, int incy, T* a, int lda)
{
    if (!matrix_args_ok("SGER", m, n, lda, incx, incy)) return;
    if (m == 0 || n == 0 || alpha == T(0)) return;
    const Index ld = lda;
    Index jy = first_index(n, incy);
    const Index ix0 = first_index(m, incx);
    for (int j = 0; j < n; ++j, jy += incy) {
        const T d = alpha * y[jy];
        T* col = a + j * ld;
        if (incx == 1) {
            add_scaled_unit<T>(m, d, x, col);
        } else {
            Index ix = ix0;
            for (int i = 0; i < m; ++i, ix += incx) col[i] = d * x[ix] + col[i];
        }
    }
}

// Solves op(a)*z = x for triangular a and overwrites x with z.
template <class T>
void tri_solve(const char* uplo, const char* trans, const char* diag, int n, const T* a, int lda,
               T* x, int incx)
{
    if (n <= 0) return;
    const bool upper = uplo[0] == 'U' || uplo[0] == 'u';
    const bool transposed = trans[0] == 'T' || trans[0] == 't' || trans[0] == 'C' || trans[0] == 'c';
    const bool unit = !(diag[0] == 'N' || diag[0] == 'n');
    const Index ld = lda;
    const Index x0 = first_index(n, incx);
    auto at = [&](Index i) -> T& { return x[x0 + i * incx]; };
    // Dot products of solved components run on the sub-vector starting at
    // component `from`, stored with the same stride (the far end for a
    // negative one).
    auto sub = [&](Index from, int count) { return x + x0 + (incx < 0 ? (from + count - 1) : from) * incx; };
    // Empty sums never form their (possibly out-of-range) addresses.
    if (upper == transposed) {
        // Forward: i = 0..n-1, sum over k < i.
        for (Index i = 0; i < n; ++i) {
            const int cnt = static_cast<int>(i);
            const T s = cnt == 0 ? T(0)
                        : upper ? dot(cnt, a + i * ld, 1, sub(0, cnt), incx)
                                : dot(cnt, a + i, lda, sub(0, cnt), incx);
            T v = at(i) - s;
            if (!unit) v = v / a[i + i * ld];
            at(i) = v;
        }
    } else {
        for (Index i = n - 1; i >= 0; --i) {
            const int cnt = static_cast<int>(n - 1 - i);
            const T s = cnt == 0 ? T(0)
                        : upper ? dot(cnt, a + i + (i + 1) * ld, lda, sub(i + 1, cnt), incx)
                                : dot(cnt, a + (i + 1) + i * ld, 1, sub(i + 1, cnt), incx);
            T v = at(i) - s;
            if (!unit) v = v / a[i + i * ld];
            at(i) = v;
        }
    }
}

}  // namespace nml::detail
