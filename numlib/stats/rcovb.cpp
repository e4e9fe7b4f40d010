#include "numlib/stats/rcovb.h"

#include "numlib/stats/girts.h"
#include "numlib/stats/reg_common.h"
#include "numlib/stats/stat_checks.h"

namespace nml::regress {
namespace {

void check_nonneg(double v, const char* name, int* counter)
{
    nml_stat_check_nonneg_d(v, name, counter);
}
void check_nonneg(float v, const char* name, int* counter)
{
    nml_stat_check_nonneg_f(v, name, counter);
}

template <class T>
void rcovb(int m, const T* r, int ldr, T s2, T* cov, int cov_col_dim)
{
    named("nml_rcovb", [&] {
        int counter = 1;
        nml_stat_check_dims(1, m, "m", ldr, "ldr", &counter);
        nml_stat_check_dims(1, m, "*m", cov_col_dim, "cov_col_dim", &counter);
        check_nonneg(s2, "s2", &counter);
        if (failed_here()) return;
        if (!check_zero_diag_rows(m, r, ldr)) return;

        int rank = 0;
        girts<T>(m, r, ldr, 0, nullptr, 1, 3, &rank, nullptr, 1, cov, cov_col_dim);
        if (failed_here()) return;

        // U U^T over U, column by column: later columns only add into
        // earlier ones, and a column is read before it is scaled. Any
        // nonzero diagonal counts, so a factor with negative diagonal
        // elements still gives its true covariances.
        const Mat1<T> C{cov, cov_col_dim};
        for (int q = 1; q <= m; ++q) {
            const T uqq = C(q, q);
            if (uqq == T(0)) {
                for (int i = 1; i <= q; ++i) C(i, q) = T(0);
                continue;
            }
            for (int c = 1; c < q; ++c) {
                const T f = C(c, q);
                for (int i = 1; i <= c; ++i) C(i, c) += f * C(i, q);
            }
            for (int i = 1; i <= q; ++i) C(i, q) *= uqq;
        }
        // A variance that is not finite (no error degrees of freedom) must
        // leave the zeros of dependent coefficients: 0 * NaN would not.
        for (int q = 1; q <= m; ++q)
            for (int i = 1; i <= q; ++i)
                if (C(i, q) != T(0)) C(i, q) *= s2;
        for (int q = 1; q < m; ++q)
            for (int i = q + 1; i <= m; ++i) C(i, q) = C(q, i);
    });
}

}  // namespace
}  // namespace nml::regress

void nml_rcovb_d(int m, const double* r, int ldr, double s2, double* cov, int cov_col_dim)
{
    nml::regress::rcovb(m, r, ldr, s2, cov, cov_col_dim);
}

void nml_rcovb_f(int m, const float* r, int ldr, float s2, float* cov, int cov_col_dim)
{
    nml::regress::rcovb(m, r, ldr, s2, cov, cov_col_dim);
}
