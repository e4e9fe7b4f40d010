// The chi-squared distribution function (Wilson-Hilferty for many degrees
// of freedom, lower power series or upper asymptotic series otherwise) and
// its inverse by doubling brackets and an Illinois iteration.
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/distributions_internal.h"
#include "numlib/special/gamma_internal.h"
#include "numlib/special/real_traits.h"

namespace {

using namespace nml::special;

template <class T>
T Wilson_Hilferty(T x, T df)
{
    if (x < 2) return 0;
    const T c = T(0.2222222222222222) / df;
    const T z = (std::pow(x / df, T(0.3333333333333333)) - (1 - c)) / std::sqrt(c);
    // No cut-off above: Phi is accurate up there, and a jump to 1 would
    // leave the inverse nothing to solve for p beyond it.
    if (z < T(-18.8055)) {
        nml_err_post(NML_ALERT, 9019);
        return 0;
    }
    return Normal_Cdf_Public(z);
}

// No cut-offs to 0 for small x or to 1 for large x: both series stay
// accurate there, and a cut-off leaves the inverse nothing to solve for.
template <class T>
T Gamma_Series(T x, T df)
{
    const T eps = Real<T>::Mach(4);
    const T a = df / 2;
    const T b = x / 2;
    const T g = Gamma_Public(a);
    const T m = std::max(a / 2, T(13));
    if (m > b) {
        T t = 1 / (a * g);
        T s = t;
        for (int i = 1; i <= 50; ++i) {
            t = t * b / (a + static_cast<T>(i));
            if (eps * s >= t) break;
            s += t;
        }
        return std::exp(a * std::log(b) - b) * s;
    }
    const T r = 1 / b;
    T c = a - 1;
    T t = c * r;
    T s = 1 + t;
    for (int i = 2; i <= 50; ++i) {
        c -= 1;
        t = c * r * t;
        if (eps * s >= t) break;
        s += t;
    }
    return 1 - std::exp(a * std::log(b) - b) * s * r / g;
}

template <class T>
T Chi_Squared_Cdf_Work(T x, T df)
{
    nml_err_push_name("l_chi_squared_cdf");
    using R = Real<T>;
    T result;
    if (x < 0) {
        R::Param(1, x);
        nml_err_param_string(1, "chi_squared");
        nml_err_post(NML_NOTE, 9055);
        result = 0;
    } else if (df < T(0.5)) {
        R::Param(1, df);
        nml_err_post(NML_TERMINAL, 9051);
        result = Nan<T>();
    } else if (std::isnan(x) || std::isnan(df)) {
        result = Nan<T>();
    } else if (std::isinf(df)) {
        // The limit of infinitely many degrees of freedom: all mass beyond
        // every finite x; at infinite x the limit is not defined.
        if (std::isinf(x)) {
            R::Param(1, df);
            nml_err_post(NML_TERMINAL, 9051);
            result = Nan<T>();
        } else {
            result = 0;
        }
    } else if (std::isinf(x)) {
        result = 1;
    } else if (x == 0) {
        // Only at 0 itself: for few degrees of freedom the mass just above
        // 0 is far from negligible.
        result = 0;
    } else if (df > 65) {
        result = Wilson_Hilferty(x, df);
    } else {
        result = Gamma_Series(x, df);
    }
    nml_err_pop_name("l_chi_squared_cdf");
    return result;
}

template <class T>
T Raise_To_Zero(T x)
{
    return x < 0 ? T(0) : x;
}

// The inverse once p and df are valid.
template <class T>
T Chi_Squared_Root(T p, T df)
{
    using R = Real<T>;
    const T tol = 10 * R::Mach(4);
    // The probe may land where the normal approximation underflows; 0 is
    // the right value there, so its alert is dropped.
    auto f = [&](T x) {
        const T v = Chi_Squared_Cdf_Public(x, df) - p;
        if (nml_err_type_at_level(0) == NML_ALERT) Clear_Error();
        return v;
    };
    const T z = Normal_Inverse_Public(p);
    const T c = 2 / (9 * df);
    const T base = std::sqrt(c) * z + 1 - c;
    T x0 = Raise_To_Zero(df * base * base * base);
    T f0 = f(x0);
    if (f0 == 0) return x0;
    // The probe is taken from the normal deviate, not from x0.
    T x1, h;
    if (std::fabs(z) >= 1) {
        x1 = T(1.05) * z;
        h = x1 - x0;
    } else {
        x1 = z + T(0.05);
        h = T(0.05);
    }
    x1 = Raise_To_Zero(x1);
    T f1 = f(x1);
    T slope = (f1 - f0) / h;
    if (!(slope > T(0.01))) slope = T(0.01);
    T s = -f0 / slope;
    for (int doublings = 1;; ++doublings) {
        s *= 2;
        if (doublings > 100) {
            R::Param(1, p);
            R::Param(2, df);
            R::Param(3, Nan<T>());
            nml_err_post(NML_WARNING, 9052);
            return Nan<T>();
        }
        x1 = Raise_To_Zero(x0 + s);
        f1 = f(x1);
        if (f0 * f1 < 0) break;
        x0 = x1;
    }
    bool bisect = false;
    for (int it = 0; it < 100; ++it) {
        const T m = (x0 + x1) / 2;
        if (std::fabs((x1 - x0) / m) < tol || (m == 0 && std::fabs(x1 - x0) < tol)) return m;
        T xn = bisect ? m : x1 - f1 * (x1 - x0) / (f1 - f0);
        bisect = false;
        xn = Raise_To_Zero(xn);
        const T fn = f(xn);
        if (fn * f1 <= 0) {
            x0 = x1;
            f0 = f1;
        } else {
            f0 /= 2;
            if (std::fabs(f0) < std::fabs(fn)) {
                f0 *= 2;
                bisect = true;
            }
        }
        x1 = xn;
        f1 = fn;
    }
    nml_err_post(NML_WARNING, 9053);
    return (x0 + x1) / 2;
}

template <class T>
T Chi_Squared_Inverse_Work(T p, T df)
{
    nml_err_push_name("l_chi_squared_inverse_cdf");
    using R = Real<T>;
    if (p <= 0 || p >= 1) {
        R::Param(1, p);
        nml_err_post(NML_TERMINAL, 9043);
    }
    if (df < T(0.5)) {
        R::Param(1, df);
        nml_err_post(NML_TERMINAL, 9051);
    }
    T result;
    if (nml_err_type_at_level(0) == NML_TERMINAL || std::isnan(p) || std::isnan(df)) {
        result = Nan<T>();
    } else if (std::isinf(df)) {
        result = R::Mach(7);
    } else {
        result = Chi_Squared_Root(p, df);
    }
    nml_err_pop_name("l_chi_squared_inverse_cdf");
    return result;
}

}  // namespace

extern "C" {

double nml_d_chi_squared_cdf(double chi_squared, double df)
{
    return nml::detail::Untrapped_Frame("nml_d_chi_squared_cdf", nml_dmach(6),
                                    [&] { return Chi_Squared_Cdf_Work(chi_squared, df); });
}

float nml_f_chi_squared_cdf(float chi_squared, float df)
{
    return nml::detail::Untrapped_Frame("nml_f_chi_squared_cdf", nml_amach(6),
                                    [&] { return Chi_Squared_Cdf_Work(chi_squared, df); });
}

double nml_d_chi_squared_inverse_cdf(double p, double df)
{
    return nml::detail::Untrapped_Frame("nml_d_chi_squared_inverse_cdf", nml_dmach(6),
                                    [&] { return Chi_Squared_Inverse_Work(p, df); });
}

float nml_f_chi_squared_inverse_cdf(float p, float df)
{
    return nml::detail::Untrapped_Frame("nml_f_chi_squared_inverse_cdf", nml_amach(6),
                                    [&] { return Chi_Squared_Inverse_Work(p, df); });
}

}  // extern "C"
