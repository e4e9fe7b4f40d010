// Beta and log-beta, and ln(1 + x) with full relative accuracy for small x.
#include <algorithm>
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/cheb_tables.h"
#include "numlib/special/gamma_internal.h"
#include "numlib/special/real_traits.h"

namespace nml::special {

template <class T>
T Alnrel(T x)
{
    nml_err_push_name("l_alnrel");
    using R = Real<T>;
    // The float build stores the leading 23 coefficients.
    constexpr int kLength = sizeof(T) == sizeof(double) ? 43 : 23;
    static constexpr Table<T, 43> cs{kAlnrelCs};
    const T xmin = std::sqrt(R::Mach(4)) - 1;
    T result;
    if (x <= -1) {
        R::Param(1, x);
        nml_err_post(NML_TERMINAL, 9039);
        result = Nan<T>();
    } else {
        if (std::fabs(x) <= T(0.375)) {
            const int n = R::Inits(cs.cs, kLength, T(0.1) * R::Mach(3));
            result = x * (1 - x * R::Csevl(x / T(0.375), cs.cs, n));
        } else {
            result = std::log(1 + x);
        }
        if (x < xmin) {
            R::Param(1, x);
            R::Param(2, xmin);
            nml_err_post(NML_WARNING, 9040);
        }
    }
    nml_err_pop_name("l_alnrel");
    return result;
}

template double Alnrel<double>(double);
template float Alnrel<float>(float);

}  // namespace nml::special

namespace {

using namespace nml::special;

template <class T>
T Log_Beta_Work(T a, T b)
{
    nml_err_push_name("l_log_beta");
    const T sq2pil = T(0.9189385332046728);
    const T p = std::min(a, b);
    const T q = std::max(a, b);
    T result;
    if (std::isnan(a) || std::isnan(b)) {
        result = Nan<T>();
    } else if (p <= 0) {
        nml_err_post(NML_TERMINAL, 9038);
        result = Nan<T>();
    } else if (p >= 10) {
        const T corr = R9lgmc(p) + R9lgmc(q) - R9lgmc(p + q);
        result = T(-0.5) * std::log(q) + sq2pil + corr + (p - T(0.5)) * std::log(p / (p + q)) +
                 q * Alnrel(-p / (p + q));
    } else if (q >= 10) {
        const T corr = R9lgmc(q) - R9lgmc(p + q);
        result = Log_Gamma_Public(p) + corr + p - p * std::log(p + q) +
                 (q - T(0.5)) * Alnrel(-p / (p + q));
    } else {
        result = std::log(Gamma_Public(p) * (Gamma_Public(q) / Gamma_Public(p + q)));
    }
    nml_err_pop_name("l_log_beta");
    return result;
}

inline double Log_Beta_Public(double a, double b) { return nml_d_log_beta(a, b); }
inline float Log_Beta_Public(float a, float b) { return nml_f_log_beta(a, b); }

template <class T>
T Beta_Work(T a, T b)
{
    nml_err_push_name("l_beta");
    using R = Real<T>;
    const GammaRange<T>& range = Gamma_Range<T>();
    const T alnsml = std::log(R::Mach(1));
    T result;
    if (!(a > 0) || !(b > 0)) {
        R::Param(1, a);
        R::Param(2, b);
        nml_err_post(NML_TERMINAL, 9031);
        result = Nan<T>();
    } else if (a + b < range.xmax) {
        const T ga = Gamma_Public(a);
        const T gb = Gamma_Public(b);
        result = ga * gb / Gamma_Public(a + b);
    } else {
        const T lb = Log_Beta_Public(a, b);
        if (lb >= alnsml) {
            result = std::exp(lb);
        } else {
            R::Param(1, a);
            R::Param(2, b);
            nml_err_post(NML_ALERT, 9018);
            result = 0;
        }
    }
    nml_err_pop_name("l_beta");
    return result;
}

}  // namespace

// Scalar publics: no signal trap, as they read no caller memory.
extern "C" {

double nml_d_beta(double a, double b)
{
    return nml::detail::Untrapped_Frame("nml_d_beta", nml_dmach(6), [&] { return Beta_Work(a, b); });
}

float nml_f_beta(float a, float b)
{
    return nml::detail::Untrapped_Frame("nml_f_beta", nml_amach(6), [&] { return Beta_Work(a, b); });
}

double nml_d_log_beta(double a, double b)
{
    return nml::detail::Untrapped_Frame("nml_d_log_beta", nml_dmach(6),
                                    [&] { return Log_Beta_Work(a, b); });
}

float nml_f_log_beta(float a, float b)
{
    return nml::detail::Untrapped_Frame("nml_f_log_beta", nml_amach(6),
                                    [&] { return Log_Beta_Work(a, b); });
}

}  // extern "C"
