// The Jacobian of the residuals: forward differences, one evaluation per
// variable, or the caller's function.
#include <cmath>

#include "numlib/fitting/nls.h"

namespace nml::fit {

template <class T>
bool fd_jacobian(const Problem<T>& p, T* x, const T* d, const T* f, T eta, T* fjac, Index ld, T* work,
                 bool one_based)
{
    return named("F2JAC ", [&] {
        const int m = p.m;
        const int n = p.n;
        if (m <= 0) {
            post(NML_TERMINAL, 8054, {m});
        } else if (n <= 0) {
            post(NML_TERMINAL, 8020, {n});
        } else if (eta >= T(0.1) || eta < T(0)) {
            param_real<T>(1, eta);
            nml_err_post(NML_TERMINAL, 8052);
        } else {
            for (int j = 0; j < n; ++j) {
                if (d[j] <= T(0)) {
                    nml_err_param_int(1, one_based ? j + 1 : j);
                    param_real<T>(1, d[j]);
                    nml_err_post(NML_TERMINAL, 8053);
                    return false;
                }
            }
        }
        if (nml_err_type_at_level(0) != 0) return false;
        const T c = std::sqrt(std::fmax(eta, machine<T>(4)));
        for (int j = 0; j < n; ++j) {
            T h = std::fmax(std::fabs(x[j]), T(1) / d[j]) * c;
            if (x[j] < T(0)) h = -h;
            const T saved = x[j];
            x[j] = saved + h;
            call_fcn(p, x, work);
            x[j] = saved;
            T* col = fjac + j * ld;
            for (int i = 0; i < m; ++i) col[i] = (work[i] - f[i]) / h;
        }
        return true;
    });
}

namespace {

// A NaN entry would make every later test read as converged or never end.
template <class T>
bool finite_jacobian(int m, int n, const T* jac)
{
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            const T v = jac[i + static_cast<Index>(j) * m];
            if (std::isfinite(v)) continue;
            nml_err_param_int(1, i);
            nml_err_param_int(2, j);
            param_real<T>(1, v);
            nml_err_post(NML_FATAL, 8076);
            return false;
        }
    }
    return true;
}

}  // namespace

template <class T>
bool jacobian_at(const Problem<T>& p, T* x, const T* d, const T* f, T eta, NlsLimits& lim, NlsWork<T>& w,
                 bool one_based, T* out)
{
    ++lim.njac;
    if (p.jac == nullptr) {
        lim.nfcn += p.n;
        if (!fd_jacobian(p, x, d, f, eta, out, p.m, w.qtf, one_based)) return false;
    } else {
        nml_err_user_code("ON");
        p.jac(p.m, p.n, x, p.fjac, p.ldfjac);
        nml_err_user_code("OFF");
        for (int i = 0; i < p.m; ++i)
            for (int j = 0; j < p.n; ++j)
                out[i + static_cast<Index>(j) * p.m] = p.fjac[static_cast<Index>(i) * p.ldfjac + j];
        if (ends_call(nml_err_type_at_level(0))) return false;
    }
    return finite_jacobian(p.m, p.n, out);
}

template <class T>
bool first_point(const Problem<T>& p, T* x, T* f, const T* d, const T* scale, T eta, NlsLimits& lim,
                 NlsWork<T>& w, bool one_based, T* fc)
{
    lim.itn = lim.njac = 0;
    w.jac_valid = false;
    call_fcn(p, x, f);
    *fc = half_sum_squares(p.m, scale, f);
    lim.nfcn = 1;
    // The tests read a NaN value as converged; there is no point to retreat to.
    if (!std::isfinite(*fc)) {
        param_real<T>(1, *fc);
        nml_err_post(NML_FATAL, 8075);
        return false;
    }
    if (!jacobian_at(p, x, d, f, eta, lim, w, one_based, w.jfull)) return false;
    w.jac_valid = true;
    gradient(p.m, p.n, w.jfull, p.m, scale, f, w.g);
    return true;
}

template bool first_point<double>(const Problem<double>&, double*, double*, const double*, const double*, double,
                                  NlsLimits&, NlsWork<double>&, bool, double*);
template bool first_point<float>(const Problem<float>&, float*, float*, const float*, const float*, float,
                                 NlsLimits&, NlsWork<float>&, bool, float*);
template bool fd_jacobian<double>(const Problem<double>&, double*, const double*, const double*, double, double*,
                                  Index, double*, bool);
template bool fd_jacobian<float>(const Problem<float>&, float*, const float*, const float*, float, float*, Index,
                                 float*, bool);
template bool jacobian_at<double>(const Problem<double>&, double*, const double*, const double*, double,
                                  NlsLimits&, NlsWork<double>&, bool, double*);
template bool jacobian_at<float>(const Problem<float>&, float*, const float*, const float*, float, NlsLimits&,
                                 NlsWork<float>&, bool, float*);

}  // namespace nml::fit
