// Boost's F distribution function in place of the distributions' public
// while numlib/special does not define it yet.
#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>

extern "C" {
double nml_d_F_cdf(double F, double df_numerator, double df_denominator)
{
    try {
        return boost::math::cdf(boost::math::fisher_f(df_numerator, df_denominator), F);
    } catch (...) {
        return std::nan("");
    }
}
float nml_f_F_cdf(float F, float df_numerator, float df_denominator)
{
    return static_cast<float>(nml_d_F_cdf(F, df_numerator, df_denominator));
}
}
