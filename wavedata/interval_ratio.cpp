#include "wavedata/interval_ratio.h"

#include <climits>
#include <cmath>

bool Interval_Ratio_Of(double old_interval, double new_interval, Interval_Ratio* out)
{
    if (!(old_interval > 0) || !(new_interval > 0) || !std::isfinite(old_interval) || !std::isfinite(new_interval))
        return false;
    const double x = old_interval / new_interval;
    if (!std::isfinite(x) || !(x > 0)) return false;
    constexpr double limit = 2147483647.0;
    // Convergents of the continued fraction of x, the first close enough wins.
    double h0 = 1, h1 = 0, k0 = 0, k1 = 1;  // h_{-1}, h_{-2}, k_{-1}, k_{-2}
    double rest = x;
    for (int step = 0; step < 64; ++step) {
        const double a = std::floor(rest);
        const double h = a * h0 + h1, k = a * k0 + k1;
        if (h > limit || k > limit) return false;
        if (h >= 1 && std::fabs(x - h / k) <= 1e-6 * x) {
            out->up = static_cast<std::int64_t>(h);
            out->down = static_cast<std::int64_t>(k);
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
