// Householder QR with column pivoting in the LINPACK manner: pinned columns
// moved to the front and back, the free column of largest remaining norm
// brought forward at each step, norms downdated in O(1) and recomputed when
// cancellation has eaten their accuracy. Each reflection is one transposed
// matrix-vector product and one rank-1 update.
#include <cmath>
#include <cstring>

#include "numlib/core/matrix_kernels.h"
#include "numlib/fitting/fit_common.h"
#include "numlib/fitting/householder_qr.h"

namespace nml::fit {
namespace {

template <class T>
void swap_columns(const Mat1<T>& a, int nrow, int j, int k)
{
    T* cj = a.at(1, j);
    T* ck = a.at(1, k);
    for (int i = 0; i < nrow; ++i) {
        const T t = cj[i];
        cj[i] = ck[i];
        ck[i] = t;
    }
}

void swap_ints(int* a, int* b)
{
    const int t = *a;
    *a = *b;
    *b = t;
}

// Moves the initial columns to the front and the final ones to the back;
// returns the first and last free positions.
template <class T>
void pin_columns(int nrow, int ncol, const Mat1<T>& qr, int* ipvt, int* pl, int* pu)
{
    const Vec1<int> p{ipvt};
    *pl = 1;
    for (int j = 1; j <= ncol; ++j) {
        const bool initial = p(j) > 0;
        p(j) = p(j) < 0 ? -j : j;
        if (!initial) continue;
        if (j != *pl) swap_columns(qr, nrow, *pl, j);
        p(j) = p(*pl);
        p(*pl) = j;
        ++*pl;
    }
    *pu = ncol;
    for (int j = ncol; j >= 1; --j) {
        if (p(j) >= 0) continue;
        p(j) = -p(j);
        if (j != *pu) {
            swap_columns(qr, nrow, *pu, j);
            swap_ints(&p(*pu), &p(j));
        }
        --*pu;
    }
}

template <class T>
void l_factor(int nrow, int ncol, const T* x, int ldx, bool pivot, int* ipvt, T* qr_p, int ldqr, T* qraux_p,
              T* colnorm_p, T* work_p)
{
    const Mat1<T> qr{qr_p, ldqr};
    const Vec1<T> qraux{qraux_p};
    const Vec1<T> colnorm{colnorm_p};
    const Vec1<T> work{work_p};
    const T small = safe_min<T>();
    for (int j = 1; j <= ncol; ++j) {
        const T* src = x + static_cast<Index>(j - 1) * ldx;
        if (src != qr.at(1, j)) std::memmove(qr.at(1, j), src, static_cast<std::size_t>(nrow) * sizeof(T));
    }
    int pl = 1;
    int pu = 0;
    if (pivot) pin_columns(nrow, ncol, qr, ipvt, &pl, &pu);
    // work(ncol + j - 1) holds the norm of free column j when it was last
    // computed from the column itself.
    auto ref = [&](int j) -> T& { return work(ncol + j - 1); };
    for (int j = 1; j <= ncol; ++j) colnorm(j) = detail::norm2(nrow, qr.at(1, j), 1);
    for (int j = pl; j <= pu; ++j) {
        if (qraux_p != colnorm_p) qraux(j) = colnorm(j);
        ref(j) = colnorm(j);
    }
    const int steps = nrow < ncol ? nrow : ncol;
    for (int l = 1; l <= steps; ++l) {
        if (pl <= l && l < pu) {
            const int p = l - 1 + max_index(pu - l + 1, &qraux(l), 1);
            if (p != l) {
                swap_columns(qr, nrow, l, p);
                qraux(p) = qraux(l);
                ref(p) = ref(l);
                swap_ints(&ipvt[p - 1], &ipvt[l - 1]);
            }
        }
        qraux(l) = T(0);
        if (l == nrow) break;
        const int len = nrow - l + 1;
        T nrm = detail::norm2(len, qr.at(l, l), 1);
        if (nrm < small) continue;
        if (qr(l, l) < T(0)) nrm = -nrm;
        detail::scale_to(len, T(1) / nrm, qr.at(l, l), 1, qr.at(l, l), 1);
        qr(l, l) = qr(l, l) + T(1);
        if (l < ncol) {
            const int rest = ncol - l;
            detail::gemv(gemv_name<T>(), "T", len, rest, -T(1) / qr(l, l), qr.at(l, l + 1), ldqr, qr.at(l, l), 1,
                         T(0), work_p, 1);
            detail::ger(len, rest, T(1), qr.at(l, l), 1, work_p, 1, qr.at(l, l + 1), ldqr);
        }
        for (int j = l + 1; j <= ncol; ++j) {
            if (j < pl || j > pu || qraux(j) == T(0)) continue;
            const T t = detail::pow_int(std::fabs(qr(l, j)) / qraux(j), 2);
            const T shrink = t < T(1) ? T(1) - t : T(0);
            const T tt = T(1) + T(0.05) * shrink * detail::pow_int(qraux(j) / ref(j), 2);
            if (tt == T(1)) {
                qraux(j) = detail::norm2(nrow - l, qr.at(l + 1, j), 1);
                ref(j) = qraux(j);
            } else {
                qraux(j) = qraux(j) * std::sqrt(shrink);
            }
        }
        qraux(l) = qr(l, l);
        qr(l, l) = -nrm;
    }
}

}  // namespace

template <class T>
int max_index(int n, const T* x, int incx)
{
    if (n <= 0) return 0;
    int best = 1;
    T big = x[0];
    Index ix = incx;
    for (int k = 2; k <= n; ++k, ix += incx) {
        if (x[ix] > big) {
            big = x[ix];
            best = k;
        }
    }
    return best;
}

template <class T>
bool householder_qr(int nrow, int ncol, const T* x, int ldx, bool pivot, int* ipvt, T* qr, int ldqr,
                    T* qraux, T* colnorm, T* work)
{
    return named("L2RRR ", [&] {
        if (nrow <= 0 || ncol <= 0) post(NML_TERMINAL, 3089, {nrow, ncol});
        else if (ldx < nrow) post(NML_TERMINAL, 3090, {nrow, ldx});
        else if (ldqr < nrow) post(NML_TERMINAL, 3092, {nrow, ldqr});
        else {
            l_factor(nrow, ncol, x, ldx, pivot, ipvt, qr, ldqr, qraux, colnorm, work);
            return true;
        }
        return false;
    });
}

template int max_index<double>(int, const double*, int);
template int max_index<float>(int, const float*, int);
template bool householder_qr<double>(int, int, const double*, int, bool, int*, double*, int, double*, double*,
                                     double*);
template bool householder_qr<float>(int, int, const float*, int, bool, int*, float*, int, float*, float*, float*);

}  // namespace nml::fit
