// Least-squares splines whose interior knots are moved to lower the
// weighted sum of squares.
#pragma once

#include <cstdint>

namespace nml::fit {

// Reals of the work array for ndata points, order k and n coefficients.
inline std::int64_t free_knot_work_size(int ndata, int k, int n)
{
    const std::int64_t kk = k;
    const std::int64_t nn = n;
    return (2 * kk + 6) * nn + (7 - kk) * kk + 3 * static_cast<std::int64_t>(ndata) + 3;
}

// ("NML_B2VLS "): guess holds n + k starting knots (not changed); t, bcoef
// and *rsse receive the knots, coefficients and the root of the weighted
// sum of squares. iwork: ndata ints; work: free_knot_work_size reals.
template <class T>
void free_knot_fit(int ndata, const T* x, const T* f, const T* w, int k, int n, const T* guess, T* t,
                   T* bcoef, T* rsse, int* iwork, T* work);

}  // namespace nml::fit
