// Element counts of work arrays, computed without int overflow, and the
// arrays themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numlib/core/entry_frame.h"

namespace nml::detail {

// a*b for non-negative a and b, or SIZE_MAX (which no allocation meets)
// when the product does not fit.
inline std::size_t checked_product(std::size_t a, std::size_t b)
{
    if (a != 0 && b > SIZE_MAX / a) return SIZE_MAX;
    return a * b;
}

// Allocates count elements of T from the work arrays of the call (which a
// trapped fault frees); NULL when count is 0 or too large. Those handed to
// callers are freed with free().
template <class T>
T* allocate_array(std::size_t count)
{
    if (count == 0 || count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(Work_Malloc(count * sizeof(T)));
}

}  // namespace nml::detail
