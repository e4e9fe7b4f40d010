// The regularised incomplete beta and gamma functions where a parameter is
// huge, in double for both builds: their cost does not grow with it.
#pragma once

namespace nml::special {

// I_x(a, b) for 0 < x < 1 and finite a, b > 0 with max(a, b) above
// kBetaLargeParameter. Sets *converged to false when the continued fraction
// ran out of steps (the value is then the last approximation).
double Beta_Large(double x, double a, double b, bool* converged);

// Above this parameter the finite sum of the incomplete beta gives way to
// Beta_Large: the sum has up to that many terms.
inline constexpr double kBetaLargeParameter = 1e5;

// Q(a, x) = Gamma(a, x)/Gamma(a) for a >= kGammaLargeParameter and x > 0, by
// Temme's uniform expansion with two correction terms (the next is of order
// a^-2 times the density: below rounding there).
double Gamma_Upper_Large(double a, double x);

inline constexpr double kGammaLargeParameter = 1e6;

// P(a, x) and Q(a, x) = 1 - P(a, x), each where it is the smaller one
// accurate to rounding: by the series or the continued fraction, by
// Gamma_Upper_Large for huge a. converged as for Beta_Large.
struct Gamma_Pair {
    double lower, upper;
};
Gamma_Pair Gamma_Regularised(double a, double x, bool* converged);

// ln(1 + t) - t without cancellation for small t.
double Log1p_Minus(double t);

}  // namespace nml::special
