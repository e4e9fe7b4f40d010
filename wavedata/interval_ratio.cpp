#include "wavedata/interval_ratio.h"

#include <climits>
#include <cmath>
#include <numeric>

namespace {

// Positions of outputs between native samples need the products of two
// ratio terms, a scale and a count: past 64 bits.
__extension__ typedef __int128 Wide;

Wide Floor_Div(Wide a, Wide b)
{
    const Wide q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

Wide Ceil_Div(Wide a, Wide b) { return -Floor_Div(-a, b); }

constexpr double kMostTerm = 2147483647.0;

// A float interval is within one rounding (2^-24) of 1 / rate, one computed
// as 1.0f / float(rate) within two. A rate is read as a fraction within
// that; the ratio of two such rates then lies within twice it of the ratio
// of the intervals, and the ratio tolerance leaves a factor of two above.
constexpr double kRateTolerance = 0x1p-23 * (1 + 0x1p-10);
constexpr double kRatioTolerance = 0x1p-21;

// Rates are read as decimals of at most a million units of their last place
// (six significant digits: 999.999 Hz, 99.9999 Hz, 0.0999999 Hz): such
// neighbours lie at least 1e-6 of the rate apart, four times the width of
// the tolerance around a rate, so at most one of them fits an interval.
constexpr double kMostDecimalUnits = 1e6;
constexpr int kMostDecimalPlaces = 9;  // 10^9 < 2^31: the fraction's terms fit

// A rate as the decimal units / scale (scale = 10^places) with the fewest
// places whose interval scale / units lies within the rate tolerance of
// `interval`; false when there is none.
struct Decimal {
    std::int64_t units = 0, scale = 1;
};
bool Decimal_Rate(double interval, Decimal* out)
{
    const double rate = 1.0 / interval;
    if (!std::isfinite(rate) || !(rate > 0)) return false;
    std::int64_t scale = 1;
    for (int places = 0; places <= kMostDecimalPlaces; ++places, scale *= 10) {
        const double units = rate * static_cast<double>(scale);
        if (units > kMostDecimalUnits * (1 + kRateTolerance)) return false;
        const double n = std::nearbyint(units);
        if (n >= 1 && std::fabs(interval * n - static_cast<double>(scale)) <= kRateTolerance * static_cast<double>(scale)) {
            out->units = static_cast<std::int64_t>(n);
            out->scale = scale;
            return true;
        }
    }
    return false;
}

// The first convergent h/k of the continued fraction of x that lies within
// the relative tolerance of x, with h >= 1 and both terms below 2^31. Any
// fraction within 1/(2k^2) of x is a convergent (Legendre), so a small
// fraction is found as itself.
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

// Whether `interval` is the very one a program writes for the rate num/den
// Hz: float(1 / rate) (a SAC delta), 1.0f / float(rate) (the loaders),
// 1 / double(float(rate)) (a SEED float rate), or 1 / rate in double.
bool Written_For(double interval, std::int64_t num, std::int64_t den)
{
    const double hz = static_cast<double>(num) / static_cast<double>(den);
    const float rate = static_cast<float>(hz);
    return interval == static_cast<double>(static_cast<float>(1.0 / hz)) ||
           interval == static_cast<double>(1.0f / rate) || interval == 1.0 / static_cast<double>(rate) ||
           interval == 1.0 / hz;
}

// A rate as a fraction. Rates are written as decimals or as small fractions
// (1/3 Hz, 1000/3 Hz). Where both fit an interval, the one the interval is
// written for is meant (10.2043 Hz, not 949/93 Hz; 5139/7 Hz, not 734.143
// Hz). Where the interval cannot tell them apart, the one with fewer digits
// is meant: a decimal of u units costs u, a fraction h/k costs h*k (the
// chance that some fraction of a cost fits an interval by accident grows
// with the cost). Decimals of up to three places come first there: near
// 1000 Hz a fraction such as 6999/7 lies within float precision of 999.857
// Hz. A whole number of seconds a sample (1/n Hz) comes before finer
// decimals: 1/4649 Hz lies within float precision of 0.0002151 Hz.
bool Rate_Fraction(double interval, std::int64_t* num_out, std::int64_t* den_out)
{
    Decimal d;
    const bool decimal = Decimal_Rate(interval, &d);
    std::int64_t h, k;
    const bool fraction = Near_Fraction(1.0 / interval, kRateTolerance, &h, &k);
    bool take_fraction = fraction && !decimal;
    if (fraction && decimal) {
        const bool decimal_written = Written_For(interval, d.units, d.scale);
        if (decimal_written != Written_For(interval, h, k))
            take_fraction = !decimal_written;
        else
            take_fraction = d.scale > 1000 && (h == 1 || static_cast<double>(h) * static_cast<double>(k) <
                                                             static_cast<double>(d.units));
    }
    if (take_fraction) {
        *num_out = h;
        *den_out = k;
        return true;
    }
    if (!decimal) return false;
    const std::int64_t g = std::gcd(d.units, d.scale);
    *num_out = d.units / g;
    *den_out = d.scale / g;
    return true;
}

// new rate / old rate from each rate's own fraction, reduced; false when a
// rate is no fraction within float precision or a term would not fit.
bool Ratio_Of_Rates(double old_interval, double new_interval, Interval_Ratio* out)
{
    std::int64_t old_num, old_den, new_num, new_den;
    if (!Rate_Fraction(old_interval, &old_num, &old_den) || !Rate_Fraction(new_interval, &new_num, &new_den))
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

int Ratio_Count(int n, Interval_Ratio r, Ratio_Phase phase)
{
    if (n <= 0) return 0;
    const Wide m = Floor_Div(Wide{n} * r.up * phase.scale - Wide{phase.shift} * r.down, Wide{r.down} * phase.scale);
    return m > INT_MAX ? -1 : m < 0 ? 0 : static_cast<int>(m);
}

int Ratio_Count_Within(int n, Interval_Ratio r, Ratio_Phase phase)
{
    if (n <= 0) return 0;
    const Wide per = Wide{r.down} * phase.scale, lag = Wide{phase.shift} * r.down;
    // Shrinking: j + phase < n * up / down; else j + phase <= (n - 1) * up / down.
    const Wide m = r.up < r.down ? Ceil_Div(Wide{n} * r.up * phase.scale - lag, per)
                                 : Floor_Div(Wide{n - 1} * r.up * phase.scale - lag, per) + 1;
    return m > INT_MAX ? -1 : m < 0 ? 0 : static_cast<int>(m);
}

int Ratio_Index(int index, Interval_Ratio r)
{
    const std::int64_t k = static_cast<std::int64_t>(index) * r.up / r.down;
    return k > INT_MAX ? INT_MAX : k < INT_MIN ? INT_MIN : static_cast<int>(k);
}

void Resample_Ratio(const float* src, int n, float* dst, int m, Interval_Ratio r, Ratio_Phase phase)
{
    if (n <= 0 || m <= 0) return;
    const bool grow = r.up > r.down;
    const Wide per = Wide{r.up} * phase.scale;
    for (std::int64_t j = 0; j < m; ++j) {
        const Wide at = (Wide{j} * phase.scale + phase.shift) * r.down;
        const Wide k = at / per, part = at - k * per;
        if (k >= n - 1 || part == 0 || !grow) {
            dst[j] = src[k < n ? static_cast<std::int64_t>(k) : n - 1];
        } else {
            const double f = static_cast<double>(part) / static_cast<double>(per);
            const auto i = static_cast<std::int64_t>(k);
            dst[j] = static_cast<float>(src[i] * (1 - f) + src[i + 1] * f);
        }
    }
}

std::pair<long long, long long> Ratio_Span(long long a, long long e, Interval_Ratio r, Ratio_Phase phase)
{
    if (e <= a) return {0, 0};
    // Output j lies at native (j * scale + shift) * down / (up * scale).
    const Wide per = Wide{r.down} * phase.scale, lag = Wide{phase.shift} * r.down;
    auto outputs = [&](long long native) { return Wide{native} * r.up * phase.scale - lag; };
    // Its position lies below e, and, shrinking, the next one's at or past
    // a + 1; growing, its position lies past a - 1.
    const Wide end = Ceil_Div(outputs(e), per);
    const Wide first = r.up < r.down ? Ceil_Div(outputs(a + 1), per) - 1 : Floor_Div(outputs(a - 1), per) + 1;
    auto clamped = [](Wide w) { return static_cast<long long>(w > LLONG_MAX ? LLONG_MAX : w < LLONG_MIN ? LLONG_MIN : w); };
    return {clamped(first), clamped(end)};
}
