// The nonlinear least-squares solvers: their records, the parameter checks
// and stopping tests, the forward-difference Jacobian, the trust-region
// step, the trial point and the unbounded and bounded iterations. Arrays are
// 0-based here except where a Mat1 or Vec1 view says otherwise.
#pragma once

#include <cmath>

#include "numlib/fitting/fit_common.h"

namespace nml::fit {

using nml::detail::givens_make;
using nml::detail::norm2;
using nml::detail::rotate;

template <class T>
using LsqFcn = void (*)(int m, int n, T x[], T f[]);
template <class T>
using LsqJac = void (*)(int m, int n, T x[], T fjac[], int ldfjac);

// Integer controls; on return the counts of the solve.
struct NlsLimits {
    bool initialized = true;
    int digits = 0;
    int itmax = 100;
    int fcn_limit = 400;
    int jac_limit = 400;
    bool autoscale = false;
    int mu_limit = 100;
    int itn = 0;
    int nfcn = 0;
    int njac = 0;
};

// Real controls; step bound and trust radius -999 mean "compute".
template <class T>
struct NlsReals {
    T gtol, stol, rftol, aftol, fctol, stepmx, delta;
};

// What persists from one step call to the next within one solve.
template <class T>
struct StepState {
    int rank = 0;
    T delta_prev = T(0);
    T dsn = T(0);     // |D s_N|
    T phi = T(0);
    T dphi = T(0);
    T dphi0 = T(0);
    T gnorm = T(0);   // |D^-1 g|
    T phi_p = T(0);   // value at the point saved for a doubled radius
    int max_steps = 0;
};

// The caller's functions; jac null means forward differences.
template <class T>
struct Problem {
    LsqFcn<T> fcn;
    LsqJac<T> jac;
    int ldfjac;   // row length handed to jac
    T* fjac;      // m rows of ldfjac for jac
    int m;
    int n;
};

template <class T>
void call_fcn(const Problem<T>& p, T* x, T* f)
{
    nml_err_user_code("ON");
    p.fcn(p.m, p.n, x, f);
    nml_err_user_code("OFF");
}

// 1/2 sum (F_i f_i)^2.
template <class T>
T half_sum_squares(int m, const T* scale, const T* f)
{
    T s = T(0);
    for (int i = 0; i < m; ++i) {
        const T v = scale[i] * f[i];
        s += v * v;
    }
    return s / T(2);
}

// g = J' F^2 f with J column-major, leading dimension ld.
template <class T>
void gradient(int m, int n, const T* jac, Index ld, const T* scale, const T* f, T* g)
{
    for (int j = 0; j < n; ++j) {
        T s = T(0);
        for (int i = 0; i < m; ++i) s += scale[i] * scale[i] * jac[i + j * ld] * f[i];
        g[j] = s;
    }
}

// Checks the records and the scales; posts WARNING_IMMEDIATE replacements.
template <class T>
void check_records(int n, const T* x, T* d, int m, T* scale, bool test_jac_limit, NlsLimits& lim, NlsReals<T>& r);

// Stopping tests; true when the solve is to stop (code -999 or a posting).
template <class T>
bool stop_tests(int n, const T* x, const T* s, T phi, const T* g, const T* d, int* code, const NlsLimits& lim,
                bool test_jac_limit, bool max_step, const NlsReals<T>& r, StepState<T>& st);

// WARNING 8029 as the stopping tests post it, for a trial loop that used up
// the function evaluations without accepting a point.
inline void evaluation_limit_reached()
{
    named("U6LSF ", [] { nml_err_post(NML_WARNING, 8029); });
}

// Forward differences into fjac (column-major, ld); x is restored. False
// after a posted error. one_based: the index of error 8053 counts from 1.
template <class T>
bool fd_jacobian(const Problem<T>& p, T* x, const T* d, const T* f, T eta, T* fjac, Index ld, T* work,
                 bool one_based);

// The trust-region step for nf variables from the pivoted QR in r.
struct StepOptions {
    const char* name;   // traceback name, or null
    bool cube_radius;   // first radius a^3 (not a^1.5) for a zero model
    int mu_limit;
};
template <class T>
bool lm_step(int nf, const T* g, Mat1<T> r, const int* ipvt, const T* d, const T* qtf, T stepmx, T* delta, T* mu,
             bool* first, T* s, T* sn, bool* gn_taken, T* sdiag, T* w1, T* w2, const StepOptions& o,
             StepState<T>& st);

// Trial point x+ = x + s and the radius update; code as in the solvers.
template <class T>
struct Trial {
    const Problem<T>* p;
    const T* scale;        // residual scales F
    const T* x;
    T fc;                  // value at x
    const T* g;            // full gradient
    Mat1<T> r;             // R of the free columns
    const int* ipvt;       // pivots among the free columns (1-based)
    const int* free_index; // free column k -> variable (0-based); null: identity
    int nfree;
    const T* d;
    bool gn_taken;
    T stepmx;
    const T* fx;           // residuals at x
    const T* lower;        // bounds, or null
    const T* upper;
};
template <class T>
void trial_step(const Trial<T>& t, T* s, T* delta, int* code, T* xp, T* fp, T* xplus, T* fplus, T* phiplus,
                bool* max_step, int* nfcn, const NlsReals<T>& r, StepState<T>& st);

// y := Q' y from the factored a.
template <class T>
void apply_qt(int m, int n, const T* a, Index ld, const T* qraux, T* y);

// Automatic variable scales from the column norms of iteration itn.
template <class T>
void update_scales(int n, const T* colnorm, int itn, T* d);

// Work arrays of one solve.
template <class T>
struct NlsWork {
    T* xplus;
    T* s;
    T* sn;
    T* g;
    T* qraux;
    T* colnorm;
    T* scratch;  // 2n
    T* xp;
    T* fp;       // m
    T* qtf;      // m
    T* fplus;    // m
    T* w1;
    T* w2;
    T* sfree;
    T* dfree;
    T* gfree;
    T* jfull;    // m x n, the unscaled Jacobian at x
    T* a;        // m x n, the scaled and factored copy; the Jacobian at a trial point
    int* ipvt;
    int* active;
    int* free_index;
    bool jac_valid;  // jfull holds a finite Jacobian at x
};

// Allocates every work array; false (nothing held) when memory runs out.
template <class T>
bool alloc_work(int m, int n, NlsWork<T>* w);
template <class T>
void free_work(NlsWork<T>* w);

// The solves: x holds the start point and receives the result, f the
// residuals at it; w.jfull ends as the Jacobian at x.
template <class T>
void solve_unbounded(const Problem<T>& p, T* d, T* scale, NlsLimits& lim, NlsReals<T>& r, T* x, T* f,
                     NlsWork<T>& w);
template <class T>
void solve_bounded(const Problem<T>& p, const T* lower, const T* upper, T* d, T* scale, NlsLimits& lim,
                   NlsReals<T>& r, T* x, T* f, NlsWork<T>& w);

// Residuals, value, Jacobian and gradient at the start point, counted
// afresh. False after a posted error: residuals whose sum of squares is not
// finite post FATAL 8075.
template <class T>
bool first_point(const Problem<T>& p, T* x, T* f, const T* d, const T* scale, T eta, NlsLimits& lim,
                 NlsWork<T>& w, bool one_based, T* fc);

// Relative noise of f from its good digits.
template <class T>
T noise_level(int digits)
{
    return std::fmax(machine<T>(4), std::pow(T(10), static_cast<T>(-digits)));
}

// The Jacobian at x into out, m x n column-major (forward differences or
// the caller's); counts the evaluations. False after a posted error, FATAL
// 8076 for an entry that is not finite.
template <class T>
bool jacobian_at(const Problem<T>& p, T* x, const T* d, const T* f, T eta, NlsLimits& lim, NlsWork<T>& w,
                 bool one_based, T* out);

// The Jacobian at the accepted trial point into w.jfull; false (w.jfull
// kept as the Jacobian at x) after a posted error.
template <class T>
bool next_jacobian(const Problem<T>& p, T* xplus, const T* d, const T* fplus, T eta, NlsLimits& lim, NlsWork<T>& w,
                   bool one_based)
{
    if (!jacobian_at(p, xplus, d, fplus, eta, lim, w, one_based, w.a)) return false;
    T* t = w.a;
    w.a = w.jfull;
    w.jfull = t;
    return true;
}

}  // namespace nml::fit
