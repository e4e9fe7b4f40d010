// Kelvin functions of order zero: polynomials in (x/10)^4 up to 10, an
// asymptotic form with two correction polynomials in 10/x beyond.
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/core/nml_machine.h"
#include "numlib/special/nml_kelvin.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kEuler = 0.5772156649015329;
constexpr double kBound = 119;

// Leading coefficient first.
constexpr double kBerSmall[9] = {5.16070465e-05,     -0.0048987125727,  0.25977730007,
                                 -7.2422567278207,   93.8596692971726,  -470.9502795889968,
                                 678.1684027663091,  -156.2499999995701, 0.9999999999974};
constexpr double kBeiSmall[9] = {4.4913e-06,         -0.0005444243175,  0.0384288282734,
                                 -1.4963342749742,   28.9690338786499,  -240.2807549442574,
                                 678.1684027769807,  -434.0277777777479, 24.9999999999998};
constexpr double kKerSmall[9] = {1.2161109e-06,      -0.0001797627986,   0.0159380149705,
                                 -0.8061529027876,   21.2123451660231,   -255.0971742710479,
                                 1153.8281852814562, -1412.8508391203636, 234.375};
constexpr double kKeiSmall[9] = {1.54363047e-05,     -0.001806477786,   0.1222087382192,
                                 -4.5187459132639,   81.95247716062,    -623.0136717405201,
                                 1548.4845196730992, -795.7175925924867, 24.9999999999993};
constexpr double kP[9] = {4.92e-08, 1.452e-07, 1.35e-08,  -1.6192e-06, -1.12207e-05,
                          -5.17869e-05, 7e-10, 0.0088388346, 1};
constexpr double kQ[9] = {-2.43e-08,    7.5e-08,       5.929e-07, 1.6431e-06, -7.2e-09,
                          -5.18006e-05, -0.0007031241, -0.008838834, 0};

double Horner(const double (&c)[9], double v)
{
    double r = c[0];
    for (int k = 1; k < 9; ++k) r = r * v + c[k];
    return r;
}

struct Large {
    double p, q, u, s;
    explicit Large(double y, double sign)
        : p(Horner(kP, sign * 10 / y)), q(Horner(kQ, sign * 10 / y)), u(std::sqrt(0.5) * y),
          s(std::sqrt(2 * kPi * y))
    {
    }
};

double Too_Large(double x)
{
    nml_err_param_string(1, "x");
    nml_err_param_double(1, x);
    nml_err_param_double(2, kBound);
    nml_err_post(NML_TERMINAL, 13501);
    return nml_dmach(6);
}

double Negative(double x)
{
    nml_err_param_string(1, "x");
    nml_err_param_double(1, x);
    nml_err_param_double(2, 0);
    nml_err_post(NML_TERMINAL, 13500);
    return nml_dmach(6);
}

double Ber0_Work(double x)
{
    nml_err_push_name("l_kelvin_ber0");
    const double y = std::fabs(x);
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (y > kBound) {
        result = Too_Large(x);
    } else if (x == 0) {
        result = 1;
    } else if (y <= 10) {
        result = Horner(kBerSmall, std::pow(y / 10, 4));
    } else {
        const Large l(y, 1);
        result = (l.p * std::cos(l.u - kPi / 8) - l.q * std::sin(l.u - kPi / 8)) * std::exp(l.u) / l.s;
    }
    nml_err_pop_name("l_kelvin_ber0");
    return result;
}

double Bei0_Work(double x)
{
    nml_err_push_name("l_kelvin_bei0");
    const double y = std::fabs(x);
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (y > kBound) {
        result = Too_Large(x);
    } else if (x == 0) {
        result = 0;
    } else if (y <= 10) {
        result = std::pow(y / 10, 2) * Horner(kBeiSmall, std::pow(y / 10, 4));
    } else {
        const Large l(y, 1);
        result = (l.q * std::cos(l.u - kPi / 8) + l.p * std::sin(l.u - kPi / 8)) * std::exp(l.u) / l.s;
    }
    nml_err_pop_name("l_kelvin_bei0");
    return result;
}

double Ker0_Work(double x)
{
    nml_err_push_name("l_kelvin_ker0");
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (x < 0) {
        result = Negative(x);
    } else if (x == 0) {
        result = nml_dmach(7);
    } else if (x <= 10) {
        const double t = std::pow(x / 10, 4);
        const double log_term = std::log(0.5 * x) + kEuler;
        result = (kPi / 4) * nml_d_kelvin_bei0(x) -
                 (nml_d_kelvin_ber0(x) * log_term + t * Horner(kKerSmall, t));
    } else {
        const Large l(x, -1);
        result = kPi * (l.p * std::cos(l.u + kPi / 8) + l.q * std::sin(l.u + kPi / 8)) /
                 (std::exp(l.u) * l.s);
    }
    nml_err_pop_name("l_kelvin_ker0");
    return result;
}

double Kei0_Work(double x)
{
    nml_err_push_name("l_kelvin_kei0");
    double result;
    if (std::isnan(x)) {
        result = x;
    } else if (x < 0) {
        result = Negative(x);
    } else if (x == 0) {
        result = -0.5 * (kPi / 2);
    } else if (x <= 10) {
        const double t = std::pow(x / 10, 4);
        const double log_term = std::log(0.5 * x) + kEuler;
        result = (std::pow(x / 10, 2) * Horner(kKeiSmall, t) - nml_d_kelvin_bei0(x) * log_term) +
                 (-(kPi / 4)) * nml_d_kelvin_ber0(x);
    } else {
        const Large l(x, -1);
        result = kPi * (l.q * std::cos(l.u + kPi / 8) - l.p * std::sin(l.u + kPi / 8)) /
                 (std::exp(l.u) * l.s);
    }
    nml_err_pop_name("l_kelvin_kei0");
    return result;
}

}  // namespace

// Scalar publics: no signal trap, as they read no caller memory.
extern "C" {

double nml_d_kelvin_ber0(double x)
{
    return nml::detail::Untrapped_Frame("nml_d_kelvin_ber0", nml_dmach(6), [&] { return Ber0_Work(x); });
}

double nml_d_kelvin_bei0(double x)
{
    return nml::detail::Untrapped_Frame("nml_d_kelvin_bei0", nml_dmach(6), [&] { return Bei0_Work(x); });
}

double nml_d_kelvin_ker0(double x)
{
    return nml::detail::Untrapped_Frame("nml_d_kelvin_ker0", nml_dmach(6), [&] { return Ker0_Work(x); });
}

double nml_d_kelvin_kei0(double x)
{
    return nml::detail::Untrapped_Frame("nml_d_kelvin_kei0", nml_dmach(6), [&] { return Kei0_Work(x); });
}

}  // extern "C"
