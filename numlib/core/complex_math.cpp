#include "numlib/core/complex_math.h"

#include <climits>
#include <cmath>

namespace nml::detail {

namespace {

Cd smith(double x, double y, double u, double v)
{
    if (std::fabs(v) < std::fabs(u)) {
        const double r = v / u;
        const double d = u + v * r;
        return {(x + y * r) / d, (y - x * r) / d};
    }
    const double t = u / v;
    const double d = v + u * t;
    return {(y + x * t) / d, (y * t - x) / d};
}

// Binary exponent that brings the larger part near 1 when it lies outside
// 2^-500..2^500 (0 otherwise, and for zero or non-finite values).
int rescale_exponent(double a, double b)
{
    const double m = std::fmax(std::fabs(a), std::fabs(b));
    if (m == 0.0 || !std::isfinite(m)) return 0;
    const int e = std::ilogb(m);
    return (e > 500 || e < -500) ? -e : 0;
}

}  // namespace

Cd smith_div(Cd z, Cd w)
{
    const int sz = rescale_exponent(z.re, z.im);
    const int sw = rescale_exponent(w.re, w.im);
    if (sz == 0 && sw == 0) return smith(z.re, z.im, w.re, w.im);
    const Cd q = smith(std::ldexp(z.re, sz), std::ldexp(z.im, sz), std::ldexp(w.re, sw), std::ldexp(w.im, sw));
    return {std::ldexp(q.re, sw - sz), std::ldexp(q.im, sw - sz)};
}

Cd sqrt_ratio(double a, double b, double t2)
{
    const double t = b / a;
    if (std::fabs(t) <= t2) return {1.0, t / 2.0};
    const double d = 1.0 / t;
    const double f = std::copysign(std::sqrt(d * d + 1.0), d);
    const double e = 1.0 / (d + f);
    const double g = std::sqrt(e * e + 1.0);
    return {1.0 / g, e / g};
}

Cd principal_sqrt(Cd z, double t2)
{
    double x = z.re;
    double y = z.im;
    double r = std::hypot(x, y);
    if (r == 0.0) return z;
    // |z| overflowing or deep in the subnormals: work on z scaled by an even
    // power of two and scale the root back by half of it.
    int half = 0;
    if (std::isfinite(x) && std::isfinite(y)) {
        if (r > 0x1p1000) half = 1;
        else if (r < 0x1p-1000) half = -500;
        if (half != 0) {
            x = std::ldexp(x, -2 * half);
            y = std::ldexp(y, -2 * half);
            r = std::hypot(x, y);
        }
    }
    Cd out;
    if (std::fabs(y) > std::fabs(x)) {
        const double m = std::sqrt(r / 2.0);
        if (y >= 0.0) {
            const Cd h = sqrt_ratio(y, -x, t2);
            out = {(h.re - h.im) * m, (h.re + h.im) * m};
        } else {
            const Cd h = sqrt_ratio(-y, x, t2);
            out = {(h.re + h.im) * m, (h.im - h.re) * m};
        }
    } else {
        const double m = std::sqrt(r);
        if (x < 0.0) {
            const Cd h = sqrt_ratio(-x, -y, t2);
            out = -y > 0.0 ? Cd{m * h.im, -m * h.re} : Cd{-m * h.im, m * h.re};
        } else {
            const Cd h = sqrt_ratio(x, y, t2);
            out = {m * h.re, m * h.im};
        }
    }
    if (half != 0) out = {std::ldexp(out.re, half), std::ldexp(out.im, half)};
    return out;
}

}  // namespace nml::detail
