// de Boor's B-spline algorithms: knot checks, interval search with a
// remembered start, basis values and the value recurrence.
#include "numlib/fitting/bspline.h"

#include "numlib/fitting/fit_common.h"

namespace nml::fit {
namespace {

// The interval found last, one per precision and per kind of search; every
// start value gives the right interval, it only makes nearby searches cheap.
template <class T, int Kind>
int& interval_cell()
{
    static thread_local int ilo = 1;
    return ilo;
}

// The doubling search and bisection over t(1 .. lxt) from the cell's ilo.
// Returns false when x >= t(lxt) (the right end, left to the caller).
template <class T>
bool search(const T* t, int lxt, T x, int& ilo, int* left, int* mflag)
{
    const Vec1<const T> tt{t};
    int ihi = ilo + 1;
    if (ihi >= lxt) {
        if (x >= tt(lxt)) return false;
        if (lxt <= 1) {
            *mflag = -1;
            *left = 1;
            return true;
        }
        ilo = lxt - 1;
        ihi = lxt;
    }
    if (x < tt(ihi)) {
        if (x >= tt(ilo)) {
            *mflag = 0;
            *left = ilo;
            return true;
        }
        for (int istep = 1;; istep *= 2) {
            ihi = ilo;
            ilo = ihi - istep;
            if (ilo <= 1) {
                ilo = 1;
                if (x < tt(1)) {
                    *mflag = -1;
                    *left = 1;
                    return true;
                }
                break;
            }
            if (x >= tt(ilo)) break;
        }
    } else {
        for (int istep = 1;; istep *= 2) {
            ilo = ihi;
            ihi = ilo + istep;
            if (ihi >= lxt) {
                if (x >= tt(lxt)) return false;
                ihi = lxt;
                break;
            }
            if (x < tt(ihi)) break;
        }
    }
    for (;;) {
        const int middle = (ilo + ihi) / 2;
        if (middle == ilo) {
            *mflag = 0;
            *left = ilo;
            return true;
        }
        if (x >= tt(middle)) ilo = middle;
        else ihi = middle;
    }
}

}  // namespace

template <class T>
int knot_fault(const T* t, int count, int k, int* i, int* m)
{
    const Vec1<const T> tt{t};
    int run = 1;
    for (int p = 2; p <= count; ++p) {
        if (tt(p - 1) == tt(p)) {
            if (++run > k) {
                *i = p;
                *m = run;
                return 1;
            }
        } else if (tt(p - 1) > tt(p)) {
            *i = p;
            *m = run;
            return 2;
        } else {
            run = 1;
        }
    }
    return 0;
}

template <class T>
void post_knot_fault(int fault, const T* t, int i, int m, int k)
{
    if (fault == 1) {
        set_ints({i - m, i - 1, k});
        param_real<T>(1, t[i - 1]);
        nml_err_param_string(1, "X");
        nml_err_post(NML_FATAL, 3028);
    } else if (fault == 2) {
        set_ints({i - 2, i - 1});
        param_real<T>(1, t[i - 2]);
        param_real<T>(2, t[i - 1]);
        nml_err_param_string(1, "X");
        nml_err_post(NML_FATAL, 3029);
    }
}

bool order_and_count_ok(int k, int n)
{
    if (k <= 0) post(NML_TERMINAL, 3031, {k});
    else if (n < k) post(NML_TERMINAL, 3032, {n, k});
    else return true;
    return false;
}

template <class T>
bool knot_check(int k, const T* t, int n)
{
    const char* name = "NML_B3INT ";
    if (k <= 0) {
        post_named(name, NML_TERMINAL, 3031, [&] { set_ints({k}); });
        return false;
    }
    if (n < k) {
        post_named(name, NML_TERMINAL, 3035, [&] { set_ints({n, k}); });
        return false;
    }
    int i = 0;
    int m = 0;
    const int fault = knot_fault(t, n + k, k, &i, &m);
    if (fault != 0) {
        nml_err_push_name(name);
        post_knot_fault(fault, t, i, m, k);
        nml_err_pop_name(name);
    }
    return fault == 0;
}

template <class T>
void knot_interval(const T* t, int lxt, T x, int* left, int* mflag)
{
    if (search(t, lxt, x, interval_cell<T, 0>(), left, mflag)) return;
    // Right end: x = t(lxt) belongs to the last nonempty interval.
    const Vec1<const T> tt{t};
    *left = lxt;
    if (tt(lxt) != x) {
        *mflag = 1;
        return;
    }
    while (*left > 1 && tt(*left) == x) --*left;
    *mflag = 0;
}

template <class T>
int break_interval(int nintv, const T* brk, T x)
{
    int left = nintv;
    int mflag = 0;
    if (!search(brk, nintv, x, interval_cell<T, 1>(), &left, &mflag)) return nintv;
    return mflag < 0 ? 1 : left;
}

template <class T>
void basis_step(int j, T* biatx, const T* deltal, const T* deltar)
{
    T saved = T(0);
    for (int i = 1; i <= j; ++i) {
        const T term = biatx[i - 1] / (deltar[i - 1] + deltal[j - i]);
        biatx[i - 1] = saved + deltar[i - 1] * term;
        saved = deltal[j - i] * term;
    }
    biatx[j] = saved;
}

template <class T>
void bsp_basis(const T* t, int k, T x, int left, T* biatx, T* deltal, T* deltar)
{
    biatx[0] = T(1);
    for (int j = 1; j <= k - 1; ++j) {
        deltar[j - 1] = t[left + j - 1] - x;
        deltal[j - 1] = x - t[left - j];
        basis_step(j, biatx, deltal, deltar);
    }
}

template <class T>
T bsp_value(int ideriv, T x, int k, const T* t, int n, const T* bcoef, T* aj, T* dl, T* dr)
{
    if (ideriv >= k) return T(0);
    int i = 0;
    int mflag = 0;
    knot_interval(t, n + k, x, &i, &mflag);
    if (mflag != 0) return T(0);
    if (k == 1) return bcoef[i - 1];
    // Differences to the knots left and right of x, padded near the ends
    // where fewer than k - 1 knots exist.
    int jcmin = 1;
    if (i < k) {
        jcmin = k - i + 1;
        for (int j = 1; j <= i; ++j) dl[j - 1] = x - t[i - j];
        for (int j = i; j <= k - 1; ++j) dl[j - 1] = dl[i - 1];
        for (int j = 1; j <= k - i; ++j) aj[j - 1] = T(0);
    } else {
        for (int j = 1; j <= k - 1; ++j) dl[j - 1] = x - t[i - j];
    }
    int jcmax = k;
    if (i > n) {
        jcmax = n + k - i;
        for (int j = 1; j <= jcmax; ++j) dr[j - 1] = t[i + j - 1] - x;
        for (int j = jcmax; j <= k - 1; ++j) dr[j - 1] = dr[jcmax - 1];
        for (int j = jcmax + 1; j <= k; ++j) aj[j - 1] = T(0);
    } else {
        for (int j = 1; j <= k - 1; ++j) dr[j - 1] = t[i + j - 1] - x;
    }
    for (int jc = jcmin; jc <= jcmax; ++jc) aj[jc - 1] = bcoef[i - k + jc - 1];
    for (int j = 1; j <= ideriv; ++j) {
        const int kmj = k - j;
        const T fkmj = static_cast<T>(kmj);
        int ilo = kmj;
        for (int jj = 1; jj <= kmj; ++jj, --ilo)
            aj[jj - 1] = ((aj[jj] - aj[jj - 1]) / (dl[ilo - 1] + dr[jj - 1])) * fkmj;
    }
    for (int j = ideriv + 1; j <= k - 1; ++j) {
        const int kmj = k - j;
        int ilo = kmj;
        for (int jj = 1; jj <= kmj; ++jj, --ilo)
            aj[jj - 1] = (aj[jj] * dl[ilo - 1] + aj[jj - 1] * dr[jj - 1]) / (dl[ilo - 1] + dr[jj - 1]);
    }
    return aj[0];
}

template <class T>
T bsp_value_checked(int ideriv, T x, int k, const T* t, int n, const T* bcoef, T* work1, T* work2,
                    T* work3, bool* ok)
{
    const char* name = "NML_B2DER";
    *ok = false;
    if (k < 1) post_named(name, NML_TERMINAL, 3031, [&] { set_ints({k}); });
    else if (ideriv < 0) post_named(name, NML_TERMINAL, 3033, [&] { set_ints({ideriv}); });
    else if (n < k) post_named(name, NML_TERMINAL, 3032, [&] { set_ints({n, k}); });
    else if (knot_check(k, t, n)) *ok = true;
    if (!*ok) return T(0);
    return bsp_value(ideriv, x, k, t, n, bcoef, work1, work2, work3);
}

#define NML_FIT_BSPLINE(T)                                                                       \
    template int knot_fault<T>(const T*, int, int, int*, int*);                                  \
    template void post_knot_fault<T>(int, const T*, int, int, int);                              \
    template bool knot_check<T>(int, const T*, int);                                             \
    template void knot_interval<T>(const T*, int, T, int*, int*);                                \
    template int break_interval<T>(int, const T*, T);                                            \
    template void basis_step<T>(int, T*, const T*, const T*);                                    \
    template void bsp_basis<T>(const T*, int, T, int, T*, T*, T*);                               \
    template T bsp_value<T>(int, T, int, const T*, int, const T*, T*, T*, T*);                   \
    template T bsp_value_checked<T>(int, T, int, const T*, int, const T*, T*, T*, T*, bool*);
NML_FIT_BSPLINE(double)
NML_FIT_BSPLINE(float)

}  // namespace nml::fit
