#include "numlib/stats/girts.h"

#include <cmath>

#include "numlib/stats/reg_common.h"
#include "numlib/stats/stat_checks.h"

namespace nml::regress {
namespace {

template <class T>
void back_substitute(int n, Mat1<const T> R, T* x, int k)
{
    for (int p = n; p >= 1; --p) {
        const T rpp = R(p, p);
        if (rpp != T(0)) {
            x[p - 1] /= rpp;
            for (int i = 1; i < p; ++i) x[i - 1] -= x[p - 1] * R(i, p);
            continue;
        }
        if (x[p - 1] != T(0)) {
            nml_err_param_int(1, p);
            nml_err_param_int(2, k);
            Prec<T>::Param(1, x[p - 1]);
            nml_err_post(NML_WARNING, 11058);
        }
        x[p - 1] = T(0);
    }
}

template <class T>
void forward_substitute(int n, Mat1<const T> R, T* x, int k)
{
    const T eps = machine<T>(4);
    for (int p = 1; p <= n; ++p) {
        T s = T(0);
        T size = std::fabs(x[p - 1]);
        for (int i = 1; i < p; ++i) {
            const T term = R(i, p) * x[i - 1];
            s += term;
            size += std::fabs(term);
        }
        const T d = x[p - 1] - s;
        if (R(p, p) != T(0)) {
            x[p - 1] = d / R(p, p);
            continue;
        }
        // A dependent unknown: its equation must hold up to rounding.
        if (std::fabs(d) > T(200) * eps * size) {
            nml_err_param_int(1, p);
            nml_err_param_int(2, k);
            nml_err_post(NML_WARNING, 11059);
        }
        x[p - 1] = T(0);
    }
}

// Gauss-Jordan on the rows of the upper triangle, in place.
template <class T>
void invert(int n, Mat1<T> V)
{
    for (int p = 1; p <= n; ++p) {
        if (V(p, p) == T(0)) {
            for (int i = 1; i <= p; ++i) V(i, p) = T(0);
            for (int j = p + 1; j <= n; ++j) V(p, j) = T(0);
            continue;
        }
        const T inv = T(1) / V(p, p);
        V(p, p) = inv;
        for (int i = 1; i < p; ++i) V(i, p) *= -inv;
        if (p < n) {
            if (p > 1)
                Prec<T>::Ger(p - 1, n - p, V.at(1, p), 1, V.at(p, p + 1), static_cast<int>(V.ld),
                             V.at(1, p + 1), static_cast<int>(V.ld));
            for (int j = p + 1; j <= n; ++j) V(p, j) *= inv;
        }
    }
    for (int s = 1; s < n; ++s)
        for (int i = s + 1; i <= n; ++i) V(i, s) = T(0);
}

}  // namespace

template <class T>
bool check_zero_diag_rows(int n, const T* r, int tdr)
{
    const Mat1<const T> R{r, tdr};
    for (int i = 1; i <= n; ++i) {
        if (R(i, i) != T(0)) continue;
        for (int j = i + 1; j <= n; ++j) {
            if (R(i, j) == T(0)) continue;
            nml_err_param_int(1, i);
            nml_err_param_int(2, j);
            Prec<T>::Param(1, R(i, i));
            Prec<T>::Param(2, R(i, j));
            nml_err_post(NML_TERMINAL, 11060);
            return false;
        }
    }
    return true;
}

template <class T>
void girts(int n, const T* r, int tdr, int nb, const T* b, int tdb, int ipath, int* irank, T* x,
           int tdx, T* rinv, int tdrinv)
{
    named("l_girts", [&] {
        int counter = 1;
        nml_stat_check_dims(1, n, "n", tdr, "ldr", &counter);
        nml_stat_check_range(nb, "nb", 0, -1, &counter);
        nml_stat_check_range(ipath, "ipath", 1, 4, &counter);
        if (nb > 0) {
            nml_stat_check_dims(1, nb, "*nb", tdb, "tdb", &counter);
            nml_stat_check_dims(1, nb, "*nb", tdx, "tdx", &counter);
        }
        const bool inverse = ipath == 3 || ipath == 4;
        if (inverse) nml_stat_check_dims(1, n, "*n", tdrinv, "tdrinv", &counter);
        if (failed_here()) return;
        if (!check_zero_diag_rows(n, r, tdr)) return;

        const Mat1<const T> R{r, tdr};
        int rank = 0;
        for (int i = 1; i <= n; ++i)
            if (R(i, i) != T(0)) ++rank;
        *irank = rank;

        const bool transpose = ipath == 2 || ipath == 4;
        for (int k = 1; k <= nb; ++k) {
            const T* bk = b + static_cast<Index>(k - 1) * tdb;
            T* xk = x + static_cast<Index>(k - 1) * tdx;
            if (bk != xk)
                for (int i = 0; i < n; ++i) xk[i] = bk[i];
            if (rank == n)
                Prec<T>::Tri_Solve(transpose ? "TRANSPOSE" : "NOT-TRANS",
                                   transpose ? "NOT-UNIT" : "NOT-DIAG", n, r, tdr, xk);
            else if (transpose)
                forward_substitute(n, R, xk, k);
            else
                back_substitute(n, R, xk, k);
        }

        if (!inverse) return;
        const Mat1<T> V{rinv, tdrinv};
        if (rinv != r)
            for (int j = 1; j <= n; ++j)
                for (int i = 1; i <= j; ++i) V(i, j) = R(i, j);
        invert(n, V);
    });
}

template bool check_zero_diag_rows<double>(int, const double*, int);
template bool check_zero_diag_rows<float>(int, const float*, int);
template void girts<double>(int, const double*, int, int, const double*, int, int, int*, double*,
                            int, double*, int);
template void girts<float>(int, const float*, int, int, const float*, int, int, int*, float*, int,
                           float*, int);

}  // namespace nml::regress

void l_girts_d(int n, const double* r, int tdr, int nb, const double* b, int tdb, int ipath,
               int* irank, double* x, int tdx, double* rinv, int tdrinv)
{
    nml::regress::girts(n, r, tdr, nb, b, tdb, ipath, irank, x, tdx, rinv, tdrinv);
}

void l_girts_f(int n, const float* r, int tdr, int nb, const float* b, int tdb, int ipath,
               int* irank, float* x, int tdx, float* rinv, int tdrinv)
{
    nml::regress::girts(n, r, tdr, nb, b, tdb, ipath, irank, x, tdx, rinv, tdrinv);
}
