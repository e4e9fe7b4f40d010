// The unbounded nonlinear least-squares publics: options, the solve, and
// the rank of the Jacobian and the inverse of J'J at the solution.
#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "numlib/core/entry_frame.h"
#include "numlib/fitting/householder_qr.h"
#include "numlib/fitting/nml_nonlin.h"
#include "numlib/fitting/nls_options.h"
#include "numlib/stats/rcovb.h"

namespace nml::fit {
namespace {

inline void rcovb(int n, const double* r, int ldr, double* cov, int cd) { nml_rcovb_d(n, r, ldr, 1.0, cov, cd); }
inline void rcovb(int n, const float* r, int ldr, float* cov, int cd) { nml_rcovb_f(n, r, ldr, 1.0f, cov, cd); }

template <class T>
void negate_row_from_diagonal(int n, Mat1<T> r, int j)
{
    if (r(j, j) < T(0))
        for (int k = j; k <= n; ++k) r(j, k) = -r(j, k);
}

// R of J (no pivoting) in a, its numerical rank, and dependent rows
// rotated into the rows below and then zeroed.
template <class T>
int reduced_factor(int m, int n, T* a, T tol, NlsWork<T>& w)
{
    householder_qr(m, n, a, m, false, nullptr, a, m, w.qraux, w.colnorm, w.scratch);
    const Mat1<T> r{a, m};
    for (int j = 1; j <= n; ++j) negate_row_from_diagonal(n, r, j);
    int rank = n;
    for (int j = 1; j <= n; ++j) {
        const T col = norm2(j, r.at(1, j), 1);
        if (!(r(j, j) * r(j, j) < tol * tol * col * col) && r(j, j) != T(0)) continue;
        --rank;
        for (int i = j + 1; i <= n; ++i) {
            T c;
            T s;
            givens_make(&r(i, i), &r(j, i), &c, &s);
            r(j, i) = T(0);
            if (i < n) rotate(n - i, r.at(i, i + 1), m, r.at(j, i + 1), m, c, s);
        }
        for (int k = j; k <= n; ++k) r(j, k) = T(0);
    }
    // The rotations may leave a negative diagonal; the covariances want it
    // non-negative.
    for (int j = 1; j <= n; ++j) negate_row_from_diagonal(n, r, j);
    return rank;
}

template <class T>
void rank_and_inverse(int m, int n, const NlsOptions<T>& o, NlsRun<T>* run)
{
    if (o.rank == nullptr && o.p_inv == nullptr && o.inv_user == nullptr) return;
    // No finite Jacobian at the returned point: nothing to describe.
    if (!run->w.jac_valid) return;
    T* a = run->w.a;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(m) * n; ++i) a[i] = run->w.jfull[i];
    const int rank = reduced_factor(m, n, a, o.tol, run->w);
    if (o.rank != nullptr) *o.rank = rank;
    if (o.p_inv == nullptr && o.inv_user == nullptr) return;
    const int cd = o.inv_cd == -1 ? n : o.inv_cd;
    T* inv = o.p_inv != nullptr ? alloc_array<T>(static_cast<std::int64_t>(n) * cd) : o.inv_user;
    if (inv == nullptr) {
        nml_err_post(NML_TERMINAL, 200);
        return;
    }
    rcovb(n, a, m, a, m);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) inv[static_cast<Index>(i) * cd + j] = a[i + static_cast<Index>(j) * m];
    if (o.p_inv != nullptr) run->inv = inv;
}

template <class T>
T* l_nonlin_least_squares(LsqFcn<T> fcn, int m, int n, std::va_list* args)
{
    NlsOptions<T> o;
    if (!read_nls_options(args, 4, false, &o)) return nullptr;
    if (m <= 0) post(NML_TERMINAL, 8054, {m});
    if (n <= 0) post(NML_TERMINAL, 8020, {n});
    if (m < n) post(NML_TERMINAL, 8057, {n, m});
    if (nml_err_type_at_level(0) != 0 || !check_nls_outputs(fcn, n, o)) return nullptr;
    NlsRun<T> run;
    if (start_run(m, n, o, &run)) {
        const Problem<T> p{fcn, o.jac, o.fjac_cd == -1 ? n : o.fjac_cd, run.fjac, m, n};
        NlsLimits lim = o.lim;
        NlsReals<T> r = o.r;
        named(sizeof(T) == sizeof(double) ? "U2LSF_d" : "U2LSF_f",
              [&] { solve_unbounded(p, run.d, run.scale, lim, r, run.x, run.f, run.w); });
        if (!ends_call(nml_err_type_at_level(0))) rank_and_inverse(m, n, o, &run);
    }
    return finish_run(m, n, o, &run);
}

}  // namespace
}  // namespace nml::fit

extern "C" double* nml_d_nonlin_least_squares(nml_lsq_fcn_d fcn, int m, int n, ...)
{
    std::va_list args;
    va_start(args, n);
    double* r = nml::detail::Entry_Frame("nml_d_nonlin_least_squares", static_cast<double*>(nullptr),
                                         [&] { return nml::fit::l_nonlin_least_squares<double>(fcn, m, n, &args); });
    va_end(args);
    return r;
}

extern "C" float* nml_f_nonlin_least_squares(nml_lsq_fcn_f fcn, int m, int n, ...)
{
    std::va_list args;
    va_start(args, n);
    float* r = nml::detail::Entry_Frame("nml_f_nonlin_least_squares", static_cast<float*>(nullptr),
                                        [&] { return nml::fit::l_nonlin_least_squares<float>(fcn, m, n, &args); });
    va_end(args);
    return r;
}
