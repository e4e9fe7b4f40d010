// Parameter checks before a nonlinear least-squares solve and the stopping
// tests after every accepted step.
#include <cmath>

#include "numlib/core/nml_machine.h"
#include "numlib/fitting/nls.h"

namespace nml::fit {
namespace {

template <class T>
void warn_real(int code, T value, T replacement)
{
    param_real<T>(1, value);
    param_real<T>(2, replacement);
    nml_err_post(NML_WARNING_IMMEDIATE, code);
}

void warn_int(int code, int value)
{
    nml_err_param_int(1, value);
    nml_err_post(NML_WARNING_IMMEDIATE, code);
}

// NaN counts as not positive: it would pass every later test and keep the
// iteration from ever ending.
template <class T>
bool any_not_positive(int n, const T* v)
{
    for (int i = 0; i < n; ++i)
        if (!(v[i] > T(0))) return true;
    return false;
}

template <class T>
void fill(int n, T* v, T value)
{
    for (int i = 0; i < n; ++i) v[i] = value;
}

// max over i of |v_i| * max(|x_i|, 1/d_i), or |v_i| / max(...) when divide;
// NaN when a term is, which no tolerance then meets.
template <class T>
T relative_max(int n, const T* v, const T* x, const T* d, bool divide)
{
    T best = T(0);
    for (int i = 0; i < n; ++i) {
        const T w = std::fmax(std::fabs(x[i]), T(1) / d[i]);
        const T r = divide ? std::fabs(v[i]) / w : std::fabs(v[i]) * w;
        if (std::isnan(r)) return r;
        if (r > best) best = r;
    }
    return best;
}

}  // namespace

template <class T>
void check_records(int n, const T* x, T* d, int m, T* scale, bool test_jac_limit, NlsLimits& lim, NlsReals<T>& r)
{
    named("U5LSF ", [&] {
        const T eps = machine<T>(4);
        const T eps23 = std::pow(eps, T(2) / T(3));
        if (!lim.autoscale && any_not_positive(n, d)) {
            nml_err_post(NML_WARNING_IMMEDIATE, 8066);
            fill(n, d, T(1));
        }
        if (any_not_positive(m, scale)) {
            nml_err_post(NML_WARNING_IMMEDIATE, 8067);
            fill(m, scale, T(1));
        }
        if (lim.digits <= 0) {
            warn_int(8068, lim.digits);
            lim.digits = nml_i_machine(7);
        }
        if (lim.itmax <= 0) {
            warn_int(8069, lim.itmax);
            lim.itmax = 100;
        }
        if (lim.fcn_limit <= 0) {
            warn_int(8070, lim.fcn_limit);
            lim.fcn_limit = 400;
        }
        if (test_jac_limit && lim.jac_limit <= 0) {
            warn_int(8071, lim.jac_limit);
            lim.jac_limit = 400;
        }
        const struct {
            T* value;
            int code;
            T replacement;
        } tolerances[] = {
            {&r.gtol, 8072, eps23},
            {&r.stol, 8058, eps23},
            {&r.rftol, 8059, std::fmax(T(1e-10), eps23)},
            {&r.aftol, 8061, std::fmax(T(1e-10) * T(1e-10), eps * eps)},
        };
        // A tolerance, bound or radius that is not a number is replaced like
        // a negative one.
        for (const auto& t : tolerances) {
            if (!(*t.value >= T(0))) {
                warn_real(t.code, *t.value, t.replacement);
                *t.value = t.replacement;
            }
        }
        if (!(r.fctol >= T(0))) r.fctol = T(100) * eps;
        if (!(r.stepmx > T(0))) {
            T dx = T(0);
            for (int i = 0; i < n; ++i) dx += (d[i] * x[i]) * (d[i] * x[i]);
            const T replacement = T(1000) * std::fmax(std::sqrt(dx), norm2(n, d, 1));
            if (lim.initialized && r.stepmx != T(-999)) warn_real(8062, r.stepmx, replacement);
            r.stepmx = replacement;
        }
        if (!(r.delta > T(0))) {
            if (lim.initialized && r.delta != T(-999)) {
                param_real<T>(1, r.delta);
                nml_err_post(NML_WARNING_IMMEDIATE, 8063);
            }
            r.delta = T(-999);
        }
    });
}

template <class T>
bool stop_tests(int n, const T* x, const T* s, T phi, const T* g, const T* d, int* code, const NlsLimits& lim,
                bool test_jac_limit, bool max_step, const NlsReals<T>& r, StepState<T>& st)
{
    return named("U6LSF ", [&] {
        if (phi <= r.aftol) {
            *code = -999;
            return true;
        }
        T rgx = relative_max(n, g, x, d, false);
        if (phi > safe_min<T>()) rgx /= phi;
        if (rgx <= r.gtol) {
            *code = -999;
            return true;
        }
        if (lim.itn == 0) {
            st.max_steps = 0;
            return false;
        }
        if (relative_max(n, s, x, d, true) <= r.stol) {
            *code = -999;
            nml_err_post(NML_NOTE, 8006);
            return true;
        }
        if (*code == 2) {
            param_real<T>(1, r.rftol);
            nml_err_post(NML_WARNING, 8064);
            return true;
        }
        if (*code == 3) {
            nml_err_post(NML_FATAL, 8051);
            return true;
        }
        if (lim.itn >= lim.itmax) {
            nml_err_post(NML_WARNING, 8017);
            return true;
        }
        if (lim.nfcn >= lim.fcn_limit) {
            nml_err_post(NML_WARNING, 8029);
            return true;
        }
        if (test_jac_limit && lim.njac >= lim.jac_limit) {
            nml_err_post(NML_WARNING, 8065);
            return true;
        }
        if (max_step && ++st.max_steps == 5) {
            nml_err_post(NML_WARNING, 8032);
            return true;
        }
        return false;
    });
}

template void check_records<double>(int, const double*, double*, int, double*, bool, NlsLimits&, NlsReals<double>&);
template void check_records<float>(int, const float*, float*, int, float*, bool, NlsLimits&, NlsReals<float>&);
template bool stop_tests<double>(int, const double*, const double*, double, const double*, const double*, int*,
                                 const NlsLimits&, bool, bool, const NlsReals<double>&, StepState<double>&);
template bool stop_tests<float>(int, const float*, const float*, float, const float*, const float*, int*,
                                const NlsLimits&, bool, bool, const NlsReals<float>&, StepState<float>&);

}  // namespace nml::fit
