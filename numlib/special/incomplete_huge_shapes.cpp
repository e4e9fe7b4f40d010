// The incomplete gamma function for a huge parameter by Temme's uniform
// expansion; the incomplete beta function for huge parameters: the continued fraction
// where the smaller parameter is moderate (its length grows with the square
// root of that parameter only), Temme's uniform asymptotic expansion where
// both are huge. The prefactor x^a (1-x)^b / B(a, b) is formed from
// ln(1 + t) - t and Stirling's correction, so nothing cancels in it.
#include "numlib/special/incomplete_huge_shapes.h"

#include <algorithm>
#include <cmath>

#include "numlib/special/nml_distributions.h"
#include "numlib/special/nml_gamma.h"

namespace nml::special {
namespace {

constexpr double kEps = 1.1102230246251565e-16;
constexpr double kPi = 3.14159265358979323846;
// Both parameters above this: the expansion's first two terms are exact
// to rounding (the next is of order (a + b)^(-3/2) times the density).
constexpr double kTemmeParameter = 1e7;
constexpr int kMaxFractionSteps = 100000;
constexpr double kGammaLimitError = 1e-15;

// lnGamma(z) - ((z - 1/2) ln z - z + ln(2 pi)/2).
double Stirling_Correction(double z)
{
    if (z < 10) return nml_d_log_gamma(z) - ((z - 0.5) * std::log(z) - z + 0.5 * std::log(2 * kPi));
    const double r = 1 / z;
    const double r2 = r * r;
    return r * (1.0 / 12 + r2 * (-1.0 / 360 + r2 * (1.0 / 1260 + r2 * (-1.0 / 1680 + r2 * (1.0 / 1188 + r2 * (-691.0 / 360360 + r2 / 156))))));
}

// ln(x0^a (1 - x0)^b / B(a, b)) with x0 = a/(a + b).
double Log_Peak(double a, double b)
{
    const double s = a + b;
    if (std::min(a, b) >= 10)
        return 0.5 * std::log(a / (2 * kPi) * (b / s)) + Stirling_Correction(s) - Stirling_Correction(a) -
               Stirling_Correction(b);
    // The larger parameter's term as log1p: b/s may round to 1.
    if (a < b) return a * std::log(a / s) + b * std::log1p(-a / s) - nml_d_log_beta(a, b);
    return a * std::log1p(-b / s) + b * std::log(b / s) - nml_d_log_beta(a, b);
}

// a ln(x/x0) + b ln((1 - x)/(1 - x0)) from d = x - x0 (x0 = a/(a + b)):
// the linear terms cancel exactly.
double Log_Ratio(double d, double a, double b)
{
    const double s = a + b;
    return a * Log1p_Minus(d / (a / s)) + b * Log1p_Minus(-d / (b / s));
}

// One step of Lentz's method on the fraction's next term an / (bn + ...):
// updates c and d and gives the factor the value takes.
double Lentz_Step(double an, double bn, double* c, double* d)
{
    constexpr double tiny = 1e-300;
    *d = bn + an * *d;
    if (std::fabs(*d) < tiny) *d = tiny;
    *c = bn + an / *c;
    if (std::fabs(*c) < tiny) *c = tiny;
    *d = 1 / *d;
    return *d * *c;
}

// I_x(a, b) by the continued fraction, for x < (a + 1)/(a + b + 2); offset is
// x - a/(a + b), formed by the caller from the x it was given (for the
// complement 1 - x rounded would cost the prefactor b ulps).
double Fraction(double x, double offset, double a, double b, bool* converged)
{
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1;
    double d = 1 - qab * x / qap;
    if (std::fabs(d) < 1e-300) d = 1e-300;
    d = 1 / d;
    double h = d;
    *converged = false;
    for (int m = 1; m <= kMaxFractionSteps; ++m) {
        const double m2 = 2.0 * m;
        h *= Lentz_Step(m * (b - m) * x / ((qam + m2) * (a + m2)), 1, &c, &d);
        const double del = Lentz_Step(-(a + m) * (qab + m) * x / ((a + m2) * (qap + m2)), 1, &c, &d);
        h *= del;
        if (std::fabs(del - 1) <= 2 * kEps) {
            *converged = true;
            break;
        }
    }
    return std::exp(Log_Ratio(offset, a, b) + Log_Peak(a, b) - std::log(a)) * h;
}

// The first correction of the expansion, c0 = 1/eta - sqrt(x0 (1 - x0))/(x - x0).
double Temme_C0(double x, double x0, double eta)
{
    return 1 / eta - std::sqrt(x0 * (1 - x0)) / (x - x0);
}

double Temme(double x, double a, double b)
{
    const double r = a + b;
    const double x0 = a / r;
    auto eta_of = [&](double v) {
        const double d = v - x0;
        const double half = x0 * Log1p_Minus(d / x0) + (1 - x0) * Log1p_Minus(-d / (1 - x0));
        return std::copysign(std::sqrt(-2 * half), d);
    };
    const double eta = eta_of(x);
    // c0 cancels near x0, where it is smooth: interpolated there, over a
    // window of about 1e-4 in eta that stays inside (0, 1).
    const double w = std::min(1e-4 * std::sqrt(x0 * (1 - x0)), 0.5 * std::min(x0, 1 - x0));
    double c0;
    if (std::fabs(x - x0) >= w) {
        c0 = Temme_C0(x, x0, eta);
    } else {
        const double el = eta_of(x0 - w), eh = eta_of(x0 + w);
        const double lo = Temme_C0(x0 - w, x0, el);
        const double hi = Temme_C0(x0 + w, x0, eh);
        c0 = lo + (hi - lo) * (eta - el) / (eh - el);
    }
    return 0.5 * std::erfc(-eta * std::sqrt(r / 2)) + std::exp(-r * eta * eta / 2) / std::sqrt(2 * kPi * r) * c0;
}

}  // namespace

double Log1p_Minus(double t)
{
    if (std::fabs(t) > 0.25) return std::log1p(t) - t;
    // -t^2/2 + t^3/3 - ...; |t| <= 1/4 needs at most 30 terms.
    double power = t * t;
    double sum = 0;
    for (int k = 2; k < 40; ++k) {
        const double term = (k % 2 == 0 ? -power : power) / k;
        sum += term;
        if (std::fabs(term) <= kEps * std::fabs(sum)) break;
        power *= t;
    }
    return sum;
}

double Gamma_Upper_Large(double a, double x)
{
    // d = x/a - 1 formed from x - a: lambda = x/a rounded would cost
    // sqrt(a) ulps.
    const double d = (x - a) / a;
    const double eta = std::copysign(std::sqrt(-2 * Log1p_Minus(d)), d);
    double c0, c1;
    if (std::fabs(eta) > 3e-3) {
        c0 = 1 / d - 1 / eta;
        c1 = 1 / (eta * eta * eta) - 1 / (d * d * d) - 1 / (d * d) - 1 / (12 * d);
    } else {
        // Both cancel near eta = 0, where their series are short.
        c0 = -1.0 / 3 + eta / 12 - 2 * eta * eta / 135;
        c1 = -1.0 / 540 - eta / 288;
    }
    const double r = 0.5 * std::erfc(eta * std::sqrt(a / 2)) +
                     std::exp(-a * eta * eta / 2) / std::sqrt(2 * kPi * a) * (c0 + c1 / a);
    return std::clamp(r, 0.0, 1.0);
}

Gamma_Pair Gamma_Regularised(double a, double x, bool* converged)
{
    *converged = true;
    if (!(x > 0)) return {0, 1};
    if (std::isinf(x)) return {1, 0};
    if (a >= kGammaLargeParameter) {
        const double q = Gamma_Upper_Large(a, x);
        return {1 - q, q};
    }
    // ln(x^a e^-x / Gamma(a + 1)) from ln(1 + t) - t and Stirling's
    // correction: a ln x - x and ln Gamma(a + 1) would cancel.
    const double log_front = a * Log1p_Minus((x - a) / a) - 0.5 * std::log(2 * kPi * a) - Stirling_Correction(a);
    const double front = std::exp(log_front);
    if (x < a + 1) {
        // P(a, x) = front * (1 + x/(a+1) + x^2/((a+1)(a+2)) + ...).
        double term = 1, sum = 1;
        *converged = false;
        for (int n = 1; n <= kMaxFractionSteps; ++n) {
            term *= x / (a + n);
            sum += term;
            if (term <= kEps * sum) {
                *converged = true;
                break;
            }
        }
        const double p = front * sum;
        return {p, 1 - p};
    }
    // Q(a, x) = front * a * (continued fraction), by Lentz's method.
    double b = x + 1 - a;
    double c = 1e300;
    double d = 1 / b;
    double h = d;
    *converged = false;
    for (int n = 1; n <= kMaxFractionSteps; ++n) {
        b += 2;
        const double del = Lentz_Step(-n * (n - a), b, &c, &d);
        h *= del;
        if (std::fabs(del - 1) <= 2 * kEps) {
            *converged = true;
            break;
        }
    }
    const double q = front * a * h;
    return {1 - q, q};
}

double Beta_Large(double x, double a, double b, bool* converged)
{
    *converged = true;
    if (std::min(a, b) > kTemmeParameter) return std::clamp(Temme(x, a, b), 0.0, 1.0);
    // One parameter negligible beside the other: the gamma limit
    // I_x(a, b) = P(a, (b + (a - 1)/2) (-ln(1 - x))), whose error (measured
    // against 50-digit values) is about 0.05 a^2.5 / b^2.
    const double lo = std::min(a, b), hi = std::max(a, b);
    if (0.05 * std::pow(lo, 2.5) < kGammaLimitError * hi * hi) {
        if (a <= b) return Gamma_Regularised(a, (b + (a - 1) / 2) * -std::log1p(-x), converged).lower;
        return Gamma_Regularised(b, (a + (b - 1) / 2) * -std::log(x), converged).upper;
    }
    // Beyond the switch point the complement's fraction converges.
    const double d = x - a / (a + b);
    double r;
    if (x < (a + 1) / (a + b + 2)) {
        r = Fraction(x, d, a, b, converged);
    } else {
        r = 1 - Fraction(1 - x, -d, b, a, converged);
    }
    return std::clamp(r, 0.0, 1.0);
}

}  // namespace nml::special
