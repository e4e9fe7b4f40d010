#include "numlib/stats/r2ivn.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "numlib/core/keyed_cell.h"
#include "numlib/core/nml_storage.h"
#include "numlib/stats/girts.h"
#include "numlib/stats/r2ivn_args.h"
#include "numlib/stats/reg_common.h"
#include "numlib/stats/rotm.h"

namespace nml::regress {
namespace {

void free_cell(void* cell) { std::free(cell); }

// Calls since the last start of a fit, one counter per precision; the
// messages of negative frequencies and weights report it.
template <class T>
struct CallKey {
    static inline int flag = 0;
    static inline int key = 0;
    static void Init() { nml_tsd_key_new(&key, free_cell); }
};

template <class T>
int* call_counter()
{
    return static_cast<int*>(nml::detail::Keyed_Cell(&CallKey<T>::flag, CallKey<T>::Init,
                                                     &CallKey<T>::key, sizeof(int)));
}

// 1-based position of the first NaN of v(1), v(1+inc), ...; 0 for none.
template <class T>
int first_missing(int n, const T* v, int inc)
{
    for (int i = 0; i < n; ++i)
        if (std::isnan(v[static_cast<Index>(i) * inc])) return i + 1;
    return 0;
}

// Sum of x w y over n strided elements.
template <class T>
T weighted_dot(int n, const T* x, int incx, const T* w, int incw, const T* y, int incy)
{
    if (n <= 0) return T(0);
    Index ix = nml::detail::first_index(n, incx);
    Index iw = nml::detail::first_index(n, incw);
    Index iy = nml::detail::first_index(n, incy);
    T s = T(0);
    for (int i = 0; i < n; ++i, ix += incx, iw += incw, iy += incy) s += x[ix] * w[iw] * y[iy];
    return s;
}

template <class T>
struct Fit {
    const FitShape& s;
    int np, ndep;
    Mat1<T> B, R, S;
    T* d;
    T* xmin;
    T* xmax;
    T* v;

    void start(T* dfe, int* n_missing)
    {
        *n_missing = 0;
        *dfe = T(0);
        for (int j = 1; j <= np; ++j) {
            for (int i = 1; i <= np; ++i) R(i, j) = T(0);
            d[j - 1] = T(1);
            xmin[j - 1] = xmax[j - 1] = machine<T>(6);
        }
        for (int k = 1; k <= ndep; ++k)
            for (int i = 1; i <= np; ++i) B(i, k) = T(0);
        for (int a = 1; a <= ndep; ++a)
            for (int c = 1; c <= a; ++c) S(c, a) = T(0);
    }

    // Records the extremes of an added row; warns when a removed value was
    // one of them (they are not updated then).
    void extremes(int sign)
    {
        if (sign > 0) {
            if (np > 0 && std::isnan(xmin[0]))
                for (int i = 0; i < np; ++i) xmin[i] = xmax[i] = v[i];
            for (int i = 0; i < np; ++i) {
                xmin[i] = std::fmin(xmin[i], v[i]);
                xmax[i] = std::fmax(xmax[i], v[i]);
            }
            return;
        }
        for (int i = s.intcep + 1; i <= np; ++i) {
            const T vi = v[i - 1];
            for (auto [bound, name] : {std::pair{xmin, "xmin"}, std::pair{xmax, "xmax"}}) {
                if (vi != bound[i - 1]) continue;
                nml_err_param_int(1, i);
                Prec<T>::Param(1, vi);
                nml_err_param_string(1, name);
                nml_err_post(NML_WARNING_IMMEDIATE, 11048);
            }
        }
    }

    // Rotates the row v with weight w into the factor.
    void add_row(T w, int first)
    {
        T param[5];
        for (int i = first; i <= np; ++i) {
            rotmg(&d[i - 1], &w, R.at(i, i), v[i - 1], param);
            if (ndep > 0) rotm(ndep, B.at(i, 1), static_cast<int>(B.ld), v + np, 1, param);
            if (i < np) rotm(np - i, R.at(i, i + 1), static_cast<int>(R.ld), v + i, 1, param);
        }
        for (int a = 1; a <= ndep; ++a)
            for (int c = 1; c <= a; ++c) S(c, a) += v[np + c - 1] * w * v[np + a - 1];
    }

    // Folds the running-mean row in; false when the row needs no rotation.
    bool update_means(T& w)
    {
        const int nind = np - 1;
        const T old = R(1, 1);
        R(1, 1) += w;
        for (int j = 1; j <= nind; ++j) R(1, 1 + j) += w * v[j];
        for (int k = 1; k <= ndep; ++k) B(1, k) += w * v[np + k - 1];
        if (R(1, 1) == T(0)) return false;
        d[0] = T(1) / R(1, 1);
        for (int j = 1; j <= nind; ++j) v[j] -= d[0] * R(1, 1 + j);
        for (int k = 1; k <= ndep; ++k) v[np + k - 1] -= d[0] * B(1, k);
        if (old == T(0)) return false;
        w = w * R(1, 1) / old;
        return true;
    }

    // False when a negative frequency or weight stopped the call.
    bool rows(const T* x, int call, T* dfe, int* n_missing)
    {
        const int sign = s.nrow >= 0 ? 1 : -1;
        const int first = s.isub == 1 ? 2 : 1;
        const int nind = np - s.intcep;
        auto at = [&](int row, int col) { return x[(row - 1) + static_cast<Index>(col - 1) * s.ldx]; };
        for (int row = 1; row <= std::abs(s.nrow); ++row) {
            T frequency = T(1), weight = T(1);
            const int status = r2ivn_row_weight(s.ido, call, x, s.ldx, row, sign, s.ifrq, s.iwt,
                                                n_missing, &frequency, &weight);
            if (status == 3) return false;
            if (status != 0) continue;
            if (s.intcep == 1) v[0] = T(1);
            for (int j = 1; j <= nind; ++j)
                v[s.intcep + j - 1] = at(row, s.iind > 0 ? s.ind_cols[j - 1] : j);
            if (first_missing(np, v, 1) > 0) {
                *n_missing += sign;
                continue;
            }
            for (int k = 1; k <= ndep; ++k)
                v[np + k - 1] = at(row, s.idep > 0 ? s.dep_cols[k - 1] : s.ncol - ndep + k);
            if (first_missing(ndep, v + np, 1) > 0) {
                *n_missing += sign;
                continue;
            }
            *dfe += frequency;
            extremes(sign);
            if (weight == T(0)) continue;
            T w = weight * frequency;
            if (s.isub == 1 && !update_means(w)) continue;
            add_row(w, first);
        }
        return true;
    }

    // Rotates row i of the factor into the rows below it; its share of the
    // right-hand sides goes to the error sums of squares.
    void eliminate(int i)
    {
        T param[5];
        for (int a = i + 1; a <= np; ++a) {
            rotmg(&d[a - 1], &d[i - 1], R.at(a, a), R(i, a), param);
            if (ndep > 0)
                rotm(ndep, B.at(a, 1), static_cast<int>(B.ld), B.at(i, 1), static_cast<int>(B.ld), param);
            if (a < np)
                rotm(np - a, R.at(a, a + 1), static_cast<int>(R.ld), R.at(i, a + 1), static_cast<int>(R.ld),
                     param);
        }
        for (int a = 1; a <= ndep; ++a)
            for (int c = 1; c <= a; ++c) S(c, a) += B(i, c) * d[i - 1] * B(i, a);
        for (int k = 1; k <= ndep; ++k) B(i, k) = T(0);
        for (int j = i; j <= np; ++j) R(i, j) = T(0);
    }

    void drop_dependent(T tol)
    {
        const T tol2 = tol * tol;
        int nconst = 0;
        for (int i = 1; i <= np; ++i) {
            bool dependent = false;
            if (xmax[i - 1] == xmin[i - 1]) {
                dependent = xmin[i - 1] == T(0) || ++nconst > 1;
            } else if (i > s.intcep + 1) {
                const int k0 = s.intcep + 1;
                const T ss = weighted_dot(i - s.intcep, R.at(k0, i), 1, d + k0 - 1, 1, R.at(k0, i), 1);
                const T left = R(i, i) * R(i, i) * d[i - 1];
                dependent = !(left > tol2 * ss);
            }
            if (dependent) eliminate(i);
        }
    }

    void finish(T tol, int* rank, T* dfe)
    {
        drop_dependent(tol);
        if (np > 0) {
            // One right-hand side at a time: the solve checks its stride
            // against the number of right-hand sides.
            for (int k = 1; k <= ndep || k == 1; ++k) {
                T* bk = ndep > 0 ? B.at(1, k) : nullptr;
                girts<T>(np, R.p, static_cast<int>(R.ld), ndep > 0 ? 1 : 0, bk, 1, 1, rank, bk, 1,
                         nullptr, 1);
                if (failed_here()) return;
            }
        } else {
            *rank = 0;
        }
        *dfe -= static_cast<T>(*rank);
        if (*dfe <= T(0)) {
            Prec<T>::Param(1, *dfe);
            nml_err_post(NML_WARNING_IMMEDIATE, 11049);
        }
        for (int i = 1; i <= np; ++i) {
            const T root = std::sqrt(d[i - 1]);
            const T di = R(i, i) < T(0) ? -root : root;
            for (int j = i; j <= np; ++j) R(i, j) *= di;
            d[i - 1] = T(1);
        }
    }
};

template <class T>
void r2ivn(const FitShape& s, const T* x, T tol, T* b, T* r, T* d, int* rank, T* dfe, T* scpe,
           int* n_missing, T* xmin, T* xmax, T* work)
{
    named("nml_r2ivn", [&] {
        int* call = call_counter<T>();
        if (call == nullptr) return;
        if (!r2ivn_check_args(s, tol)) return;
        *call = s.ido <= 1 ? 1 : *call + 1;
        const int np = s.intcep + std::abs(s.iind);
        const int ndep = std::abs(s.idep);
        Fit<T> fit{s, np, ndep, {b, s.tdb}, {r, s.tdr}, {scpe, s.tdscpe}, d, xmin, xmax, work};
        if (s.ido <= 1) fit.start(dfe, n_missing);
        if (!fit.rows(x, *call, dfe, n_missing)) return;
        if (s.ido == 0 || s.ido == 3) fit.finish(tol, rank, dfe);
        for (int k = 1; k < ndep; ++k)
            for (int i = k + 1; i <= ndep; ++i) fit.S(i, k) = fit.S(k, i);
    });
}

}  // namespace
}  // namespace nml::regress

void nml_r2ivn_d(int ido, int nrow, int ncol, const double* x, int ldx, int intcep, int iind,
                 const int* ind_cols, int idep, const int* dep_cols, int ifrq, int iwt, int isub,
                 double tol, double* b, int tdb, double* r, int tdr, double* d, int* rank,
                 double* dfe, double* scpe, int tdscpe, int* n_missing, double* xmin,
                 double* xmax, double* work)
{
    const nml::regress::FitShape s{ido,  nrow, ncol, ldx, intcep, iind,     idep,    ifrq,
                                   iwt,  isub, tdb,  tdr, tdscpe, ind_cols, dep_cols};
    nml::regress::r2ivn(s, x, tol, b, r, d, rank, dfe, scpe, n_missing, xmin, xmax, work);
}

void nml_r2ivn_f(int ido, int nrow, int ncol, const float* x, int ldx, int intcep, int iind,
                 const int* ind_cols, int idep, const int* dep_cols, int ifrq, int iwt, int isub,
                 float tol, float* b, int tdb, float* r, int tdr, float* d, int* rank, float* dfe,
                 float* scpe, int tdscpe, int* n_missing, float* xmin, float* xmax, float* work)
{
    const nml::regress::FitShape s{ido,  nrow, ncol, ldx, intcep, iind,     idep,    ifrq,
                                   iwt,  isub, tdb,  tdr, tdscpe, ind_cols, dep_cols};
    nml::regress::r2ivn(s, x, tol, b, r, d, rank, dfe, scpe, n_missing, xmin, xmax, work);
}
