// The lower incomplete gamma function through Tricomi's function: a Taylor
// series for x <= 1, continued fractions beyond. Everything is carried in
// logarithms up to the one final exponential, so the result is finite
// wherever the true value is.
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/gamma_internal.h"
#include "numlib/special/real_traits.h"

namespace {

using nml::special::Nan;

constexpr int kMaxTerms = 200;

double Eps() { return nml_dmach(3); }

// ln(x^-a gamma(a, x) gamma(1 + a)/gamma(a)) - (-algap1) by the Taylor
// series of Tricomi's function, for 0 < x <= 1 and a > 0.
double R9gmit_Log(double a, double x, double algap1)
{
    nml_err_push_name("R9GMIT");
    double result = Nan<double>();
    if (x <= 0) {
        nml_err_param_double(1, x);
        nml_err_post(NML_TERMINAL, 9027);
    } else {
        double te = a;
        double s = 1;
        bool converged = false;
        for (int k = 1; k <= kMaxTerms; ++k) {
            const double fk = k;
            te = -x * te / fk;
            const double t = te / (a + fk);
            s += t;
            if (std::fabs(t) < 0.5 * Eps() * std::fabs(s)) {
                converged = true;
                break;
            }
        }
        if (!converged) {
            nml_err_post(NML_FATAL, 9034);
        } else {
            result = -algap1 + std::log(s);
        }
    }
    nml_err_pop_name("R9GMIT");
    return result;
}

// ln of the complementary incomplete gamma function, for x > 1 and a < x.
double R9lgic(double a, double x, double alx)
{
    nml_err_push_name("R9LGIC");
    const double xpa = x + 1 - a;
    const double xma = x - 1 - a;
    double r = 0, p = 1, s = 1;
    bool converged = false;
    for (int k = 1; k <= kMaxTerms; ++k) {
        const double fk = k;
        const double t = fk * (a - fk) * (1 + r);
        r = -t / ((xma + 2 * fk) * (xpa + 2 * fk) + t);
        p = r * p;
        s += p;
        if (std::fabs(p) < 0.5 * Eps() * s) {
            converged = true;
            break;
        }
    }
    double result = Nan<double>();
    if (!converged) {
        nml_err_post(NML_FATAL, 9035);
    } else {
        result = a * alx - x + std::log(s / xpa);
    }
    nml_err_pop_name("R9LGIC");
    return result;
}

// ln of Tricomi's function by its continued fraction, for 0 < x <= a.
double R9lgit(double a, double x, double algap1)
{
    nml_err_push_name("R9LGIT");
    double result = Nan<double>();
    if (x <= 0 || x > a) {
        nml_err_param_double(1, x);
        nml_err_param_double(2, a);
        nml_err_post(NML_TERMINAL, 9036);
    } else {
        const double ax = a + x;
        const double a1x = ax + 1;
        double r = 0, p = 1, s = 1;
        bool converged = false;
        for (int k = 1; k <= kMaxTerms; ++k) {
            const double fk = k;
            const double t = (a + fk) * x * (1 + r);
            r = t / ((ax + fk) * (a1x + fk) - t);
            p = r * p;
            s += p;
            if (std::fabs(p) < 0.5 * Eps() * s) {
                converged = true;
                break;
            }
        }
        if (!converged) {
            nml_err_post(NML_FATAL, 9035);
        } else {
            const double hstar = 1 - x * s / a1x;
            if (hstar < std::sqrt(nml_dmach(4))) nml_err_post(NML_WARNING, 9037);
            result = -x - algap1 - std::log(hstar);
        }
    }
    nml_err_pop_name("R9LGIT");
    return result;
}

// ln(gamma(a, x)/gamma(a)) for a > 0, x > 0.
double Log_Regularised(double a, double x)
{
    nml_err_push_name("l_gamit");
    const double alx = std::log(x);
    double result;
    if (x <= 1) {
        result = a * alx + R9gmit_Log(a, x, nml_d_log_gamma(a + 1));
    } else if (a >= x) {
        result = a * alx + R9lgit(a, x, nml_d_log_gamma(a + 1));
    } else {
        // 1 - Q(a, x) with Q from the complement's fraction.
        const double alng = R9lgic(a, x, alx);
        const double t = std::log(a) + alng - nml_d_log_gamma(a + 1);
        const double alneps = -std::log(Eps());
        double h = 1;
        if (t > -alneps) h = 1 - std::exp(t);
        if (std::fabs(h) <= std::sqrt(nml_dmach(4))) {
            nml_err_param_double(1, a);
            nml_err_post(NML_WARNING, 9020);
        }
        result = std::log(h);
    }
    nml_err_pop_name("l_gamit");
    return result;
}

double Gamma_Incomplete_Work(double a, double x)
{
    nml_err_push_name("l_gamma_incomplete");
    double result = Nan<double>();
    if (a <= 0) {
        nml_err_param_double(1, a);
        nml_err_post(NML_TERMINAL, 9032);
    }
    if (x < 0) {
        nml_err_param_double(1, x);
        nml_err_post(NML_TERMINAL, 9033);
    }
    if (nml_err_type_at_level(0) != NML_TERMINAL && !std::isnan(a) && !std::isnan(x)) {
        result = x == 0 ? 0 : std::exp(nml_d_log_gamma(a) + Log_Regularised(a, x));
    }
    nml_err_pop_name("l_gamma_incomplete");
    return result;
}

}  // namespace

extern "C" double nml_d_gamma_incomplete(double a, double x)
{
    return nml::detail::Untrapped_Frame("nml_d_gamma_incomplete", nml_dmach(6),
                                    [&] { return Gamma_Incomplete_Work(a, x); });
}
