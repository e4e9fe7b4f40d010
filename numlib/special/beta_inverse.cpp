// The inverse of the incomplete beta function in x: a Newton-type
// iteration on ln I_x whose derivative factor comes from a continued
// fraction evaluated from its tail.
#include <algorithm>
#include <cmath>

#include "numlib/special/distributions_internal.h"
#include "numlib/special/gamma_internal.h"
#include "numlib/special/real_traits.h"

namespace {

using namespace nml::special;

// The float build first bisects where the iteration is slow to start.
template <class T>
bool Bisect(T p, T a, T b, T eps, T* root)
{
    const T lo_ab = std::min(a, b);
    const T hi_ab = std::max(a, b);
    if (!(lo_ab > 1 && 10 * lo_ab > hi_ab)) return false;
    T lo = 0, hi = 1, f_lo = -p;
    for (int step = 0; step < 31; ++step) {
        const T m = (lo + hi) / 2;
        const T f = Beta_Incomplete_Public(m, a, b) - p;
        if (f * f_lo > 0) {
            lo = m;
            f_lo = f;
        } else {
            hi = m;
        }
        if (hi - lo <= eps && std::fabs(f) <= eps) {
            *root = m;
            return true;
        }
    }
    return false;
}

// The continued fraction's value at x, summed from its tail.
template <class T>
T Fraction(T x, T P, T Q)
{
    const T L = std::log(P + Q + 15);
    const T m = std::max((P + Q) * x - P, T(0)) + T(0.7) * L * L;
    T s = P + 2 * m;
    const T r = 1 - (P + Q) * x / s;
    T d = 2 / (std::sqrt(r * r - 4 * m * (m - Q) * x / (s * s)) + r);
    for (T j = std::trunc(m); j >= 1; j -= 1) {
        s = P + 2 * j;
        d = (s - 2) * ((s - 1) - (j - Q) * j * x * d / s);
        const T t = P + j - 1;
        d = 1 / (1 - (t + Q) * t * x / d);
    }
    return d;
}

template <class T>
T Beta_Inverse_Work(T p, T a, T b)
{
    using R = Real<T>;
    const T eps = R::Mach(4);
    if (a <= 0) {
        R::Param(1, a);
        nml_err_post(NML_TERMINAL, 9044);
        return Nan<T>();
    }
    if (b <= 0) {
        R::Param(1, b);
        nml_err_post(NML_TERMINAL, 9045);
        return Nan<T>();
    }
    if (p <= 0 || p >= 1) {
        R::Param(1, p);
        nml_err_post(NML_TERMINAL, 9046);
        return Nan<T>();
    }
    if (std::isnan(p) || std::isnan(a) || std::isnan(b)) return Nan<T>();
    if constexpr (sizeof(T) == sizeof(float)) {
        T root;
        if (Bisect(p, a, b, eps, &root)) return root;
    }
    const bool lower = p <= T(0.5);
    const T lp = lower ? std::log(p) : std::log(1 - p);
    const T P = lower ? a : b;
    const T Q = lower ? b : a;
    T x = P / (P + Q);
    // Grouped as written; the terms after the three log-gammas sum to
    // -ln P in exact arithmetic.
    const T C = Log_Gamma_Public(P + Q) - Log_Gamma_Public(P) - Log_Gamma_Public(Q) -
                (P + Q) * std::log(P + Q) + (P - T(0.5)) * std::log(P) +
                (Q - T(0.5)) * std::log(Q) + T(0.5) * std::log(Q / P) +
                P * std::log(1 + Q / P) + Q * std::log(1 + P / Q);
    const T floor_log = std::log(R::Mach(1)) + 10;
    for (int it = 0; it < 100; ++it) {
        const T d = Fraction(x, P, Q);
        if (std::log(x) <= floor_log) return lower ? T(0) : T(1);
        const T g = P * std::log(x) + C + Q * std::log(1 - x) + std::log(d);
        T delta = (lp - g) * (1 - x) * d / P;
        delta = std::max(delta, T(-0.99));
        delta = std::min(delta, T(0.5) / x - T(0.5));
        x = x * (1 + delta);
        if (std::fabs(delta) < eps) return lower ? x : 1 - x;
    }
    const T result = lower ? x : 1 - x;
    R::Param(1, p);
    R::Param(2, result);
    nml_err_post(NML_WARNING, 9047);
    return result;
}

template <class T>
T Beta_Inverse_Named(T p, T a, T b, const char* name)
{
    nml_err_push_name(name);
    const T result = Beta_Inverse_Work(p, a, b);
    nml_err_pop_name(name);
    return result;
}

}  // namespace

extern "C" {

double nml_dbetin(double p, double a, double b)
{
    return Beta_Inverse_Named(p, a, b, "nml_dbetin");
}

float nml_betin(float p, float a, float b) { return Beta_Inverse_Named(p, a, b, "nml_betin"); }

}  // extern "C"
