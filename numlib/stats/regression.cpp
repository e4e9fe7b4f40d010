// The regression publics: options, checks, the in-place transposition of
// x, the fit fed one observation at a time, and the optional results.
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "numlib/core/entry_frame.h"
#include "numlib/core/option_reader.h"
#include "numlib/stats/g1aov.h"
#include "numlib/stats/nml_regression.h"
#include "numlib/stats/r2ivn.h"
#include "numlib/stats/rcovb.h"
#include "numlib/stats/reg_common.h"
#include "numlib/stats/stat_checks.h"
#include "numlib/stats/stat_real.h"

namespace nml::regress {
namespace {

using nml::detail::OptionReader;
using nml::stats::Safe_Divide;

void fit_rows(int ido, int nrow, int ncol, const double* x, int intcep, int nind, double tol,
              double* b, int nb, double* r, double* d, int* rank, double* dfe, double* sse,
              int* n_missing, double* xmin, double* xmax, double* work)
{
    nml_r2ivn_d(ido, nrow, ncol, x, 1, intcep, -nind, nullptr, -1, nullptr, 0, 0, intcep, tol, b, nb,
                r, nb, d, rank, dfe, sse, 1, n_missing, xmin, xmax, work);
}
void fit_rows(int ido, int nrow, int ncol, const float* x, int intcep, int nind, float tol, float* b,
              int nb, float* r, float* d, int* rank, float* dfe, float* sse, int* n_missing,
              float* xmin, float* xmax, float* work)
{
    nml_r2ivn_f(ido, nrow, ncol, x, 1, intcep, -nind, nullptr, -1, nullptr, 0, 0, intcep, tol, b, nb,
                r, nb, d, rank, dfe, sse, 1, n_missing, xmin, xmax, work);
}
void covariances(int m, const double* r, double s2, double* cov, int ld) { nml_rcovb_d(m, r, m, s2, cov, ld); }
void covariances(int m, const float* r, float s2, float* cov, int ld) { nml_rcovb_f(m, r, m, s2, cov, ld); }
void anova(double dfr, double ssr, double dfe, double sse, double ybar, double* t)
{
    nml_g1aov_d(dfr, ssr, dfe, sse, ybar, t);
}
void anova(float dfr, float ssr, float dfe, float sse, float ybar, float* t)
{
    nml_g1aov_f(dfr, ssr, dfe, sse, ybar, t);
}

// A callee that returned last, or this routine, failed (a later error
// below an immediate warning does not show at level 0).
bool callee_failed() { return failed(nml_err_type_at_level(1)) || failed_here(); }

template <class T>
struct Options {
    int x_col_dim = -1, cov_col_dim = 0, intercept = 1;
    T** cov_out = nullptr;
    T* cov_user = nullptr;
    int* rank_out = nullptr;
    T** table_out = nullptr;
    T* table_user = nullptr;
    T tol = T(100) * machine<T>(4);
    T** mean_out = nullptr;
    T* mean_user = nullptr;
    T** resid_out = nullptr;
    T* resid_user = nullptr;
    T* coef_user = nullptr;
};

// False after an unknown code. The values of the two tolerance codes do not
// count in the positions of the message.
template <class T>
bool parse(OptionReader& in, std::va_list* args, Options<T>& o)
{
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        switch (code) {
        case NML_X_COL_DIM: o.x_col_dim = in.Int(); break;
        case NML_COV_COL_DIM: o.cov_col_dim = in.Int(); break;
        case NML_COEF_COV: o.cov_out = static_cast<T**>(in.Pointer()); o.cov_user = nullptr; break;
        case NML_COEF_COV_USER: o.cov_user = static_cast<T*>(in.Pointer()); o.cov_out = nullptr; break;
        case NML_RANK: o.rank_out = static_cast<int*>(in.Pointer()); break;
        case NML_NO_INTERCEPT: o.intercept = 0; break;
        case NML_ANOVA_TABLE: o.table_out = static_cast<T**>(in.Pointer()); o.table_user = nullptr; break;
        case NML_ANOVA_TABLE_USER: o.table_user = static_cast<T*>(in.Pointer()); o.table_out = nullptr; break;
        case NML_TOLERANCE: o.tol = static_cast<T>(va_arg(*args, double)); break;
        case NML_TOLERANCE_ADR: o.tol = *va_arg(*args, T*); break;
        case NML_X_MEAN: o.mean_out = static_cast<T**>(in.Pointer()); o.mean_user = nullptr; break;
        case NML_X_MEAN_USER: o.mean_user = static_cast<T*>(in.Pointer()); o.mean_out = nullptr; break;
        case NML_RESIDUAL: o.resid_out = static_cast<T**>(in.Pointer()); o.resid_user = nullptr; break;
        case NML_RESIDUAL_USER: o.resid_user = static_cast<T*>(in.Pointer()); o.resid_out = nullptr; break;
        case NML_RETURN_USER: o.coef_user = static_cast<T*>(in.Pointer()); break;
        default: in.Unknown(11001); return false;
        }
    }
    return true;
}

// A work array of the call (freed by a trapped fault); null when the byte
// count would not fit: a wrapped size would give a block smaller than the
// one written.
template <class T>
T* alloc(long long count)
{
    if (count > static_cast<long long>(PTRDIFF_MAX / sizeof(T))) return nullptr;
    return static_cast<T*>(nml::detail::Work_Malloc(static_cast<std::size_t>(count > 0 ? count : 1) * sizeof(T)));
}

// What the fit leaves for the optional results.
template <class T>
struct FitResult {
    int rank = 0, n_missing = 0;
    T dfe = T(0), sse = T(0), sst = T(0);
};

// Feeds the observations of the column-stored x one at a time to the fit
// and finishes it; SST is taken from the transformed right-hand sides just
// before the finish.
template <class T>
void l_r3se(int n, int nind, const T* x, const T* y, int intcep, T tol, T* coef, T* r, T* work,
            FitResult<T>& f)
{
    named("l_r3se", [&] {
        const int nb = nind + intcep;
        T* obs = work;
        T* d = obs + nind + 1;
        T* xmin = d + nb;
        T* xmax = xmin + nb;
        T* scratch = xmax + nb;
        auto call = [&](int ido, int nrow) {
            fit_rows(ido, nrow, nind + 1, obs, intcep, nind, tol, coef, nb, r, d, &f.rank, &f.dfe,
                     &f.sse, &f.n_missing, xmin, xmax, scratch);
            return !callee_failed();
        };
        if (!call(1, 0)) return;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < nind; ++j) obs[j] = x[i + static_cast<Index>(j) * n];
            obs[nind] = y[i];
            if (!call(2, 1)) return;
        }
        f.sst = f.sse;
        for (int k = intcep + 1; k <= nb; ++k) f.sst += coef[k - 1] * coef[k - 1] * d[k - 1];
        if (!call(3, 0)) return;
        if (f.rank < nb) {
            nml_err_param_int(1, f.rank);
            nml_err_post(NML_WARNING, 11047);
        }
    });
}

// Checks what the fit is handed, then fits.
template <class T>
void l_r2se(int n, int nind, const T* x, const T* y, int intcep, T tol, T* coef, T* r, T* work,
            FitResult<T>& f)
{
    named("l_r2se", [&] {
        const int nb = nind + intcep;
        if (intcep != 0 && intcep != 1) {
            nml_err_param_int(1, intcep);
            nml_err_post(NML_TERMINAL, 11043);
        }
        if (nb <= 0) {
            nml_err_param_int(1, intcep);
            nml_err_param_int(2, nind);
            nml_err_post(NML_TERMINAL, 11044);
        }
        if (n <= 0) {
            nml_err_param_int(1, n);
            nml_err_post(NML_TERMINAL, 11046);
        }
        if (failed_here()) return;
        l_r3se(n, nind, x, y, intcep, tol, coef, r, work, f);
    });
}

// The optional results after a successful fit; each stands alone. New
// arrays are handed over once every caller's array is written: a trapped
// fault on one hands over none.
template <class T>
bool extras(int n, int nind, const T* x, const T* y, const Options<T>& o, const T* coef, T* r,
            const FitResult<T>& f)
{
    const int nb = nind + o.intercept;
    bool ok = true;
    T* cov_new = nullptr;
    T* table_new = nullptr;
    T* mean_new = nullptr;
    T* resid_new = nullptr;
    if (o.cov_out != nullptr || o.cov_user != nullptr) {
        T* cov = o.cov_user != nullptr ? o.cov_user : alloc<T>(static_cast<long long>(nb) * o.cov_col_dim);
        if (cov == nullptr) {
            nml_err_post(NML_TERMINAL, 11039);
            ok = false;
        } else {
            covariances(nb, r, Safe_Divide(f.sse, f.dfe), cov, o.cov_col_dim);
            if (callee_failed()) {
                ok = false;
                if (o.cov_user == nullptr) nml::detail::Work_Free(cov);
            } else if (o.cov_out != nullptr) {
                cov_new = cov;
            }
        }
    }
    nml::detail::Work_Free(r);
    const T nan = machine<T>(6);
    if (o.table_out != nullptr || o.table_user != nullptr) {
        T* table = o.table_user != nullptr ? o.table_user : alloc<T>(15);
        if (table == nullptr) {
            nml_err_post(NML_TERMINAL, 11040);
            ok = false;
        } else {
            T sum = T(0);
            int used = 0;
            for (int i = 0; i < n; ++i)
                if (!std::isnan(y[i])) {
                    sum += y[i];
                    ++used;
                }
            const T ybar = used > 0 ? sum / static_cast<T>(used) : nan;
            const T dfr = static_cast<T>(n - f.n_missing - o.intercept) - f.dfe;
            const T ssr = f.sst - f.sse > T(0) ? f.sst - f.sse : T(0);
            anova(dfr, ssr, f.dfe, f.sse, ybar, table);
            if (callee_failed()) {
                ok = false;
                if (o.table_user == nullptr) nml::detail::Work_Free(table);
            } else if (o.table_out != nullptr) {
                table_new = table;
            }
        }
    }
    if (o.mean_out != nullptr || o.mean_user != nullptr) {
        T* mean = o.mean_user != nullptr ? o.mean_user : alloc<T>(nind);
        if (mean == nullptr) {
            nml_err_post(NML_TERMINAL, 11041);
            ok = false;
        } else {
            // A variable with no value has no mean: NaN, not 0.
            for (int j = 0; j < nind; ++j) {
                T sum = T(0);
                int used = 0;
                for (int i = 0; i < n; ++i) {
                    const T v = x[i + static_cast<Index>(j) * n];
                    if (std::isnan(v)) continue;
                    sum += v;
                    ++used;
                }
                mean[j] = used > 0 ? sum / static_cast<T>(used) : nan;
            }
            if (o.mean_out != nullptr) mean_new = mean;
        }
    }
    if (o.resid_out != nullptr || o.resid_user != nullptr) {
        T* resid = o.resid_user != nullptr ? o.resid_user : alloc<T>(n);
        if (resid == nullptr) {
            nml_err_post(NML_TERMINAL, 11042);
            ok = false;
        } else {
            for (int i = 0; i < n; ++i) {
                if (std::isnan(y[i])) {
                    resid[i] = nan;
                    continue;
                }
                T e = y[i];
                for (int j = 0; j < nind; ++j) e -= coef[o.intercept + j] * x[i + static_cast<Index>(j) * n];
                if (o.intercept == 1) e -= coef[0];
                resid[i] = e;
            }
            if (o.resid_out != nullptr) resid_new = resid;
        }
    }
    using nml::detail::Hand_Over;
    if (cov_new != nullptr) Hand_Over(o.cov_out, cov_new);
    if (table_new != nullptr) Hand_Over(o.table_out, table_new);
    if (mean_new != nullptr) Hand_Over(o.mean_out, mean_new);
    if (resid_new != nullptr) Hand_Over(o.resid_out, resid_new);
    return ok;
}

template <class T>
void transpose(int rows, int cols, T* a);
template <>
void transpose<double>(int rows, int cols, double* a)
{
    M1RAN_F_d(rows, cols, a, a);
}
template <>
void transpose<float>(int rows, int cols, float* a)
{
    M1RAN_F_f(rows, cols, a, a);
}

template <class T>
T* regression(int n, int nind, T* x, T* y, OptionReader& in, std::va_list* args)
{
    Options<T> o;
    if (!parse(in, args, o)) return nullptr;
    for (T** out : {o.cov_out, o.table_out, o.mean_out, o.resid_out})
        if (out != nullptr) *out = nullptr;
    if (x == nullptr) {
        nml_err_param_string(1, "x");
        nml_err_post(NML_TERMINAL, 6002);
    }
    if (y == nullptr) {
        nml_err_param_string(1, "y");
        nml_err_post(NML_TERMINAL, 6002);
    }
    int counter = 1;
    nml_stat_check_range(n, "n_observations", 1, -1, &counter);
    nml_stat_check_range(nind, "n_independent", 1, -1, &counter);
    if (failed_here()) return nullptr;
    if (o.x_col_dim < 0) o.x_col_dim = nind;
    if (o.x_col_dim < nind) {
        nml_err_param_string(1, "x");
        nml_err_param_int(1, nind);
        nml_err_param_int(2, o.x_col_dim);
        nml_err_post(NML_TERMINAL, 1024);
        return nullptr;
    }
    if (o.cov_col_dim != 0 && o.cov_out == nullptr && o.cov_user == nullptr) {
        nml_err_post(NML_TERMINAL, 11038);
        return nullptr;
    }
    if (nind > INT_MAX - o.intercept) {
        // No factor of that many coefficients fits in memory.
        nml_err_param_int(1, nind);
        nml_err_param_string(1, "n_independent");
        nml_err_post(NML_TERMINAL, 201);
        return nullptr;
    }
    const int nb = nind + o.intercept;
    if (o.cov_col_dim == 0) o.cov_col_dim = nb;

    // Each only after the one before it was obtained.
    T* r = alloc<T>(static_cast<long long>(nb) * nb);
    T* work = r != nullptr ? alloc<T>(5LL * nind + 4LL * o.intercept + 2) : nullptr;
    T* coef = o.coef_user != nullptr ? o.coef_user : work != nullptr ? alloc<T>(nb) : nullptr;
    bool ok = r != nullptr && work != nullptr && coef != nullptr;
    if (!ok) {
        nml_err_param_int(1, nind);
        nml_err_param_string(1, "n_independent");
        nml_err_post(NML_TERMINAL, 201);
    }
    if (ok) {
        transpose(n, o.x_col_dim, x);
        ok = !callee_failed();
    }
    if (ok) {
        // A fault on y or an output array leaves x as the caller gave it.
        nml::detail::Work_Transposed(x, o.x_col_dim, n);
        FitResult<T> f;
        l_r2se(n, nind, x, y, o.intercept, o.tol, coef, r, work, f);
        ok = !callee_failed();
        nml::detail::Work_Free(work);
        work = nullptr;
        if (ok && o.rank_out != nullptr) *o.rank_out = static_cast<int>(static_cast<T>(n - f.n_missing) - f.dfe);
        if (ok) {
            ok = extras(n, nind, x, y, o, coef, r, f);
            r = nullptr;
        }
        nml::detail::Work_Restored();
        transpose(o.x_col_dim, n, x);
    }
    if (!ok && o.coef_user == nullptr) nml::detail::Work_Free(coef);
    nml::detail::Work_Free(work);
    nml::detail::Work_Free(r);
    return ok ? coef : nullptr;
}

template <class T>
T* public_entry(const char* name, int n, int nind, T* x, T* y, std::va_list* args)
{
    return nml::detail::Entry_Frame(name, static_cast<T*>(nullptr), [&] {
        OptionReader in(va_arg(*args, int), args, 5);
        return regression(n, nind, x, y, in, args);
    });
}

}  // namespace
}  // namespace nml::regress

extern "C" {

double* nml_d_regression(int n_observations, int n_independent, double* x, double* y, ...)
{
    std::va_list args;
    va_start(args, y);
    double* result = nml::regress::public_entry("nml_d_regression", n_observations, n_independent, x, y, &args);
    va_end(args);
    return result;
}

float* nml_f_regression(int n_observations, int n_independent, float* x, float* y, ...)
{
    std::va_list args;
    va_start(args, y);
    float* result = nml::regress::public_entry("nml_f_regression", n_observations, n_independent, x, y, &args);
    va_end(args);
    return result;
}

}  // extern "C"
