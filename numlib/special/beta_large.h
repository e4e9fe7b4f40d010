// The regularised incomplete beta function where a parameter is huge, in
// double for both builds: its cost does not grow with the parameters.
#pragma once

namespace nml::special {

// I_x(a, b) for 0 < x < 1 and finite a, b > 0 with max(a, b) above
// kBetaLargeParameter. Sets *converged to false when the continued fraction
// ran out of steps (the value is then the last approximation).
double Beta_Large(double x, double a, double b, bool* converged);

// Above this parameter the finite sum of the incomplete beta gives way to
// Beta_Large: the sum has up to that many terms.
inline constexpr double kBetaLargeParameter = 1e5;

}  // namespace nml::special
