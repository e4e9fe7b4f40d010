// Spline interpolation in B-spline form: the coefficients of the spline of
// order k on the knots t(1 .. ndata + k) through (x(i), f(i)).
#pragma once

namespace nml::fit {

// ("NML_B2INT"): x distinct, in any order; bcoef: ndata; wk: (5k-2)*ndata;
// xs, fs: ndata (the sorted data); iwork: ndata. False after an error.
template <class T>
bool interpolate(int ndata, const T* x, const T* f, int k, const T* t, T* bcoef, T* wk, T* xs, T* fs,
                 int* iwork);

}  // namespace nml::fit
