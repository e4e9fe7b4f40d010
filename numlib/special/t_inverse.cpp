// The inverse Student t distribution: closed forms for 1 and 2 degrees of
// freedom, the inverse incomplete beta between them, Hill's approximation
// (ACM Algorithm 396) above 2.
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/distributions_internal.h"
#include "numlib/special/real_traits.h"

namespace {

using namespace nml::special;

// Transcendental functions in double, in both builds.
template <class T>
T Pow_D(T x, T y)
{
    return static_cast<T>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

template <class T>
T Exp_D(T x)
{
    return static_cast<T>(std::exp(static_cast<double>(x)));
}

// Beyond this many degrees of freedom the correction (z^3 + z)/(4 nu) to the
// normal quantile z is below the rounding of z for every |z| < 40 (and
// Hill's b = 48 nu^2 still fits the type).
template <class T>
constexpr T kNormalLimit = sizeof(T) == sizeof(double) ? T(1e21) : T(1e12);

// Hill's approximation of |t| for nu > 2 from the two-sided tail q.
template <class T>
T Hill(T q, T nu)
{
    const T a = 1 / (nu - T(0.5));
    const T b = 48 / (a * a);
    T c = ((20700 * a / b - 98) * a - 16) * a + T(96.36);
    const T d = ((T(94.5) / (b + c) - 3) / b + 1) * std::sqrt(T(1.570796) * a) * nu;
    T x = d * q;
    T y = Pow_D(x, T(2) / nu);
    if (y > a + T(0.05)) {
        x = Normal_Inverse_Public(T(q / 2));
        y = x * x;
        if (nu < 5) c = c + T(0.3) * (nu - T(4.5)) * (x + T(0.6));
        c = (((T(0.05) * d * x - 5) * x - 7) * x - 2) * x + b + c;
        y = (((((T(0.4) * y + T(6.3)) * y + 36) * y + T(94.5)) / c - y - 3) / b + 1) * x;
        y = a * y * y;
        y = y <= T(0.002) ? T(y + y * y / 2) : T(Exp_D(y) - 1);
    } else {
        y = ((1 / (((nu + 6) / (nu * y) - T(0.089) * d - T(0.822)) * (nu + 2) * 3) +
              T(0.5) / (nu + 4)) *
                 y -
             1) *
                (nu + 1) / (nu + 2) +
            1 / y;
    }
    return std::sqrt(nu * y);
}

template <class T>
T T_Inverse_Work(T p, T nu)
{
    nml_err_push_name("l_t_inverse_cdf");
    using R = Real<T>;
    const T eps = R::Mach(4);
    T result;
    if (nu < 1) {
        R::Param(1, nu);
        nml_err_post(NML_TERMINAL, 9042);
        result = Nan<T>();
    } else if (p <= 0 || p >= 1) {
        R::Param(1, p);
        nml_err_post(NML_TERMINAL, 9043);
        result = Nan<T>();
    } else if (std::isnan(p) || std::isnan(nu)) {
        result = Nan<T>();
    } else if (p > T(0.5) - eps && p < T(0.5) + eps) {
        result = 0;
    } else {
        const T q = p < T(0.5) ? 2 * p : 2 * (1 - p);
        const bool upper = p >= T(0.5);
        T t;
        if (std::fabs(nu - 2) <= eps) {
            t = std::sqrt(2 / (q * (2 - q)) - 2);
        } else if (std::fabs(nu - 1) <= eps) {
            const double a = static_cast<double>(q * T(1.570796));
            t = static_cast<T>(std::cos(a) / std::sin(a));
        } else if (nu <= 2) {
            // q is 1 - |1 - 2p| without the cancellation for small p.
            const T z = Beta_Inverse(q, nu / 2, T(0.5));
            if (z == 0) {
                nml_err_post(NML_FATAL, 9008);
                t = R::Mach(7);
            } else {
                t = std::sqrt(nu * (1 / z - 1));
            }
        } else if (nu > kNormalLimit<T>) {
            // The normal limit; beyond this nu the t quantile differs from
            // it by less than a rounding error (and Hill's constants overflow
            // long before infinity).
            t = -Normal_Inverse_Public(T(q / 2));
        } else {
            t = Hill(q, nu);
        }
        result = upper ? t : -t;
    }
    nml_err_pop_name("l_t_inverse_cdf");
    return result;
}

}  // namespace

extern "C" {

double nml_d_t_inverse(double p, double df)
{
    return nml::detail::Untrapped_Frame("nml_d_t_inverse", nml_dmach(6),
                                    [&] { return T_Inverse_Work(p, df); });
}

float nml_f_t_inverse(float p, float df)
{
    return nml::detail::Untrapped_Frame("nml_f_t_inverse", nml_amach(6),
                                    [&] { return T_Inverse_Work(p, df); });
}

}  // extern "C"
