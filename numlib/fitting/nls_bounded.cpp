// The bounded iteration: variables on a bound are fixed, the step is taken
// in the free variables and projected into the box, and a fixed variable is
// released when its gradient points into the box.
#include <cmath>

#include "numlib/fitting/householder_qr.h"
#include "numlib/fitting/nls.h"

namespace nml::fit {
namespace {

// 0 free, 1 on the lower bound, 2 on the upper bound.
template <class T>
bool find_active(int n, const T* x, const T* lower, const T* upper, int* active)
{
    const T eps = machine<T>(4);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        active[i] = std::fabs(x[i] - lower[i]) <= eps ? 1 : std::fabs(x[i] - upper[i]) <= eps ? 2 : 0;
        any = any || active[i] != 0;
    }
    return any;
}

// Frees the first fixed variable whose gradient points into the box.
template <class T>
bool release_one(int n, const T* g, T gtol, int* active)
{
    for (int i = 0; i < n; ++i) {
        if ((active[i] == 1 && g[i] < -gtol) || (active[i] == 2 && g[i] > gtol)) {
            active[i] = 0;
            return true;
        }
    }
    return false;
}

template <class T>
const char* body_name(bool user_jac)
{
    return user_jac ? "B3LSJ " : "B3LSF ";
}

}  // namespace

template <class T>
void solve_bounded(const Problem<T>& p, const T* lower, const T* upper, T* d, T* scale, NlsLimits& lim,
                   NlsReals<T>& r, T* x, T* f, NlsWork<T>& w)
{
    const bool user_jac = p.jac != nullptr;
    named(body_name<T>(user_jac), [&] {
        const int m = p.m;
        const int n = p.n;
        check_records(n, x, d, m, scale, user_jac, lim, r);
        if (lim.autoscale)
            for (int i = 0; i < n; ++i) d[i] = T(1);
        const T eta = noise_level<T>(lim.digits);
        T delta = r.delta;
        T mu = T(0);
        StepState<T> st;
        for (int i = 0; i < n; ++i) {
            if (lower[i] > x[i]) x[i] = lower[i];
            else if (x[i] > upper[i]) x[i] = upper[i];
        }
        int code = 0;
        T fc;
        if (!first_point(p, x, f, d, scale, eta, lim, w, true, &fc)) return;
        find_active(n, x, lower, upper, w.active);
        if (stop_tests(n, x, w.s, fc, w.g, d, &code, lim, user_jac, false, r, st)) return;
        T phiplus = fc;
        for (;;) {
            ++lim.itn;
            int nfree = 0;
            for (int i = 0; i < n; ++i)
                if (w.active[i] == 0) w.free_index[nfree++] = i;
            if (nfree == 0) {
                if (!release_one(n, w.g, r.gtol, w.active)) return;
                for (int i = 0; i < n; ++i)
                    if (w.active[i] == 0) w.free_index[nfree++] = i;
            }
            // The free columns of the Jacobian at x, in index order, row-scaled.
            for (int k = 0; k < nfree; ++k) {
                const int j = w.free_index[k];
                for (int i = 0; i < m; ++i) w.a[i + k * m] = scale[i] * w.jfull[i + j * m];
                w.dfree[k] = d[j];
                w.gfree[k] = w.g[j];
                w.ipvt[k] = 0;
            }
            householder_qr(m, nfree, w.a, m, true, w.ipvt, w.a, m, w.qraux, w.colnorm, w.scratch);
            if (lim.autoscale) update_scales(nfree, w.colnorm, lim.itn, w.dfree);
            for (int i = 0; i < m; ++i) w.qtf[i] = scale[i] * f[i];
            apply_qt(m, nfree, w.a, m, w.qraux, w.qtf);
            const Mat1<T> rr{w.a, m};
            code = 6;
            bool first = true;
            bool gn_taken = false;
            bool max_step = false;
            const StepOptions so{nullptr, true, lim.mu_limit};
            do {
                if (!lm_step(nfree, w.gfree, rr, w.ipvt, w.dfree, w.qtf, r.stepmx, &delta, &mu, &first, w.sfree,
                             w.sn, &gn_taken, w.qraux, w.w1, w.w2, so, st))
                    return;
                for (int i = 0; i < n; ++i) w.s[i] = T(0);
                for (int k = 0; k < nfree; ++k) w.s[w.free_index[k]] = w.sfree[k];
                const Trial<T> t{&p, scale, x, fc, w.g, rr, w.ipvt, w.free_index, nfree, d, gn_taken, r.stepmx, f,
                                 lower, upper};
                trial_step(t, w.s, &delta, &code, w.xp, w.fp, w.xplus, w.fplus, &phiplus, &max_step, &lim.nfcn, r,
                           st);
            } while (code >= 4 && lim.nfcn < lim.fcn_limit);
            if (code >= 4) {
                // Retreats alone used up the evaluations: x stays.
                evaluation_limit_reached();
                return;
            }
            if (code == 1) {
                // Too short a step: no new point, and the Jacobian at x
                // stays the one the next iteration factors.
                code = -999;
            } else {
                if (!next_jacobian(p, w.xplus, d, w.fplus, eta, lim, w, true)) return;
                gradient(m, n, w.jfull, m, scale, w.fplus, w.g);
                find_active(n, w.xplus, lower, upper, w.active);
                for (int i = 0; i < n; ++i) w.gfree[i] = w.active[i] == 0 ? w.g[i] : T(0);
                // The full step (0 for fixed variables) for the relative-step test.
                const bool stop =
                    stop_tests(n, w.xplus, w.s, phiplus, w.gfree, d, &code, lim, user_jac, max_step, r, st);
                for (int i = 0; i < n; ++i) x[i] = w.xplus[i];
                for (int i = 0; i < m; ++i) f[i] = w.fplus[i];
                fc = phiplus;
                if (stop && nml_err_code_at_level(1) != 0) return;
            }
            if (code == -999) {
                if (!release_one(n, w.g, r.gtol, w.active)) return;
                code = 0;
            }
        }
    });
}

template void solve_bounded<double>(const Problem<double>&, const double*, const double*, double*, double*,
                                    NlsLimits&, NlsReals<double>&, double*, double*, NlsWork<double>&);
template void solve_bounded<float>(const Problem<float>&, const float*, const float*, float*, float*, NlsLimits&,
                                   NlsReals<float>&, float*, float*, NlsWork<float>&);

}  // namespace nml::fit
