// Band storage copies and norms, solves from the LU factors, the driver
// that factors, estimates and solves, and the triangular band solve.
#include <cmath>

#include "numlib/core/kernels.h"
#include "numlib/core/nml_kernels.h"
#include "numlib/fitting/band.h"
#include "numlib/fitting/fit_common.h"
#include "numlib/fitting/nml_fit_kernels.h"

namespace nml::fit {
namespace {

int min_i(int a, int b) { return a < b ? a : b; }
int max_i(int a, int b) { return a < b ? b : a; }

bool letter(const char* s, char upper)
{
    return s != nullptr && (s[0] == upper || s[0] == upper - 'A' + 'a');
}

template <class T>
void add_scaled(int n, T a, const T* x, int incx, T* y, int incy)
{
    if (n <= 0 || a == T(0)) return;
    if (incx == 1 && incy == 1) {
        for (int i = 0; i < n; ++i) y[i] = y[i] + a * x[i];
        return;
    }
    Index ix = nml::detail::first_index(n, incx);
    Index iy = nml::detail::first_index(n, incy);
    for (int i = 0; i < n; ++i, ix += incx, iy += incy) y[iy] = y[iy] + a * x[ix];
}

}  // namespace

template <class T>
bool band_copy(int n, const T* a, int lda, int nl, int nu, T* b, int ldb, int nlb, int nub)
{
    const char* name = "NML_CRBRB ";
    return named(name, [&] {
        if (n <= 0) post(NML_TERMINAL, 2001, {n});
        else if (lda < nl + nu + 1) post(NML_TERMINAL, 608, {lda, nl, nu, nl + nu + 1});
        else if (nl < 0 || nl >= n) post(NML_TERMINAL, 609, {nl, n});
        else if (nu < 0 || nu >= n) post(NML_TERMINAL, 610, {nu, n});
        else if (ldb < nlb + nub + 1) post(NML_TERMINAL, 611, {ldb, nlb, nub, nlb + nub + 1});
        else if (nlb < nl || nlb >= n) post(NML_TERMINAL, 612, {nlb, nl, n});
        else if (nub < nu || nub >= n) post(NML_TERMINAL, 613, {nub, nu, n});
        else {
            const int m = nl + nu + 1;
            // a and b may share memory: walk so that no value is overwritten
            // before it is read.
            auto column = [&](int j, bool down) {
                const int r0 = nu + 1 - min_i(j - 1, nu);
                const int r1 = nu + 1 + min_i(n - j, nl);
                const Index ca = static_cast<Index>(j - 1) * lda;
                const Index cb = static_cast<Index>(j - 1) * ldb;
                for (int s = 0; s < m; ++s) {
                    const int r = down ? 1 + s : m - s;
                    b[cb + r - 1] = r >= r0 && r <= r1 ? a[ca + r - 1] : T(0);
                }
            };
            if (ldb < lda)
                for (int j = 1; j <= n; ++j) column(j, true);
            else
                for (int j = n; j >= 1; --j) column(j, false);
            const Mat1<T> B{b, ldb};
            if (nub > nu) {
                const int shift = nub - nu;
                for (int r = m; r >= 1; --r)
                    for (int j = 1; j <= n; ++j) B(r + shift, j) = B(r, j);
                for (int r = 1; r <= shift; ++r)
                    for (int j = 1; j <= n; ++j) B(r, j) = T(0);
            }
            for (int r = nub + nl + 2; r <= nub + nlb + 1; ++r)
                for (int j = 1; j <= n; ++j) B(r, j) = T(0);
            return true;
        }
        return false;
    });
}

template <class T>
bool band_norm1(int n, const T* a, int lda, int nl, int nu, T* anorm)
{
    return named("NML_NR1RB ", [&] {
        bool ok = true;
        if (n <= 0) {
            post(NML_TERMINAL, 1010, {n});
            return false;
        }
        if (lda < nl + nu + 1) {
            post(NML_TERMINAL, 617, {nl + nu + 1, lda});
            return false;
        }
        if (nl < 0 || nl >= n) {
            post(NML_TERMINAL, 618, {nl, n});
            ok = false;
        }
        if (nu < 0 || nu >= n) {
            post(NML_TERMINAL, 619, {nu, n});
            ok = false;
        }
        if (!ok) return false;
        const Mat1<const T> A{a, lda};
        T norm = T(0);
        for (int j = 1; j <= n; ++j) {
            const int i0 = max_i(1, j - nu);
            const int i1 = min_i(n, j + nl);
            const T sum = nml::detail::abs_sum(i1 - i0 + 1, A.at(nu + 1 + i0 - j, j), 1);
            norm = norm < sum ? sum : norm;
        }
        *anorm = norm;
        return true;
    });
}

template <class T>
void tri_band_solve(const char* uplo, const char* trans, const char* diag, int n, int k, const T* a,
                    int lda, T* x, int incx)
{
    const char* name = "STBSV ";
    const bool is_trans = letter(trans, 'T') || letter(trans, 'C');
    if (n < 0) return post_named(name, NML_TERMINAL, 2014, [&] { set_ints({n}); });
    if (k < 0 && n > 0) return post_named(name, NML_TERMINAL, 1059, [&] { set_ints({k}); });
    if (lda < k + 1) return post_named(name, NML_TERMINAL, 1060, [&] { set_ints({lda, k}); });
    if (incx == 0) return post_named(name, NML_TERMINAL, 2015, [&] { set_ints({incx}); });
    if (!is_trans && !letter(trans, 'N'))
        return post_named(name, NML_TERMINAL, 1019, [&] { nml_err_param_string(1, trans); });
    if (!letter(uplo, 'U') && !letter(uplo, 'L'))
        return post_named(name, NML_TERMINAL, 2017, [&] { nml_err_param_string(1, uplo); });
    if (!letter(diag, 'U') && !letter(diag, 'N'))
        return post_named(name, NML_TERMINAL, 2040, [&] { nml_err_param_string(1, diag); });
    if (n == 0) return;
    const bool upper = letter(uplo, 'U');
    const bool unit = letter(diag, 'U');
    const Mat1<const T> A{a, lda};
    const Index x0 = nml::detail::first_index(n, incx);
    auto X = [&](int i) -> T& { return x[x0 + static_cast<Index>(i - 1) * incx]; };
    // Lowest address of x(from .. from + count - 1) for the dot kernel.
    auto sub = [&](int from, int count) { return &X(incx < 0 ? from + count - 1 : from); };
    const int diag_row = upper ? k + 1 : 1;
    if (!is_trans) {
        for (int s = 0; s < n; ++s) {
            const int j = upper ? n - s : 1 + s;
            if (X(j) == T(0)) continue;
            if (!unit) X(j) = X(j) / A(diag_row, j);
            const T temp = X(j);
            if (upper)
                for (int i = j - 1; i >= max_i(1, j - k); --i) X(i) = X(i) - temp * A(k + 1 - j + i, j);
            else
                for (int i = j + 1; i <= min_i(n, j + k); ++i) X(i) = X(i) - temp * A(1 - j + i, j);
        }
        return;
    }
    for (int s = 0; s < n; ++s) {
        const int j = upper ? 1 + s : n - s;
        T temp = X(j);
        if (upper) {
            const int i0 = max_i(1, j - k);
            const int cnt = j - i0;
            if (cnt > 0) temp = temp - nml::detail::dot(cnt, A.at(k + 1 - j + i0, j), 1, sub(i0, cnt), incx);
        } else {
            const int cnt = min_i(n, j + k) - j;
            if (cnt > 0) temp = temp - nml::detail::dot(cnt, A.at(2, j), 1, sub(j + 1, cnt), incx);
        }
        if (!unit) temp = temp / A(diag_row, j);
        X(j) = temp;
    }
}

template <class T>
bool band_solve_factored(int n, const T* fac, int ldfac, int nl, int nu, const int* ipvt, const T* b,
                         int ipath, T* x)
{
    return named("NML_LFSRB ", [&] {
        if (n <= 0) post(NML_TERMINAL, 1010, {n});
        else if (nl < 0 || nl >= n) post(NML_TERMINAL, 1074, {nl});
        else if (nu < 0 || nu >= n) post(NML_TERMINAL, 1075, {nu});
        else if (ldfac < 2 * nl + nu + 1) post(NML_TERMINAL, 1077, {2 * nl + nu + 1, ldfac});
        else {
            if (x != b)
                for (int i = 0; i < n; ++i) x[i] = b[i];
            if (ipath != 1 && ipath != 2) {
                post(NML_TERMINAL, 3097, {ipath});
                return false;
            }
            const int m = nl + nu + 1;
            const Mat1<const T> F{fac, ldfac};
            const T small = safe_min<T>();
            auto singular = [&] {
                for (int k = 1; k <= n; ++k) {
                    if (std::fabs(F(m, k)) <= small) {
                        nml_err_post(NML_FATAL, 1004);
                        return true;
                    }
                }
                return false;
            };
            if (ipath == 1) {
                if (nl != 0) {
                    for (int k = 1; k <= n - 1; ++k) {
                        const int lm = min_i(nl, n - k);
                        const int p = ipvt[k - 1];
                        const T t = x[p - 1];
                        if (p != k) {
                            x[p - 1] = x[k - 1];
                            x[k - 1] = t;
                        }
                        add_scaled(lm, t, F.at(m + 1, k), 1, x + k, 1);
                    }
                }
                if (singular()) return false;
                tri_band_solve("U", "N", "N", n, nl + nu, fac, ldfac, x, 1);
                return true;
            }
            if (singular()) return false;
            tri_band_solve("U", "T", "N", n, nl + nu, fac, ldfac, x, 1);
            if (nl != 0) {
                for (int k = n - 1; k >= 1; --k) {
                    const int lm = min_i(nl, n - k);
                    x[k - 1] = x[k - 1] + nml::detail::dot(lm, F.at(m + 1, k), 1, x + k, 1);
                    const int p = ipvt[k - 1];
                    if (p != k) std::swap(x[p - 1], x[k - 1]);
                }
            }
            return true;
        }
        return false;
    });
}

template <class T>
bool band_solve(int n, const T* a, int lda, int nl, int nu, const T* b, int ipath, T* x, T* fac,
                int* ipvt, T* wk)
{
    return named("NML_L2LRB ", [&] {
        if (n <= 0) post(NML_TERMINAL, 1001, {n});
        else if (nl < 0 || nl >= n) post(NML_TERMINAL, 1074, {nl});
        else if (nu < 0 || nu >= n) post(NML_TERMINAL, 1075, {nu});
        else if (lda < nl + nu + 1) post(NML_TERMINAL, 1076, {nl + nu + 1, lda});
        else if (ipath != 1 && ipath != 2) post(NML_TERMINAL, 3097, {ipath});
        else {
            const int ldfac = 2 * nl + nu + 1;
            T rcond = T(0);
            if (!band_factor_rcond(n, a, lda, nl, nu, fac, ldfac, ipvt, &rcond, wk)) return false;
            if (!band_solve_factored(n, fac, ldfac, nl, nu, ipvt, b, ipath, x)) return false;
            if (rcond <= machine<T>(4)) {
                param_real<T>(1, rcond);
                nml_err_post(NML_WARNING, 1003);
            }
            return true;
        }
        return false;
    });
}

#define NML_FIT_BAND(T)                                                                            \
    template bool band_copy<T>(int, const T*, int, int, int, T*, int, int, int);                   \
    template bool band_norm1<T>(int, const T*, int, int, int, T*);                                 \
    template void tri_band_solve<T>(const char*, const char*, const char*, int, int, const T*, int, \
                                    T*, int);                                                      \
    template bool band_solve_factored<T>(int, const T*, int, int, int, const int*, const T*, int, T*); \
    template bool band_solve<T>(int, const T*, int, int, int, const T*, int, T*, T*, int*, T*);
NML_FIT_BAND(double)
NML_FIT_BAND(float)

}  // namespace nml::fit

extern "C" void nml_vec_add_scaled_d(int n, double a, const double x[], int incx, double y[], int incy)
{
    nml::fit::add_scaled(n, a, x, incx, y, incy);
}

extern "C" void nml_vec_add_scaled_f(int n, float a, const float x[], int incx, float y[], int incy)
{
    nml::fit::add_scaled(n, a, x, incx, y, incy);
}

extern "C" float nml_vec_abs_sum_f(int n, const float x[], int incx)
{
    return nml::detail::abs_sum(n, x, incx);
}
