// Work on the factored form of the pivoted QR: Q or Q^T times a vector with
// coefficients, residuals and fitted values (the LINPACK QR solve), the
// explicit Q, permutation of a vector, and the least-squares driver with a
// pseudo-rank.
#include <cmath>

#include "numlib/core/matrix_kernels.h"
#include "numlib/fitting/fit_common.h"
#include "numlib/fitting/householder_qr.h"

namespace nml::fit {
namespace {

template <class T>
void copy_if_apart(int n, const T* from, T* to)
{
    if (from != to) detail::copy(n, from, 1, to, 1);
}

// v(j .. n) := H(j)*v(j .. n); qr(j, j) holds the leading element meanwhile.
template <class T>
void reflect(int n, int j, const Mat1<T>& qr, T lead, T* v)
{
    const T keep = qr(j, j);
    qr(j, j) = lead;
    const int len = n - j + 1;
    const T t = -detail::dot(len, qr.at(j, j), 1, v + (j - 1), 1) / lead;
    for (int i = 0; i < len; ++i) v[j - 1 + i] = t * qr.at(j, j)[i] + v[j - 1 + i];
    qr(j, j) = keep;
}

bool apply_args_ok(int n, int k, int ldqr, int job)
{
    bool ok = false;
    if (n <= 0) post(NML_TERMINAL, 3091, {n});
    else if (ldqr < n) post(NML_TERMINAL, 3092, {n, ldqr});
    else if (k < 1) post(NML_TERMINAL, 3093, {k});
    // More columns than rows would take coefficients beyond y.
    else if (k > n) post(NML_TERMINAL, 3094, {k, n});
    else ok = true;
    if (job < 1 || job > 99999) {
        post(NML_TERMINAL, 3093, {job});
        ok = false;
    }
    return ok;
}

template <class T>
bool l_apply(int n, int k, T* qr_p, int ldqr, const T* qraux, const T* y, int job, T* qy, T* qty, T* b, T* rsd,
             T* xb)
{
    if (!apply_args_ok(n, k, ldqr, job)) return false;
    const Mat1<T> qr{qr_p, ldqr};
    const bool want_qy = job / 10000 != 0;
    const bool want_qty = job % 10000 != 0;
    const bool want_b = (job % 1000) / 100 != 0;
    const bool want_rsd = (job % 100) / 10 != 0;
    const bool want_xb = job % 10 != 0;
    const int ju = k < n - 1 ? k : n - 1;
    int singular = 0;
    if (ju == 0) {
        if (want_qy) qy[0] = y[0];
        if (want_qty) qty[0] = y[0];
        if (want_rsd) rsd[0] = T(0);
        if (want_xb) xb[0] = y[0];
        if (want_b) {
            if (qr(1, 1) != T(0)) b[0] = y[0] / qr(1, 1);
            else singular = 1;
        }
    } else {
        if (want_qy) copy_if_apart(n, y, qy);
        if (want_qty) copy_if_apart(n, y, qty);
        if (want_qy)
            for (int j = ju; j >= 1; --j)
                if (qraux[j - 1] != T(0)) reflect(n, j, qr, qraux[j - 1], qy);
        if (want_qty)
            for (int j = 1; j <= ju; ++j)
                if (qraux[j - 1] != T(0)) reflect(n, j, qr, qraux[j - 1], qty);
        // qty may be b, rsd or xb: each takes its part before rsd(1 .. k) is cleared.
        if (want_b) copy_if_apart(k, qty, b);
        if (want_xb) copy_if_apart(k, qty, xb);
        if (want_rsd && k < n) copy_if_apart(n - k, qty + k, rsd + k);
        if (want_xb)
            for (int i = k; i < n; ++i) xb[i] = T(0);
        if (want_rsd)
            for (int i = 0; i < k; ++i) rsd[i] = T(0);
        if (want_b) {
            for (int j = k; j >= 1 && singular == 0; --j) {
                if (qr(j, j) == T(0)) {
                    singular = j;
                    break;
                }
                b[j - 1] = b[j - 1] / qr(j, j);
                const T t = -b[j - 1];
                for (int i = 1; i < j; ++i) b[i - 1] = t * qr(i, j) + b[i - 1];
            }
        }
        if (singular == 0 && (want_rsd || want_xb)) {
            for (int j = ju; j >= 1; --j) {
                if (qraux[j - 1] == T(0)) continue;
                if (want_rsd) reflect(n, j, qr, qraux[j - 1], rsd);
                if (want_xb) reflect(n, j, qr, qraux[j - 1], xb);
            }
        }
    }
    if (singular == 0) return true;
    post(NML_FATAL, 1009, {singular});
    return false;
}

template <class T>
bool l_form_q(int nrow, int ncol, const T* qr_p, int ldqr, const T* qraux, T* q_p, int ldq, T* work_p)
{
    if (nrow <= 0 || ncol <= 0) post(NML_TERMINAL, 1030, {nrow, ncol});
    else if (ldqr < nrow) post(NML_TERMINAL, 1031, {nrow, ldqr});
    else if (ldq < nrow) post(NML_TERMINAL, 1032, {nrow, ldq});
    else {
        const Mat1<T> q{q_p, ldq};
        const Vec1<T> work{work_p};
        const int k = nrow < ncol ? nrow : ncol;
        const T small = safe_min<T>();
        for (int j = 1; j <= k; ++j) {
            copy_if_apart(nrow, qr_p + static_cast<Index>(j - 1) * ldqr, q.at(1, j));
            for (int i = 1; i <= j; ++i) q(i, j) = T(0);
        }
        for (int j = k + 1; j <= nrow; ++j) {
            for (int i = 1; i <= nrow; ++i) q(i, j) = T(0);
            q(j, j) = T(1);
        }
        for (int j = k; j >= 1; --j) {
            const int len = nrow - j + 1;
            work(j) = qraux[j - 1];
            for (int i = j + 1; i <= nrow; ++i) {
                work(i) = q(i, j);
                q(i, j) = T(0);
            }
            q(j, j) = T(1);
            if (std::fabs(work(j)) < small) continue;
            detail::gemv(gemv_name<T>(), "T", len, len, T(1) / work(j), q.at(j, j), ldq, &work(j), 1, T(0),
                         &work(nrow + 1), 1);
            detail::ger(len, len, -T(1), &work(j), 1, &work(nrow + 1), 1, q.at(j, j), ldq);
        }
        return true;
    }
    return false;
}

template <class T>
bool l_permute(int n, const T* x, int* ipermu, int ipath, T* xpermu_p)
{
    bool ok = true;
    if (n <= 0) {
        post(NML_TERMINAL, 3096, {n});
        ok = false;
    }
    if (ipath != 1 && ipath != 2) {
        post(NML_TERMINAL, 3097, {ipath});
        ok = false;
    }
    if (!ok) return false;
    copy_if_apart(n, x, xpermu_p);
    if (n == 1) return true;
    // Every entry is checked before any is marked, so a refused vector is
    // handed back as it came.
    const Vec1<int> p{ipermu};
    for (int i = 1; i <= n; ++i) {
        if (p(i) >= 1 && p(i) <= n) continue;
        post(NML_TERMINAL, 3098, {i, n, p(i)});
        ok = false;
    }
    if (!ok) return false;
    const Vec1<T> xp{xpermu_p};
    auto swap = [&](int a, int b) {
        const T t = xp(a);
        xp(a) = xp(b);
        xp(b) = t;
    };
    for (int i = 1; i <= n; ++i) p(i) = -p(i);
    // Negative entries are unvisited; each cycle restores the signs it
    // visits. A repeated entry (not a permutation) ends its cycle early
    // instead of leaving the vector.
    for (int i = 1; i <= n; ++i) {
        if (p(i) >= 1) continue;
        int j = -p(i);
        p(i) = j;
        if (ipath == 1) {
            int cur = i;
            while (p(j) < 1) {
                swap(cur, j);
                const int next = -p(j);
                p(j) = next;
                cur = j;
                j = next;
            }
        } else {
            while (j != i && p(j) < 1) {
                swap(i, j);
                const int next = -p(j);
                p(j) = next;
                j = next;
            }
        }
    }
    return true;
}

template <class T>
bool l_least_squares(int nra, int nca, const T* a, int lda, const T* b, T tol, T* x, T* res, int* kbasis, T* qr,
                     T* qraux, int* ipvt, T* work)
{
    if (nra <= 0 || nca <= 0) {
        post(NML_TERMINAL, 3089, {nra, nca});
        return false;
    }
    if (lda < nra) {
        post(NML_TERMINAL, 3090, {nra, lda});
        return false;
    }
    if (!householder_qr(nra, nca, a, lda, true, ipvt, qr, nra, qraux, qraux, work)) return false;
    *kbasis = qr_rank(nra, nca, qr, nra, tol);
    if (*kbasis > 0) {
        if (!qr_apply(nra, *kbasis, qr, nra, qraux, b, 110, static_cast<T*>(nullptr), res, x, res,
                      static_cast<T*>(nullptr)))
            return false;
    } else {
        // The residual of x = 0.
        copy_if_apart(nra, b, res);
    }
    for (int i = *kbasis; i < nca; ++i) x[i] = T(0);
    return permute(nca, x, ipvt, 2, x);
}

}  // namespace

template <class T>
int qr_rank(int nrow, int ncol, const T* qr, int ldqr, T tol)
{
    const int k = nrow < ncol ? nrow : ncol;
    const T limit = std::fabs(qr[0]) * tol;
    int rank = 0;
    for (int i = 0; i < k; ++i) {
        if (limit >= std::fabs(qr[i + static_cast<Index>(i) * ldqr])) break;
        rank = i + 1;
    }
    return rank;
}

template <class T>
bool qr_apply(int n, int k, T* qr, int ldqr, const T* qraux, const T* y, int job, T* qy, T* qty, T* b, T* rsd,
              T* xb)
{
    return named("nml_lqrsl", [&] { return l_apply(n, k, qr, ldqr, qraux, y, job, qy, qty, b, rsd, xb); });
}

template <class T>
bool qr_form_q(int nrow, int ncol, const T* qr, int ldqr, const T* qraux, T* q, int ldq, T* work)
{
    return named("l_l2err", [&] { return l_form_q(nrow, ncol, qr, ldqr, qraux, q, ldq, work); });
}

template <class T>
bool permute(int n, const T* x, int* ipermu, int ipath, T* xpermu)
{
    return named("l_permu", [&] { return l_permute(n, x, ipermu, ipath, xpermu); });
}

template <class T>
bool qr_least_squares(int nra, int nca, const T* a, int lda, const T* b, T tol, T* x, T* res, int* kbasis,
                      T* qr, T* qraux, int* ipvt, T* work)
{
    return named("nml_l2qrr",
                 [&] { return l_least_squares(nra, nca, a, lda, b, tol, x, res, kbasis, qr, qraux, ipvt, work); });
}

#define NML_QR_SOLVE_TWIN(T)                                                                                   \
    template int qr_rank<T>(int, int, const T*, int, T);                                                       \
    template bool qr_apply<T>(int, int, T*, int, const T*, const T*, int, T*, T*, T*, T*, T*);                 \
    template bool qr_form_q<T>(int, int, const T*, int, const T*, T*, int, T*);                                \
    template bool permute<T>(int, const T*, int*, int, T*);                                                    \
    template bool qr_least_squares<T>(int, int, const T*, int, const T*, T, T*, T*, int*, T*, T*, int*, T*);
NML_QR_SOLVE_TWIN(double)
NML_QR_SOLVE_TWIN(float)
#undef NML_QR_SOLVE_TWIN

}  // namespace nml::fit
