// J0, J1, Y0, Y1: Chebyshev series for |x| <= 4, modulus and phase beyond.
#include <algorithm>
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/bessel_modphase.h"
#include "numlib/special/cheb_tables.h"
#include "numlib/special/nml_bessel.h"
#include "numlib/special/real_traits.h"

namespace {

using namespace nml::special;

constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kLn2 = 0.6931471805599453;

// Derived from the machine constants once; they never change.
double Xsml()
{
    static const double xsml = std::sqrt(4 * nml_dmach(3));
    return xsml;
}
double Xwarn()
{
    static const double xwarn = 1 / std::sqrt(nml_dmach(3));
    return xwarn;
}
double Eta() { return 0.1 * nml_dmach(3); }

// The term counts of each public, filled on first use; the library lock
// serialises their use.
SeriesCounts g_j0_counts, g_j1_counts, g_y0_counts, g_y1_counts;

// The large-argument value M cos(theta) or M sin(theta), NaN when the
// modulus and phase failed; warns when half the digits are lost.
double Large(int order, bool sine, double x, double y, SeriesCounts& counts)
{
    double ampl, theta;
    Modulus_Phase(order, y, counts, ampl, theta);
    const int type = nml_err_type_at_level(0);
    if (type == NML_FATAL || type == NML_TERMINAL) return Nan<double>();
    const double result = ampl * (sine ? std::sin(theta) : std::cos(theta));
    if (y > Xwarn()) {
        nml_err_param_double(1, x);
        nml_err_param_double(2, Xwarn());
        nml_err_post(NML_WARNING, 9025);
    }
    return result;
}

double Bad_Argument(double x)
{
    nml_err_param_double(1, x);
    nml_err_post(NML_TERMINAL, 9027);
    return Nan<double>();
}

double J0_Work(double x, SeriesCounts& counts)
{
    nml_err_push_name("l_bessel_J0");
    const double y = std::fabs(x);
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (y <= 4) {
        if (counts.j == 0) counts.j = nml_initds(kJ0Cs, 19, Eta());
        result = y <= Xsml() ? 1 : Real<double>::Csevl(0.125 * y * y - 1, kJ0Cs, counts.j);
    } else {
        result = Large(0, false, x, y, counts);
    }
    nml_err_pop_name("l_bessel_J0");
    return result;
}

double J1_Work(double x, SeriesCounts& counts)
{
    nml_err_push_name("l_bessel_J1");
    const double y = std::fabs(x);
    const double xmin = 2 * nml_dmach(1);
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (y <= 4) {
        if (counts.j == 0) counts.j = nml_initds(kJ1Cs, 19, Eta());
        if (y == 0) {
            result = 0;
        } else if (y > Xsml()) {
            result = x * (0.25 + Real<double>::Csevl(0.125 * y * y - 1, kJ1Cs, counts.j));
        } else {
            if (y <= xmin) {
                // x/2 is subnormal: reported as an underflow, still returned.
                nml_err_param_double(1, x);
                nml_err_param_double(2, xmin);
                nml_err_post(NML_ALERT, 9017);
            }
            result = 0.5 * x;
        }
    } else {
        result = Large(1, false, x, y, counts);
        if (x < 0) result = -result;
    }
    nml_err_pop_name("l_bessel_J1");
    return result;
}

double Y0_Work(double x, SeriesCounts& counts)
{
    nml_err_push_name("l_bessel_Y0");
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (x <= 0) {
        result = Bad_Argument(x);
    } else if (x <= 4) {
        if (counts.y == 0) counts.y = nml_initds(kY0Cs, 19, Eta());
        const double v = x <= Xsml() ? 0 : x * x;
        // J0's inner routine: it cannot fail for 0 < x <= 4.
        result = (std::log(x) - kLn2) * kTwoOverPi * J0_Work(x, g_j0_counts) + 0.375 +
                 Real<double>::Csevl(0.125 * v - 1, kY0Cs, counts.y);
    } else {
        result = Large(0, true, x, x, counts);
    }
    nml_err_pop_name("l_bessel_Y0");
    return result;
}

double Y1_Work(double x, SeriesCounts& counts)
{
    nml_err_push_name("l_bessel_Y1");
    const double xmin1 =
        1.571 * std::exp(std::max(std::log(nml_dmach(1)), -std::log(nml_dmach(2))) + 0.01);
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (x <= 0) {
        result = Bad_Argument(x);
    } else if (x <= 4) {
        if (x < xmin1) {
            nml_err_param_double(1, x);
            nml_err_param_double(2, xmin1);
            nml_err_post(NML_FATAL, 9012);
            result = Nan<double>();
        } else {
            if (counts.y == 0) counts.y = nml_initds(kY1Cs, 20, Eta());
            const double v = x <= Xsml() ? 0 : x * x;
            result = kTwoOverPi * std::log(0.5 * x) * nml_d_bessel_J1(x) +
                     (0.5 + Real<double>::Csevl(0.125 * v - 1, kY1Cs, counts.y)) / x;
        }
    } else {
        result = Large(1, true, x, x, counts);
    }
    nml_err_pop_name("l_bessel_Y1");
    return result;
}

template <class Work>
double Public(const char* name, double x, Work work, SeriesCounts& counts)
{
    return nml::detail::Entry_Frame(name, nml_dmach(6), [&] { return work(x, counts); });
}

}  // namespace

extern "C" {

double nml_d_bessel_J0(double x) { return Public("nml_d_bessel_J0", x, J0_Work, g_j0_counts); }
double nml_d_bessel_J1(double x) { return Public("nml_d_bessel_J1", x, J1_Work, g_j1_counts); }
double nml_d_bessel_Y0(double x) { return Public("nml_d_bessel_Y0", x, Y0_Work, g_y0_counts); }
double nml_d_bessel_Y1(double x) { return Public("nml_d_bessel_Y1", x, Y1_Work, g_y1_counts); }

}  // extern "C"
