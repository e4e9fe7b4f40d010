// Boost's quantiles in place of the distribution publics while numlib/special
// does not define them yet.
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>

namespace {

template <class Distribution>
double Quantile(const Distribution& d, double p)
{
    try {
        return boost::math::quantile(d, p);
    } catch (...) {
        return std::nan("");
    }
}

}  // namespace

extern "C" {
double nml_d_normal_inverse_cdf(double p) { return Quantile(boost::math::normal(), p); }
float nml_f_normal_inverse_cdf(float p) { return static_cast<float>(nml_d_normal_inverse_cdf(p)); }
double nml_d_t_inverse(double p, double df) { return Quantile(boost::math::students_t(df), p); }
float nml_f_t_inverse(float p, float df) { return static_cast<float>(nml_d_t_inverse(p, df)); }
double nml_d_chi_squared_inverse_cdf(double p, double df) { return Quantile(boost::math::chi_squared(df), p); }
float nml_f_chi_squared_inverse_cdf(float p, float df)
{
    return static_cast<float>(nml_d_chi_squared_inverse_cdf(p, df));
}
}
