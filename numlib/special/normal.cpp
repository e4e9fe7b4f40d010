// The standard normal distribution function through erfc, and its inverse
// by a rational approximation of about seven significant digits.
#include <algorithm>
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/distributions_internal.h"
#include "numlib/special/nml_erf.h"
#include "numlib/special/real_traits.h"

namespace {

using namespace nml::special;

// The complement of erf at -x/sqrt(2); the float build scales in double.
double Erfc_Scaled(double x) { return nml_d_erfc(-0.7071067811865476 * x); }
float Erfc_Scaled(float x)
{
    return nml_f_erfc(static_cast<float>(-0.7071067811865476 * static_cast<double>(x)));
}

template <class T>
T Normal_Cdf_Work(T x)
{
    nml_err_push_name("l_normal_cdf");
    const T e = Erfc_Scaled(x);
    // erfc's underflow report far in the tail: 0 is the answer there.
    if (nml_err_type_at_level(0) == NML_ALERT) Clear_Error();
    nml_err_pop_name("l_normal_cdf");
    return T(0.5) * e;
}

// The logarithm and the root in double, in both builds.
template <class T>
T Root_Minus_Log(T a)
{
    return static_cast<T>(std::sqrt(-std::log(static_cast<double>(a))));
}

// f = w + w (C0 + sn/sd) for one of the three coefficient sets.
template <class T>
T Tail_Form(T w, int set)
{
    static constexpr T c[3][7] = {
        {T(-0.1146666), T(-0.1314774), T(-0.2368201), T(0.05073975), T(-44.27977), T(21.98546),
         T(-7.586103)},
        {T(-0.05668422), T(0.3937021), T(-0.3166501), T(0.06208963), T(-6.266786), T(4.666263),
         T(-2.962883)},
        {T(0.0001851159), T(-0.002028152), T(-0.1498384), T(0.01078639), T(0.09952975),
         T(0.5211733), T(-0.06888301)},
    };
    const T* k = c[set];
    const T u = set == 2 ? 1 / w : w;
    const T sn = ((k[3] * u + k[2]) * u + k[1]) * u;
    const T sd = ((u + k[6]) * u + k[5]) * u + k[4];
    return w + w * (k[0] + sn / sd);
}

template <class T>
T Normal_Inverse_Work(T p)
{
    nml_err_push_name("l_normal_inverse_cdf");
    using R = Real<T>;
    const T eps = R::Mach(4);
    T result;
    if (p <= 0 || p >= 1) {
        R::Param(1, p);
        nml_err_post(NML_TERMINAL, 9041);
        result = Nan<T>();
    } else {
        // The smaller tail's mass, exact, so that small p does not cancel in
        // 1 - |1 - 2p|.
        const T a = 2 * std::min(p, 1 - p);
        T f;
        if (p > eps && p < 1 - 3 * eps) {
            const T z = 1 - a;
            if (z <= T(0.85)) {
                const T z2 = z * z;
                f = z + z * (T(-0.113773) +
                             T(-0.5751703) * z2 /
                                 (T(-3.293474) + z2 +
                                  T(-1.896513) / (T(-2.374996) + z2 +
                                                  T(-0.05496261) / (T(-1.187515) + z2))));
            } else {
                const T w = Root_Minus_Log(T(a + a * z));
                f = Tail_Form(w, w < T(2.5) ? 0 : (w < 4 ? 1 : 2));
            }
        } else {
            f = Tail_Form(Root_Minus_Log(T(a + (a - a * a))), 2);
        }
        const T sqrt2 = T(1.4142135623730951);
        result = p >= T(0.5) ? sqrt2 * f : -sqrt2 * f;
    }
    nml_err_pop_name("l_normal_inverse_cdf");
    return result;
}

}  // namespace

extern "C" {

double nml_d_normal_cdf(double x)
{
    return nml::detail::Untrapped_Frame("nml_d_normal_cdf", nml_dmach(6),
                                    [&] { return Normal_Cdf_Work(x); });
}

float nml_f_normal_cdf(float x)
{
    return nml::detail::Untrapped_Frame("nml_f_normal_cdf", nml_amach(6),
                                    [&] { return Normal_Cdf_Work(x); });
}

double nml_d_normal_inverse_cdf(double p)
{
    return nml::detail::Untrapped_Frame("nml_d_normal_inverse_cdf", nml_dmach(6),
                                    [&] { return Normal_Inverse_Work(p); });
}

float nml_f_normal_inverse_cdf(float p)
{
    return nml::detail::Untrapped_Frame("nml_f_normal_inverse_cdf", nml_amach(6),
                                    [&] { return Normal_Inverse_Work(p); });
}

}  // extern "C"
