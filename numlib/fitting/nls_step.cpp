// The trust-region step: the Gauss-Newton step when it fits, else a
// Levenberg-Marquardt step whose scaled length is brought near the radius by
// a search on the parameter mu.
#include <cmath>

#include "numlib/fitting/nls.h"

namespace nml::fit {
namespace {

// Solves (R'R + P'W^2 P) s = R' qtf by rotating the diagonal w1 (indexed by
// variable) into R; leaves the rotated factor's transpose in the strict
// lower triangle of r and its diagonal in sdiag. The solution goes to s.
template <class T>
void damped_solve(int n, Mat1<T> r, const int* ipvt, const T* w1, const T* qtf, T* s, T* sdiag, T* w2)
{
    for (int j = 1; j <= n; ++j) {
        for (int i = j; i <= n; ++i) r(i, j) = r(j, i);
        s[j - 1] = r(j, j);
        w2[j - 1] = qtf[j - 1];
    }
    for (int j = 1; j <= n; ++j) {
        const int l = ipvt[j - 1];
        if (w1[l - 1] != T(0)) {
            for (int k = j; k <= n; ++k) sdiag[k - 1] = T(0);
            sdiag[j - 1] = w1[l - 1];
            T extra = T(0);
            for (int k = j; k <= n; ++k) {
                if (sdiag[k - 1] == T(0)) continue;
                T c;
                T sn;
                if (std::fabs(r(k, k)) < std::fabs(sdiag[k - 1])) {
                    const T cot = r(k, k) / sdiag[k - 1];
                    sn = T(0.5) / std::sqrt(T(0.25) + T(0.25) * cot * cot);
                    c = sn * cot;
                } else {
                    const T tan = sdiag[k - 1] / r(k, k);
                    c = T(0.5) / std::sqrt(T(0.25) + T(0.25) * tan * tan);
                    sn = c * tan;
                }
                r(k, k) = c * r(k, k) + sn * sdiag[k - 1];
                const T t = c * w2[k - 1] + sn * extra;
                extra = -sn * w2[k - 1] + c * extra;
                w2[k - 1] = t;
                for (int i = k + 1; i <= n; ++i) {
                    const T u = c * r(i, k) + sn * sdiag[i - 1];
                    sdiag[i - 1] = -sn * r(i, k) + c * sdiag[i - 1];
                    r(i, k) = u;
                }
            }
        }
        sdiag[j - 1] = r(j, j);
        r(j, j) = s[j - 1];
    }
    int nsing = n;
    for (int j = 1; j <= n; ++j) {
        if (sdiag[j - 1] == T(0) && nsing == n) nsing = j - 1;
        if (nsing < n) w2[j - 1] = T(0);
    }
    for (int j = nsing; j >= 1; --j) {
        T sum = T(0);
        for (int i = j + 1; i <= nsing; ++i) sum += r(i, j) * w2[i - 1];
        w2[j - 1] = (w2[j - 1] - sum) / sdiag[j - 1];
    }
    for (int j = 1; j <= n; ++j) s[ipvt[j - 1] - 1] = w2[j - 1];
}

template <class T>
T scaled_norm(int n, const T* d, const T* v, T* w, bool divide)
{
    for (int i = 0; i < n; ++i) w[i] = divide ? v[i] / d[i] : d[i] * v[i];
    return norm2(n, w, 1);
}

template <class T>
void first_radius(int n, const T* g, Mat1<T> r, const int* ipvt, const T* d, T stepmx, bool cube, T* delta,
                  T* w1, T* w)
{
    const T tiny = safe_min<T>();
    const T a = scaled_norm(n, d, g, w1, true);
    for (int i = 1; i <= n; ++i) {
        T sum = T(0);
        for (int j = i; j <= n; ++j) {
            const int l = ipvt[j - 1] - 1;
            sum += r(i, j) * g[l] / (d[l] * d[l]);
        }
        w[i - 1] = sum;
    }
    T value;
    if (cube) {
        T b2 = T(0);
        for (int i = 0; i < n; ++i) b2 += w[i] * w[i];
        value = b2 <= tiny ? a * a * a : (a * a * a) / b2;
    } else {
        const T b = norm2(n, w, 1);
        value = b <= tiny ? std::sqrt(a) * a : ((a / b) * a / b) * a;
    }
    *delta = std::fmin(value, stepmx);
}

// Gauss-Newton step over the leading nonsingular block of R.
template <class T>
void gauss_newton(int n, Mat1<T> r, const int* ipvt, const T* qtf, T* sn, T* w1, StepState<T>& st)
{
    st.rank = n;
    for (int i = 1; i <= n; ++i) {
        if (r(i, i) == T(0) && st.rank == n) st.rank = i - 1;
        w1[i - 1] = st.rank < n ? T(0) : qtf[i - 1];
    }
    for (int j = st.rank; j >= 1; --j) {
        T sum = T(0);
        for (int k = j + 1; k <= st.rank; ++k) sum += r(j, k) * w1[k - 1];
        w1[j - 1] = (w1[j - 1] - sum) / r(j, j);
    }
    for (int i = 1; i <= n; ++i) sn[ipvt[i - 1] - 1] = -w1[i - 1];
}

}  // namespace

template <class T>
bool lm_step(int nf, const T* g, Mat1<T> r, const int* ipvt, const T* d, const T* qtf, T stepmx, T* delta, T* mu,
             bool* first, T* s, T* sn, bool* gn_taken, T* sdiag, T* w1, T* w2, const StepOptions& o,
             StepState<T>& st)
{
    if (o.name != nullptr) nml_err_push_name(o.name);
    const int n = nf;
    const T tiny = safe_min<T>();
    const T eps = machine<T>(4);
    bool ok = true;
    if (*delta == T(-999)) {
        *mu = T(0);
        first_radius(n, g, r, ipvt, d, stepmx, o.cube_radius, delta, w1, w2);
    }
    if (*first) {
        gauss_newton(n, r, ipvt, qtf, sn, w1, st);
        st.dsn = scaled_norm(n, d, sn, w1, false);
        st.gnorm = scaled_norm(n, d, g, w1, true);
    }
    if (st.dsn <= T(1.5) * *delta) {
        for (int i = 0; i < n; ++i) s[i] = sn[i];
        *gn_taken = true;
        *mu = T(0);
        *delta = std::fmin(*delta, st.dsn);
    } else if (!(*delta > tiny)) {
        // No room to move: a zero step, which the trial point turns down.
        for (int i = 0; i < n; ++i) s[i] = T(0);
        *gn_taken = false;
        *mu = T(0);
    } else {
        *gn_taken = false;
        if (*mu > T(0)) *mu -= ((st.phi + st.delta_prev) / *delta) * ((st.delta_prev - *delta + st.phi) / st.dphi);
        st.phi = st.dsn - *delta;
        T mu_low = T(0);
        if (st.rank == n) {
            if (*first) {
                *first = false;
                // phi'(0) = -|R^-T D^2 s_N|^2 / |D s_N|: a forward solve with R'.
                for (int i = 1; i <= n; ++i) {
                    const int l = ipvt[i - 1] - 1;
                    w1[i - 1] = d[l] * d[l] * sn[l];
                }
                for (int i = 1; i <= n; ++i) {
                    T sum = T(0);
                    for (int k = 1; k < i; ++k) sum += r(k, i) * w1[k - 1];
                    w1[i - 1] = (w1[i - 1] - sum) / r(i, i);
                }
                const T z = norm2(n, w1, 1);
                st.dphi0 = -(z * z) / st.dsn;
            }
            mu_low = -st.phi / st.dphi0;
        } else {
            *first = false;
        }
        T mu_up = st.gnorm / *delta;
        // Counted wide: a limit of INT_MAX must not overflow the count.
        for (long long pass = 0;; ++pass) {
            if (*mu < mu_low || *mu > mu_up) *mu = std::fmax(std::sqrt(mu_low * mu_up), T(0.001) * mu_up);
            const T root = std::sqrt(*mu);
            for (int i = 0; i < n; ++i) w1[i] = root * d[i];
            damped_solve(n, r, ipvt, w1, qtf, s, sdiag, w2);
            for (int i = 0; i < n; ++i) s[i] = -s[i];
            const T ds = scaled_norm(n, d, s, w2, false);
            st.phi = ds - *delta;
            for (int i = 1; i <= n; ++i) {
                const int l = ipvt[i - 1] - 1;
                w1[i - 1] = d[l] * w2[l];
            }
            for (int i = 1; i <= n; ++i) {
                if (std::fabs(sdiag[i - 1]) >= tiny) w1[i - 1] /= sdiag[i - 1];
                for (int k = i + 1; k <= n; ++k) w1[k - 1] -= w1[i - 1] * r(k, i);
            }
            const T z = norm2(n, w1, 1);
            st.dphi = -(z * z) / ds;
            if ((T(0.75) * *delta <= ds && ds <= T(1.5) * *delta) || mu_up - mu_low <= eps) break;
            mu_low = std::fmax(mu_low, *mu - st.phi / st.dphi);
            if (st.phi < T(0)) mu_up = *mu;
            *mu -= (ds / *delta) * (st.phi / st.dphi);
            if (pass > o.mu_limit) {
                nml_err_param_int(1, o.mu_limit);
                nml_err_post(NML_FATAL, 12115);
                ok = false;
                break;
            }
        }
    }
    st.delta_prev = *delta;
    if (o.name != nullptr) nml_err_pop_name(o.name);
    return ok;
}

template bool lm_step<double>(int, const double*, Mat1<double>, const int*, const double*, const double*, double,
                              double*, double*, bool*, double*, double*, bool*, double*, double*, double*,
                              const StepOptions&, StepState<double>&);
template bool lm_step<float>(int, const float*, Mat1<float>, const int*, const float*, const float*, float, float*,
                             float*, bool*, float*, float*, bool*, float*, float*, float*, const StepOptions&,
                             StepState<float>&);

}  // namespace nml::fit
