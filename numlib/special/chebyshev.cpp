// Clenshaw evaluation and term counts of Chebyshev series.
#include "numlib/special/chebyshev.h"

#include <cmath>

#include "numlib/special/real_traits.h"

namespace {

using nml::special::Nan;
using nml::special::Real;

template <class T>
T Csevl(T x, const T* cs, int n)
{
    nml_err_push_name("nml_csevl");
    T result;
    if (n < 1) {
        nml_err_param_int(1, n);
        nml_err_post(NML_TERMINAL, 9001);
        result = Nan<T>();
    } else if (n > 1000) {
        nml_err_param_int(1, n);
        nml_err_post(NML_TERMINAL, 9002);
        result = Nan<T>();
    } else {
        // The bound is the double 1.1 in both builds.
        if (static_cast<double>(x) < -1.1 || static_cast<double>(x) > 1.1) {
            Real<T>::Param(1, x);
            nml_err_post(NML_WARNING, 9003);
        }
        result = nml::special::Clenshaw(x, cs, n);
    }
    nml_err_pop_name("nml_csevl");
    return result;
}

template <class T>
int Term_Count(const char* name, const T* cs, int n, T eta)
{
    nml_err_push_name(name);
    const int result = nml::special::Terms_Needed(cs, n, eta);
    if (n < 1) {
        nml_err_param_int(1, n);
        nml_err_post(NML_TERMINAL, 9004);
    } else if (result == 0) {
        nml_err_post(NML_TERMINAL, 9005);
    }
    nml_err_pop_name(name);
    return result;
}

}  // namespace

double nml_csevl_d(double x, const double* cs, int n) { return Csevl(x, cs, n); }
float nml_csevl_f(float x, const float* cs, int n) { return Csevl(x, cs, n); }
int nml_initds(const double* cs, int n, double eta) { return Term_Count("nml_initds", cs, n, eta); }
int nml_inits(const float* cs, int n, float eta) { return Term_Count("nml_inits", cs, n, eta); }
