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

// Clenshaw's recurrence for the series, without checks. Past a few terms
// the even and odd terms run as two recurrences in y = T_2(x), which
// halves the chain of dependent steps:
//   sum c_2j T_2j(x) = sum c_2j T_j(y),
//   sum c_2j+1 T_2j+1(x) = x sum c_2j+1 V_j(y),
// V_j the polynomials of the third kind (V_0 = 1, V_1 = 2y - 1, same
// recurrence). Each step adds c - b2 first: it does not wait on b1.
// Inlined into each caller: the call and its spills cost several steps.
template <class T>
[[gnu::always_inline]] inline T Clenshaw(T x, const T* cs, int n)
{
    if (n < 8) {
        const T twox = x + x;
        T b0 = 0, b1 = 0, b2 = 0;
        for (int i = n - 1; i >= 0; --i) {
            b2 = b1;
            b1 = b0;
            b0 = twox * b1 + (cs[i] - b2);
        }
        return T(0.5) * (b0 - b2);
    }
    const T y = 2 * x * x - 1;
    const T twoy = y + y;
    // Even terms in b, odd terms in d; b0 = c_2j + 2y b1 - b2.
    T b0 = 0, b1 = 0, b2 = 0, d0 = 0, d1 = 0;
    int j = (n - 1) / 2;
    if (n % 2 != 0) {
        b0 = cs[n - 1];
        --j;
    }
    for (; j >= 0; --j) {
        const T d2 = d1;
        d1 = d0;
        d0 = twoy * d1 + (cs[2 * j + 1] - d2);
        b2 = b1;
        b1 = b0;
        b0 = twoy * b1 + (cs[2 * j] - b2);
    }
    return T(0.5) * (b0 - b2) + x * (d0 - d1);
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
