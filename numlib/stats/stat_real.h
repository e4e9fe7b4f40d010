// What the float and double builds of the statistics differ in beyond the
// special functions' traits: missing values, quantiles, sorting, transposing.
#pragma once

#include <cmath>

#include "numlib/core/nml_machine.h"
#include "numlib/core/nml_matrix.h"
#include "numlib/special/nml_distributions.h"
#include "numlib/special/real_traits.h"

namespace nml::stats {

template <class T>
struct Real;

template <>
struct Real<double> : special::Real<double> {
    static bool Missing(double v) { return nml_is_nan_d(v) != 0; }
    static double Normal_Inverse(double p) { return nml_d_normal_inverse_cdf(p); }
    static double T_Inverse(double p, double df) { return nml_d_t_inverse(p, df); }
    static double Chi_Inverse(double p, double df) { return nml_d_chi_squared_inverse_cdf(p, df); }
    static void Sort(int n, double* v, int* perm) { nml_svrgp_d(n, v, v, perm); }
    static void Transpose(int rows, int cols, double* a) { M1RAN_F_d(rows, cols, a, a); }
};

template <>
struct Real<float> : special::Real<float> {
    static bool Missing(float v) { return nml_is_nan_f(v) != 0; }
    static float Normal_Inverse(float p) { return nml_f_normal_inverse_cdf(p); }
    static float T_Inverse(float p, float df) { return nml_f_t_inverse(p, df); }
    static float Chi_Inverse(float p, float df) { return nml_f_chi_squared_inverse_cdf(p, df); }
    static void Sort(int n, float* v, int* perm) { nml_svrgp_f(n, v, v, perm); }
    static void Transpose(int rows, int cols, float* a) { M1RAN_F_f(rows, cols, a, a); }
};

using special::Nan;

// a / b without overflow or underflow: NaN for a NaN operand or 0 / 0,
// infinity with the quotient's sign (b = +-0 counts as positive) where it
// would overflow, 0 where it would underflow.
template <class T>
T Safe_Divide(T a, T b)
{
    if (a != a || b != b) return Nan<T>();
    const T ab = std::fabs(a);
    const T bb = std::fabs(b);
    if (bb > 1) return ab >= bb * Real<T>::Mach(1) ? a / b : T(0);
    if (ab < bb * Real<T>::Mach(2)) return a / b;
    if (a == 0) return Nan<T>();
    return (a > 0) == (b >= 0) ? Real<T>::Mach(7) : Real<T>::Mach(8);
}

// Rows of the statistics matrix.
enum Row {
    kMean = 0, kVariance, kStdDev, kSkewness, kKurtosis, kMinimum, kMaximum, kRange, kVariation,
    kCount, kMeanLower, kMeanUpper, kVarianceLower, kVarianceUpper, kMedian, kMad, kRobustScale,
};

// The core of the simple statistics: rows 0 to 13 of the column-major stat
// (leading dimension ld) for the column-major x; nrmiss gets the number of
// observations left out; work holds 2 * n_variables reals.
template <class T>
void U2sta(int n_observations, int n_variables, const T* x, T conf_mean, T conf_var, T* stat, int ld,
           int* nrmiss, T* work);

}  // namespace nml::stats
