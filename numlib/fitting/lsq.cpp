// Fixed-knot least squares: normal equations in lower band storage,
// C = L*D*L^T with unit lower band L, columns with no usable pivot dropped.
#include "numlib/fitting/lsq.h"

#include "numlib/core/nml_matrix.h"
#include "numlib/fitting/bspline.h"
#include "numlib/fitting/fit_common.h"

namespace nml::fit {
namespace {

template <class T>
void sort_with(int n, const T* x, T* y, int* perm);
template <>
void sort_with<double>(int n, const double* x, double* y, int* perm)
{
    nml_svrgp_d(n, x, y, perm);
}
template <>
void sort_with<float>(int n, const float* x, float* y, int* perm)
{
    nml_svrgp_f(n, x, y, perm);
}

// q(1, p) becomes 1/D(p), q(i + 1, p) the multipliers of column p.
template <class T>
void band_chol_factor(T* qp, int nbands, int nrow)
{
    const Mat1<T> q{qp, nbands};
    if (nrow <= 1) {
        if (q(1, 1) > T(0)) q(1, 1) = T(1) / q(1, 1);
        return;
    }
    const T tiny = T(1) / machine<T>(2);
    for (int p = 1; p <= nrow; ++p) {
        if (q(1, p) <= tiny) {
            for (int i = 1; i <= nbands; ++i) q(i, p) = T(0);
            continue;
        }
        q(1, p) = T(1) / q(1, p);
        const int imax = nbands - 1 < nrow - p ? nbands - 1 : nrow - p;
        int jmax = imax;
        for (int i = 1; i <= imax; ++i) {
            const T ratio = q(i + 1, p) * q(1, p);
            for (int j = 1; j <= jmax; ++j) q(j, p + i) = q(j, p + i) - q(j + i, p) * ratio;
            --jmax;
            q(i + 1, p) = ratio;
        }
    }
}

template <class T>
void band_chol_solve(const T* qp, int nbands, int nrow, T* b)
{
    const Mat1<const T> q{qp, nbands};
    if (nrow <= 1) {
        b[0] = b[0] * q(1, 1);
        return;
    }
    for (int p = 1; p <= nrow; ++p) {
        const int jmax = nbands - 1 < nrow - p ? nbands - 1 : nrow - p;
        for (int j = 1; j <= jmax; ++j) b[p + j - 1] = b[p + j - 1] - q(j + 1, p) * b[p - 1];
    }
    for (int p = nrow; p >= 1; --p) {
        b[p - 1] = b[p - 1] * q(1, p);
        const int jmax = nbands - 1 < nrow - p ? nbands - 1 : nrow - p;
        for (int j = 1; j <= jmax; ++j) b[p - 1] = b[p - 1] - q(j + 1, p) * b[p + j - 1];
    }
}

}  // namespace

template <class T>
void sort_data(int ndata, const T* x, const T* f, const T* w, T* xs, T* fs, T* ws, int* perm)
{
    for (int i = 0; i < ndata; ++i) perm[i] = i + 1;
    sort_with<T>(ndata, x, xs, perm);
    for (int i = 0; i < ndata; ++i) {
        fs[i] = f[perm[i] - 1];
        ws[i] = w[perm[i] - 1];
    }
}

template <class T>
bool lsq_check(int ndata, int k, const T* t, const T* w, int n)
{
    if (!order_and_count_ok(k, n)) return false;
    if (ndata < n) {
        post(NML_TERMINAL, 3051, {n, ndata});
        return false;
    }
    int i = 0;
    int m = 0;
    const int fault = knot_fault(t, n + k, k, &i, &m);
    if (fault != 0) {
        post_knot_fault(fault, t, i, m, k);
        return false;
    }
    bool any = false;
    for (int l = 0; l < ndata; ++l) {
        if (w[l] < T(0)) {
            set_ints({l});
            param_real<T>(1, w[l]);
            nml_err_param_string(1, "X");
            nml_err_post(NML_FATAL, 3046);
            return false;
        }
        if (w[l] != T(0)) any = true;
    }
    if (!any) {
        nml_err_param_string(1, "X");
        nml_err_post(NML_FATAL, 3050);
        return false;
    }
    return true;
}

template <class T>
bool lsq_sorted(int ndata, const T* x, const T* f, const T* w, int k, const T* t, int n, T* bcoef,
                T* q, T* scratch)
{
    return named("NML_B4LSQ ", [&] {
        if (t[k - 1] > x[0]) {
            param_real<T>(1, x[0]);
            param_real<T>(2, t[k - 1]);
            nml_err_post(NML_FATAL, 3053);
            return false;
        }
        if (t[n] < x[ndata - 1]) {
            param_real<T>(1, x[ndata - 1]);
            param_real<T>(2, t[n]);
            nml_err_post(NML_FATAL, 3052);
            return false;
        }
        const Mat1<T> qq{q, k};
        for (Index i = 0; i < static_cast<Index>(k) * n; ++i) q[i] = T(0);
        for (int j = 0; j < n; ++j) bcoef[j] = T(0);
        T* biatx = scratch;
        int left = k;
        for (int l = 0; l < ndata; ++l) {
            while (left < n && t[left] <= x[l]) ++left;
            bsp_basis(t, k, x[l], left, biatx, scratch + k, scratch + 2 * k);
            for (int mm = 1; mm <= k; ++mm) {
                const T dw = biatx[mm - 1] * w[l];
                const int j = left - k + mm;
                bcoef[j - 1] = bcoef[j - 1] + dw * f[l];
                for (int jj = mm; jj <= k; ++jj) qq(jj - mm + 1, j) = qq(jj - mm + 1, j) + biatx[jj - 1] * dw;
            }
        }
        band_chol_factor(q, k, n);
        band_chol_solve(q, k, n, bcoef);
        return true;
    });
}

template <class T>
bool lsq_fit(int ndata, const T* x, const T* f, const T* w, int k, const T* t, int n, T* bcoef,
             T* wa, T* wb, T* wc, T* wd, int* iwork)
{
    return named("NML_B2LSQ ", [&] {
        if (!lsq_check(ndata, k, t, w, n)) return false;
        // Data that arrive in order are used where they are.
        bool sorted = true;
        for (int i = 1; i < ndata && sorted; ++i) sorted = x[i - 1] <= x[i];
        if (sorted) return lsq_sorted(ndata, x, f, w, k, t, n, bcoef, wa, wa + static_cast<Index>(n) * k);
        sort_data(ndata, x, f, w, wb, wc, wd, iwork);
        return lsq_sorted(ndata, wb, wc, wd, k, t, n, bcoef, wa, wa + static_cast<Index>(n) * k);
    });
}

#define NML_FIT_LSQ(T)                                                                            \
    template void sort_data<T>(int, const T*, const T*, const T*, T*, T*, T*, int*);             \
    template bool lsq_check<T>(int, int, const T*, const T*, int);                                \
    template bool lsq_sorted<T>(int, const T*, const T*, const T*, int, const T*, int, T*, T*, T*); \
    template bool lsq_fit<T>(int, const T*, const T*, const T*, int, const T*, int, T*, T*, T*, T*, \
                             T*, int*);
NML_FIT_LSQ(double)
NML_FIT_LSQ(float)

}  // namespace nml::fit
