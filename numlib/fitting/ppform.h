// Piecewise-polynomial form of a spline: breakpoints brk(1 .. nintv + 1)
// and per interval l the derivatives from the right at brk(l), ppcoef(j, l)
// = the (j-1)-th derivative (k x nintv, column-major).
#pragma once

namespace nml::fit {

// Converts without checks. biatx, deltal, deltar: k scratch; scratch: k*k.
template <class T>
void to_ppform(int k, const T* t, int n, const T* bcoef, int* nintv, T* brk, T* ppcoef, T* biatx,
               T* deltal, T* deltar, T* scratch);

// Checks then converts ("NML_B2CPP"); work holds (k + 3)*k values.
template <class T>
bool to_ppform_checked(int k, const T* t, int n, const T* bcoef, int* nintv, T* brk, T* ppcoef,
                       T* work);

// ideriv-th derivative of the piecewise polynomial at x ("NML_PPDER");
// outside the breakpoints the end polynomials are used.
template <class T>
T pp_value(int ideriv, T x, int k, int nintv, const T* brk, const T* ppcoef);

// The same without checks or a routine name, for inner loops.
template <class T>
T pp_value_raw(int ideriv, T x, int k, int nintv, const T* brk, const T* ppcoef);

// ideriv-th derivative at npts strictly increasing points into value
// ("B21GD"); ppcoef k*(n-k+1), brk n-k+2, cppwork (k+3)*k scratch. False
// (value untouched) after an error.
template <class T>
bool grid_values(int ideriv, int npts, const T* x, int k, const T* t, int n, const T* bcoef,
                 T* value, T* ppcoef, T* brk, T* cppwork);

}  // namespace nml::fit
