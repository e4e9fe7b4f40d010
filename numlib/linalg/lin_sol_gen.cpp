// Solves a general real system from its LU factors and hands back, on
// request, the factors, the inverse and the condition number. The caller's
// row-major arrays are read into column-major work copies and never
// rearranged.
#include "numlib/linalg/nml_linalg.h"

#include "numlib/core/entry_frame.h"
#include "numlib/core/kernels.h"
#include "numlib/core/nml_machine.h"
#include "numlib/core/option_reader.h"
#include "numlib/core/post_error.h"
#include "numlib/linalg/lu.h"
#include "numlib/linalg/work_size.h"

#include <cstdarg>

using namespace nml::detail;

namespace {

enum class Out { kNone, kAlloc, kUser };

struct LinSolOptions {
    bool transpose = false;
    // Column dimensions; n unless given (any given value below n is refused).
    int a_cd = 0, fac_cd = 0, inv_cd = 0;
    bool a_cd_given = false, fac_cd_given = false, inv_cd_given = false;
    Out factor = Out::kNone;
    int** p_pvt = nullptr;
    double** p_factor = nullptr;
    int* pvt = nullptr;
    double* factor_user = nullptr;
    Out inverse = Out::kNone;
    double** p_inva = nullptr;
    double* inva = nullptr;
    bool factor_only = false;
    bool solve_only = false;
    bool inverse_only = false;
    double* x_user = nullptr;
    bool x_given = false;
    double* cond = nullptr;
};

void post_null(int code, const char* array, const char* option)
{
    nml_err_param_string(1, array);
    nml_err_param_string(2, option);
    nml_err_post(NML_TERMINAL, code);
}

void parse(OptionReader& in, LinSolOptions& o)
{
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        switch (code) {
        case NML_TRANSPOSE: o.transpose = true; break;
        case NML_A_COL_DIM: o.a_cd = in.Int(), o.a_cd_given = true; break;
        case NML_FACTOR_ALLOC:
            o.factor = Out::kAlloc;
            o.p_pvt = static_cast<int**>(in.Pointer());
            o.p_factor = static_cast<double**>(in.Pointer());
            if (o.p_pvt == nullptr) post_null(104, "p_pvt", "NML_FACTOR_ALLOC");
            if (o.p_factor == nullptr) post_null(104, "p_factor", "NML_FACTOR_ALLOC");
            break;
        case NML_FAC_COL_DIM: o.fac_cd = in.Int(), o.fac_cd_given = true; break;
        case NML_FACTOR_ONLY: o.factor_only = true; break;
        case NML_SOLVE_ONLY: o.solve_only = true; break;
        case NML_FACTOR:
            o.factor = Out::kUser;
            o.pvt = static_cast<int*>(in.Pointer());
            o.factor_user = static_cast<double*>(in.Pointer());
            if (o.pvt == nullptr) post_null(104, "ipvt", "NML_FACTOR");
            if (o.factor_user == nullptr) post_null(105, "factor", "NML_FACTOR");
            break;
        case NML_INVERSE_ALLOC:
            o.inverse = Out::kAlloc;
            o.p_inva = static_cast<double**>(in.Pointer());
            if (o.p_inva == nullptr) post_null(104, "p_inva", "NML_INVERSE_ALLOC");
            break;
        case NML_INVERSE_USER:
            o.inverse = Out::kUser;
            o.inva = static_cast<double*>(in.Pointer());
            if (o.inva == nullptr) post_null(104, "inva", "NML_INVERSE_USER");
            break;
        case NML_INV_COL_DIM: o.inv_cd = in.Int(), o.inv_cd_given = true; break;
        case NML_INVERSE_ONLY: o.inverse_only = true; break;
        case NML_RETURN_USER:
            o.x_user = static_cast<double*>(in.Pointer());
            o.x_given = true;
            if (o.x_user == nullptr) post_null(104, "x", "NML_RETURN_USER");
            break;
        case NML_CONDITION:
            o.cond = static_cast<double*>(in.Pointer());
            if (o.cond == nullptr) post_null(104, "cond", "NML_CONDITION");
            break;
        default:
            // Reported with no value taken; only a negative code ends the list.
            if (code < 0) {
                in.Unknown();
                return;
            }
            nml_err_param_int(1, code);
            nml_err_param_int(2, in.Code_Position());
            nml_err_post(NML_TERMINAL, 103);
            break;
        }
    }
}

bool pending() { return nml_err_type_at_level(0) != 0; }
bool failed() { return nml_err_type_at_level(0) > NML_WARNING; }
bool callee_failed() { return nml_err_type_at_level(1) > NML_WARNING; }

void post_dimension(int n, int cd, const char* name)
{
    nml_err_param_int(1, n);
    nml_err_param_int(2, cd);
    nml_err_param_string(1, name);
    nml_err_post(NML_TERMINAL, 1014);
}

// Driver steps 2 to 4: required arrays, dimensions and modes.
bool arguments_ok(int n, const double* a, const double* b, LinSolOptions& o)
{
    const bool wants_inverse = o.inverse != Out::kNone;
    if (a == nullptr && (!o.solve_only || wants_inverse)) {
        nml_err_param_string(1, "a");
        nml_err_post(NML_TERMINAL, 150);
    }
    if (b == nullptr && !o.factor_only && !o.inverse_only) {
        nml_err_param_string(1, "b");
        nml_err_post(NML_TERMINAL, 150);
    }
    if (pending()) return false;
    if (!o.a_cd_given) o.a_cd = n;
    if (!o.fac_cd_given) o.fac_cd = n;
    if (!o.inv_cd_given) o.inv_cd = n;
    if (n <= 0) post_with(kTerminal, 1010, {n});
    else if (o.a_cd < n) post_dimension(n, o.a_cd, "a");
    else if (o.fac_cd < n) post_dimension(n, o.fac_cd, "factor");
    else if (wants_inverse && o.inv_cd < n) post_with(kTerminal, 1013, {n, o.inv_cd});
    if (int(o.solve_only) + int(o.factor_only) + int(o.inverse_only) > 1) nml_err_post(NML_TERMINAL, 1091);
    if (pending()) return false;
    if (o.solve_only && o.factor != Out::kUser) nml_err_post(NML_TERMINAL, 1027);
    else if (o.solve_only && o.cond != nullptr) nml_err_post(NML_TERMINAL, 1038);
    else if (o.inverse_only && !wants_inverse) nml_err_post(NML_TERMINAL, 1039);
    else if (o.factor_only && o.factor == Out::kNone) nml_err_post(NML_TERMINAL, 1040);
    return !pending();
}

// The work arrays of one call; every pointer is freed by release(), the
// newest first.
struct Work {
    double* lu = nullptr;     // column-major factor, leading dimension n
    int* pvt = nullptr;       // allocated pivots
    double* vec = nullptr;    // n doubles
    double* x = nullptr;      // allocated solution
    double* inv = nullptr;    // column-major inverse, leading dimension n
    double* inv_work = nullptr;
    int* inv_iwork = nullptr;
    void release() const
    {
        Work_Free(inv_iwork);
        Work_Free(inv_work);
        Work_Free(inv);
        Work_Free(x);
        Work_Free(pvt);
        Work_Free(vec);
        Work_Free(lu);
    }
};

template <class T>
T* allocate_or_post(std::size_t count, int n)
{
    T* p = allocate_array<T>(count);
    if (p == nullptr) {
        nml_err_param_string(1, "n");
        nml_err_param_int(1, n);
        nml_err_post(NML_TERMINAL, 201);
    }
    return p;
}

// Column-major copy (leading dimension n) of the row-major n x n matrix with
// column dimension cd.
void to_column_major(int n, const double* rows, int cd, double* cols)
{
    for (Index i = 0; i < n; ++i)
        for (Index j = 0; j < n; ++j) cols[j * n + i] = rows[i * cd + j];
}

// The reverse; spare columns 0.0 when zero_spare, else left alone.
void to_row_major(int n, const double* cols, double* rows, int cd, bool zero_spare)
{
    for (Index i = 0; i < n; ++i) {
        for (Index j = 0; j < n; ++j) rows[i * cd + j] = cols[j * n + i];
        if (zero_spare)
            for (Index j = n; j < cd; ++j) rows[i * cd + j] = 0.0;
    }
}

double cond_from(double rcond)
{
    return rcond > lu_safe_minimum() ? 1.0 / rcond : nml_dmach(7);
}

void factorise(int n, const double* a, const LinSolOptions& o, Work& w, int*& pvt)
{
    w.lu = allocate_or_post<double>(checked_product(n, n), n);
    if (w.lu == nullptr) return;
    w.vec = allocate_or_post<double>(n, n);
    if (w.vec == nullptr) return;
    if (pvt == nullptr) pvt = w.pvt = allocate_or_post<int>(n, n);
    if (pvt == nullptr) return;
    to_column_major(n, a, o.a_cd, w.lu);
    double rcond = 0.0;
    if (o.factor_only && o.cond == nullptr) dl2trg(n, w.lu, n, w.lu, n, pvt, w.vec);
    else l2crg(n, w.lu, n, w.lu, n, pvt, &rcond, w.vec);
    if (o.cond != nullptr && !callee_failed()) *o.cond = cond_from(rcond);
}

bool pivots_ok(int n, const int* pvt)
{
    for (int k = 0; k < n; ++k) {
        if (pvt[k] < 1 || pvt[k] > n) {
            post_with(kTerminal, 1041, {k + 1, pvt[k]});
            return false;
        }
    }
    return true;
}

void solve(int n, const double* b, const LinSolOptions& o, Work& w, const int* pvt, double* x)
{
    if (o.solve_only) {
        if (!pivots_ok(n, pvt)) return;
        w.lu = allocate_or_post<double>(checked_product(n, n), n);
        if (w.lu == nullptr) return;
        to_column_major(n, o.factor_user, o.fac_cd, w.lu);
    }
    dlfsrg(n, w.lu, n, pvt, b, o.transpose ? 2 : 1, x);
}

void invert(int n, const double* a, const LinSolOptions& o, Work& w)
{
    w.inv = allocate_or_post<double>(checked_product(n, n), n);
    if (w.inv == nullptr) return;
    w.inv_work = allocate_or_post<double>(checked_product(n, n + 1) / 2, n);
    if (w.inv_work == nullptr) return;
    w.inv_iwork = allocate_or_post<int>(n, n);
    if (w.inv_iwork == nullptr) return;
    to_column_major(n, a, o.a_cd, w.inv);
    double rcond = 0.0;
    l2nrg(n, w.inv, n, w.inv, n, w.inv_work, w.inv_iwork, &rcond);
    if (o.inverse_only && o.cond != nullptr && !callee_failed()) *o.cond = cond_from(rcond);
}

// Hands the computed factor and inverse to the caller: both or, when an
// allocation for them fails, neither. The caller's arrays are written
// before any new array is handed over: a fault on them hands over nothing.
void hand_back(int n, const LinSolOptions& o, Work& w, bool factored)
{
    const bool factor_out = factored && o.factor == Out::kAlloc;
    const bool inverse_out = w.inv != nullptr && o.inverse == Out::kAlloc;
    double* f = factor_out ? allocate_or_post<double>(checked_product(n, o.fac_cd), n) : nullptr;
    double* inv = inverse_out ? allocate_or_post<double>(checked_product(n, o.inv_cd), n) : nullptr;
    if ((factor_out && f == nullptr) || (inverse_out && inv == nullptr)) {
        Work_Free(inv);
        Work_Free(f);
        return;
    }
    if (factored && o.factor == Out::kUser) to_row_major(n, w.lu, o.factor_user, o.fac_cd, false);
    if (w.inv != nullptr && o.inverse == Out::kUser) to_row_major(n, w.inv, o.inva, o.inv_cd, false);
    if (factor_out) to_row_major(n, w.lu, f, o.fac_cd, true);
    if (inverse_out) to_row_major(n, w.inv, inv, o.inv_cd, true);
    if (factor_out) {
        Hand_Over(o.p_factor, f);
        Hand_Over(o.p_pvt, w.pvt);
        w.pvt = nullptr;
    }
    if (inverse_out) Hand_Over(o.p_inva, inv);
}

double* l_lin_sol_gen_d(int n, const double* a, const double* b, OptionReader& in)
{
    LinSolOptions o;
    parse(in, o);
    // The caller's solution array comes back whatever happened.
    if (!arguments_ok(n, a, b, o)) return o.x_user;
    // NULL unless handed over (no factor is computed for the inverse only).
    if (o.factor == Out::kAlloc) {
        *o.p_pvt = nullptr;
        *o.p_factor = nullptr;
    }
    if (o.inverse == Out::kAlloc) *o.p_inva = nullptr;
    Work w;
    int* pvt = o.pvt;
    const bool factoring = !o.solve_only && !o.inverse_only;
    if (factoring) factorise(n, a, o, w, pvt);
    double* x = nullptr;
    if (!o.factor_only && !o.inverse_only && !failed()) {
        x = o.x_given ? o.x_user : (w.x = allocate_or_post<double>(n, n));
        if (x != nullptr) solve(n, b, o, w, pvt, x);
    }
    if (o.inverse != Out::kNone && !failed()) invert(n, a, o, w);
    if (!failed()) hand_back(n, o, w, factoring);
    double* result = o.x_user;
    if (!o.x_given && !failed()) {
        result = x;
        w.x = nullptr;
    }
    w.release();
    return result;
}

}  // namespace

extern "C" double* nml_d_lin_sol_gen(int n, double a[], double b[], ...)
{
    std::va_list args;
    va_start(args, b);
    double* x = Entry_Frame("nml_d_lin_sol_gen", static_cast<double*>(nullptr), [&] {
        const int first = va_arg(args, int);
        OptionReader in(first, &args, 4);
        return l_lin_sol_gen_d(n, a, b, in);
    });
    va_end(args);
    return x;
}
