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

// y += w0*c0 + w1*c1 + w2*c2 + w3*c3 in that order per element, for the four
// columns starting at c (leading dimension ld) that y does not overlap.
template <class T>
inline void add_scaled4(Index m, T w0, T w1, T w2, T w3, const T* __restrict c, Index ld, T* __restrict y)
{
    const T* __restrict c0 = c;
    const T* __restrict c1 = c + ld;
    const T* __restrict c2 = c + 2 * ld;
    const T* __restrict c3 = c + 3 * ld;
    for (Index i = 0; i < m; ++i) y[i] = w3 * c3[i] + (w2 * c2[i] + (w1 * c1[i] + (w0 * c0[i] + y[i])));
}

// The dot products of x with the four columns starting at c (leading
// dimension ld), each summed exactly as dot() sums it (eight partial sums),
// in one pass over x.
template <class T>
inline void dot4(int m, const T* c, Index ld, const T* x, T* out)
{
    typedef T V __attribute__((vector_size(8 * sizeof(T))));
    V s0 = {}, s1 = {}, s2 = {}, s3 = {};
    const Index mm = m;
    Index i = 0;
    for (; i + 8 <= mm; i += 8) {
        V xv, c0, c1, c2, c3;
        load_lanes(xv, x + i, 1);
        load_lanes(c0, c + i, 1);
        load_lanes(c1, c + ld + i, 1);
        load_lanes(c2, c + 2 * ld + i, 1);
        load_lanes(c3, c + 3 * ld + i, 1);
        s0 = c0 * xv + s0;
        s1 = c1 * xv + s1;
        s2 = c2 * xv + s2;
        s3 = c3 * xv + s3;
    }
    const V* sums[4] = {&s0, &s1, &s2, &s3};
    for (int j = 0; j < 4; ++j) {
        const V& s = *sums[j];
        T sum = ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
        for (Index r = i; r < mm; ++r) sum = c[j * ld + r] * x[r] + sum;
        out[j] = sum;
    }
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
void gemv_body(const char* name, const char* trans, int m, int n, T alpha, const T* a, int lda,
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
        int j = 0;
        // Four columns per pass over y when y lies outside a: each y(i) still
        // takes the four products one after another, as column by column.
        const T* a_end = a + (n - 1) * ld + m;
        if (incy == 1 && (y + m <= a || a_end <= y)) {
            for (; j + 4 <= n; j += 4, jx += 4 * static_cast<Index>(incx)) {
                const T w0 = alpha * x[jx];
                const T w1 = alpha * x[jx + incx];
                const T w2 = alpha * x[jx + 2 * static_cast<Index>(incx)];
                const T w3 = alpha * x[jx + 3 * static_cast<Index>(incx)];
                add_scaled4(m, w0, w1, w2, w3, a + j * ld, ld, y);
            }
        }
        for (; j < n; ++j, jx += incx) {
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
        int j = 0;
        if (incx == 1)
            for (; j + 4 <= n; j += 4) {
                T d[4];
                dot4(m, a + j * ld, ld, x, d);
                for (int k = 0; k < 4; ++k, jy += incy) y[jy] = alpha * d[k] + y[jy];
            }
        for (; j < n; ++j, jy += incy) y[jy] = alpha * dot(m, a + j * ld, 1, x, incx) + y[jy];
    }
}

// a := a + alpha*x*y^T, posted under "SGER".
template <class T>
void ger_body(int m, int n, T alpha, const T* x, int incx, const T* y, int incy, T* a, int lda)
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
void tri_solve_body(const char* uplo, const char* trans, const char* diag, int n, const T* a, int lda,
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
    if (!transposed) {
        // Column by column, so that a is walked down its columns: each solved
        // component is removed from the rest at once.
        const bool unit_stride = incx == 1;
        if (upper) {
            for (Index j = n - 1; j >= 0; --j) {
                T v = at(j);
                if (!unit) v = v / a[j + j * ld];
                at(j) = v;
                const T w = -v;
                const T* col = a + j * ld;
                if (unit_stride) add_scaled_unit<T>(j, w, col, x);
                else
                    for (Index i = 0; i < j; ++i) at(i) = w * col[i] + at(i);
            }
        } else {
            for (Index j = 0; j < n; ++j) {
                T v = at(j);
                if (!unit) v = v / a[j + j * ld];
                at(j) = v;
                const T w = -v;
                const T* col = a + j * ld;
                if (unit_stride) add_scaled_unit<T>(n - 1 - j, w, col + j + 1, x + j + 1);
                else
                    for (Index i = j + 1; i < n; ++i) at(i) = w * col[i] + at(i);
            }
        }
        return;
    }
    if (!upper) {
        // Backward: i = n-1..0, sum over k > i down column i.
        for (Index i = n - 1; i >= 0; --i) {
            const int cnt = static_cast<int>(n - 1 - i);
            const T s = cnt == 0 ? T(0) : dot(cnt, a + (i + 1) + i * ld, 1, sub(i + 1, cnt), incx);
            T v = at(i) - s;
            if (!unit) v = v / a[i + i * ld];
            at(i) = v;
        }
        return;
    }
    // Forward: i = 0..n-1, sum over k < i down column i.
    for (Index i = 0; i < n; ++i) {
        const int cnt = static_cast<int>(i);
        const T s = cnt == 0 ? T(0) : dot(cnt, a + i * ld, 1, sub(0, cnt), incx);
        T v = at(i) - s;
        if (!unit) v = v / a[i + i * ld];
        at(i) = v;
    }
}

// The kernels above built for the processor at hand (kernels.cpp), so that
// every caller of the templates below gets the AVX2/AVX-512 loops.
void gemv_run(const char* name, const char* trans, int m, int n, double alpha, const double* a, int lda,
              const double* x, int incx, double beta, double* y, int incy);
void gemv_run(const char* name, const char* trans, int m, int n, float alpha, const float* a, int lda,
              const float* x, int incx, float beta, float* y, int incy);
void ger_run(int m, int n, double alpha, const double* x, int incx, const double* y, int incy, double* a, int lda);
void ger_run(int m, int n, float alpha, const float* x, int incx, const float* y, int incy, float* a, int lda);
void tri_solve_run(const char* uplo, const char* trans, const char* diag, int n, const double* a, int lda,
                   double* x, int incx);
void tri_solve_run(const char* uplo, const char* trans, const char* diag, int n, const float* a, int lda,
                   float* x, int incx);

template <class T>
void gemv(const char* name, const char* trans, int m, int n, T alpha, const T* a, int lda, const T* x, int incx,
          T beta, T* y, int incy)
{
    gemv_run(name, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

template <class T>
void ger(int m, int n, T alpha, const T* x, int incx, const T* y, int incy, T* a, int lda)
{
    ger_run(m, n, alpha, x, incx, y, incy, a, lda);
}

template <class T>
void tri_solve(const char* uplo, const char* trans, const char* diag, int n, const T* a, int lda, T* x, int incx)
{
    tri_solve_run(uplo, trans, diag, n, a, lda, x, incx);
}

}  // namespace nml::detail
