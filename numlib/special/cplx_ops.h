// Operators over the single-precision complex operations of the core, so
// the complex Bessel code reads like the formulas it computes.
#pragma once

#include <cmath>

#include "numlib/core/nml_complex.h"

namespace nml::special {

using Cf = nml_cplx_f;

inline Cf operator+(Cf a, Cf b) { return nml_cplx_add_f(a, b); }
inline Cf operator-(Cf a, Cf b) { return nml_cplx_sub_f(a, b); }
inline Cf operator*(Cf a, Cf b) { return nml_cplx_mul_f(a, b); }
inline Cf operator/(Cf a, Cf b) { return nml_c_div(a, b); }
inline Cf operator-(Cf a) { return nml_cplx_neg_f(a); }
inline Cf operator*(float s, Cf a) { return {s * a.re, s * a.im}; }
inline Cf operator+(Cf a, float s) { return {a.re + s, a.im}; }
inline Cf operator+(float s, Cf a) { return {s + a.re, a.im}; }
inline Cf operator-(Cf a, float s) { return {a.re - s, a.im}; }
inline Cf operator/(Cf a, float s) { return {a.re / s, a.im / s}; }

// i*a
inline Cf Times_I(Cf a) { return {-a.im, a.re}; }
// |Re a| + |Im a|
inline float Norm1(Cf a) { return std::fabs(a.re) + std::fabs(a.im); }

}  // namespace nml::special
