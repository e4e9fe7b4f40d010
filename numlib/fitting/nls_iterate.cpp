// The unbounded iteration: factor the scaled Jacobian, step inside the
// trust region, accept a point, test for the end.
#include <cmath>

#include "numlib/fitting/householder_qr.h"
#include "numlib/fitting/nls.h"

namespace nml::fit {
namespace {

template <class T>
const char* body_name(bool user_jac);
template <>
const char* body_name<double>(bool user_jac)
{
    return user_jac ? "U3LSJ_d" : "U3LSF_d";
}
template <>
const char* body_name<float>(bool user_jac)
{
    return user_jac ? "U3LSJ_f" : "U3LSF_f";
}

template <class T>
const char* step_name()
{
    return sizeof(T) == sizeof(double) ? "l_u7lsf_d" : "l_u7lsf_f";
}

}  // namespace

// First iteration: the column norms; later ones keep the largest seen.
// Scales that stay tiny become 1.
template <class T>
void update_scales(int n, const T* colnorm, int itn, T* d)
{
    for (int i = 0; i < n; ++i) {
        d[i] = itn == 1 ? colnorm[i] : std::fmax(d[i], colnorm[i]);
        if (d[i] <= T(1e-6)) d[i] = T(1);
    }
}

template <class T>
void solve_unbounded(const Problem<T>& p, T* d, T* scale, NlsLimits& lim, NlsReals<T>& r, T* x, T* f,
                     NlsWork<T>& w)
{
    const bool user_jac = p.jac != nullptr;
    named(body_name<T>(user_jac), [&] {
        const int m = p.m;
        const int n = p.n;
        if (lim.autoscale)
            for (int i = 0; i < n; ++i) d[i] = T(1);
        check_records(n, x, d, m, scale, user_jac, lim, r);
        const T eta = noise_level<T>(lim.digits);
        T delta = r.delta;
        T mu = T(0);
        StepState<T> st;
        int code = 0;
        T fc;
        if (!first_point(p, x, f, d, scale, eta, lim, w, false, &fc)) return;
        bool stop = stop_tests(n, x, w.s, fc, w.g, d, &code, lim, user_jac, false, r, st);
        T phiplus = fc;
        // Colnorm and scratch hold the pivoted QR's norms and products; the
        // pivot vector's positions 1 .. n are all free.
        while (!stop && code != -999) {
            ++lim.itn;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < m; ++i) w.a[i + j * m] = scale[i] * w.jfull[i + j * m];
            for (int j = 0; j < n; ++j) w.ipvt[j] = 0;
            householder_qr(m, n, w.a, m, true, w.ipvt, w.a, m, w.qraux, w.colnorm, w.scratch);
            if (lim.autoscale) update_scales(n, w.colnorm, lim.itn, d);
            for (int i = 0; i < m; ++i) w.qtf[i] = scale[i] * f[i];
            apply_qt(m, n, w.a, m, w.qraux, w.qtf);
            const Mat1<T> rr{w.a, m};
            code = 6;
            bool first = true;
            bool gn_taken = false;
            bool max_step = false;
            const StepOptions so{step_name<T>(), false, lim.mu_limit};
            const Trial<T> t{&p, scale, x, fc, w.g, rr, w.ipvt, nullptr, n, d, false, r.stepmx, f, nullptr, nullptr};
            do {
                if (!lm_step(n, w.g, rr, w.ipvt, d, w.qtf, r.stepmx, &delta, &mu, &first, w.s, w.sn, &gn_taken,
                             w.qraux, w.w1, w.w2, so, st))
                    return;
                Trial<T> tt = t;
                tt.gn_taken = gn_taken;
                trial_step(tt, w.s, &delta, &code, w.xp, w.fp, w.xplus, w.fplus, &phiplus, &max_step, &lim.nfcn, r,
                           st);
            } while (code >= 4 && lim.nfcn < lim.fcn_limit);
            if (code >= 4) {
                // Retreats alone used up the evaluations: x stays.
                evaluation_limit_reached();
                return;
            }
            if (!next_jacobian(p, w.xplus, d, w.fplus, eta, lim, w, false)) return;
            gradient(m, n, w.jfull, m, scale, w.fplus, w.g);
            stop = stop_tests(n, w.xplus, w.s, phiplus, w.g, d, &code, lim, user_jac, max_step, r, st);
            for (int i = 0; i < n; ++i) x[i] = w.xplus[i];
            for (int i = 0; i < m; ++i) f[i] = w.fplus[i];
            fc = phiplus;
        }
    });
}

template void update_scales<double>(int, const double*, int, double*);
template void update_scales<float>(int, const float*, int, float*);
template void solve_unbounded<double>(const Problem<double>&, double*, double*, NlsLimits&, NlsReals<double>&,
                                      double*, double*, NlsWork<double>&);
template void solve_unbounded<float>(const Problem<float>&, float*, float*, NlsLimits&, NlsReals<float>&, float*,
                                     float*, NlsWork<float>&);

}  // namespace nml::fit
