// The trial point of a step: accept it, retry with a smaller or larger
// radius, or report convergence of the function or a false convergence.
#include <cmath>

#include "numlib/fitting/nls.h"

namespace nml::fit {
namespace {

// NaN when a term is: a step that is not a number is never too short.
template <class T>
T relative_step(int n, const T* s, const T* x, const T* d)
{
    T best = T(0);
    for (int i = 0; i < n; ++i) {
        const T r = std::fabs(s[i]) / std::fmax(std::fabs(x[i]), T(1) / d[i]);
        if (std::isnan(r)) return r;
        if (r > best) best = r;
    }
    return best;
}

// gs + 1/2 |R P' s|^2 over the free columns.
template <class T>
T predicted_change(const Trial<T>& t, const T* s, T slope)
{
    T sum = T(0);
    for (int i = 1; i <= t.nfree; ++i) {
        T ti = T(0);
        for (int j = i; j <= t.nfree; ++j) {
            const int k = t.ipvt[j - 1] - 1;
            ti += t.r(i, j) * s[t.free_index != nullptr ? t.free_index[k] : k];
        }
        sum += ti * ti;
    }
    return slope + sum / T(2);
}

template <class T>
void copy_n(int n, const T* from, T* to)
{
    for (int i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace

template <class T>
void trial_step(const Trial<T>& t, T* s, T* delta, int* code, T* xp, T* fp, T* xplus, T* fplus, T* phiplus,
                bool* max_step, int* nfcn, const NlsReals<T>& r, StepState<T>& st)
{
    const int n = t.p->n;
    const int m = t.p->m;
    const bool bounded = t.lower != nullptr;
    *max_step = false;
    for (int i = 0; i < n; ++i) xplus[i] = t.d[i] * s[i];
    const T ds = norm2(n, xplus, 1);
    bool projected = false;
    for (int i = 0; i < n; ++i) {
        xplus[i] = t.x[i] + s[i];
        if (!bounded) continue;
        if (xplus[i] > t.upper[i]) {
            xplus[i] = t.upper[i];
            s[i] = t.upper[i] - t.x[i];
            projected = true;
        } else if (xplus[i] < t.lower[i]) {
            xplus[i] = t.lower[i];
            s[i] = t.lower[i] - t.x[i];
            projected = true;
        }
    }
    call_fcn(*t.p, xplus, fplus);
    ++*nfcn;
    *phiplus = half_sum_squares(m, t.scale, fplus);
    // A residual that overflowed or is not a number is never a decrease.
    const bool bad = !std::isfinite(*phiplus);
    const T change = *phiplus - t.fc;
    T slope = T(0);
    for (int i = 0; i < n; ++i) slope += t.g[i] * s[i];
    if (*code != 5) st.phi_p = T(0);
    if (*code == 5 && (bad || st.phi_p <= *phiplus || change > T(1e-4) * slope)) {
        *code = 0;
        copy_n(n, xp, xplus);
        copy_n(m, fp, fplus);
        *phiplus = st.phi_p;
        *delta /= T(2);
        return;
    }
    if (bad || change >= T(1e-4) * slope) {
        const T rel = relative_step(n, s, xplus, t.d);
        // A step that does not move cannot become better by retrying
        // (a zero radius, or a zero step tolerance in the bounded test).
        if (rel == T(0) || (bounded ? rel < r.stol : rel <= r.stol)) {
            *code = 1;
            copy_n(n, t.x, xplus);
            copy_n(m, t.fx, fplus);
            return;
        }
        *code = 4;
        if (bad) {
            *delta *= T(0.1);
            return;
        }
        const T gap = change - slope;
        const T tt = std::fabs(gap) > safe_min<T>() ? -slope * ds / (T(2) * gap) : -slope * ds / T(2);
        if (tt < T(0.1) * *delta) *delta *= T(0.1);
        else if (tt > T(0.5) * *delta) *delta *= T(0.5);
        else *delta = tt;
        return;
    }
    const T pred = predicted_change(t, s, slope);
    const bool good = std::fabs(pred - change) <= T(0.1) * std::fabs(change);
    if (*code != 4 && (good || change <= slope) && !t.gn_taken && *delta <= T(0.99) * t.stepmx && !projected) {
        *code = 5;
        copy_n(n, xplus, xp);
        copy_n(m, fplus, fp);
        st.phi_p = *phiplus;
        *delta = std::fmin(T(2) * *delta, t.stepmx);
    } else {
        *code = 0;
        if (ds > T(0.99) * t.stepmx) *max_step = true;
        if (change >= T(0.1) * pred) *delta /= T(2);
        else if (change <= T(0.75) * pred) *delta = std::fmin(T(2) * *delta, t.stepmx);
    }
    if (change <= T(2) * pred) {
        if (std::fabs(change) <= r.rftol * std::fabs(t.fc) && std::fabs(pred) <= r.rftol * std::fabs(t.fc))
            *code = 2;
    } else if (relative_step(n, s, xplus, t.d) < r.fctol) {
        *code = 3;
    }
}

template void trial_step<double>(const Trial<double>&, double*, double*, int*, double*, double*, double*, double*,
                                 double*, bool*, int*, const NlsReals<double>&, StepState<double>&);
template void trial_step<float>(const Trial<float>&, float*, float*, int*, float*, float*, float*, float*, float*,
                                bool*, int*, const NlsReals<float>&, StepState<float>&);

}  // namespace nml::fit
