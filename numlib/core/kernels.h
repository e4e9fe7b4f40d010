// Vector kernels as templates for float and double; the float twins sum in
// float. Vectors are strided; a negative stride stores the vector backwards
// (element 1 at the far end), as in the BLAS.
#pragma once

#include "numlib/core/machine_tables.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace nml::detail {

using Index = std::ptrdiff_t;

// Array index of element 1 of an n-vector with stride inc.
inline Index first_index(int n, int inc)
{
    return inc < 0 ? static_cast<Index>(1 - static_cast<Index>(n)) * inc : 0;
}

template <class T>
T machine(int i);
template <>
inline double machine<double>(int i)
{
    return kDoubleMachine[i - 1];
}
template <>
inline float machine<float>(int i)
{
    return kFloatMachine[i - 1];
}

template <class T>
T pow_int(T x, int n)
{
    // The magnitude in 64 bits, so that INT_MIN does not overflow.
    std::int64_t m = n < 0 ? -static_cast<std::int64_t>(n) : n;
    const T b = n < 0 ? T(1) / x : x;
    const T s = b * b;
    switch (m) {
    case 0: return T(1);
    case 1: return b;
    case 2: return s;
    case 3: return b * s;
    case 4: return s * s;
    case 5: return s * (b * s);
    case 6: return s * (s * s);
    default: break;
    }
    T r = T(1);
    T p = b;
    for (;;) {
        if (m & 1) r = r * p;
        if (m < 2) break;
        p = p * p;
        m /= 2;
    }
    return r;
}

template <class T>
T dot(int n, const T* x, int incx, const T* y, int incy)
{
    if (n <= 0) return T(0);
    if (incx == 1 && incy == 1) {
        // Eight partial sums break the dependency chain so the loop vectorises.
        T s[8] = {};
        const Index nn = n;
        Index i = 0;
        for (; i + 8 <= nn; i += 8)
            for (int k = 0; k < 8; ++k) s[k] = x[i + k] * y[i + k] + s[k];
        T sum = ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
        for (; i < nn; ++i) sum = x[i] * y[i] + sum;
        return sum;
    }
    T sum = T(0);
    Index ix = first_index(n, incx);
    Index iy = first_index(n, incy);
    for (int k = 0; k < n; ++k, ix += incx, iy += incy) sum = x[ix] * y[iy] + sum;
    return sum;
}

template <class T>
T abs_sum(int n, const T* x, int incx)
{
    if (n <= 0 || incx < 1) return T(0);
    T s[4] = {};
    const Index nn = n;
    Index i = 0;
    for (; i + 4 <= nn; i += 4)
        for (int k = 0; k < 4; ++k) s[k] += std::fabs(x[(i + k) * incx]);
    T sum = (s[0] + s[2]) + (s[1] + s[3]);
    for (; i < nn; ++i) sum += std::fabs(x[i * incx]);
    return sum;
}

template <class T>
int absmax_index(int n, const T* x, int incx)
{
    if (n <= 0) return 0;
    if (n == 1 || incx < 1) return 1;
    int best = 1;
    T big = std::fabs(x[0]);
    Index ix = incx;
    for (int k = 2; k <= n; ++k, ix += incx) {
        const T v = std::fabs(x[ix]);
        if (v > big) {
            big = v;
            best = k;
        }
    }
    return best;
}

// Euclidean norm with its squares scaled into range when the elements are
// very small or very large. A stride of 0 or below walks |incx|.
template <class T>
T norm2(int n, const T* x, int incx)
{
    if (n <= 0) return T(0);
    const Index step = incx < 0 ? -static_cast<Index>(incx) : incx;
    const T tiny = machine<T>(1);
    const T huge = machine<T>(2);
    const T eps = machine<T>(4);
    const T small = std::sqrt(tiny / eps);
    const T big = std::sqrt(eps * huge);
    T t = T(0);
    for (Index k = 0, i = 0; k < n; ++k, i += step) t += std::fabs(x[i]);
    T scale = T(1);
    if (t < small) scale = T(1) / (eps * small);
    else if (t > big) scale = std::sqrt(tiny) / eps / std::sqrt(huge);
    T sum = T(0);
    if (scale == T(1)) {
        for (Index k = 0, i = 0; k < n; ++k, i += step) sum += x[i] * x[i];
        return std::sqrt(sum);
    }
    for (Index k = 0, i = 0; k < n; ++k, i += step) {
        const T v = scale * x[i];
        sum += v * v;
    }
    return std::sqrt(sum) / scale;
}

template <class T>
void scale_to(int n, T a, const T* x, int incx, T* y, int incy)
{
    if (n <= 0) return;
    if (incx == 1 && incy == 1) {
        for (int k = 0; k < n; ++k) y[k] = a * x[k];
        return;
    }
    // A negative stride takes the far-end walk instead of leaving the array.
    Index ix = first_index(n, incx);
    Index iy = first_index(n, incy);
    for (int k = 0; k < n; ++k, ix += incx, iy += incy) y[iy] = a * x[ix];
}

template <class T>
void copy(int n, const T* x, int incx, T* y, int incy)
{
    if (n <= 0) return;
    if (incx == 1 && incy == 1) {
        // The vectors may overlap.
        std::memmove(y, x, static_cast<std::size_t>(n) * sizeof(T));
        return;
    }
    Index ix = first_index(n, incx);
    Index iy = first_index(n, incy);
    for (int k = 0; k < n; ++k, ix += incx, iy += incy) y[iy] = x[ix];
}

template <class T>
void rotate(int n, T* x, int incx, T* y, int incy, T c, T s)
{
    if (n <= 0) return;
    Index ix = first_index(n, incx);
    Index iy = first_index(n, incy);
    for (int k = 0; k < n; ++k, ix += incx, iy += incy) {
        const T xv = x[ix];
        const T yv = y[iy];
        y[iy] = c * yv - s * xv;
        x[ix] = c * xv + s * yv;
    }
}

template <class T>
void givens_make(T* a, T* b, T* c, T* s)
{
    // 2a or 2b would overflow near the largest number: work on halves,
    // which leaves c, s and the reconstruction value unchanged.
    const T half_max = machine<T>(2) / T(2);
    if (std::fabs(*a) > half_max || std::fabs(*b) > half_max) {
        T ha = *a / T(2);
        T hb = *b / T(2);
        givens_make(&ha, &hb, c, s);
        *a = ha * T(2);
        *b = hb;
        return;
    }
    if (std::fabs(*b) < std::fabs(*a)) {
        const T u = *a + *a;
        const T v = *b / u;
        const T w = std::sqrt(pow_int(v, 2) + T(0.25));
        *c = *a / (u * w);
        *s = *c * (v + v);
        *b = *s;
        *a = u * w;
    } else if (*b == T(0)) {
        *c = T(1);
        *s = T(0);
        *a = T(0);
        *b = T(0);
    } else {
        const T u = *b + *b;
        const T v = *a / u;
        const T w = std::sqrt(pow_int(v, 2) + T(0.25));
        *a = u * w;
        *s = *b / (u * w);
        *c = *s * (v + v);
        *b = *c != T(0) ? T(1) / *c : T(1);
    }
}

}  // namespace nml::detail
