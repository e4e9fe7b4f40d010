// Gamma from a Chebyshev expansion on [1, 2] with recurrence for |x| <= 10,
// Stirling's formula beyond, reflection for negative arguments; log-gamma.
#include <algorithm>
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/cheb_tables.h"
#include "numlib/special/gamma_internal.h"
#include "numlib/special/real_traits.h"

namespace {

using namespace nml::special;

template <class T>
struct Consts {
    static constexpr T pi = T(3.141592653589793);
    static constexpr T sq2pil = T(0.9189385332046728);
    static constexpr T sqpi2l = T(0.22579135264472744);
};

// Distance of x from its nearest integer, relative to x (x < 0).
template <class T>
T Relative_Distance_To_Integer(T x)
{
    return std::fabs((x - std::trunc(x - T(0.5))) / x);
}

template <class T, bool Q>
T Pole(Mode<Q>& m, int type, int code, T x)
{
    if (m.Posting()) {
        Real<T>::Param(1, x);
        nml_err_post(type, code);
    }
    return Nan<T>();
}

// What Gamma_Small derives from the machine constants, once per build.
template <class T>
struct SmallLimits {
    static constexpr Table<T, 42> cs{kGammaCs};
    T xsml, dxrel;
    int ngam;
    SmallLimits()
    {
        using R = Real<T>;
        xsml = std::exp(std::max(std::log(R::Mach(1)), -std::log(R::Mach(2))) + T(0.01));
        dxrel = std::sqrt(R::Mach(4));
        ngam = Terms_Needed(cs.cs, 42, T(0.1) * R::Mach(3));
    }
};

template <class T, bool Q>
T Gamma_Small(T x, Mode<Q>& m)
{
    using R = Real<T>;
    static const SmallLimits<T> lim;
    const auto& cs = SmallLimits<T>::cs;
    const T xsml = lim.xsml;
    const T dxrel = lim.dxrel;
    // |x| <= 10 here, so the integer part fits an int.
    int n = static_cast<int>(x);
    if (x < 0) --n;
    const T y = x - static_cast<T>(n);
    --n;
    const T g = T(0.9375) + R::Csevl(2 * y - 1, cs.cs, lim.ngam);
    if (n == 0) return g;
    // The recurrence's factors multiply apart from the series, so that
    // their chain runs beside it; as many roundings as factor by factor.
    if (n > 0) {
        T p = y + 1;
        for (int i = 2; i <= n; ++i) p *= y + static_cast<T>(i);
        return g * p;
    }
    n = -n;
    if (x == 0) {
        if (m.Posting()) nml_err_post(NML_TERMINAL, 9024);
        return Nan<T>();
    }
    // Next to zero on either side 1/x overflows.
    if (y * T(1e20) < xsml * T(1e20) || std::fabs(x) < xsml) return Pole(m, NML_FATAL, 9011, x);
    if (x < 0 && x + static_cast<T>(n - 2) == 0) return Pole(m, NML_TERMINAL, 9006, x);
    if (x < T(-0.5) && Relative_Distance_To_Integer(x) < dxrel && m.Posting()) {
        R::Param(1, x);
        nml_err_post(NML_WARNING, 9020);
    }
    // |x| <= 10 and no factor below xsml: the product neither overflows
    // nor underflows.
    T p = x;
    for (int i = 2; i <= n; ++i) p *= x + static_cast<T>(i - 1);
    return g / p;
}

// The range the quick path may use: known already, else it gives up.
template <class T, bool Q>
const GammaRange<T>* Range(Mode<Q>& m)
{
    if constexpr (Q) {
        const GammaRange<T>* range = Gamma_Range_If_Known<T>();
        if (range == nullptr) m.Posting();
        return range;
    } else {
        return &Gamma_Range<T>();
    }
}

template <class T, bool Q>
T Gamma_Work(T x, Mode<Q>& m)
{
    m.Push("l_gamma");
    using R = Real<T>;
    const T y = std::fabs(x);
    T result;
    if (std::isnan(x)) {
        result = x;
    } else if (y <= 10) {
        result = Gamma_Small(x, m);
    } else if (const GammaRange<T>* range = Range<T>(m); range == nullptr) {
        result = Nan<T>();
    } else if (x > range->xmax) {
        if (m.Posting()) {
            R::Param(1, x);
            R::Param(2, range->xmax);
            nml_err_post(NML_FATAL, 9009);
        }
        result = Nan<T>();
    } else if (x < 0 && x == std::trunc(x)) {
        // A pole: the computed sine below is not exactly zero there.
        result = Pole(m, NML_FATAL, 9021, x);
    } else if (x < range->xmin) {
        if (m.Posting()) {
            R::Param(1, x);
            R::Param(2, range->xmin);
            nml_err_post(NML_ALERT, 9014);
        }
        result = 0;
    } else {
        const T g = std::exp((y - T(0.5)) * std::log(y) - y + Consts<T>::sq2pil + R9lgmc(y, m));
        if (x > 0) {
            result = g;
        } else {
            if (Relative_Distance_To_Integer(x) < std::sqrt(R::Mach(4)) && m.Posting()) {
                R::Param(1, x);
                nml_err_post(NML_WARNING, 9020);
            }
            const T s = std::sin(Consts<T>::pi * y);
            result = s == 0 ? Pole(m, NML_FATAL, 9021, x) : -Consts<T>::pi / (y * s * g);
        }
    }
    m.Pop("l_gamma");
    return result;
}

template <class T, bool Q>
T Log_Gamma_Work(T x, Mode<Q>& m)
{
    m.Push("l_log_gamma");
    using R = Real<T>;
    static const T xmax = R::Mach(2) / std::log(R::Mach(2));
    const T y = std::fabs(x);
    T result;
    if (std::isnan(x)) {
        result = x;
    } else if (y <= 10) {
        // Gamma's inner routine: its errors are ours, as through its public.
        result = std::log(std::fabs(Gamma_Work(x, m)));
    } else if (y > xmax) {
        if (m.Posting()) {
            R::Param(1, x);
            R::Param(2, xmax);
            nml_err_post(NML_FATAL, 9013);
        }
        result = Nan<T>();
    } else if (x > 0) {
        result = R9lgmc(y, m) + ((x - T(0.5)) * std::log(x) + Consts<T>::sq2pil - x);
    } else {
        const T s = std::fabs(std::sin(Consts<T>::pi * y));
        if (x == std::trunc(x) || s == 0) {
            result = Pole(m, NML_FATAL, 9006, x);
        } else {
            result = ((x - T(0.5)) * std::log(y) + Consts<T>::sqpi2l - x) - std::log(s) - R9lgmc(y, m);
            if (std::fabs((x - std::trunc(x - T(0.5))) * result / x) < std::sqrt(R::Mach(4)) && m.Posting()) {
                R::Param(1, x);
                nml_err_post(NML_WARNING, 9020);
            }
        }
    }
    m.Pop("l_log_gamma");
    return result;
}

}  // namespace

extern "C" {

double nml_d_gamma(double x) { return Scalar_Public<double, Gamma_Work, Gamma_Work>("nml_d_gamma", x); }
float nml_f_gamma(float x) { return Scalar_Public<float, Gamma_Work, Gamma_Work>("nml_f_gamma", x); }
double nml_d_log_gamma(double x) { return Scalar_Public<double, Log_Gamma_Work, Log_Gamma_Work>("nml_d_log_gamma", x); }
float nml_f_log_gamma(float x) { return Scalar_Public<float, Log_Gamma_Work, Log_Gamma_Work>("nml_f_log_gamma", x); }

}  // extern "C"
