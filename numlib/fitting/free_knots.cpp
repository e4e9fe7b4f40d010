// Free-knot least squares: the knots are first redistributed so that they
// equidistribute the k-th root of the jumps of the highest derivative, then
// each interior knot is searched in turn, with an extrapolation across
// three successive knot vectors; the data are mapped to [0, 1] meanwhile.
#include "numlib/fitting/free_knots.h"

#include <cmath>

#include "numlib/core/nml_matrix.h"
#include "numlib/fitting/bspline.h"
#include "numlib/fitting/fit_common.h"
#include "numlib/fitting/knot_search.h"
#include "numlib/fitting/lsq.h"
#include "numlib/fitting/ppform.h"

namespace nml::fit {
namespace {

template <class T>
void sort_ascending(int n, T* v);
template <>
void sort_ascending<double>(int n, double* v)
{
    SVRGN_d(n, v, v);
}
template <>
void sort_ascending<float>(int n, float* v)
{
    SVRGN_f(n, v, v);
}

// The split of the work array.
template <class T>
struct Work {
    T* hist;     // 3*(n+k): three knot vectors interleaved
    T* brk;      // n-k+2
    T* ppcoef;   // k*(n-k+1)
    T* s;        // n+1
    T* trial;    // n+k
    T* xs;       // ndata each: the sorted data
    T* fs;
    T* ws;
    T* fitwork;  // (n+3)*k
};

template <class T>
Work<T> split(T* work, int ndata, int k, int n)
{
    const Index kk = k;
    const Index nn = n;
    Work<T> w;
    w.hist = work;
    w.brk = w.hist + 3 * (nn + kk);
    w.ppcoef = w.brk + (nn - kk + 2);
    w.s = w.ppcoef + kk * (nn - kk + 1);
    w.trial = w.s + (nn + 1);
    w.xs = w.trial + (nn + kk);
    w.fs = w.xs + ndata;
    w.ws = w.fs + ndata;
    w.fitwork = w.ws + ndata;
    return w;
}

// The problem the iteration works on: sorted, mapped data and the spline.
template <class T>
struct Problem {
    int ndata;
    int k;
    int n;
    T* t;
    T* bcoef;
    Work<T> w;
};

template <class T>
bool refit(const Problem<T>& p, const T* knots)
{
    const Index nk = static_cast<Index>(p.n) * p.k;
    return lsq_sorted(p.ndata, p.w.xs, p.w.fs, p.w.ws, p.k, knots, p.n, p.bcoef, p.w.fitwork,
                      p.w.fitwork + nk);
}

// Weighted sum of squared residuals of the spline (knots, p.bcoef).
template <class T>
T weighted_sse(const Problem<T>& p, const T* knots)
{
    const int k = p.k;
    T* work = p.w.fitwork;
    T sum = T(0);
    if (p.n - k < p.ndata / k) {
        int nintv = 0;
        to_ppform(k, knots, p.n, p.bcoef, &nintv, p.w.brk, p.w.ppcoef, work, work + k, work + 2 * k,
                  work + 3 * k);
        for (int i = 0; i < p.ndata; ++i) {
            const T r = p.w.fs[i] - pp_value_raw(0, p.w.xs[i], k, nintv, p.w.brk, p.w.ppcoef);
            sum += p.w.ws[i] * nml::detail::pow_int(r, 2);
        }
    } else {
        for (int i = 0; i < p.ndata; ++i) {
            const T v = bsp_value(0, p.w.xs[i], k, knots, p.n, p.bcoef, work, work + k, work + 2 * k);
            sum += p.w.ws[i] * nml::detail::pow_int(p.w.fs[i] - v, 2);
        }
    }
    return sum;
}

// New breakpoints brknew(1 .. lnew + 1) that equidistribute the k-th root
// of the jumps of the highest derivative; coefg: 2*l scratch.
template <class T>
void new_breaks(const T* brk, const T* ppcoef, int l, int k, T* brknew, int lnew, T* coefg)
{
    const Vec1<const T> b{brk};
    const Mat1<const T> pp{ppcoef, k};
    const Mat1<T> cg{coefg, 2};
    brknew[0] = b(1);
    brknew[lnew] = b(l + 1);
    if (l > 1) {
        const T root = T(1) / static_cast<T>(k);
        cg(1, 1) = T(0);
        T dprev = std::fabs(pp(k, 2) - pp(k, 1)) / (b(3) - b(1));
        for (int i = 2; i <= l; ++i) {
            const T d = std::fabs(pp(k, i) - pp(k, i - 1)) / (b(i + 1) - b(i - 1));
            cg(2, i - 1) = std::pow(d + dprev, root);
            cg(1, i) = cg(1, i - 1) + cg(2, i - 1) * (b(i) - b(i - 1));
            dprev = d;
        }
        cg(2, l) = std::pow(T(2) * dprev, root);
        const T step = (cg(1, l) + cg(2, l) * (b(l + 1) - b(l))) / static_cast<T>(lnew);
        if (step > T(0)) {
            int j = 1;
            for (int i = 2; i <= lnew; ++i) {
                const T target = static_cast<T>(i - 1) * step;
                while (j != l && cg(1, j + 1) < target) ++j;
                brknew[i - 1] = cg(2, j) == T(0) ? (b(j) + b(j + 1)) / T(2)
                                                 : b(j) + (target - cg(1, j)) / cg(2, j);
            }
            return;
        }
    }
    const T step = (b(l + 1) - b(1)) / static_cast<T>(lnew);
    for (int i = 2; i <= lnew; ++i) brknew[i - 1] = static_cast<T>(i - 1) * step + b(1);
}

template <class T>
void redistribute(const Problem<T>& p, int passes)
{
    const int k = p.k;
    const int n = p.n;
    T* work = p.w.fitwork;
    for (int pass = 0; pass < passes; ++pass) {
        int nintv = 0;
        to_ppform(k, p.t, n, p.bcoef, &nintv, p.w.brk, p.w.ppcoef, work, work + k, work + 2 * k,
                  work + 3 * k);
        p.w.brk[nintv] = p.t[n];
        const int lnew = n - k + 1;
        new_breaks(p.w.brk, p.w.ppcoef, nintv, k, p.w.s, lnew, p.w.hist);
        for (int i = 0; i < lnew; ++i) p.t[k - 1 + i] = p.w.s[i];
        refit(p, p.t);
    }
}

// hist(i, c): knot i of the c-th stored vector.
template <class T>
T& hist_at(T* hist, int i, int c)
{
    return hist[3 * (i - 1) + (c - 1)];
}

template <class T>
void extrapolate(T* hist, int k, int n, T* trial)
{
    const T a = T(3);
    const T b = T(12);
    const T left = hist_at(hist, k, 1);
    const T right = hist_at(hist, n + 1, 1);
    for (int i = k + 1; i <= n; ++i) {
        const T g = hist_at(hist, i, 1);
        const T f = hist_at(hist, i, 2);
        const T e = hist_at(hist, i, 3);
        const T d1 = (f - e) / (a - T(1));
        const T d2 = (g - f) / (b - a);
        const T v = (e - d1) + (a / (b - a)) * (d2 - d1);
        trial[i - k - 1] = left < v && v < right ? v : e;
    }
    sort_ascending(n - k, trial);
    for (int i = n - k; i >= 1; --i) trial[k + i - 1] = trial[i - 1];
    for (int i = 0; i < k; ++i) {
        trial[i] = left;
        trial[n + i] = right;
    }
}

template <class T>
int first_max(int m, const T* v)
{
    if (m <= 0) return 0;
    int best = 1;
    for (int i = 2; i <= m; ++i)
        if (v[i - 1] > v[best - 1]) best = i;
    return best;
}

// Searches each interior knot of one pass in the given order; F is the
// current objective.
template <class T>
void search_pass(const Problem<T>& p, int cycle, bool upwards, T delta, T eps, T tol, T* F)
{
    const int k = p.k;
    const int n = p.n;
    T* t = p.t;
    const T* s = p.w.s;
    KnotSearchState<T> state{};
    for (int step_i = 0; step_i < n - k; ++step_i) {
        const int i = upwards ? k + 1 + step_i : n - step_i;
        const T h = s[i - 1] / static_cast<T>((1 << cycle) + 2);
        if (!(h > tol)) continue;
        const T lo = i == k + 1 ? p.w.xs[0] + delta : t[i - 2];
        const T hi = i == n ? p.w.xs[p.ndata - 1] - delta : t[i];
        const T tolerance = (h < T(100) * eps ? T(100) * eps : h) / static_cast<T>(1 << (cycle + 2));
        int status = 0;
        T fx = *F;
        T xnew = t[i - 1];
        for (;;) {
            knot_search(&status, &fx, lo, hi, t[i - 1], h, tolerance, 4 * cycle + 6, &xnew, &state);
            if (status != 1) break;
            t[i - 1] = xnew;
            refit(p, t);
            fx = weighted_sse(p, t);
        }
        t[i - 1] = xnew;
        *F = fx;
    }
}

template <class T>
void iterate(const Problem<T>& p, const T* guess, T* rsse)
{
    const int k = p.k;
    const int n = p.n;
    const int nd = p.ndata;
    T* t = p.t;
    const Work<T>& w = p.w;
    T prev = machine<T>(2);
    T eps = machine<T>(4);
    for (int i = 0; i < n + k; ++i) t[i] = guess[i];
    refit(p, t);
    T F = weighted_sse(p, t);
    const T F0 = F;
    redistribute(p, 15);
    F = weighted_sse(p, t);
    if (F0 < F) {
        for (int i = 0; i < n + k; ++i) t[i] = guess[i];
        F = F0;
    }
    // Interior knots too close to the ends are spread out from them.
    const T delta = std::sqrt(eps);
    const T nd_delta = static_cast<T>(n) * delta;
    int ja = 0;
    int jb = 0;
    for (int i = k + 1; i <= n; ++i) {
        if (t[i - 1] <= nd_delta + w.xs[0]) ++ja;
        if (t[i - 1] >= w.xs[nd - 1] - nd_delta) ++jb;
    }
    for (int i = 1; i <= ja; ++i) t[k + i - 1] = static_cast<T>(i) * delta + w.xs[0];
    for (int i = 1; i <= jb; ++i) t[n - i] = w.xs[nd - 1] - static_cast<T>(i) * delta;
    const T tol = T(100) * eps * (t[n] - t[k - 1]) / (T(2) * static_cast<T>(n - k));
    T* s = w.s;
    for (int cycle = 1; cycle <= 2; ++cycle) {
        for (int i = k + 1; i <= n; ++i) s[i - 1] = t[i] - t[i - 2];
        bool done = false;
        for (int sweep = 1; sweep <= 2 && !done; ++sweep) {
            const bool upwards = (cycle + sweep + 1) % 2 == 0;
            for (int i = 1; i <= n + k; ++i) hist_at(w.hist, i, 1) = t[i - 1];
            for (int pass = 1; pass <= 2 && !done; ++pass) {
                search_pass(p, cycle, upwards, delta, eps, tol, &F);
                for (int i = k + 1; i <= n; ++i) s[i - 1] = std::fabs(t[i - 1] - hist_at(w.hist, i, 1));
                const int big = first_max(n - k, s + k);
                if (s[k + big - 1] / T(4) <= tol) done = true;
                else
                    for (int i = 1; i <= n + k; ++i) hist_at(w.hist, i, pass + 1) = t[i - 1];
            }
            if (done) break;
            if (std::fabs(prev - F) <= T(100) * eps * F) {
                done = true;
                break;
            }
            prev = F;
            extrapolate(w.hist, k, n, w.trial);
            refit(p, w.trial);
            const T ftrial = weighted_sse(p, w.trial);
            if (prev <= ftrial) {
                F = prev;
            } else {
                for (int i = 0; i < n + k; ++i) t[i] = w.trial[i];
                F = ftrial;
            }
        }
    }
    // Knots that coincide more than k times are pulled apart a little.
    T* trial = w.trial;
    for (int i = 0; i < n + k; ++i) trial[i] = t[i];
    for (int attempt = 0;; ++attempt) {
        int at = 0;
        int run = 0;
        if (knot_fault(trial, n + k, k, &at, &run) != 1) {
            if (attempt > 0)
                for (int i = 0; i < n + k; ++i) t[i] = trial[i];
            for (int i = 1; i <= k - 1; ++i) {
                t[i - 1] = t[k - 1];
                t[n + i] = t[n];
            }
            refit(p, t);
            F = weighted_sse(p, t);
            break;
        }
        nml_err_post(NML_WARNING, 3059);
        for (int i = k + 1; i <= n + 1; ++i) trial[i - 1] = trial[i - 1] + static_cast<T>(i) * eps;
        eps = T(10) * eps;
        if (attempt + 1 > 3) {
            nml_err_post(NML_FATAL, 3060);
            break;
        }
    }
    *rsse = std::sqrt(F);
}

template <class T>
bool guess_ok(const T* guess, int k, int n)
{
    int i = 0;
    int m = 0;
    const int fault = knot_fault(guess, n + k, k, &i, &m);
    if (fault == 2) {
        set_ints({i - 2, i - 1});
        param_real<T>(1, guess[i - 2]);
        param_real<T>(2, guess[i - 1]);
        nml_err_post(NML_FATAL, 3058);
    } else if (fault == 1) {
        set_ints({i - m, i - 1, k});
        param_real<T>(1, guess[i - 1]);
        nml_err_post(NML_FATAL, 3057);
    }
    return fault == 0;
}

}  // namespace

template <class T>
void free_knot_fit(int ndata, const T* x, const T* f, const T* w, int k, int n, const T* guess, T* t,
                   T* bcoef, T* rsse, int* iwork, T* work)
{
    named("NML_B2VLS ", [&] {
        if (k <= 0) return post(NML_TERMINAL, 3031, {k});
        if (n <= k) return post(NML_TERMINAL, 3032, {n, k});
        if (ndata < n) return post(NML_TERMINAL, 3051, {n, ndata});
        if (!guess_ok(guess, k, n) || !lsq_check(ndata, k, guess, w, n)) return;
        const Work<T> parts = split(work, ndata, k, n);
        sort_data(ndata, x, f, w, parts.xs, parts.fs, parts.ws, iwork);
        const Problem<T> p{ndata, k, n, t, bcoef, parts};
        const T origin = parts.xs[0];
        const T range = parts.xs[ndata - 1] - origin;
        for (int i = 0; i < n + k; ++i) t[i] = guess[i];
        if (!(range > T(0)) || !std::isfinite(range)) {
            // No spread to move knots in: the fit with the guess stands.
            if (refit(p, t)) *rsse = std::sqrt(weighted_sse(p, t));
            return;
        }
        named("NML_B3VLS", [&] {
            // The guess, mapped to [0, 1], waits in trial until the
            // extrapolation needs that space.
            for (int i = 0; i < ndata; ++i) parts.xs[i] = (parts.xs[i] - origin) / range;
            T* mapped = parts.trial;
            for (int i = 0; i < n + k; ++i) mapped[i] = (guess[i] - origin) / range;
            iterate(p, mapped, rsse);
            for (int i = 0; i < n + k; ++i) t[i] = t[i] * range + origin;
        });
    });
}

template void free_knot_fit<double>(int, const double*, const double*, const double*, int, int,
                                    const double*, double*, double*, double*, int*, double*);
template void free_knot_fit<float>(int, const float*, const float*, const float*, int, int,
                                   const float*, float*, float*, float*, int*, float*);

}  // namespace nml::fit
