// Interpolation: sort, check that every abscissa lies in the support of its
// own B-spline, then solve the banded collocation system.
#include "numlib/fitting/interp.h"

#include <cstring>

#include "numlib/core/nml_matrix.h"
#include "numlib/fitting/band.h"
#include "numlib/fitting/bspline.h"
#include "numlib/fitting/fit_common.h"

namespace nml::fit {
namespace {

void sort_perm(int n, const double* x, double* y, int* perm) { nml_svrgp_d(n, x, y, perm); }
void sort_perm(int n, const float* x, float* y, int* perm) { nml_svrgp_f(n, x, y, perm); }

template <class T>
void post_placement(int code, const char* name, const char* optname, T x, T lo, T hi)
{
    nml_err_param_string(1, name);
    nml_err_param_string(2, optname);
    param_real<T>(1, x);
    param_real<T>(2, lo);
    param_real<T>(3, hi);
    nml_err_post(NML_FATAL, code);
}

template <class T>
bool interp_check(const char* name, const char* optname, int ndata, const T* x, int k, const T* t)
{
    char label[8] = "NDATA";
    if (std::strcmp(optname, "KORDER") != 0) {
        label[0] = 'N';
        label[1] = name[0];
        std::memcpy(label + 2, "DATA", 5);
    }
    if (k <= 0) {
        nml_err_param_string(1, name);
        nml_err_param_string(2, optname);
        post(NML_TERMINAL, 3099, {k});
        return false;
    }
    if (ndata < k) {
        nml_err_param_string(1, name);
        nml_err_param_string(2, optname);
        nml_err_param_string(3, label);
        post(NML_TERMINAL, 3100, {ndata, k});
        return false;
    }
    int i = 0;
    int m = 0;
    const int fault = knot_fault(t, ndata + k, k, &i, &m);
    if (fault == 2) {
        set_ints({i - 2, i - 1});
        param_real<T>(1, t[i - 2]);
        param_real<T>(2, t[i - 1]);
        nml_err_param_string(1, name);
        nml_err_post(NML_FATAL, 3029);
        return false;
    }
    if (fault == 1) {
        set_ints({i - m, i - 1, k});
        param_real<T>(1, t[i - 1]);
        nml_err_param_string(1, name);
        nml_err_param_string(2, optname);
        nml_err_post(NML_FATAL, 3028);
        return false;
    }
    const Vec1<const T> tt{t};
    const Vec1<const T> xx{x};
    if (!(tt(1) <= xx(1) && xx(1) < tt(k + 1))) {
        nml_err_param_int(2, k + 1);
        post_placement(3103, name, optname, xx(1), tt(1), tt(k + 1));
        return false;
    }
    for (int p = 2; p <= ndata - 1; ++p) {
        if (!(tt(p) <= xx(p) && xx(p) < tt(p + k))) {
            set_ints({p - 1, k + p - 1});
            post_placement(3101, name, optname, xx(p), tt(p), tt(p + k));
            return false;
        }
    }
    if (ndata > 1 && !(tt(ndata) < xx(ndata) && xx(ndata) <= tt(ndata + k))) {
        post_placement(3102, name, optname, xx(ndata), tt(ndata), tt(ndata + k));
        return false;
    }
    return true;
}

template <class T>
bool collocation_solve(int ndata, const T* xs, const T* fs, int k, const T* t, T* bcoef, T* band,
                       int lda, T* scratch, int* iwork)
{
    const Mat1<T> A{band, lda};
    for (Index i = 0; i < static_cast<Index>(lda) * ndata; ++i) band[i] = T(0);
    int left = k;
    for (int i = 1; i <= ndata; ++i) {
        const T xi = xs[i - 1];
        if (left < i) left = i;
        const int stop = i + k < ndata + 1 ? i + k : ndata + 1;
        while (t[left] <= xi) {
            ++left;
            if (left >= stop) {
                --left;
                break;
            }
        }
        bsp_basis(t, k, xi, left, bcoef, scratch, scratch + k);
        for (int j = 1; j <= k; ++j) A(k + i - (left - k + j), left - k + j) = bcoef[j - 1];
    }
    return band_solve(ndata, band, lda, k - 1, k - 1, fs, 1, bcoef, scratch + ndata, iwork, scratch);
}

}  // namespace

template <class T>
bool interpolate(int ndata, const T* x, const T* f, int k, const T* t, T* bcoef, T* wk, T* xs, T* fs,
                 int* iwork)
{
    if (!knot_check(k, t, ndata)) return false;
    for (int i = 0; i < ndata; ++i) iwork[i] = i + 1;
    sort_perm(ndata, x, xs, iwork);
    for (int i = 0; i < ndata; ++i) fs[i] = f[iwork[i] - 1];
    for (int i = 2; i <= ndata; ++i) {
        if (xs[i - 2] == xs[i - 1]) {
            post_named("NML_B2INT", NML_FATAL, 3034, [&] {
                set_ints({iwork[i - 2] - 1, iwork[i - 1] - 1});
                param_real<T>(1, xs[i - 1]);
            });
            return false;
        }
    }
    if (!interp_check("X", "KORDER", ndata, xs, k, t)) return false;
    const Index lda = 2 * static_cast<Index>(k) - 1;
    return collocation_solve(ndata, xs, fs, k, t, bcoef, wk, static_cast<int>(lda), wk + lda * ndata, iwork);
}

template bool interpolate<double>(int, const double*, const double*, int, const double*, double*, double*,
                                  double*, double*, int*);
template bool interpolate<float>(int, const float*, const float*, int, const float*, float*, float*, float*,
                                 float*, int*);

}  // namespace nml::fit
