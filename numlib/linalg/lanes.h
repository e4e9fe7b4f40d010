// Eight floating-point lanes as one vector operation, and the shuffles that
// move 8 x 8 blocks between column order and row order. Lane arithmetic
// rounds as scalar arithmetic does.
#pragma once

#include <type_traits>

namespace nml::detail {

template <class T>
struct Lanes8 {
    typedef T type __attribute__((vector_size(8 * sizeof(T))));
};

// out := eight lanes picked from a (indices 0-7) and b (8-15). By
// reference: vectors by value would change the ABI with the unit's width.
template <int... kPick, class V>
void pick(const V& a, const V& b, V& out)
{
#if defined(__clang__)
    out = __builtin_shufflevector(a, b, kPick...);
#else
    using E = std::remove_cv_t<std::remove_reference_t<decltype(a[0])>>;
    using I = std::conditional_t<sizeof(E) == 8, long long, int>;
    typedef I Mask __attribute__((vector_size(sizeof(V))));
    out = __builtin_shuffle(a, b, Mask{kPick...});
#endif
}

// Transposes the 8 x 8 block v[0..7] (v[r][c] becomes v[c][r]).
template <class V>
void transpose8(V* v)
{
    V t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        pick<0, 8, 2, 10, 4, 12, 6, 14>(v[i], v[i + 1], t[i]);
        pick<1, 9, 3, 11, 5, 13, 7, 15>(v[i], v[i + 1], t[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        pick<0, 1, 8, 9, 4, 5, 12, 13>(t[i], t[i + 2], u[i]);
        pick<0, 1, 8, 9, 4, 5, 12, 13>(t[i + 1], t[i + 3], u[i + 1]);
        pick<2, 3, 10, 11, 6, 7, 14, 15>(t[i], t[i + 2], u[i + 2]);
        pick<2, 3, 10, 11, 6, 7, 14, 15>(t[i + 1], t[i + 3], u[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        pick<0, 1, 2, 3, 8, 9, 10, 11>(u[i], u[i + 4], v[i]);
        pick<4, 5, 6, 7, 12, 13, 14, 15>(u[i], u[i + 4], v[i + 4]);
    }
}

}  // namespace nml::detail
