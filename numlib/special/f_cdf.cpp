// The F distribution function through the incomplete beta function.
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/distributions_internal.h"
#include "numlib/special/real_traits.h"

namespace {

using namespace nml::special;

template <class T>
T F_Cdf_Work(T F, T m, T n)
{
    nml_err_push_name("l_F_cdf");
    using R = Real<T>;
    T result;
    if (m <= 0 || n <= 0) {
        R::Param(1, m);
        R::Param(2, n);
        nml_err_post(NML_TERMINAL, 9048);
        result = Nan<T>();
    } else if (F <= 0) {
        R::Param(1, F);
        nml_err_post(NML_NOTE, 9050);
        result = 0;
    } else {
        // 1 - I_y(n/2, m/2) = I_(1-y)(m/2, n/2): where y is near 1 its
        // complement is formed directly, not as 1 - y, which would cancel.
        // A NaN F gives a NaN argument, which the incomplete beta hands back.
        // An infinite number of degrees of freedom is replaced by one so
        // large that the result differs from the limit by far less than a
        // rounding error; the incomplete beta's cost does not grow with it.
        const T big = sizeof(T) == sizeof(double) ? T(1e30) : T(1e18);
        if (std::isinf(m)) m = big;
        if (std::isinf(n)) n = big;
        const T mF = m * F;
        if (mF < n) {
            result = Beta_Incomplete_Public(T(mF / (n + mF)), m / 2, n / 2);
        } else {
            result = 1 - Beta_Incomplete_Public(T(n / (n + mF)), n / 2, m / 2);
        }
    }
    nml_err_pop_name("l_F_cdf");
    return result;
}

}  // namespace

extern "C" {

double nml_d_F_cdf(double F, double df_numerator, double df_denominator)
{
    return nml::detail::Untrapped_Frame("nml_d_F_cdf", nml_dmach(6),
                                    [&] { return F_Cdf_Work(F, df_numerator, df_denominator); });
}

float nml_f_F_cdf(float F, float df_numerator, float df_denominator)
{
    return nml::detail::Untrapped_Frame("nml_f_F_cdf", nml_amach(6),
                                    [&] { return F_Cdf_Work(F, df_numerator, df_denominator); });
}

}  // extern "C"
