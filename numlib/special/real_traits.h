// What the float and double builds of the special functions differ in:
// machine constants, the real message slot, and the Chebyshev routines.
#pragma once

#include <cmath>

#include "numlib/core/nml_error.h"
#include "numlib/special/chebyshev.h"
#include "numlib/core/nml_machine.h"

namespace nml::special {

template <class T>
struct Real;

template <>
struct Real<double> {
    static double Mach(int i) { return nml_dmach(i); }
    static void Param(int slot, double v) { nml_err_param_double(slot, v); }
    // The checked routine only where it has something to post: entering
    // the routine stack costs more than a short series.
    static double Csevl(double x, const double* cs, int n)
    {
        return Series_Args_Fine(x, n) ? Clenshaw(x, cs, n) : nml_csevl_d(x, cs, n);
    }
    static int Inits(const double* cs, int n, double eta) { return nml_initds(cs, n, eta); }
};

template <>
struct Real<float> {
    static float Mach(int i) { return nml_amach(i); }
    static void Param(int slot, float v) { nml_err_param_float(slot, v); }
    static float Csevl(float x, const float* cs, int n)
    {
        return Series_Args_Fine(x, n) ? Clenshaw(x, cs, n) : nml_csevl_f(x, cs, n);
    }
    static int Inits(const float* cs, int n, float eta) { return nml_inits(cs, n, eta); }
};

template <class T>
T Nan()
{
    return Real<T>::Mach(6);
}

// Drops an error a callee left that the caller has handled.
inline void Clear_Error() { nml_e1mes(0, 0, " "); }

// The double table as the build's type: the float build rounds each
// coefficient once.
template <class T, int N>
struct Table {
    T cs[N];
    constexpr explicit Table(const double (&src)[N]) : cs{}
    {
        for (int i = 0; i < N; ++i) cs[i] = static_cast<T>(src[i]);
    }
};

}  // namespace nml::special
