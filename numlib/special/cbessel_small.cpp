// I and K at tiny |z|: two terms of the power series of I, and K at the
// lowest order from I_{-nu} - I_nu rewritten without cancellation, then by
// the Wronskian and forward recurrence. Principal branch, in double.
#include <algorithm>
#include <cmath>
#include <complex>

#include "numlib/special/cbessel_core.h"

namespace nml::special {
namespace {

using Cd = std::complex<double>;

constexpr double kPi = 3.141592653589793;

// I_nu(z) = (z/2)^nu/gamma(1 + nu)*(1 + (z/2)^2/(1 + nu) + ...), l = ln(z/2).
Cd I_Series(double nu, Cd l)
{
    const Cd h = std::exp(l);
    return std::exp(nu * l - std::lgamma(1 + nu)) * (1.0 + h * h / (1 + nu));
}

// ln(gamma(1 + v))/v
double G(double v) { return v == 0 ? -0.5772156649015329 : std::lgamma(1 + v) / v; }

// K_nu = pi/(2 sin(nu pi))*(I_{-nu} - I_nu) to leading order for
// |nu| <= 1/2, as -(pi nu/sin(pi nu))*exp(nu (g(-nu) - g(nu))/2)*sinh(nu M)/nu
// with M = ln(z/2) - (g(nu) + g(-nu))/2.
Cd K_Low(double nu, Cd l)
{
    const Cd m = l - (G(nu) + G(-nu)) / 2;
    if (nu == 0) return -m;
    return -(kPi * nu / std::sin(kPi * nu)) * std::exp(nu * (G(-nu) - G(nu)) / 2) * std::sinh(nu * m) / nu;
}

double Norm1(Cd v) { return std::fabs(v.real()) + std::fabs(v.imag()); }

Cf Narrow(Cd v) { return {static_cast<float>(v.real()), static_cast<float>(v.imag())}; }

}  // namespace

int C3IS_small(Cf z, float xnu, int n, Cf* ivals, Cf* kvals, const CbesselCell& cell)
{
    // Im z = -0 lies on the upper side of the cut, as in the reflection.
    const Cd zd{z.re, z.im == 0 ? 0.0 : double{z.im}};
    const Cd l = std::log(zd / 2.0);
    const double shift = std::trunc(double{xnu} + 0.4999);
    const int k0 = -std::max(static_cast<int>(shift), 0);
    const double nu0 = double{xnu} + k0;
    Cd k = K_Low(nu0, l);
    Cd k_next = (1.0 / zd - I_Series(nu0 + 1, l) * k) / I_Series(nu0, l);
    int left = n;
    for (int u = k0 + 1; u <= n; ++u) {
        const double nu = double{xnu} + (u - 1);
        if (u > k0 + 1) {
            const Cd k_new = k_next;
            k_next = k + (2 * nu / zd) * k_next;
            k = k_new;
        }
        if (u < 1) continue;
        const Cd i = I_Series(nu, l);
        if (Norm1(i) < cell.tinyeps) break;
        if (kvals != nullptr && !(Norm1(k) <= cell.huge)) break;
        ivals[u - 1] = Narrow(i);
        if (kvals != nullptr) kvals[u - 1] = Narrow(k);
        left = n - u;
    }
    return left == n ? -1 : left;
}

}  // namespace nml::special
