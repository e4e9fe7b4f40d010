// One-dimensional minimisation by reverse communication within [lo, hi]:
// the caller evaluates the function at the points handed out.
#pragma once

namespace nml::fit {

// State of one search, kept by the caller between calls.
template <class T>
struct KnotSearchState {
    int code;   // end reason: 0 none, 2 no step, 3 no improvement, 4 limit, 5 no point, 6 outside
    int phase;  // 1 stepping, 2 clipped to a bound, 3 probing, 4 bracket known, 5 interpolating
    int entry;
    int nev;
    T xa, xm, tl, dlo, dmax, dhi, s1, s2, s3, fb, fbest, fc, fa, flast, g, r1, r2, step, ratio, bnd,
        xinit, xb, xbest, xc;
};

// status 0 starts; it comes back 1 when *fx is wanted at *xnew, 2 at the
// end with the best point in *xnew and its value in *fx ("NML_B7VLS ").
template <class T>
void knot_search(int* status, T* fx, T lo, T hi, T x0, T step, T tol, int maxev, T* xnew,
                 KnotSearchState<T>* state);

}  // namespace nml::fit

using nml_knot_search_rec_d = nml::fit::KnotSearchState<double>;
using nml_knot_search_rec_f = nml::fit::KnotSearchState<float>;
