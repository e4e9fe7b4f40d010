#include "signal/lead_rounding.h"

#include <cmath>

namespace {

template <class T>
T Leading_Decade(T x)
{
    return std::pow(T(10), std::floor(std::log10(x)));
}

// For finite x > 1e-25.
template <class T>
T Up_Positive(T x)
{
    T b = Leading_Decade(x);
    T v = b;
    while (v < x) v += b;  // ends: b > 0 and x finite
    return v;
}

template <class T>
T Down_Positive(T x)
{
    T b = Leading_Decade(x);
    // Near the top of the range 10*b overflows; start from the largest finite
    // multiple instead, so the subtraction below always ends.
    int k = 10;
    T v = 10 * b;
    while (!std::isfinite(v) && k > 1) v = static_cast<T>(--k) * b;
    while (v > x && k > 0) {
        v -= b;
        --k;
    }
    return v;
}

template <class T>
T Round_Lead(T x, bool up)
{
    if (!std::isfinite(x)) return x;
    if (std::fabs(x) <= T(1e-25)) return 0;
    if (x < 0) return up ? -Down_Positive(-x) : -Up_Positive(-x);
    return up ? Up_Positive(x) : Down_Positive(x);
}

}  // namespace

float Round_Up_Lead_F(float x) { return Round_Lead(x, true); }
double Round_Up_Lead(double x) { return Round_Lead(x, true); }
float Round_Down_Lead_F(float x) { return Round_Lead(x, false); }
double Round_Down_Lead(double x) { return Round_Lead(x, false); }
