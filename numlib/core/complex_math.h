// Complex division and square root in double, shared by both precisions
// (the single-precision ones round the double result once).
#pragma once

namespace nml::detail {

struct Cd {
    double re;
    double im;
};

// z / w by Smith's method, rescaled by powers of two when the parts lie so
// far out that an intermediate could overflow or lose precision. w != 0.
Cd smith_div(Cd z, Cd w);

// (cos(phi/2), sin(phi/2)) for tan(phi) = b/a, |b/a| <= 1; below the
// precision's threshold t2 (sqrt(eps) / 10^log10(2)) the first-order pair.
Cd sqrt_ratio(double a, double b, double t2);

// The principal square root with the given precision's threshold.
Cd principal_sqrt(Cd z, double t2);

}  // namespace nml::detail
