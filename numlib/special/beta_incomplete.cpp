// The regularised incomplete beta function: an infinite series plus a
// finite sum carried with an underflow counter, after exchanging x and
// 1 - x where that converges faster.
#include <algorithm>
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/incomplete_huge_shapes.h"
#include "numlib/special/distributions_internal.h"
#include "numlib/special/nml_gamma.h"
#include "numlib/special/real_traits.h"

namespace {

using namespace nml::special;

inline double Log_Beta_Public(double a, double b) { return nml_d_log_beta(a, b); }
inline float Log_Beta_Public(float a, float b) { return nml_f_log_beta(a, b); }

template <class T>
struct BetaConsts {
    T eps, sml, alneps, alnsml, smlf;
    BetaConsts()
    {
        using R = Real<T>;
        eps = R::Mach(3);
        sml = R::Mach(1);
        alneps = std::log(eps);
        alnsml = T(0.95) * std::log(sml);
        smlf = std::exp(alnsml);
    }
};

// I_y(P, Q) for y <= 0.8 and valid P, Q, before the exchange is undone.
template <class T>
T Beta_Sums(T y, T P, T Q, const BetaConsts<T>& k)
{
    T ps = Q - std::trunc(Q);
    if (ps == 0) ps = 1;
    T xb = P * std::log(y) - Log_Beta_Public(ps, P) - std::log(P);
    T r = 0;
    if (xb >= k.alnsml) {
        r = std::exp(xb);
        T t = r * P;
        if (ps != 1) {
            const int n = static_cast<int>(std::max(k.alneps / std::log(y), T(4)));
            for (int i = 1; i <= n; ++i) {
                const T ti = static_cast<T>(i);
                t = (ti - ps) * t * y / ti;
                r += t / (P + ti);
            }
        }
    }
    if (Q <= 1) return r;
    xb = P * std::log(y) + Q * std::log(1 - y) - Log_Beta_Public(P, Q) - std::log(Q);
    T ib = std::trunc(std::max(xb / k.alnsml, T(0)));
    T t = std::exp(xb - ib * k.alnsml);
    const T c = 1 / (1 - y);
    T fin = 0;
    // Q <= kBetaLargeParameter here: a bounded number of terms.
    T n = std::trunc(Q);
    if (n == Q) n -= 1;
    for (T i = 1; i <= n; i += 1) {
        // Once the term ratio has dropped to 1 the terms only shrink, so a
        // negligible term ends the sum (tested from the first term on when
        // the ratio starts there).
        const T ratio = Q * c / (P + Q - 1) <= 1 ? T(1) : (Q - i + 1) * c / (P + Q - i);
        if (ratio <= 1 && t / k.eps <= fin) break;
        t = (Q - i + 1) * c * t / (P + Q - i);
        // ib counts factors exp(alnsml), so a rescaled term takes exactly
        // that factor (not sml, which would drop exp(0.05 ln sml) each time).
        if (t > 1) {
            ib -= 1;
            t *= k.smlf;
        }
        if (ib == 0) fin += t;
    }
    return r + fin;
}

template <class T>
T Beta_Incomplete_Work(T x, T p, T q)
{
    nml_err_push_name("l_beta_incomplete");
    using R = Real<T>;
    static const BetaConsts<T> k;
    if (x < 0 || x > 1) {
        nml_err_param_string(1, "x");
        R::Param(1, 0);
        R::Param(2, 1);
        R::Param(3, x);
        nml_err_post(NML_TERMINAL, 120);
    }
    if (p <= 0 || q <= 0) {
        R::Param(1, p);
        R::Param(2, q);
        nml_err_post(NML_TERMINAL, 9031);
    }
    T r = Nan<T>();
    const bool valid = nml_err_type_at_level(0) != NML_TERMINAL && !std::isnan(x) && !std::isnan(p) && !std::isnan(q);
    if (valid && std::isinf(p) && std::isinf(q)) {
        // No limit: it depends on how the two grow.
        R::Param(1, p);
        R::Param(2, q);
        nml_err_post(NML_TERMINAL, 9031);
    } else if (valid && (std::isinf(p) || std::isinf(q))) {
        // The limits: all mass at 1 (p infinite) or at 0 (q infinite).
        r = std::isinf(p) ? T(x == 1 ? 1 : 0) : T(x == 0 ? 0 : 1);
    } else if (valid && (x == 0 || x == 1)) {
        r = x;
    } else if (valid && std::max(p, q) > T(kBetaLargeParameter)) {
        bool converged = true;
        r = static_cast<T>(Beta_Large(static_cast<double>(x), static_cast<double>(p), static_cast<double>(q), &converged));
        if (!converged) nml_err_post(NML_WARNING, 9035);
    } else if (valid) {
        T y = x, P = p, Q = q;
        if (!((Q <= P && x < T(0.8)) || x < T(0.2))) {
            y = 1 - x;
            P = q;
            Q = p;
        }
        const bool exchanged = y != x || P != p;
        if ((P + Q) * y / (P + 1) < k.eps) {
            r = 0;
            const T xb = P * std::log(std::max(y, k.sml)) - std::log(P) - Log_Beta_Public(P, Q);
            if (xb > k.alnsml && y != 0) r = std::exp(xb);
            if (exchanged) r = 1 - r;
        } else {
            r = Beta_Sums(y, P, Q, k);
            if (exchanged) r = 1 - r;
            // A plain comparison, so that NaN stays NaN.
            if (r < 0) r = 0;
            if (r > 1) r = 1;
        }
    }
    nml_err_pop_name("l_beta_incomplete");
    return r;
}

}  // namespace

extern "C" {

double nml_d_beta_incomplete(double x, double pin, double qin)
{
    return nml::detail::Untrapped_Frame("nml_d_beta_incomplete", nml_dmach(6),
                                    [&] { return Beta_Incomplete_Work(x, pin, qin); });
}

float nml_f_beta_incomplete(float x, float pin, float qin)
{
    return nml::detail::Untrapped_Frame("nml_f_beta_incomplete", nml_amach(6),
                                    [&] { return Beta_Incomplete_Work(x, pin, qin); });
}

}  // extern "C"
