// Balancing and orthogonal reduction to Hessenberg form of a real general
// matrix, and the back-transformation of eigenvectors (Wilkinson-Reinsch).
#include "numlib/linalg/eigen_reduce.h"

#include "numlib/core/kernels.h"
#include "numlib/linalg/column_matrix.h"
#include "numlib/linalg/lanes.h"
#include "numlib/core/nml_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace nml::detail {
namespace {

template <class T>
using Matrix = ColumnMatrix<T>;

template <class T>
void swap_rows_cols(const Matrix<T>& a, int n, int j, int m, int rows_to, int cols_from)
{
    for (int i = 1; i <= rows_to; ++i) std::swap(a(i, j), a(i, m));
    for (int i = cols_from; i <= n; ++i) std::swap(a(j, i), a(m, i));
}

// For each of count columns from col0 (leading dimension ld): the sum of
// v(i) * col(i) over rows i0..i1 (0-based), taken downwards or upwards as
// kDown says, then col(i) -/+ finish(sum) * v(i). Eight columns side by
// side, so that the eight sums, each in its own order, run as one.
template <class T, bool kDown, bool kSubtract, class Finish>
void reflect_columns(T* col0, Index ld, int count, int i0, int i1, const T* v, Finish finish)
{
    constexpr int kCols = 8;
    for (int c = 0; c < count; c += kCols) {
        const int w = std::min(kCols, count - c);
        T* col[kCols];
        for (int q = 0; q < kCols; ++q) col[q] = col0 + (c + std::min(q, w - 1)) * ld;
        // Eight rows of the eight columns at a time, turned into rows by
        // shuffles, so that the eight sums are one vector operation.
        using Lanes = typename Lanes8<T>::type;
        Lanes acc = {};
        Lanes part[kCols];
        if (kDown) {
            int i = i1;
            for (; i - 7 >= i0; i -= 8) {
                for (int q = 0; q < kCols; ++q) std::memcpy(&part[q], col[q] + i - 7, sizeof(Lanes));
                transpose8(part);
                for (int r = 7; r >= 0; --r) acc = acc + v[i - 7 + r] * part[r];
            }
            for (; i >= i0; --i) {
                Lanes row;
                for (int q = 0; q < kCols; ++q) row[q] = col[q][i];
                acc = acc + v[i] * row;
            }
        } else {
            int i = i0;
            for (; i + 7 <= i1; i += 8) {
                for (int q = 0; q < kCols; ++q) std::memcpy(&part[q], col[q] + i, sizeof(Lanes));
                transpose8(part);
                for (int r = 0; r < 8; ++r) acc = acc + v[i + r] * part[r];
            }
            for (; i <= i1; ++i) {
                Lanes row;
                for (int q = 0; q < kCols; ++q) row[q] = col[q][i];
                acc = acc + v[i] * row;
            }
        }
        T s[kCols];
        for (int q = 0; q < kCols; ++q) s[q] = acc[q];
        for (int q = 0; q < w; ++q) {
            const T f = finish(s[q]);
            T* const cq = col[q];
            for (int i = i0; i <= i1; ++i) cq[i] = kSubtract ? cq[i] - f * v[i] : cq[i] + f * v[i];
        }
    }
}

template <class T>
T reflection_safe_minimum(bool strict)
{
    const T tiny = machine<T>(1);
    const T huge = machine<T>(2);
    const T product = tiny * huge;
    return (strict ? product < T(1) : product <= T(1)) ? T(1) / huge : tiny;
}

template <class T>
void e9crg_body(int n, int* low, int* igh, const Matrix<T>& a, T* scale)
{
    constexpr T kRadix = 16;
    constexpr T kRadix2 = kRadix * kRadix;
    int k = 1;
    int l = n;
    // Rows with zeros off the diagonal go to the bottom.
    for (bool found = true; found;) {
        found = false;
        for (int j = l; j >= 1; --j) {
            bool isolated = true;
            for (int i = 1; i <= l && isolated; ++i) isolated = i == j || a(j, i) == 0;
            if (!isolated) continue;
            scale[l - 1] = static_cast<T>(j);
            if (j != l) swap_rows_cols(a, n, j, l, l, k);
            if (l == 1) {
                *low = k;
                *igh = l;
                return;
            }
            l -= 1;
            found = true;
            break;
        }
    }
    // Columns with zeros off the diagonal go to the left.
    for (bool found = true; found;) {
        found = false;
        for (int j = k; j <= l; ++j) {
            bool isolated = true;
            for (int i = k; i <= l && isolated; ++i) isolated = i == j || a(i, j) == 0;
            if (!isolated) continue;
            scale[k - 1] = static_cast<T>(j);
            if (j != k) swap_rows_cols(a, n, j, k, l, k);
            k += 1;
            found = true;
            break;
        }
    }
    for (int i = k; i <= l; ++i) scale[i - 1] = 1;
    // Finite entries settle in a few sweeps; the bound is for the rest.
    constexpr int kMaxSweeps = 1000;
    const T kBig = std::numeric_limits<T>::max() / kRadix2;
    const T kSmall = std::numeric_limits<T>::min() * kRadix2;
    bool changed = true;
    for (int sweep = 0; changed && sweep < kMaxSweeps; ++sweep) {
        changed = false;
        for (int i = k; i <= l; ++i) {
            T c = 0, r = 0;
            for (int j = k; j <= l; ++j) {
                if (j == i) continue;
                c = c + std::fabs(a(j, i));
                r = r + std::fabs(a(i, j));
            }
            // Sums of huge entries may overflow: such a row is left alone.
            if (c == 0 || r == 0 || !std::isfinite(c + r)) continue;
            const T s = c + r;
            // The factor and the column sum stay inside the range, so that
            // neither loop can run on at an overflowed infinity.
            T f = 1;
            while (c < r / kRadix && c < kBig && f < kBig) {
                f = f * kRadix;
                c = c * kRadix2;
            }
            while (c >= r * kRadix && c > kSmall && f > kSmall) {
                f = f / kRadix;
                c = c / kRadix2;
            }
            if ((c + r) / f >= T(0.95) * s) continue;
            const T g = 1 / f;
            // Nor may the scaled row or column overflow.
            T row = 0, col = 0;
            for (int j = k; j <= n; ++j) row = std::max(row, std::fabs(a(i, j)));
            for (int j = 1; j <= l; ++j) col = std::max(col, std::fabs(a(j, i)));
            if (!std::isfinite(row * g) || !std::isfinite(col * f)) continue;
            scale[i - 1] = scale[i - 1] * f;
            changed = true;
            for (int j = k; j <= n; ++j) a(i, j) = a(i, j) * g;
            for (int j = 1; j <= l; ++j) a(j, i) = a(j, i) * f;
        }
    }
    *low = k;
    *igh = l;
}

}  // namespace

template <class T>
void e9crg(int n, int* low, int* igh, T* a, int lda, T* scale)
{
    nml_err_push_name("nml_e9crg ");
    e9crg_body(n, low, igh, Matrix<T>{a, lda}, scale);
    nml_err_pop_name("nml_e9crg ");
}

template <class T>
NML_HOT_CLONES void eacrg(int n, int low, int igh, T* ap, int lda, T* ort)
{
    nml_err_push_name("nml_eacrg");
    const Matrix<T> a{ap, lda};
    const T tiny = reflection_safe_minimum<T>(false);
    for (int m = low + 1; m <= igh - 1; ++m) {
        ort[m - 1] = 0;
        T scale = 0;
        for (int i = m; i <= igh; ++i) scale = scale + std::fabs(a(i, m - 1));
        if (!(scale > tiny)) continue;
        const T inv_scale = 1 / scale;
        T h = 0;
        for (int i = igh; i >= m; --i) {
            ort[i - 1] = a(i, m - 1) * inv_scale;
            h = h + ort[i - 1] * ort[i - 1];
        }
        const T g = ort[m - 1] >= 0 ? -std::sqrt(h) : std::sqrt(h);
        h = h - ort[m - 1] * g;
        ort[m - 1] = ort[m - 1] - g;
        const T inv_h = 1 / h;
        reflect_columns<T, true, true>(&a(1, m), a.ld, n - m + 1, m - 1, igh - 1, ort,
                                       [inv_h](T f) { return f * inv_h; });
        // Rows 1..igh from the right, a block of rows at a time so that the
        // columns are walked downwards; each row's sum keeps its order.
        constexpr int kBlock = 64;
        for (int i0 = 1; i0 <= igh; i0 += kBlock) {
            const int rows = std::min(kBlock, igh - i0 + 1);
            T f[kBlock] = {};
            for (int j = igh; j >= m; --j) {
                const T oj = ort[j - 1];
                const T* const col = &a(i0, j);
                for (int r = 0; r < rows; ++r) f[r] = f[r] + oj * col[r];
            }
            for (int r = 0; r < rows; ++r) f[r] = f[r] * inv_h;
            for (int j = m; j <= igh; ++j) {
                const T oj = ort[j - 1];
                T* const col = &a(i0, j);
                for (int r = 0; r < rows; ++r) col[r] -= f[r] * oj;
            }
        }
        ort[m - 1] = scale * ort[m - 1];
        a(m, m - 1) = scale * g;
    }
    nml_err_pop_name("nml_eacrg");
}

template <class T>
NML_HOT_CLONES void ebcrg(int n, int low, int igh, T* ap, int lda, T* ort, T* zp)
{
    nml_err_push_name("nml_ebcrg ");
    const Matrix<T> a{ap, lda};
    const Matrix<T> z{zp, lda};
    const T tiny = reflection_safe_minimum<T>(true);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) z(i, j) = i == j ? T(1) : T(0);
    for (int mp = igh - 1; mp >= low + 1; --mp) {
        if (!(std::fabs(a(mp, mp - 1)) > tiny)) continue;
        for (int i = mp + 1; i <= igh; ++i) ort[i - 1] = a(i, mp - 1);
        const T lead = ort[mp - 1];
        const T sub = a(mp, mp - 1);
        reflect_columns<T, false, false>(&z(1, mp), z.ld, igh - mp + 1, mp - 1, igh - 1, ort,
                                         [lead, sub](T g) { return (g / lead) / sub; });
    }
    nml_err_pop_name("nml_ebcrg ");
}

template <class T, class C>
void e6crg(int n, int low, int igh, const T* scale, int m, C* evec, int ldevec)
{
    nml_err_push_name("E6CRG ");
    if (m != 0) {
        const Matrix<C> v{evec, ldevec};
        for (int i = low; i <= igh; ++i) {
            const T s = scale[i - 1];
            for (int j = 1; j <= m; ++j) {
                v(i, j).re = v(i, j).re * s;
                v(i, j).im = v(i, j).im * s;
            }
        }
        auto exchange = [&](int i) {
            const int k = static_cast<int>(scale[i - 1]);
            if (k == i) return;
            for (int j = 1; j <= m; ++j) std::swap(v(i, j), v(k, j));
        };
        for (int i = low - 1; i >= 1; --i) exchange(i);
        for (int i = igh + 1; i <= n; ++i) exchange(i);
    }
    nml_err_pop_name("E6CRG ");
}

template void e9crg<float>(int, int*, int*, float*, int, float*);
template void e9crg<double>(int, int*, int*, double*, int, double*);
template void eacrg<float>(int, int, int, float*, int, float*);
template void eacrg<double>(int, int, int, double*, int, double*);
template void ebcrg<float>(int, int, int, float*, int, float*, float*);
template void ebcrg<double>(int, int, int, double*, int, double*, double*);
template void e6crg<float, nml_cplx_f>(int, int, int, const float*, int, nml_cplx_f*, int);
template void e6crg<double, nml_cplx_d>(int, int, int, const double*, int, nml_cplx_d*, int);

}  // namespace nml::detail
