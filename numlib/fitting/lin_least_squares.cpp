// The linear least-squares publics: options, checks, the full, factor-only
// and solve-only modes, Q, and the hand-over of what was asked for. The
// caller's row-major arrays are turned column-major in place for the call
// and back before returning.
#include <cmath>
#include <cstdarg>

#include "numlib/core/entry_frame.h"
#include "numlib/core/nml_matrix.h"
#include "numlib/core/option_reader.h"
#include "numlib/fitting/fit_common.h"
#include "numlib/fitting/householder_qr.h"
#include "numlib/fitting/nml_lin_least_squares.h"

namespace nml::fit {
namespace {

void transpose(int m, int n, double* a) { M1RAN_F_d(m, n, a, a); }
void transpose(int m, int n, float* a) { M1RAN_F_f(m, n, a, a); }

template <class T>
T default_tolerance()
{
    // Computed in double for both precisions.
    return static_cast<T>(std::sqrt(static_cast<double>(machine<T>(4))));
}

template <class T>
struct Options {
    int a_col_dim = -1, qr_col_dim = -1, q_col_dim = -1;
    bool factor_alloc = false, factor_user = false, factor_only = false, solve_only = false;
    T** p_qraux = nullptr;
    T** p_qr = nullptr;
    T* qraux_user = nullptr;
    T* qr_user = nullptr;
    bool rank = false;
    T tol = default_tolerance<T>();
    int* kbasis = nullptr;
    int* ipvt = nullptr;
    bool res_alloc = false;
    T** p_res = nullptr;
    T* res_user = nullptr;
    bool q_alloc = false, q_user_given = false;
    T** p_q = nullptr;
    T* q_user = nullptr;
    bool return_user = false;
    T* x_user = nullptr;
    bool null_option = false;
};

void check_given(const void* p, int code, const char* what, const char* option, bool* bad)
{
    if (p != nullptr) return;
    nml_err_param_string(1, what);
    nml_err_param_string(2, option);
    nml_err_post(NML_TERMINAL, code);
    *bad = true;
}

// False after an unrecognised code, which ends the reading at once. Of two
// groups of one kind (allocated or the caller's factors, residuals, Q) the
// later one holds.
template <class T>
bool read_options(std::va_list* args, Options<T>* o)
{
    detail::OptionReader in(va_arg(*args, int), args, 5);
    bool* bad = &o->null_option;
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        switch (code) {
        case NML_A_COL_DIM: o->a_col_dim = in.Int(); break;
        case NML_FACTOR_ALLOC:
            o->factor_alloc = true;
            o->factor_user = false;
            o->p_qraux = static_cast<T**>(in.Pointer());
            o->p_qr = static_cast<T**>(in.Pointer());
            check_given(o->p_qraux, 104, "p_qraux", "NML_FACTOR_ALLOC", bad);
            check_given(o->p_qr, 104, "p_qr", "NML_FACTOR_ALLOC", bad);
            break;
        case NML_QR_COL_DIM: o->qr_col_dim = in.Int(); break;
        case NML_FACTOR_ONLY: o->factor_only = true; break;
        case NML_SOLVE_ONLY: o->solve_only = true; break;
        case NML_FACTOR_USER:
            o->factor_user = true;
            o->factor_alloc = false;
            o->qraux_user = static_cast<T*>(in.Pointer());
            o->qr_user = static_cast<T*>(in.Pointer());
            check_given(o->qraux_user, 104, "qraux", "NML_FACTOR_USER", bad);
            check_given(o->qr_user, 105, "qr", "NML_FACTOR_USER", bad);
            break;
        case NML_RANK_TOLERANCE:
            o->rank = true;
            o->tol = static_cast<T>(in.Double());
            o->kbasis = static_cast<int*>(in.Pointer());
            check_given(o->kbasis, 104, "kbasis", "NML_RANK_TOLERANCE", bad);
            break;
        case NML_RANK_TOLERANCE_ADR: {
            o->rank = true;
            const T* tol = static_cast<const T*>(in.Pointer());
            o->kbasis = static_cast<int*>(in.Pointer());
            check_given(tol, 104, "tol", "NML_RANK_TOLERANCE_ADR", bad);
            check_given(o->kbasis, 104, "kbasis", "NML_RANK_TOLERANCE_ADR", bad);
            if (tol != nullptr) o->tol = *tol;
            break;
        }
        case NML_PIVOT:
            o->ipvt = static_cast<int*>(in.Pointer());
            check_given(o->ipvt, 104, "ipvt", "NML_PIVOT", bad);
            break;
        case NML_RESIDUAL:
            o->res_alloc = true;
            o->res_user = nullptr;
            o->p_res = static_cast<T**>(in.Pointer());
            check_given(o->p_res, 104, "p_res", "NML_RESIDUAL", bad);
            break;
        case NML_RESIDUAL_USER:
            o->res_alloc = false;
            o->res_user = static_cast<T*>(in.Pointer());
            check_given(o->res_user, 104, "res", "NML_RESIDUAL_USER", bad);
            break;
        case NML_Q:
            o->q_alloc = true;
            o->q_user_given = false;
            o->q_user = nullptr;
            o->p_q = static_cast<T**>(in.Pointer());
            check_given(o->p_q, 104, "p_q", "NML_Q", bad);
            break;
        case NML_Q_USER:
            o->q_user_given = true;
            o->q_alloc = false;
            o->q_user = static_cast<T*>(in.Pointer());
            check_given(o->q_user, 105, "q", "NML_Q_USER", bad);
            break;
        case NML_Q_COL_DIM: o->q_col_dim = in.Int(); break;
        case NML_RETURN_USER:
            o->return_user = true;
            o->x_user = static_cast<T*>(in.Pointer());
            check_given(o->x_user, 104, "x", "NML_RETURN_USER", bad);
            break;
        default: in.Unknown(11001); return false;
        }
    }
    return true;
}

template <class T>
bool arguments_ok(int m, int n, const T* a, const T* b, const Options<T>& o)
{
    bool ok = true;
    auto refuse = [&](int code, std::initializer_list<int> ints) {
        post(NML_TERMINAL, code, ints);
        ok = false;
    };
    if (!o.solve_only && a == nullptr) {
        nml_err_param_string(1, "a");
        refuse(150, {});
    }
    if (!o.factor_only && b == nullptr) {
        nml_err_param_string(1, "b");
        refuse(150, {});
    }
    if (!ok) return false;
    if (m < 1 || n < 1) refuse(3089, {m, n});
    if (o.a_col_dim < n) refuse(1021, {m, o.a_col_dim});
    if (o.qr_col_dim < n) refuse(1022, {m, o.qr_col_dim});
    if (o.q_col_dim < m) refuse(1023, {m, o.q_col_dim});
    if (o.factor_only && o.solve_only) refuse(1096, {});
    if (!ok) return false;
    if (o.factor_only && !o.factor_alloc && !o.factor_user) refuse(1025, {});
    if (o.solve_only && !o.factor_user) refuse(1027, {});
    if (o.solve_only && !o.rank) refuse(1028, {});
    // Coefficients beyond min(m, n) would be read from outside R.
    const int most = m < n ? m : n;
    if (ok && o.solve_only && *o.kbasis > most) refuse(3094, {*o.kbasis, most});
    return ok;
}

// What one call holds; column-major while the work runs.
template <class T>
struct Work {
    T* qr = nullptr;
    T* qraux = nullptr;
    int* ipvt = nullptr;
    T* res = nullptr;
    T* x = nullptr;
    bool qr_allocated = false, res_allocated = false, x_allocated = false, ipvt_allocated = false;
    bool qr_transposed = false;  // the caller's factors, turned for the call
};

void out_of_memory(int code) { nml_err_post(NML_TERMINAL, code); }

template <class T>
bool take_res_and_x(int m, int n, const Options<T>& o, Work<T>* w, bool need_res)
{
    if (need_res) {
        w->res_allocated = o.res_user == nullptr;
        w->res = w->res_allocated ? alloc_array<T>(m) : o.res_user;
    }
    w->x_allocated = !o.return_user;
    w->x = w->x_allocated ? alloc_array<T>(n) : o.x_user;
    if ((need_res && w->res == nullptr) || w->x == nullptr) {
        out_of_memory(200);
        return false;
    }
    return true;
}

template <class T>
bool solve_only(int m, int n, const T* b, const Options<T>& o, Work<T>* w)
{
    const bool want_res = o.res_alloc || o.res_user != nullptr;
    T* qty = alloc_array<T>(m);
    bool ok = qty != nullptr;
    if (!ok) out_of_memory(200);
    ok = ok && take_res_and_x(m, n, o, w, want_res);
    const int k = *o.kbasis;
    if (ok) {
        ok = qr_apply(m, k, w->qr, m, w->qraux, b, want_res ? 110 : 100, static_cast<T*>(nullptr), qty, w->x,
                      want_res ? w->res : static_cast<T*>(nullptr), static_cast<T*>(nullptr));
    }
    if (ok) {
        for (int i = k; i < n; ++i) w->x[i] = T(0);
        if (o.ipvt != nullptr) ok = permute(n, w->x, o.ipvt, 2, w->x);
    }
    Work_Free(qty);
    return ok;
}

template <class T>
bool factor_and_solve(int m, int n, T* a, const T* b, const Options<T>& o, Work<T>* w)
{
    w->ipvt = o.ipvt;
    if (w->ipvt == nullptr) {
        w->ipvt_allocated = true;
        w->ipvt = alloc_array<int>(n);
        for (int j = 0; w->ipvt != nullptr && j < n; ++j) w->ipvt[j] = 0;
    }
    T* work = alloc_array<T>(2 * static_cast<std::int64_t>(n) - 1);
    bool ok = w->ipvt != nullptr && work != nullptr;
    if (!ok) out_of_memory(200);
    if (ok && o.factor_only) {
        ok = householder_qr(m, n, a, m, true, w->ipvt, w->qr, m, w->qraux, w->qraux, work);
        if (o.rank) *o.kbasis = ok ? qr_rank(m, n, w->qr, m, o.tol) : 0;
    } else if (ok) {
        ok = take_res_and_x(m, n, o, w, true);
        int kbasis = 0;
        ok = ok && qr_least_squares(m, n, a, m, b, o.tol, w->x, w->res, &kbasis, w->qr, w->qraux, w->ipvt, work);
        if (ok && o.rank) *o.kbasis = kbasis;
    }
    Work_Free(work);
    return ok;
}

// Q into the caller's array or a new one (*q_new, for hand_over).
template <class T>
bool form_q(int m, int n, const Options<T>& o, const Work<T>& w, T** q_new)
{
    const int qcd = o.q_col_dim;
    T* q = o.q_alloc ? alloc_array<T>(static_cast<std::int64_t>(m) * qcd) : o.q_user;
    T* work = alloc_array<T>(2 * static_cast<std::int64_t>(m));
    if (q == nullptr || work == nullptr) {
        Work_Free(work);
        if (o.q_alloc) Work_Free(q);
        out_of_memory(1029);
        return false;
    }
    if (!o.q_alloc && m < qcd) transpose(m, qcd, q);
    const bool ok = qr_form_q(m, n, w.qr, m, w.qraux, q, m, work);
    Work_Free(work);
    if (o.q_alloc) {
        if (!ok) {
            Work_Free(q);
            return false;
        }
        for (std::int64_t i = static_cast<std::int64_t>(m) * m; i < static_cast<std::int64_t>(m) * qcd; ++i) q[i] = T(0);
    }
    transpose(qcd, m, q);
    if (o.q_alloc) *q_new = q;
    return ok;
}

// Turns the factors back to row-major and hands over or frees what was
// allocated; the solution only when everything succeeded. New arrays are
// handed over once the caller's arrays are written: a trapped fault on
// one hands over none.
template <class T>
T* hand_over(int m, int n, const Options<T>& o, Work<T>* w, bool ok, T* q_new)
{
    const int qcd = o.qr_col_dim;
    if (w->qr_transposed) nml::detail::Work_Restored();
    const bool factors_out = w->qr_allocated && ok && o.factor_alloc;
    if (factors_out) {
        for (std::int64_t i = static_cast<std::int64_t>(m) * n; i < static_cast<std::int64_t>(m) * qcd; ++i)
            w->qr[i] = T(0);
        transpose(qcd, m, w->qr);
    } else if (!w->qr_allocated && w->qr != nullptr) {
        transpose(qcd, m, w->qr);
    }
    if (q_new != nullptr) Hand_Over(o.p_q, q_new);
    if (w->res_allocated) {
        if (ok && o.res_alloc) Hand_Over(o.p_res, w->res);
        else Work_Free(w->res);
    }
    if (w->ipvt_allocated) Work_Free(w->ipvt);
    if (factors_out) {
        Hand_Over(o.p_qr, w->qr);
        Hand_Over(o.p_qraux, w->qraux);
    } else if (w->qr_allocated) {
        Work_Free(w->qraux);
        Work_Free(w->qr);
    }
    if (!ok || o.factor_only) {
        if (w->x_allocated) Work_Free(w->x);
        return ok && o.return_user ? o.x_user : nullptr;
    }
    return w->x;
}

template <class T>
T* l_lin_least_squares(int m, int n, T* a, T* b, std::va_list* args)
{
    Options<T> o;
    // An unknown code is found before any computation: the caller's array
    // when it was read by then.
    if (!read_options(args, &o)) return o.return_user ? o.x_user : nullptr;
    if (o.a_col_dim < 0) o.a_col_dim = n;
    if (o.qr_col_dim < 0) o.qr_col_dim = n;
    if (o.q_col_dim < 0) o.q_col_dim = m;
    T* early = o.return_user ? o.x_user : nullptr;
    if (o.null_option || !arguments_ok(m, n, a, b, o)) return early;

    Work<T> w;
    bool ok = true;
    if (o.factor_user) {
        w.qr = o.qr_user;
        w.qraux = o.qraux_user;
        // Solving reads the caller's factors; factoring keeps its columns beyond n.
        if (o.solve_only || n < o.qr_col_dim) {
            transpose(m, o.qr_col_dim, w.qr);
            // A trapped fault turns them back, as hand_over does.
            nml::detail::Work_Transposed(w.qr, o.qr_col_dim, m);
            w.qr_transposed = true;
        }
    } else if (!o.solve_only) {
        w.qr_allocated = true;
        w.qr = alloc_array<T>(static_cast<std::int64_t>(m) * o.qr_col_dim);
        w.qraux = alloc_array<T>(n);
        if (w.qr == nullptr || w.qraux == nullptr) {
            out_of_memory(200);
            ok = false;
        }
    }
    if (ok && o.solve_only) {
        ok = solve_only(m, n, b, o, &w);
    } else if (ok) {
        transpose(m, o.a_col_dim, a);
        // A fault on b or an output array leaves a as the caller gave it.
        nml::detail::Work_Transposed(a, o.a_col_dim, m);
        ok = factor_and_solve(m, n, a, b, o, &w);
        nml::detail::Work_Restored();
        transpose(o.a_col_dim, m, a);
    }
    T* q_new = nullptr;
    if (ok && (o.q_alloc || o.q_user_given)) ok = form_q(m, n, o, w, &q_new);
    return hand_over(m, n, o, &w, ok, q_new);
}

}  // namespace
}  // namespace nml::fit

extern "C" double* nml_d_lin_least_squares_gen(int m, int n, double a[], double b[], ...)
{
    std::va_list args;
    va_start(args, b);
    double* r = nml::detail::Entry_Frame("nml_d_lin_least_squares_gen", static_cast<double*>(nullptr),
                                         [&] { return nml::fit::l_lin_least_squares<double>(m, n, a, b, &args); });
    va_end(args);
    return r;
}

extern "C" float* nml_f_lin_least_squares_gen(int m, int n, float a[], float b[], ...)
{
    std::va_list args;
    va_start(args, b);
    float* r = nml::detail::Entry_Frame("nml_f_lin_least_squares_gen", static_cast<float*>(nullptr),
                                        [&] { return nml::fit::l_lin_least_squares<float>(m, n, a, b, &args); });
    va_end(args);
    return r;
}
