// Chebyshev series of the special functions: evaluation at a point of
// [-1, 1] and the number of leading terms a given accuracy needs.
#pragma once

#include <cmath>

// A series cs[0..n-1] stands for sum cs[k] T_k(x) - cs[0]/2.
double nml_csevl_d(double x, const double* cs, int n);
float nml_csevl_f(float x, const float* cs, int n);
// The number of leading terms whose neglected tail stays below eta; 0
// after an error.
int nml_initds(const double* cs, int n, double eta);
int nml_inits(const float* cs, int n, float eta);

namespace nml::special {

// Clenshaw's recurrence for the series, without checks.
template <class T>
T Clenshaw(T x, const T* cs, int n)
{
    const T twox = x + x;
    T b0 = 0, b1 = 0, b2 = 0;
    for (int i = 1; i <= n; ++i) {
        b2 = b1;
        b1 = b0;
        b0 = twox * b1 - b2 + cs[n - i];
    }
    return T(0.5) * (b0 - b2);
}

// The number of leading terms nml_initds gives, without its postings: 0
// where it would post. The tail is summed in float in both builds.
template <class T>
int Terms_Needed(const T* cs, int n, T eta)
{
    if (n < 1) return 0;
    float err = 0;
    for (int i = 1; i <= n; ++i) {
        const int k = n + 1 - i;
        err += std::fabs(static_cast<float>(cs[k - 1]));
        // Only a stop at the last coefficient is a failure: a table whose
        // tail never exceeds eta runs out at k = 1 and needs one term.
        if (static_cast<T>(err) > eta) return k == n ? 0 : k;
    }
    return 1;
}

// True when the checked evaluation would post nothing; the bound is the
// double 1.1 in both builds.
template <class T>
bool Series_Args_Fine(T x, int n)
{
    const auto xd = static_cast<double>(x);
    return n >= 1 && n <= 1000 && xd >= -1.1 && xd <= 1.1;
}

}  // namespace nml::special
