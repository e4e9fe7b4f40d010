// Conversion of B-spline form to piecewise-polynomial form and its
// evaluation at a point or on a grid.
#include "numlib/fitting/ppform.h"

#include "numlib/fitting/bspline.h"
#include "numlib/fitting/fit_common.h"

namespace nml::fit {

template <class T>
void to_ppform(int k, const T* t, int n, const T* bcoef, int* nintv, T* brk, T* ppcoef, T* biatx,
               T* deltal, T* deltar, T* scratch)
{
    const Vec1<const T> tt{t};
    const Mat1<T> sc{scratch, k};
    const Mat1<T> pp{ppcoef, k};
    brk[0] = tt(k);
    int l = 0;
    for (int left = k; left <= n; ++left) {
        if (tt(left) == tt(left + 1)) continue;
        ++l;
        brk[l] = tt(left + 1);
        if (k == 1) {
            pp(1, l) = bcoef[left - 1];
            continue;
        }
        for (int i = 1; i <= k; ++i) sc(i, 1) = bcoef[left - k + i - 1];
        for (int j = 1; j <= k - 1; ++j) {
            const T factor = static_cast<T>(k - j);
            for (int i = 1; i <= k - j; ++i) {
                const T diff = tt(left + i) - tt(left + i - (k - j));
                // Valid knots give diff > 0 (the span holds [t(left),
                // t(left + 1)]); NaN knots get 0, never an unset value.
                sc(i, j + 1) = diff > T(0) ? ((sc(i + 1, j) - sc(i, j)) / diff) * factor : T(0);
            }
        }
        pp(k, l) = sc(1, k);
        biatx[0] = T(1);
        for (int j = 1; j <= k - 1; ++j) {
            deltar[j - 1] = tt(left + j) - tt(left);
            deltal[j - 1] = tt(left) - tt(left + 1 - j);
            basis_step(j, biatx, deltal, deltar);
            pp(k - j, l) = nml::detail::dot(j + 1, biatx, 1, sc.at(1, k - j), 1);
        }
    }
    *nintv = l;
}

template <class T>
bool to_ppform_checked(int k, const T* t, int n, const T* bcoef, int* nintv, T* brk, T* ppcoef,
                       T* work)
{
    return named("NML_B2CPP", [&] {
        if (!order_and_count_ok(k, n) || !knot_check(k, t, n)) return false;
        to_ppform(k, t, n, bcoef, nintv, brk, ppcoef, work, work + k, work + 2 * k, work + 3 * k);
        return true;
    });
}

template <class T>
T pp_value_raw(int ideriv, T x, int k, int nintv, const T* brk, const T* ppcoef)
{
    if (ideriv >= k) return T(0);
    const int left = break_interval(nintv, brk, x);
    const T h = x - brk[left - 1];
    const T* c = ppcoef + static_cast<Index>(left - 1) * k;
    T v = T(0);
    T f = static_cast<T>(k - ideriv);
    for (int j = k; j >= ideriv + 1; --j) {
        v = (v / f) * h + c[j - 1];
        f = f - T(1);
    }
    return v;
}

template <class T>
T pp_value(int ideriv, T x, int k, int nintv, const T* brk, const T* ppcoef)
{
    return named("NML_PPDER", [&] {
        bool ok = true;
        if (nintv <= 0) {
            post(NML_TERMINAL, 3109, {nintv});
            ok = false;
        }
        if (ideriv < 0) {
            post(NML_TERMINAL, 3108, {ideriv});
            ok = false;
        }
        if (k < 1) {
            post(NML_TERMINAL, 3110, {k});
            ok = false;
        }
        return ok ? pp_value_raw(ideriv, x, k, nintv, brk, ppcoef) : T(0);
    });
}

template <class T>
bool grid_values(int ideriv, int npts, const T* x, int k, const T* t, int n, const T* bcoef,
                 T* value, T* ppcoef, T* brk, T* cppwork)
{
    return named("B21GD", [&] {
        bool ok = true;
        if (npts <= 0) {
            post(NML_TERMINAL, 3123, {npts});
            ok = false;
        }
        if (ideriv < 0) {
            post(NML_TERMINAL, 3108, {ideriv});
            ok = false;
        }
        if (k <= 0) {
            post(NML_TERMINAL, 3031, {k});
            ok = false;
        }
        for (int i = 2; i <= npts; ++i) {
            if (!(x[i - 1] > x[i - 2])) {
                set_ints({i - 2, i - 1});
                param_real<T>(1, x[i - 2]);
                param_real<T>(2, x[i - 1]);
                nml_err_post(NML_FATAL, 3122);
                ok = false;
            }
        }
        if (n < k) {
            post(NML_TERMINAL, 3032, {n, k});
            ok = false;
        }
        if (!ok) return false;
        int nintv = 0;
        if (!to_ppform_checked(k, t, n, bcoef, &nintv, brk, ppcoef, cppwork)) return false;
        // Each point by Horner's scheme in the same order of operations as
        // the column sweep over all points.
        for (int i = 0; i < npts; ++i) value[i] = pp_value_raw(ideriv, x[i], k, nintv, brk, ppcoef);
        return true;
    });
}

#define NML_FIT_PPFORM(T)                                                                         \
    template void to_ppform<T>(int, const T*, int, const T*, int*, T*, T*, T*, T*, T*, T*);       \
    template bool to_ppform_checked<T>(int, const T*, int, const T*, int*, T*, T*, T*);           \
    template T pp_value<T>(int, T, int, int, const T*, const T*);                                 \
    template T pp_value_raw<T>(int, T, int, int, const T*, const T*);                             \
    template bool grid_values<T>(int, int, const T*, int, const T*, int, const T*, T*, T*, T*, T*);
NML_FIT_PPFORM(double)
NML_FIT_PPFORM(float)

}  // namespace nml::fit
