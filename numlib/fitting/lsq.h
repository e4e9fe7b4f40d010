// Weighted least-squares splines with fixed knots: banded normal equations
// from the B-spline values at the data, solved by a banded Cholesky
// factorisation.
#pragma once

namespace nml::fit {

// Checks order, counts, knots and weights (the first fault is posted).
template <class T>
bool lsq_check(int ndata, int k, const T* t, const T* w, int n);

// The fit for data sorted by x ("NML_B4LSQ "); q: k*n, scratch: 3*k.
template <class T>
bool lsq_sorted(int ndata, const T* x, const T* f, const T* w, int k, const T* t, int n, T* bcoef,
                T* q, T* scratch);

// The fit for data in any order ("NML_B2LSQ "); wa: (n+3)*k; wb, wc, wd:
// ndata; iwork: ndata.
template <class T>
bool lsq_fit(int ndata, const T* x, const T* f, const T* w, int k, const T* t, int n, T* bcoef,
             T* wa, T* wb, T* wc, T* wd, int* iwork);

// Sorts x into xs with f and w following (perm: ndata ints).
template <class T>
void sort_data(int ndata, const T* x, const T* f, const T* w, T* xs, T* fs, T* ws, int* perm);

}  // namespace nml::fit
