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
// The term counts of the small-argument series, found once.
struct SmallCounts {
    int j0, j1, y0, y1;
};
const SmallCounts& Counts()
{
    static const SmallCounts counts{Terms_Needed(kJ0Cs, 19, 0.1 * nml_dmach(3)),
                                    Terms_Needed(kJ1Cs, 19, 0.1 * nml_dmach(3)),
                                    Terms_Needed(kY0Cs, 19, 0.1 * nml_dmach(3)),
                                    Terms_Needed(kY1Cs, 20, 0.1 * nml_dmach(3))};
    return counts;
}

// The large-argument value M cos(theta) or M sin(theta), NaN when the
// modulus and phase failed; warns when half the digits are lost.
template <bool Q>
double Large(int order, bool sine, double x, double y, Mode<Q>& m)
{
    double ampl, theta;
    Modulus_Phase(order, y, m, ampl, theta);
    if constexpr (Q) {
        if (m.gave_up) return Nan<double>();
    } else {
        const int type = nml_err_type_at_level(0);
        if (type == NML_FATAL || type == NML_TERMINAL) return Nan<double>();
    }
    const double result = ampl * (sine ? std::sin(theta) : std::cos(theta));
    if (y > Xwarn() && m.Posting()) {
        nml_err_param_double(1, x);
        nml_err_param_double(2, Xwarn());
        nml_err_post(NML_WARNING, 9025);
    }
    return result;
}

template <bool Q>
double Bad_Argument(double x, Mode<Q>& m)
{
    if (m.Posting()) {
        nml_err_param_double(1, x);
        nml_err_post(NML_TERMINAL, 9027);
    }
    return Nan<double>();
}

template <bool Q>
double J0_Work(double x, Mode<Q>& m)
{
    m.Push("l_bessel_J0");
    const double y = std::fabs(x);
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (y <= 4) {
        result = y <= Xsml() ? 1 : Real<double>::Csevl(0.125 * y * y - 1, kJ0Cs, Counts().j0);
    } else {
        result = Large(0, false, x, y, m);
    }
    m.Pop("l_bessel_J0");
    return result;
}

template <bool Q>
double J1_Work(double x, Mode<Q>& m)
{
    m.Push("l_bessel_J1");
    const double y = std::fabs(x);
    const double xmin = 2 * nml_dmach(1);
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (y <= 4) {
        if (y == 0) {
            result = 0;
        } else if (y > Xsml()) {
            result = x * (0.25 + Real<double>::Csevl(0.125 * y * y - 1, kJ1Cs, Counts().j1));
        } else {
            if (y <= xmin && m.Posting()) {
                // x/2 is subnormal: reported as an underflow, still returned.
                nml_err_param_double(1, x);
                nml_err_param_double(2, xmin);
                nml_err_post(NML_ALERT, 9017);
            }
            result = 0.5 * x;
        }
    } else {
        result = Large(1, false, x, y, m);
        if (x < 0) result = -result;
    }
    m.Pop("l_bessel_J1");
    return result;
}

template <bool Q>
double Y0_Work(double x, Mode<Q>& m)
{
    m.Push("l_bessel_Y0");
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (x <= 0) {
        result = Bad_Argument(x, m);
    } else if (x <= 4) {
        const double v = x <= Xsml() ? 0 : x * x;
        // J0's inner routine: it cannot fail for 0 < x <= 4.
        result = (std::log(x) - kLn2) * kTwoOverPi * J0_Work(x, m) + 0.375 +
                 Real<double>::Csevl(0.125 * v - 1, kY0Cs, Counts().y0);
    } else {
        result = Large(0, true, x, x, m);
    }
    m.Pop("l_bessel_Y0");
    return result;
}

// J1 through its public where it posts, as its own call.
double J1_Of(double x, Posting&) { return nml_d_bessel_J1(x); }
double J1_Of(double x, Quiet& m) { return J1_Work(x, m); }

template <bool Q>
double Y1_Work(double x, Mode<Q>& m)
{
    m.Push("l_bessel_Y1");
    // Derived from the machine constants once; it never changes.
    static const double xmin1 =
        1.571 * std::exp(std::max(std::log(nml_dmach(1)), -std::log(nml_dmach(2))) + 0.01);
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (x <= 0) {
        result = Bad_Argument(x, m);
    } else if (x <= 4) {
        if (x < xmin1) {
            if (m.Posting()) {
                nml_err_param_double(1, x);
                nml_err_param_double(2, xmin1);
                nml_err_post(NML_FATAL, 9012);
            }
            result = Nan<double>();
        } else {
            const double v = x <= Xsml() ? 0 : x * x;
            result = kTwoOverPi * std::log(0.5 * x) * J1_Of(x, m) +
                     (0.5 + Real<double>::Csevl(0.125 * v - 1, kY1Cs, Counts().y1)) / x;
        }
    } else {
        result = Large(1, true, x, x, m);
    }
    m.Pop("l_bessel_Y1");
    return result;
}

}  // namespace

extern "C" {

double nml_d_bessel_J0(double x) { return Scalar_Public<double, J0_Work, J0_Work>("nml_d_bessel_J0", x); }
double nml_d_bessel_J1(double x) { return Scalar_Public<double, J1_Work, J1_Work>("nml_d_bessel_J1", x); }
double nml_d_bessel_Y0(double x) { return Scalar_Public<double, Y0_Work, Y0_Work>("nml_d_bessel_Y0", x); }
double nml_d_bessel_Y1(double x) { return Scalar_Public<double, Y1_Work, Y1_Work>("nml_d_bessel_Y1", x); }

}  // extern "C"
