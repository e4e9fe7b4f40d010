// Vector kernels as templates for float and double; the float twins sum in
// float. Vectors are strided; a negative stride stores the vector backwards
// (element 1 at the far end), as in the BLAS.
#pragma once

#include "numlib/core/machine_tables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// Hot loops get AVX-512 and AVX2 clones chosen at load time, with their
// callees inlined so the whole loop nest is built for the wider unit. The
// build keeps -ffp-contract=off, and no clone enables FMA, so every clone
// rounds as the plain one does. ThreadSanitizer cannot run the clones'
// resolvers, which the loader calls before it starts: no clones there.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define NML_HOT_CLONES [[gnu::target_clones("avx512f", "avx2", "default"), gnu::flatten]]
#else
#define NML_HOT_CLONES
#endif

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

// Fills v from a unit-stride vector, or gathers it from a strided one.
template <class V, class T>
inline void load_lanes(V& v, const T* x, Index step)
{
    if (step == 1) {
        std::memcpy(&v, x, sizeof v);
    } else {
        for (std::size_t k = 0; k < sizeof v / sizeof(T); ++k) v[k] = x[static_cast<Index>(k) * step];
    }
}

// Largest |x(k)|: each lane of a 64-byte vector keeps its own first strict
// maximum and its position, then the lanes are merged, ties to the lowest
// position. Same answer as one strict-greater scan: the first position of
// the maximum, and a NaN is never taken unless it is element 1.
template <class T>
int absmax_index(int n, const T* x, int incx)
{
    if (n <= 0) return 0;
    if (n == 1 || incx < 1) return 1;
    // Positions in integers as wide as T, so values and positions share lanes.
    using Pos = std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>;
    typedef T V __attribute__((vector_size(64)));
    typedef Pos P __attribute__((vector_size(64)));
    constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(T));
    const Index step = incx;
    const Index nn = n;
    const T first = std::fabs(x[0]);
    if (first != first) return 1;
    P magnitude_bits;
    P pos;
    V m;
    P best_pos;
    for (int k = 0; k < kLanes; ++k) {
        magnitude_bits[k] = std::numeric_limits<Pos>::max();
        pos[k] = 1 + k;
        m[k] = first;
        best_pos[k] = 0;
    }
    Index i = 1;
    for (; i + kLanes <= nn; i += kLanes) {
        V v;
        load_lanes(v, x + i * step, step);
        v = (V)((P)v & magnitude_bits);
        const P g = v > m;
        m = g ? v : m;
        best_pos = g ? pos : best_pos;
        pos += kLanes;
    }
    T big = m[0];
    Pos best = best_pos[0];
    for (int k = 1; k < kLanes; ++k)
        if (m[k] > big || (m[k] == big && best_pos[k] < best)) {
            big = m[k];
            best = best_pos[k];
        }
    for (; i < nn; ++i) {
        const T v = std::fabs(x[i * step]);
        if (v > big) {
            big = v;
            best = static_cast<Pos>(i);
        }
    }
    return static_cast<int>(best) + 1;
}

// Euclidean norm. One pass sums the squares and finds the largest
// magnitude; only when that sum may have lost accuracy (overflow, NaN, or
// every element so small that squares underflow) does a second, scaled pass
// run. A stride of 0 or below walks |incx|.
template <class T>
T norm2_body(int n, const T* x, int incx)
{
    if (n <= 0) return T(0);
    const Index step = incx < 0 ? -static_cast<Index>(incx) : incx;
    const T tiny = machine<T>(1);
    const T huge = machine<T>(2);
    const T eps = machine<T>(4);
    const T small = std::sqrt(tiny / eps);
    const T big = std::sqrt(eps * huge);
    const Index nn = n;
    {
        constexpr int kLanes = 8;
        T q[kLanes] = {};
        T m[kLanes] = {};
        Index i = 0;
        if (step == 1) {
            for (; i + kLanes <= nn; i += kLanes)
                for (int k = 0; k < kLanes; ++k) {
                    const T v = x[i + k];
                    const T a = std::fabs(v);
                    q[k] += v * v;
                    m[k] = a > m[k] ? a : m[k];
                }
        } else {
            for (; i + kLanes <= nn; i += kLanes)
                for (int k = 0; k < kLanes; ++k) {
                    const T v = x[(i + k) * step];
                    const T a = std::fabs(v);
                    q[k] += v * v;
                    m[k] = a > m[k] ? a : m[k];
                }
        }
        T sum = ((q[0] + q[4]) + (q[1] + q[5])) + ((q[2] + q[6]) + (q[3] + q[7]));
        T top = m[0];
        for (int k = 1; k < kLanes; ++k) top = m[k] > top ? m[k] : top;
        for (; i < nn; ++i) {
            const T v = x[i * step];
            sum += v * v;
            top = std::fabs(v) > top ? std::fabs(v) : top;
        }
        if (top >= small && sum <= huge) return std::sqrt(sum);
    }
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
inline void rotate_apart(Index n, T* __restrict x, T* __restrict y, T c, T s)
{
    for (Index k = 0; k < n; ++k) {
        const T xv = x[k];
        const T yv = y[k];
        y[k] = c * yv - s * xv;
        x[k] = c * xv + s * yv;
    }
}

template <class T>
void rotate(int n, T* x, int incx, T* y, int incy, T c, T s)
{
    if (n <= 0) return;
    if (incx == 1 && incy == 1 && (x + n <= y || y + n <= x)) return rotate_apart<T>(n, x, y, c, s);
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

// norm2_body built for the processor at hand (kernels.cpp).
double norm2_run(int n, const double* x, int incx);
float norm2_run(int n, const float* x, int incx);

template <class T>
T norm2(int n, const T* x, int incx)
{
    return norm2_run(n, x, incx);
}

}  // namespace nml::detail
