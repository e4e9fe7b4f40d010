// The distribution publics and the inverse incomplete beta as overloads by
// build, so one template serves both twins.
#pragma once

#include "numlib/special/nml_distributions.h"

extern "C" {
// x with I_x(a, b) = p; inner routines without an entry frame.
double nml_dbetin(double p, double a, double b);
float nml_betin(float p, float a, float b);
}

namespace nml::special {

inline double Normal_Cdf_Public(double x) { return nml_d_normal_cdf(x); }
inline float Normal_Cdf_Public(float x) { return nml_f_normal_cdf(x); }
inline double Normal_Inverse_Public(double p) { return nml_d_normal_inverse_cdf(p); }
inline float Normal_Inverse_Public(float p) { return nml_f_normal_inverse_cdf(p); }
inline double Chi_Squared_Cdf_Public(double x, double df) { return nml_d_chi_squared_cdf(x, df); }
inline float Chi_Squared_Cdf_Public(float x, float df) { return nml_f_chi_squared_cdf(x, df); }
inline double Beta_Incomplete_Public(double x, double p, double q)
{
    return nml_d_beta_incomplete(x, p, q);
}
inline float Beta_Incomplete_Public(float x, float p, float q)
{
    return nml_f_beta_incomplete(x, p, q);
}
inline double Beta_Inverse(double p, double a, double b) { return nml_dbetin(p, a, b); }
inline float Beta_Inverse(float p, float a, float b) { return nml_betin(p, a, b); }

}  // namespace nml::special
