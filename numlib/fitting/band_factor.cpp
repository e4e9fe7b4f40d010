// Band LU factorisation with row-scaled partial pivoting and the LINPACK
// estimate of the reciprocal 1-norm condition number.
#include <cmath>

#include "numlib/core/matrix_kernels.h"
#include "numlib/fitting/band.h"
#include "numlib/fitting/fit_common.h"

namespace nml::fit {
namespace {

int min_i(int a, int b) { return a < b ? a : b; }
int max_i(int a, int b) { return a < b ? b : a; }

// The checks the factorisation and the estimate share.
bool factor_args_ok(int n, int lda, int nl, int nu, int ldfac)
{
    if (n <= 0) post(NML_TERMINAL, 1010, {n});
    else if (nl < 0 || nl >= n) post(NML_TERMINAL, 1074, {nl});
    else if (nu < 0 || nu >= n) post(NML_TERMINAL, 1075, {nu});
    else if (lda < nl + nu + 1) post(NML_TERMINAL, 1076, {nl + nu + 1, lda});
    else if (ldfac < 2 * nl + nu + 1) post(NML_TERMINAL, 1077, {2 * nl + nu + 1, ldfac});
    else return true;
    return false;
}

template <class T>
void scale_by(int n, T s, T* z)
{
    for (int i = 0; i < n; ++i) z[i] = s * z[i];
}

template <class T>
bool l_factor(int n, const T* a, int lda, int nl, int nu, T* fac, int ldfac, int* ipvt, T* scale)
{
    if (!factor_args_ok(n, lda, nl, nu, ldfac)) return false;
    const int m = nl + nu + 1;
    const Mat1<T> F{fac, ldfac};
    const T small = safe_min<T>();
    band_copy(n, a, lda, nl, nu, fac, ldfac, nl, nu);
    if (nl > 0) {
        // Room for the fill-in of interchanges above U.
        for (int r = m; r >= 1; --r)
            for (int j = 1; j <= n; ++j) F(r + nl, j) = F(r, j);
        for (int r = 1; r <= nl; ++r)
            for (int j = 1; j <= n; ++j) F(r, j) = T(0);
    }
    for (int i = 1; i <= n; ++i) {
        T big = T(0);
        for (int j = max_i(1, i - nl); j <= min_i(n, i + nu); ++j) {
            const T v = std::fabs(F(m + i - j, j));
            if (v > big) big = v;
        }
        scale[i - 1] = big;
    }
    int ju = 0;
    int info = 0;
    for (int k = 1; k <= n - 1; ++k) {
        const int lm = min_i(nl, n - k);
        int p = k;
        T best = T(0);
        for (int l = k; l <= k + lm; ++l) {
            const T v = std::fabs(F(m + l - k, k));
            const T measure = scale[l - 1] > small ? v / scale[l - 1] : v;
            if (measure > best) {
                best = measure;
                p = l;
            }
        }
        ipvt[k - 1] = p;
        if (std::fabs(F(m + p - k, k)) <= small) {
            info = k;
            continue;
        }
        std::swap(F(m + p - k, k), F(m, k));
        const T t = T(-1) / F(m, k);
        for (int r = 1; r <= lm; ++r) F(m + r, k) = t * F(m + r, k);
        ju = min_i(max_i(ju, nu + p), n);
        for (int j = k + 1; j <= ju; ++j) std::swap(F(m + p - j, j), F(m + k - j, j));
        if (lm > 0 && ju > k)
            nml::detail::ger(lm, ju - k, T(1), F.at(m + 1, k), 1, F.at(m - 1, k + 1), ldfac - 1,
                             F.at(m, k + 1), ldfac - 1);
    }
    ipvt[n - 1] = n;
    if (std::fabs(F(m, n)) <= small) info = n;
    if (info != 0) {
        nml_err_post(NML_FATAL, 1004);
        return false;
    }
    return true;
}

template <class T>
void estimate(int n, int nl, int nu, const T* fac, int ldfac, const int* ipvt, T anorm, T* rcond, T* z)
{
    const int m = nl + nu + 1;
    const Mat1<const T> F{fac, ldfac};
    const T small = safe_min<T>();
    using std::fabs;
    // Solve U^T w = e with the signs of e chosen to make w large.
    for (int i = 0; i < n; ++i) z[i] = T(0);
    T ek = T(1);
    int ju = 0;
    for (int k = 1; k <= n; ++k) {
        const T zk = z[k - 1];
        if (zk != T(0)) ek = zk < T(0) ? fabs(ek) : -fabs(ek);
        const T ukk = F(m, k);
        if (fabs(ek - zk) > fabs(ukk)) {
            const T s = fabs(ukk) / fabs(ek - zk);
            scale_by(n, s, z);
            ek = s * ek;
        }
        T wk = ek - z[k - 1];
        T wkm = -ek - z[k - 1];
        T s = fabs(wk);
        T sm = fabs(wkm);
        if (fabs(ukk) > small) {
            wk = wk / ukk;
            wkm = wkm / ukk;
        } else {
            wk = T(1);
            wkm = T(1);
        }
        ju = min_i(max_i(ju, nu + ipvt[k - 1]), n);
        if (ju >= k + 1) {
            for (int j = k + 1; j <= ju; ++j) {
                const T u = F(m + k - j, j);
                sm = sm + fabs(z[j - 1] + wkm * u);
                z[j - 1] = z[j - 1] + wk * u;
                s = s + fabs(z[j - 1]);
            }
            if (sm > s) {
                const T t = wkm - wk;
                wk = wkm;
                for (int j = k + 1; j <= ju; ++j) z[j - 1] = z[j - 1] + t * F(m + k - j, j);
            }
        }
        z[k - 1] = wk;
    }
    scale_by(n, T(1) / nml::detail::abs_sum(n, z, 1), z);
    // Solve L^T y = w.
    for (int k = n; k >= 1; --k) {
        const int lm = min_i(nl, n - k);
        if (k < n && lm > 0) z[k - 1] = z[k - 1] + nml::detail::dot(lm, F.at(m + 1, k), 1, z + k, 1);
        if (fabs(z[k - 1]) > T(1)) scale_by(n, T(1) / fabs(z[k - 1]), z);
        std::swap(z[k - 1], z[ipvt[k - 1] - 1]);
    }
    scale_by(n, T(1) / nml::detail::abs_sum(n, z, 1), z);
    T ynorm = T(1);
    // Solve L v = y.
    for (int k = 1; k <= n; ++k) {
        const int l = ipvt[k - 1];
        const T t = z[l - 1];
        z[l - 1] = z[k - 1];
        z[k - 1] = t;
        const int lm = min_i(nl, n - k);
        if (k < n && lm > 0)
            for (int r = 1; r <= lm; ++r) z[k + r - 1] = z[k + r - 1] + t * F(m + r, k);
        if (fabs(z[k - 1]) > T(1)) {
            const T s = T(1) / fabs(z[k - 1]);
            scale_by(n, s, z);
            ynorm = s * ynorm;
        }
    }
    T s = T(1) / nml::detail::abs_sum(n, z, 1);
    scale_by(n, s, z);
    ynorm = s * ynorm;
    // Solve U z = v.
    for (int k = n; k >= 1; --k) {
        const T ukk = F(m, k);
        if (fabs(z[k - 1]) > fabs(ukk)) {
            s = fabs(ukk) / fabs(z[k - 1]);
            scale_by(n, s, z);
            ynorm = s * ynorm;
        }
        z[k - 1] = fabs(ukk) > small ? z[k - 1] / ukk : T(1);
        const int lm = min_i(k, m) - 1;
        const T t = -z[k - 1];
        for (int r = 0; r < lm; ++r) z[k - lm + r - 1] = z[k - lm + r - 1] + t * F(m - lm + r, k);
    }
    s = T(1) / nml::detail::abs_sum(n, z, 1);
    scale_by(n, s, z);
    ynorm = s * ynorm;
    if (anorm > small) *rcond = ynorm / anorm;
}

}  // namespace

template <class T>
bool band_factor(int n, const T* a, int lda, int nl, int nu, T* fac, int ldfac, int* ipvt, T* scale)
{
    return named("NML_L2TRB ", [&] { return l_factor(n, a, lda, nl, nu, fac, ldfac, ipvt, scale); });
}

template <class T>
bool band_factor_rcond(int n, const T* a, int lda, int nl, int nu, T* fac, int ldfac, int* ipvt,
                       T* rcond, T* z)
{
    return named("NML_L2CRB ", [&] {
        if (!factor_args_ok(n, lda, nl, nu, ldfac)) return false;
        *rcond = T(0);
        T anorm = T(0);
        band_norm1(n, a, lda, nl, nu, &anorm);
        if (!band_factor(n, a, lda, nl, nu, fac, ldfac, ipvt, z)) return false;
        estimate(n, nl, nu, fac, ldfac, ipvt, anorm, rcond, z);
        if (*rcond <= machine<T>(4)) {
            param_real<T>(1, *rcond);
            nml_err_post(NML_WARNING, 1003);
        }
        return true;
    });
}

template bool band_factor<double>(int, const double*, int, int, int, double*, int, int*, double*);
template bool band_factor<float>(int, const float*, int, int, int, float*, int, int*, float*);
template bool band_factor_rcond<double>(int, const double*, int, int, int, double*, int, int*, double*,
                                        double*);
template bool band_factor_rcond<float>(int, const float*, int, int, int, float*, int, int*, float*, float*);

}  // namespace nml::fit
