// Transposition of row-stored matrices. The in-place method follows the
// cycles of the permutation p -> p*n mod (m*n - 1) and needs no memory, so it
// also serves when a temporary copy cannot be allocated.
#include "numlib/core/nml_matrix.h"

#include "numlib/core/entry_frame.h"
#include "numlib/core/post_error.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

using nml::detail::kTerminal;
using nml::detail::post_with;
using U64 = std::uint64_t;
__extension__ typedef unsigned __int128 U128;

// p*n mod k without overflow for any int-sized matrix.
U64 mul_mod(U64 p, U64 n, U64 k, bool wide)
{
    return wide ? static_cast<U64>(static_cast<U128>(p) * n % k) : p * n % k;
}

template <class E>
void copy_in(std::size_t count, const E* in, E* out)
{
    if (in != out) std::memmove(out, in, count * sizeof(E));
}

template <class E>
void transpose_square(int n, E* a)
{
    const std::size_t nn = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < nn; ++i)
        for (std::size_t j = i + 1; j < nn; ++j) std::swap(a[i * nn + j], a[j * nn + i]);
}

// Transposes the m x n row-stored a in place (m, n >= 1).
template <class E>
void transpose_in_place(int m, int n, E* a)
{
    if (m == 1 || n == 1) return;
    if (m == n) return transpose_square(n, a);
    const U64 k = static_cast<U64>(m) * static_cast<U64>(n) - 1;
    const U64 un = static_cast<U64>(n);
    const bool wide = k > (U64{1} << 32);
    U64 moved = 0;
    for (U64 p = 1; p < k && moved < k - 1; ++p) {
        // p leads its cycle when no smaller position lies on it.
        U64 q = mul_mod(p, un, k, wide);
        while (q > p) q = mul_mod(q, un, k, wide);
        if (q != p) continue;
        const E first = a[p];
        U64 cur = p;
        for (;;) {
            const U64 src = mul_mod(cur, un, k, wide);
            ++moved;
            if (src == p) {
                a[cur] = first;
                break;
            }
            a[cur] = a[src];
            cur = src;
        }
    }
}

// The dimension checks; false when one posted.
bool dims_ok(int m, int n)
{
    if (m < 1) post_with(kTerminal, 620, {m});
    if (n < 1) post_with(kTerminal, 621, {n});
    return m >= 1 && n >= 1;
}

// Room for count elements from the call's work list, NULL when it cannot
// be had.
template <class E>
E* work_array(std::size_t count)
{
    if (count > SIZE_MAX / sizeof(E)) return nullptr;
    return static_cast<E*>(nml::detail::Work_Malloc(count * sizeof(E)));
}

template <class E>
void transpose_copying(int m, int n, const E* in, E* out)
{
    nml_err_push_name("M1RAN_F");
    if (dims_ok(m, n)) {
        const std::size_t rows = static_cast<std::size_t>(m);
        const std::size_t cols = static_cast<std::size_t>(n);
        if (m == n) {
            copy_in(rows * cols, in, out);
            transpose_square(n, out);
        } else if (in != out) {
            for (std::size_t i = 0; i < rows; ++i)
                for (std::size_t j = 0; j < cols; ++j) out[j * rows + i] = in[i * cols + j];
        } else if (auto* tmp = work_array<E>(rows * cols)) {
            // From the call's work list: a fault while in is read frees it.
            for (std::size_t i = 0; i < rows; ++i)
                for (std::size_t j = 0; j < cols; ++j) tmp[j * rows + i] = in[i * cols + j];
            std::memcpy(out, tmp, rows * cols * sizeof(E));
            nml::detail::Work_Free(tmp);
        } else {
            transpose_in_place(m, n, out);
        }
    }
    nml_err_pop_name("M1RAN_F");
}

template <class E>
void transpose_memory_free(const char* name, int m, int n, const E* in, E* out)
{
    nml_err_push_name(name);
    if (dims_ok(m, n)) {
        copy_in(static_cast<std::size_t>(m) * static_cast<std::size_t>(n), in, out);
        transpose_in_place(m, n, out);
    }
    nml_err_pop_name(name);
}

// Puts back the caller's matrix of a call a trapped fault abandons.
template <class E>
void transpose_back(void* a, int rows, int cols)
{
    transpose_copying(rows, cols, static_cast<const E*>(a), static_cast<E*>(a));
}

}  // namespace

void nml::detail::Work_Transposed(double* a, int rows, int cols)
{
    Work_Rearranged(&transpose_back<double>, a, rows, cols);
}

void nml::detail::Work_Transposed(float* a, int rows, int cols)
{
    Work_Rearranged(&transpose_back<float>, a, rows, cols);
}

extern "C" {

void M1RAN_F_d(int m, int n, const double in[], double out[]) { transpose_copying(m, n, in, out); }
void M1RAN_F_f(int m, int n, const float in[], float out[]) { transpose_copying(m, n, in, out); }
void M1RAN_F_inplace_d(int m, int n, const double in[], double out[])
{
    transpose_memory_free("M1RAN_F", m, n, in, out);
}
void M1RAN_F_inplace_f(int m, int n, const float in[], float out[])
{
    transpose_memory_free("M1RAN_F", m, n, in, out);
}
void M1RAN_C_d(int m, int n, const nml_cplx_d in[], nml_cplx_d out[])
{
    transpose_memory_free("M1RAN_C", m, n, in, out);
}
void M1RAN_C_f(int m, int n, const nml_cplx_f in[], nml_cplx_f out[])
{
    transpose_memory_free("M1RAN_C", m, n, in, out);
}
void M1RAN_I(int m, int n, const int in[], int out[]) { transpose_memory_free("M1RAN_I", m, n, in, out); }

}  // extern "C"
