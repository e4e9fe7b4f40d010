// Element counts of work arrays, computed without int overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace nml::detail {

// a*b for non-negative a and b, or SIZE_MAX (which no allocation meets)
// when the product does not fit.
inline std::size_t checked_product(std::size_t a, std::size_t b)
{
    if (a != 0 && b > SIZE_MAX / a) return SIZE_MAX;
    return a * b;
}

// Allocates count elements of T with malloc; NULL when count is 0 or too
// large. The library's arrays go to callers that free them with free().
template <class T>
T* allocate_array(std::size_t count)
{
    if (count == 0 || count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(std::malloc(count * sizeof(T)));
}

}  // namespace nml::detail
