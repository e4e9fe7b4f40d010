// LU factorisation in panels of eight columns, the condition estimator of
// Cline, Moler, Stewart and Wilkinson, the solve from the factors, and the
// inverse through the inverted triangular factor.
#include "numlib/linalg/lu.h"

#include "numlib/core/matrix_kernels.h"
#include "numlib/core/nml_kernels.h"
#include "numlib/core/nml_machine.h"
#include "numlib/core/nml_matrix.h"
#include "numlib/core/post_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace nml::detail {
namespace {

constexpr int kPanel = 8;

inline double& at(double* a, Index ld, Index i, Index j) { return a[j * ld + i]; }
inline double at(const double* a, Index ld, Index i, Index j) { return a[j * ld + i]; }

// The dimension checks the routines share (n, then two leading dimensions
// with their codes); false after a post.
bool dims_ok(int n, int ld1, int code1, int ld2, int code2)
{
    if (n <= 0) post_with(kTerminal, 1010, {n});
    else if (ld1 < n) post_with(kTerminal, code1, {n, ld1});
    else if (ld2 < n) post_with(kTerminal, code2, {n, ld2});
    else return true;
    return false;
}

// Brings column x (of the factor, leading rows p0..n-1) up to date with the
// panel columns p0..p0+w-1, whose multipliers are in the row order of the
// panel's latest interchange: the interchanges, the unit lower triangle of
// the panel rows, then every lower row by the sum of the w products.
inline void apply_panel_head(const double* fac, Index ld, const int* ipvt, int p0, int w, double* x)
{
    for (int c = p0; c < p0 + w; ++c) std::swap(x[c], x[ipvt[c] - 1]);
    for (int c = p0; c < p0 + w; ++c) {
        const double xc = x[c];
        const double* m = fac + c * ld;
        for (int i = c + 1; i < p0 + w; ++i) x[i] = x[i] + xc * m[i];
    }
}

void apply_panel(int n, const double* fac, Index ld, const int* ipvt, int p0, int w, double* x)
{
    apply_panel_head(fac, ld, ipvt, p0, w, x);
    const int r0 = p0 + w;
    if (w == kPanel) {
        const double* m0 = fac + p0 * ld;
        const double* m1 = m0 + ld;
        const double* m2 = m1 + ld;
        const double* m3 = m2 + ld;
        const double* m4 = m3 + ld;
        const double* m5 = m4 + ld;
        const double* m6 = m5 + ld;
        const double* m7 = m6 + ld;
        const double x0 = x[p0], x1 = x[p0 + 1], x2 = x[p0 + 2], x3 = x[p0 + 3];
        const double x4 = x[p0 + 4], x5 = x[p0 + 5], x6 = x[p0 + 6], x7 = x[p0 + 7];
        for (int i = r0; i < n; ++i) {
            const double s = ((x0 * m0[i] + x1 * m1[i]) + (x2 * m2[i] + x3 * m3[i])) +
                             ((x4 * m4[i] + x5 * m5[i]) + (x6 * m6[i] + x7 * m7[i]));
            x[i] = x[i] + s;
        }
        return;
    }
    // A part of a panel: each sum starts at 0 and takes the products in
    // column order, eight rows at a time in one vector.
    typedef double V __attribute__((vector_size(64)));
    constexpr int kRows = static_cast<int>(sizeof(V) / sizeof(double));
    int i = r0;
    for (; i + kRows <= n; i += kRows) {
        V s = {};
        for (int c = p0; c < p0 + w; ++c) {
            V mv;
            load_lanes(mv, fac + c * ld + i, 1);
            s = s + x[c] * mv;
        }
        V y;
        load_lanes(y, x + i, 1);
        y = y + s;
        std::memcpy(x + i, &y, sizeof y);
    }
    for (; i < n; ++i) {
        double s = 0.0;
        for (int c = p0; c < p0 + w; ++c) s = s + x[c] * fac[c * ld + i];
        x[i] = x[i] + s;
    }
}

constexpr int kCols = 4;

// apply_panel of a full panel to the kCols adjacent columns starting at x,
// each column getting exactly the operations it would get alone; the panel's
// multiplier columns are read once for all of them.
void apply_panel_cols(int n, const double* fac, Index ld, const int* ipvt, int p0, double* x)
{
    for (int q = 0; q < kCols; ++q) apply_panel_head(fac, ld, ipvt, p0, kPanel, x + q * ld);
    const double* m[kPanel];
    for (int c = 0; c < kPanel; ++c) m[c] = fac + (p0 + c) * ld;
    double w[kCols][kPanel];
    for (int q = 0; q < kCols; ++q)
        for (int c = 0; c < kPanel; ++c) w[q][c] = x[q * ld + p0 + c];
    // Eight rows at a time in one vector; the sum per element is the one
    // apply_panel forms.
    typedef double V __attribute__((vector_size(64)));
    constexpr int kRows = static_cast<int>(sizeof(V) / sizeof(double));
    Index i = p0 + kPanel;
    for (; i + kRows <= n; i += kRows) {
        V mv[kPanel];
        for (int c = 0; c < kPanel; ++c) load_lanes(mv[c], m[c] + i, 1);
        for (int q = 0; q < kCols; ++q) {
            const double* wq = w[q];
            V y;
            load_lanes(y, x + q * ld + i, 1);
            const V s = ((wq[0] * mv[0] + wq[1] * mv[1]) + (wq[2] * mv[2] + wq[3] * mv[3])) +
                        ((wq[4] * mv[4] + wq[5] * mv[5]) + (wq[6] * mv[6] + wq[7] * mv[7]));
            y = y + s;
            std::memcpy(x + q * ld + i, &y, sizeof y);
        }
    }
    for (; i < n; ++i)
        for (int q = 0; q < kCols; ++q) {
            const double* wq = w[q];
            const double s = ((wq[0] * m[0][i] + wq[1] * m[1][i]) + (wq[2] * m[2][i] + wq[3] * m[3][i])) +
                             ((wq[4] * m[4][i] + wq[5] * m[5][i]) + (wq[6] * m[6][i] + wq[7] * m[7][i]));
            x[q * ld + i] = x[q * ld + i] + s;
        }
}

// Brings the columns j0..j1-1 up to date with the full panels starting at
// g0, g0 + kPanel, ... below g1, panel after panel for each column as the
// panel-by-panel update would, but while a few columns stay in cache.
NML_HOT_CLONES void apply_group(int n, double* fac, Index ld, const int* ipvt, int g0, int g1, int j0, int j1)
{
    int j = j0;
    for (; j + kCols <= j1; j += kCols)
        for (int p0 = g0; p0 < g1; p0 += kPanel) apply_panel_cols(n, fac, ld, ipvt, p0, fac + j * ld);
    for (; j < j1; ++j)
        for (int p0 = g0; p0 < g1; p0 += kPanel) apply_panel(n, fac, ld, ipvt, p0, kPanel, fac + j * ld);
}

// Panels per pass over the trailing columns.
constexpr int kGroup = 8;

// Factors fac in place; false when some pivot was not above the safe minimum.
// The trailing columns are brought up to date once per group of panels; the
// group's own later panels are brought up to date just before they are
// factored. Every column gets the same operations in the same order as with
// one pass per panel.
NML_HOT_CLONES bool factor_in_place(int n, double* fac, Index ld, int* ipvt, double* s)
{
    const double tiny = lu_safe_minimum();
    // Row scales: the first largest magnitude in each row, found column by
    // column (a NaN in column 1 stays, later ones are passed over).
    for (int i = 0; i < n; ++i) s[i] = std::fabs(fac[i]);
    for (int j = 1; j < n; ++j) {
        const double* col = fac + j * ld;
        for (int i = 0; i < n; ++i) {
            const double v = std::fabs(col[i]);
            s[i] = v > s[i] ? v : s[i];
        }
    }
    for (int i = 0; i < n; ++i) s[i] = tiny > s[i] ? 1.0 : 1.0 / s[i];
    bool singular = false;
    for (int g0 = 0; g0 < n - 1; g0 += kPanel * kGroup) {
        const int g1 = std::min(g0 + kPanel * kGroup, n - 1);
        int full_end = g0;
        for (int p0 = g0; p0 < g1; p0 += kPanel) {
            const int w = std::min(kPanel, n - 1 - p0);
            // A last, narrow panel brings the last column along: it takes
            // that panel's update right after the factoring below.
            const int upto = w == kPanel ? p0 + w : n;
            apply_group(n, fac, ld, ipvt, g0, p0, p0, upto);
            for (int k = p0; k < p0 + w; ++k) {
                double* col = fac + k * ld;
                apply_panel(n, fac, ld, ipvt, p0, k - p0, col);
                const int l = k + scaled_absmax_index(n - k, col + k, s + k) - 1;
                if (std::fabs(col[l]) > tiny) {
                    ipvt[k] = l + 1;
                    std::swap(s[k], s[l]);
                    std::swap(col[k], col[l]);
                    // The panel's earlier multipliers follow the latest interchange.
                    for (int c = p0; c < k; ++c) std::swap(at(fac, ld, k, c), at(fac, ld, l, c));
                    const double t = -1.0 / col[k];
                    for (int i = k + 1; i < n; ++i) col[i] = col[i] * t;
                } else {
                    singular = true;
                    ipvt[k] = k + 1;
                    for (int i = k + 1; i < n; ++i) col[i] = 0.0;
                }
            }
            if (w == kPanel) full_end = p0 + kPanel;
            else
                for (int j = p0 + w; j < n; ++j) apply_panel(n, fac, ld, ipvt, p0, w, fac + j * ld);
        }
        if (g1 == full_end) apply_group(n, fac, ld, ipvt, g0, g1, g1, n);
        // Each multiplier column back into the row order of its own step.
        for (int p0 = g0; p0 < g1; p0 += kPanel) {
            const int w = std::min(kPanel, n - 1 - p0);
            for (int c = p0; c < p0 + w; ++c)
                for (int k = p0 + w - 1; k > c; --k) std::swap(at(fac, ld, k, c), at(fac, ld, ipvt[k] - 1, c));
        }
    }
    ipvt[n - 1] = n;
    return !singular && std::fabs(at(fac, ld, n - 1, n - 1)) > tiny;
}

void rescale(int n, double* z, double* ynorm)
{
    const double sum = nml_vec_abs_sum_d(n, z, 1);
    for (int i = 0; i < n; ++i) z[i] = z[i] / sum;
    if (ynorm != nullptr) *ynorm = *ynorm / sum;
}

void scale(int n, double* z, double t)
{
    for (int i = 0; i < n; ++i) z[i] = z[i] * t;
}

// The estimator on a factored matrix; z has n elements.
double estimate_rcond(int n, const double* fac, Index ld, const int* ipvt, double anorm, double* z)
{
    for (int i = 0; i < n; ++i) z[i] = 0.0;
    double ek = 1.0;
    // U^T w = e with signs chosen for growth.
    for (int k = 0; k < n; ++k) {
        if (z[k] != 0.0) ek = std::copysign(std::fabs(ek), -z[k]);
        const double ukk = at(fac, ld, k, k);
        if (std::fabs(ukk) < std::fabs(ek - z[k])) {
            const double t = std::fabs(ukk) / std::fabs(ek - z[k]);
            scale(n, z, t);
            ek = t * ek;
        }
        double wk = ek - z[k];
        double wkm = -ek - z[k];
        double s = std::fabs(wk);
        double sm = std::fabs(wkm);
        if (ukk == 0.0) {
            wk = 1.0;
            wkm = 1.0;
        } else {
            wk = wk / ukk;
            wkm = wkm / ukk;
        }
        for (int j = k + 1; j < n; ++j) {
            const double ukj = at(fac, ld, k, j);
            sm = sm + std::fabs(z[j] + wkm * ukj);
            z[j] = z[j] + wk * ukj;
            s = s + std::fabs(z[j]);
        }
        if (sm > s) {
            for (int j = k + 1; j < n; ++j) z[j] = z[j] + (wkm - wk) * at(fac, ld, k, j);
            wk = wkm;
        }
        z[k] = wk;
    }
    rescale(n, z, nullptr);
    // L^T y = w.
    for (int k = n - 1; k >= 0; --k) {
        if (k < n - 1) z[k] = z[k] + nml_vec_dot_d(n - 1 - k, fac + k * ld + k + 1, 1, z + k + 1, 1);
        if (std::fabs(z[k]) > 1.0) scale(n, z, 1.0 / std::fabs(z[k]));
        std::swap(z[ipvt[k] - 1], z[k]);
    }
    rescale(n, z, nullptr);
    double ynorm = 1.0;
    // L v = y.
    for (int k = 0; k < n; ++k) {
        std::swap(z[ipvt[k] - 1], z[k]);
        const double t = z[k];
        if (k < n - 1) add_scaled_unit<double>(n - 1 - k, t, fac + k * ld + k + 1, z + k + 1);
        if (std::fabs(z[k]) > 1.0) {
            const double r = 1.0 / std::fabs(z[k]);
            scale(n, z, r);
            ynorm = ynorm * r;
        }
    }
    rescale(n, z, &ynorm);
    // U z = v.
    for (int k = n - 1; k >= 0; --k) {
        const double ukk = at(fac, ld, k, k);
        if (std::fabs(z[k]) > std::fabs(ukk)) {
            const double t = std::fabs(ukk) / std::fabs(z[k]);
            scale(n, z, t);
            ynorm = ynorm * t;
        }
        z[k] = ukk != 0.0 ? z[k] / ukk : 1.0;
        add_scaled_unit<double>(k, -z[k], fac + k * ld, z);
    }
    rescale(n, z, &ynorm);
    return anorm != 0.0 ? ynorm / anorm : 0.0;
}

void warn_if_ill_conditioned(double rcond)
{
    // An infinity in the matrix can leave a NaN estimate: no better a system.
    if (!(rcond > nml_dmach(4))) {
        nml_err_param_double(1, rcond);
        nml_err_post(kWarning, 1003);
    }
}

bool has_zero_diagonal(int n, const double* fac, Index ld)
{
    for (int k = 0; k < n; ++k)
        if (at(fac, ld, k, k) == 0.0) return true;
    return false;
}

void l2crg_body(int n, const double* a, int lda, double* fac, int ldfac, int* ipvt, double* rcond, double* work)
{
    *rcond = 0.0;
    if (!dims_ok(n, lda, 1011, ldfac, 1012)) return;
    const double anorm = nr1rr(n, n, a, lda);
    dl2trg(n, a, lda, fac, ldfac, ipvt, work);
    if (nml_err_type_at_level(1) == NML_FATAL) return;
    *rcond = estimate_rcond(n, fac, ldfac, ipvt, anorm, work);
    warn_if_ill_conditioned(*rcond);
}

void dlfsrg_body(int n, const double* fac, Index ld, const int* ipvt, const double* b, int ipath, double* x)
{
    if (ipath != 1 && ipath != 2) {
        post_with(kTerminal, 1033, {1, 2, ipath});
        return;
    }
    if (x != b) nml_vec_copy_d(n, b, 1, x, 1);
    if (ipath == 1) {
        for (int k = 0; k < n - 1; ++k) {
            const int l = ipvt[k] - 1;
            const double t = x[l];
            if (l != k) std::swap(x[l], x[k]);
            add_scaled_unit<double>(n - 1 - k, t, fac + k * ld + k + 1, x + k + 1);
        }
        if (has_zero_diagonal(n, fac, ld)) {
            nml_err_post(NML_FATAL, 1004);
            return;
        }
        tri_solve<double>("U", "N", "N", n, fac, static_cast<int>(ld), x, 1);
        return;
    }
    if (has_zero_diagonal(n, fac, ld)) {
        nml_err_post(NML_FATAL, 1004);
        return;
    }
    tri_solve<double>("U", "T", "N", n, fac, static_cast<int>(ld), x, 1);
    for (int k = n - 2; k >= 0; --k) {
        x[k] = x[k] + nml_vec_dot_d(n - 1 - k, fac + k * ld + k + 1, 1, x + k + 1, 1);
        const int l = ipvt[k] - 1;
        if (l != k) std::swap(x[l], x[k]);
    }
}

void l2nrg_body(int n, const double* a, int lda, double* ainv, int ldainv, double* work, int* iwork, double* rcond)
{
    const Index ld = ldainv;
    const Index packed = static_cast<Index>(n) * (n - 1) / 2;
    double* v = work + packed;
    l2crg(n, a, lda, ainv, ldainv, iwork, rcond, v);
    if (nml_err_type_at_level(1) == NML_FATAL) return;
    Index p = 0;
    for (int k = 0; k < n; ++k)
        for (int i = k + 1; i < n; ++i) work[p++] = at(ainv, ld, i, k);
    linrt(n, ainv, ldainv, 2, ainv, ldainv);
    if (nml_err_type_at_level(1) >= NML_FATAL) return;
    p = 0;
    for (int k = 0; k < n; ++k)
        for (int i = k + 1; i < n; ++i) at(ainv, ld, i, k) = work[p++];
    for (int k = n - 2; k >= 0; --k) {
        const int m = n - 1 - k;
        for (int i = k + 1; i < n; ++i) {
            v[i - k - 1] = at(ainv, ld, i, k);
            at(ainv, ld, i, k) = 0.0;
        }
        gemv<double>("DGEMV ", "N", n, m, 1.0, ainv + (k + 1) * ld, ldainv, v, 1, 1.0, ainv + k * ld, 1);
        const int l = iwork[k] - 1;
        if (l != k)
            for (int i = 0; i < n; ++i) std::swap(at(ainv, ld, i, k), at(ainv, ld, i, l));
    }
    warn_if_ill_conditioned(*rcond);
}

void linrt_body(int n, const double* a, int lda, int ipath, double* ainv, int ldainv)
{
    if (!dims_ok(n, lda, 1011, ldainv, 1013)) return;
    if (ipath != 1 && ipath != 2) {
        post_with(kTerminal, 3097, {ipath});
        return;
    }
    const Index la = lda;
    const Index ld = ldainv;
    const bool lower = ipath == 1;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const bool keep = lower ? i >= j : i <= j;
            if (!keep) at(ainv, ld, i, j) = 0.0;
            else if (a != ainv) at(ainv, ld, i, j) = at(a, la, i, j);
        }
    const double tiny = lu_safe_minimum();
    if (lower) {
        for (int k = n - 1; k >= 0; --k) {
            double& d = at(ainv, ld, k, k);
            if (!(std::fabs(d) > tiny)) {
                nml_err_post(NML_FATAL, 1004);
                return;
            }
            d = 1.0 / d;
            double* below = ainv + k * ld + k + 1;
            if (k < n - 1) {
                for (int i = 0; i < n - 1 - k; ++i) below[i] = below[i] * -d;
                ger<double>(n - 1 - k, k, 1.0, below, 1, ainv + k, ldainv, ainv + k + 1, ldainv);
            }
            for (int j = 0; j < k; ++j) at(ainv, ld, k, j) = at(ainv, ld, k, j) * d;
        }
        return;
    }
    for (int k = 0; k < n; ++k) {
        double& d = at(ainv, ld, k, k);
        if (!(std::fabs(d) > tiny)) {
            nml_err_post(NML_FATAL, 1004);
            return;
        }
        d = 1.0 / d;
        double* above = ainv + k * ld;
        for (int i = 0; i < k; ++i) above[i] = above[i] * -d;
        if (k < n - 1) {
            ger<double>(k, n - 1 - k, 1.0, above, 1, ainv + k + (k + 1) * ld, ldainv, ainv + (k + 1) * ld, ldainv);
            for (int j = k + 1; j < n; ++j) at(ainv, ld, k, j) = at(ainv, ld, k, j) * d;
        }
    }
}

}  // namespace

double lu_safe_minimum()
{
    const double tiny = nml_dmach(1);
    const double huge = nml_dmach(2);
    return tiny * huge < 1.0 ? 1.0 / huge : tiny;
}

int scaled_absmax_index(int m, const double* x, const double* s)
{
    // Chunks of 400 products in a fixed buffer; a later chunk wins only when
    // strictly larger, so ties go to the lowest index.
    constexpr int kChunk = 400;
    double buffer[kChunk];
    int best_index = 1;
    double best = 0.0;
    for (int start = 0; start < m; start += kChunk) {
        const int count = std::min(kChunk, m - start);
        for (int i = 0; i < count; ++i) buffer[i] = x[start + i] * s[start + i];
        const int k = nml_vec_absmax_index_d(count, buffer, 1) - 1;
        if (std::fabs(buffer[k]) > best) {
            best = std::fabs(buffer[k]);
            best_index = start + k + 1;
        }
    }
    return best_index;
}

void dl2trg(int n, const double* a, int lda, double* fac, int ldfac, int* ipvt, double* work)
{
    nml_err_push_name("nml_dl2trg");
    if (dims_ok(n, lda, 1011, ldfac, 1012)) {
        if (a != fac) CRGRG_d(n, a, lda, fac, ldfac);
        if (!factor_in_place(n, fac, ldfac, ipvt, work)) nml_err_post(NML_FATAL, 1004);
    }
    nml_err_pop_name("nml_dl2trg");
}

void l2crg(int n, const double* a, int lda, double* fac, int ldfac, int* ipvt, double* rcond, double* work)
{
    nml_err_push_name("L2CRG ");
    l2crg_body(n, a, lda, fac, ldfac, ipvt, rcond, work);
    nml_err_pop_name("L2CRG ");
}

double nr1rr(int nrows, int ncols, const double* a, int lda)
{
    nml_err_push_name("NR1RR ");
    if (lda < nrows) post_with(kTerminal, 1015, {nrows, lda});
    if (nrows <= 0) post_with(kTerminal, 1016, {nrows});
    if (ncols <= 0) post_with(kTerminal, 1017, {ncols});
    double anorm = 0.0;
    if (nml_err_code_at_level(0) == 0)
        for (int j = 0; j < ncols; ++j) anorm = nml_max2_d(anorm, nml_vec_abs_sum_d(nrows, a + static_cast<Index>(j) * lda, 1));
    nml_err_pop_name("NR1RR ");
    return anorm;
}

void dlfsrg(int n, const double* fac, int ldfac, const int* ipvt, const double* b, int ipath, double* x)
{
    nml_err_push_name("nml_dlfsrg");
    if (n <= 0) post_with(kTerminal, 1010, {n});
    else if (ldfac < n) post_with(kTerminal, 1012, {n, ldfac});
    else dlfsrg_body(n, fac, ldfac, ipvt, b, ipath, x);
    nml_err_pop_name("nml_dlfsrg");
}

void l2nrg(int n, const double* a, int lda, double* ainv, int ldainv, double* work, int* iwork, double* rcond)
{
    nml_err_push_name("L2NRG ");
    if (dims_ok(n, lda, 1011, ldainv, 1013)) l2nrg_body(n, a, lda, ainv, ldainv, work, iwork, rcond);
    nml_err_pop_name("L2NRG ");
}

void linrt(int n, const double* a, int lda, int ipath, double* ainv, int ldainv)
{
    nml_err_push_name("LINRT ");
    linrt_body(n, a, lda, ipath, ainv, ldainv);
    nml_err_pop_name("LINRT ");
}

}  // namespace nml::detail
