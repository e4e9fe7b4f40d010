#include "wavedata/interval_ratio.h"

#include <climits>
#include <cmath>
#include <numeric>

namespace {

constexpr double kMostTerm = 2147483647.0;

// A float interval is its decimal within 2^-24; a rate taken from one, or a
// ratio of two, within twice and four times that. The tolerances leave a
// factor of two above those and stay well below the 1e-6 step between
// neighbouring fractions whose terms are near a million.
constexpr double kRateTolerance = 0x1p-22;
constexpr double kRatioTolerance = 0x1p-21;

// The first convergent h/k of the continued fraction of x that lies within
// the relative tolerance of x, with h >= 1 and both terms below 2^31. Any
// fraction within 1/(2k^2) of x is a convergent (Legendre), so a whole or
// decimal rate is found as itself.
bool Near_Fraction(double x, double tolerance, std::int64_t* h_out, std::int64_t* k_out)
{
    if (!std::isfinite(x) || !(x > 0)) return false;
    double h0 = 1, h1 = 0, k0 = 0, k1 = 1;  // h_{-1}, h_{-2}, k_{-1}, k_{-2}
    double rest = x;
    for (int step = 0; step < 64; ++step) {
        const double a = std::floor(rest);
        const double h = a * h0 + h1, k = a * k0 + k1;
        if (h > kMostTerm || k > kMostTerm) return false;
        if (h >= 1 && std::fabs(x - h / k) <= tolerance * x) {
            *h_out = static_cast<std::int64_t>(h);
            *k_out = static_cast<std::int64_t>(k);
            return true;
        }
        h1 = h0;
        h0 = h;
        k1 = k0;
        k0 = k;
        const double frac = rest - a;
        if (!(frac > 0)) return false;
        rest = 1.0 / frac;
    }
    return false;
}

// new rate / old rate from each rate's own fraction, reduced; false when a
// rate is no fraction within float precision or a term would not fit.
bool Ratio_Of_Rates(double old_interval, double new_interval, Interval_Ratio* out)
{
    std::int64_t old_num, old_den, new_num, new_den;
    if (!Near_Fraction(1.0 / old_interval, kRateTolerance, &old_num, &old_den) ||
        !Near_Fraction(1.0 / new_interval, kRateTolerance, &new_num, &new_den))
        return false;
    // (new_num / new_den) / (old_num / old_den), each factor reduced first
    // so that the products stay small; all terms are below 2^31.
    const std::int64_t g1 = std::gcd(new_num, old_num), g2 = std::gcd(old_den, new_den);
    const std::int64_t up = (new_num / g1) * (old_den / g2), down = (new_den / g2) * (old_num / g1);
    if (static_cast<double>(up) > kMostTerm || static_cast<double>(down) > kMostTerm) return false;
    out->up = up;
    out->down = down;
    return true;
}

}  // namespace

bool Interval_Ratio_Of(double old_interval, double new_interval, Interval_Ratio* out)
{
    if (!(old_interval > 0) || !(new_interval > 0) || !std::isfinite(old_interval) || !std::isfinite(new_interval))
        return false;
    const double x = old_interval / new_interval;
    if (!std::isfinite(x) || !(x > 0)) return false;
    Interval_Ratio r;
    if (Ratio_Of_Rates(old_interval, new_interval, &r) &&
        std::fabs(x - static_cast<double>(r.up) / static_cast<double>(r.down)) <= kRatioTolerance * x) {
        *out = r;
        return true;
    }
    if (!Near_Fraction(x, kRatioTolerance, &r.up, &r.down)) return false;
    *out = r;
    return true;
}

int Ratio_Count(int n, Interval_Ratio r)
{
    if (n <= 0) return 0;
    const std::int64_t m = static_cast<std::int64_t>(n) * r.up / r.down;
    return m > INT_MAX ? -1 : static_cast<int>(m);
}

int Ratio_Index(int index, Interval_Ratio r)
{
    const std::int64_t k = static_cast<std::int64_t>(index) * r.up / r.down;
    return k > INT_MAX ? INT_MAX : k < INT_MIN ? INT_MIN : static_cast<int>(k);
}

void Resample_Ratio(const float* src, int n, float* dst, int m, Interval_Ratio r)
{
    if (n <= 0 || m <= 0) return;
    const bool grow = r.up > r.down;
    for (std::int64_t j = 0; j < m; ++j) {
        const std::int64_t at = j * r.down;
        const std::int64_t k = at / r.up, part = at - k * r.up;
        if (k >= n - 1 || part == 0 || !grow) {
            dst[j] = src[k < n ? k : n - 1];
        } else {
            const double f = static_cast<double>(part) / static_cast<double>(r.up);
            dst[j] = static_cast<float>(src[k] * (1 - f) + src[k + 1] * f);
        }
    }
}
