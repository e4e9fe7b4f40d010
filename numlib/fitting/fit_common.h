// What the curve-fitting routines share: machine constants per precision,
// real message parameters, the safe minimum, postings under a routine's own
// name, 1-based views of arrays and the allocator of their work space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "numlib/core/entry_frame.h"
#include "numlib/core/kernels.h"
#include "numlib/core/nml_error.h"

namespace nml::fit {

using nml::detail::Index;
using nml::detail::machine;

template <class T>
void param_real(int slot, T v);
template <>
inline void param_real<double>(int slot, double v)
{
    nml_err_param_double(slot, v);
}
template <>
inline void param_real<float>(int slot, float v)
{
    nml_err_param_float(slot, v);
}

// Pivots, norms and diagonals below this count as zero.
template <class T>
T safe_min()
{
    const T tiny = machine<T>(1);
    const T huge = machine<T>(2);
    return tiny * huge < T(1) ? T(1) / huge : tiny;
}

inline void set_ints(std::initializer_list<int> ints)
{
    int slot = 1;
    for (int v : ints) nml_err_param_int(slot++, v);
}

// Posts type/code under name, pushed around the posting only; params() sets
// the message parameters after the push.
template <class Params>
void post_named(const char* name, int type, int code, Params params)
{
    nml_err_push_name(name);
    params();
    nml_err_post(type, code);
    nml_err_pop_name(name);
}

// An error type that ends a public with no result: TERMINAL and the types
// above WARNING_IMMEDIATE, whose value 6 is above TERMINAL's but which only
// reports a replaced parameter.
inline bool ends_call(int type) { return type == NML_TERMINAL || type > NML_WARNING_IMMEDIATE; }

// Posts for the current routine with int parameters 1, 2, ...
inline void post(int type, int code, std::initializer_list<int> ints = {})
{
    set_ints(ints);
    nml_err_post(type, code);
}

// Runs work() with name pushed on the routine stack (no destructors: a
// trapped signal may leave by a long jump).
template <class Work>
auto named(const char* name, Work work) -> decltype(work())
{
    nml_err_push_name(name);
    if constexpr (std::is_void_v<decltype(work())>) {
        work();
        nml_err_pop_name(name);
    } else {
        auto result = work();
        nml_err_pop_name(name);
        return result;
    }
}

// Vector with 1-based indices over p[0 ..].
template <class T>
struct Vec1 {
    T* p;
    T& operator()(Index i) const { return p[i - 1]; }
};

// Column-major matrix with 1-based indices and leading dimension ld.
template <class T>
struct Mat1 {
    T* p;
    Index ld;
    T& operator()(Index i, Index j) const { return p[(i - 1) + (j - 1) * ld]; }
    T* at(Index i, Index j) const { return p + (i - 1) + (j - 1) * ld; }
};

// The work arrays of the call, which a trapped fault frees (entry_frame.h),
// or a replacement that tests use to make allocations fail. Blocks of
// either are freed with Work_Free, or handed to the caller by Hand_Over.
using Allocator = void* (*)(std::size_t);
void* fit_malloc(std::size_t bytes);
void set_allocator(Allocator allocator);  // null restores Work_Malloc
using detail::Hand_Over;
using detail::Work_Free;

// count elements of E from fit_malloc; null for a negative or too large count.
template <class E>
E* alloc_array(std::int64_t count)
{
    if (count < 0 || static_cast<std::uint64_t>(count) > SIZE_MAX / sizeof(E)) return nullptr;
    const std::size_t n = count == 0 ? 1 : static_cast<std::size_t>(count);
    return static_cast<E*>(fit_malloc(n * sizeof(E)));
}

}  // namespace nml::fit
