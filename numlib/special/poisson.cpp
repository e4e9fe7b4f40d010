// The Poisson distribution function, summed from both ends towards the
// middle, the smaller end term first, with terms below the underflow
// threshold carried as t * tau^n.
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/distributions_internal.h"
#include "numlib/special/gamma_internal.h"
#include "numlib/special/incomplete_huge_shapes.h"
#include "numlib/special/real_traits.h"

namespace {

using namespace nml::special;

// One end of the sum: the term it stands for is t * tau^n. The counter is a
// double: for a huge mean it exceeds every integer type.
struct End {
    double t;
    double n;
    double limit;
};

End Start(double e, double lambda)
{
    End end;
    end.n = std::trunc(e / lambda);
    end.t = std::exp(e - end.n * lambda);
    end.limit = end.n == 0 ? 1 - end.t : 1;
    return end;
}

// Moves an end to its next term by factor.
void Step(End* end, double factor, double tau)
{
    end->t *= factor;
    if (end->t >= end->limit && end->t * tau != 0) {
        end->t *= tau;
        end->n -= 1;
    }
}

double Poisson_Sum(int k, double theta)
{
    const double tau = 2 * nml_dmach(1);
    const double lambda = std::log(tau);
    const double kd = static_cast<double>(k);
    End lo = Start(-theta, lambda);
    End hi = Start(kd * std::log(theta) - theta - Log_Gamma_Public(kd + 1), lambda);
    // 64-bit counters: k + 1 must not overflow.
    long long j = 1;
    long long u = static_cast<long long>(k) + 1;
    double d = 1;
    double c = kd;
    double s = 0;
    for (;;) {
        if (lo.n > hi.n || (lo.n == hi.n && hi.t >= lo.t)) {
            if (lo.n == 0) s += lo.t;
            if (j == u) break;
            Step(&lo, theta / d, tau);
            ++j;
            d += 1;
        } else {
            if (hi.n == 0) s += hi.t;
            if (j == u) break;
            Step(&hi, c / theta, tau);
            --u;
            c -= 1;
        }
    }
    return s > 1 ? 1 : s;
}

// Beyond this count the upper tail is below e^-40 < 2^-57 (Chernoff:
// P(X > theta + t) <= exp(-t^2 / (2 (theta + t/3)))), so the distribution
// function is 1 to double precision: no need to visit up to 2^31 terms.
double Tail_Negligible_Beyond(double theta)
{
    constexpr double c = 40;
    const double b = 2 * c / 3;
    return theta + (b + std::sqrt(b * b + 8 * c * theta)) / 2;
}

// P(X <= theta - t) <= exp(-t^2 / (2 theta)) below e^-720 < tau: no term of
// the sum reaches tau, so it is 0 without visiting up to 2^31 of them.
bool Lower_Tail_Below_Tau(int k, double theta)
{
    const double t = theta - static_cast<double>(k);
    return t > 0 && t * (t / (2 * theta)) > 720;
}

double Poisson_Cdf_Work(int k, double theta)
{
    nml_err_push_name("l_poisson_cdf");
    double result;
    if (theta <= 0) {
        nml_err_param_double(1, theta);
        nml_err_post(NML_TERMINAL, 9064);
        result = Nan<double>();
    } else if (k < 0) {
        nml_err_param_int(1, k);
        nml_err_post(NML_NOTE, 9054);
        result = 0;
    } else if (std::isnan(theta)) {
        result = theta;
    } else if (theta <= nml_dmach(4)) {
        result = 1;
    } else if (std::isinf(theta)) {
        // The limit: all mass beyond every finite count.
        result = 0;
    } else if (static_cast<double>(k) > Tail_Negligible_Beyond(theta)) {
        result = 1;
    } else if (Lower_Tail_Below_Tau(k, theta)) {
        // Every term is below tau and left out: the sum is 0.
        result = 0;
    } else if (k >= kGammaLargeParameter) {
        // P(X <= k) = Q(k + 1, theta): the sum would visit k + 1 terms.
        result = Gamma_Upper_Large(static_cast<double>(k) + 1, theta);
    } else {
        result = Poisson_Sum(k, theta);
    }
    nml_err_pop_name("l_poisson_cdf");
    return result;
}

}  // namespace

extern "C" double nml_d_poisson_cdf(int k, double theta)
{
    return nml::detail::Untrapped_Frame("nml_d_poisson_cdf", nml_dmach(6),
                                    [&] { return Poisson_Cdf_Work(k, theta); });
}
