// Inner routines of the gamma family that beta and the incomplete gamma
// share.
#pragma once

#include "numlib/special/nml_gamma.h"
#include "numlib/special/real_traits.h"

namespace nml::special {

// The arguments between which gamma neither overflows nor underflows,
// computed once per process and build.
template <class T>
struct GammaRange {
    T xmin, xmax;
};
template <class T>
const GammaRange<T>& Gamma_Range();

// The range once it is known, else NULL (it is found at the first
// Gamma_Range, which may post).
template <class T>
const GammaRange<T>* Gamma_Range_If_Known();

// ln gamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi)) for x >= 10.
template <class T>
T R9lgmc(T x);
// The same in a given mode (real_traits.h).
template <class T, bool Q>
T R9lgmc(T x, Mode<Q>& m);

// ln(1 + x) with full relative accuracy for small x.
template <class T>
T Alnrel(T x);

inline double Gamma_Public(double x) { return nml_d_gamma(x); }
inline float Gamma_Public(float x) { return nml_f_gamma(x); }
inline double Log_Gamma_Public(double x) { return nml_d_log_gamma(x); }
inline float Log_Gamma_Public(float x) { return nml_f_log_gamma(x); }

}  // namespace nml::special
