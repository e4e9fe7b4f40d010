// Options, allocation and hand-back shared by the nonlinear least-squares
// publics.
#include "numlib/fitting/nls_options.h"

#include <cmath>
#include <cstdlib>

#include "numlib/core/option_reader.h"
#include "numlib/fitting/nml_nonlin.h"

namespace nml::fit {
namespace {

template <class T>
void set_defaults(NlsOptions<T>* o)
{
    const T eps = machine<T>(4);
    const T eps23 = std::pow(eps, T(2) / T(3));
    const bool single = sizeof(T) < sizeof(double);
    o->r.gtol = single ? std::sqrt(eps) : std::cbrt(eps);
    o->r.stol = eps23;
    o->r.rftol = std::fmax(single ? T(1e-10) : T(1e-20), eps23);
    o->r.aftol = std::fmax(T(1e-10), eps23);
    o->r.fctol = T(100) * eps;
    o->r.stepmx = T(-999);
    o->r.delta = T(-999);
    o->lim.digits = static_cast<int>(0.1 - std::log10(static_cast<double>(eps)));
    o->tol = std::sqrt(eps);
}

template <class T>
T read_adr(detail::OptionReader& in)
{
    return *static_cast<const T*>(in.Pointer());
}

void post_column_dim(int n, int cd)
{
    nml_err_param_int(1, n);
    nml_err_param_int(2, cd);
    nml_err_post(NML_TERMINAL, 1024);
}

template <class T>
void copy_or_fill(int n, const T* from, T value, T* to)
{
    for (int i = 0; i < n; ++i) to[i] = from != nullptr ? from[i] : value;
}

}  // namespace

template <class T>
bool read_nls_options(std::va_list* args, int first_position, bool bounded, NlsOptions<T>* o)
{
    set_defaults(o);
    detail::OptionReader in(va_arg(*args, int), args, first_position);
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        switch (code) {
        case NML_START_POINT: o->x0 = static_cast<const T*>(in.Pointer()); break;
        case NML_VARIABLE_SCALES: o->d = static_cast<const T*>(in.Pointer()); break;
        case NML_RESIDUAL_SCALES: o->scale = static_cast<const T*>(in.Pointer()); break;
        case NML_GRADIENT_TOLERANCE: o->r.gtol = static_cast<T>(in.Double()); break;
        case NML_GRADIENT_TOLERANCE_ADR: o->r.gtol = read_adr<T>(in); break;
        case NML_STEP_TOLERANCE: o->r.stol = static_cast<T>(in.Double()); break;
        case NML_STEP_TOLERANCE_ADR: o->r.stol = read_adr<T>(in); break;
        case NML_RELATIVE_FCN_TOLERANCE: o->r.rftol = static_cast<T>(in.Double()); break;
        case NML_RELATIVE_FCN_TOLERANCE_ADR: o->r.rftol = read_adr<T>(in); break;
        case NML_ABSOLUTE_FCN_TOLERANCE: o->r.aftol = static_cast<T>(in.Double()); break;
        case NML_ABSOLUTE_FCN_TOLERANCE_ADR: o->r.aftol = read_adr<T>(in); break;
        case NML_STEP_LIMIT: o->r.stepmx = static_cast<T>(in.Double()); break;
        case NML_STEP_LIMIT_ADR: o->r.stepmx = read_adr<T>(in); break;
        case NML_TRUST_RADIUS: o->r.delta = static_cast<T>(in.Double()); break;
        case NML_TRUST_RADIUS_ADR: o->r.delta = read_adr<T>(in); break;
        case NML_FCN_DIGITS: o->lim.digits = in.Int(); break;
        case NML_ITERATION_LIMIT: o->lim.itmax = in.Int(); break;
        case NML_FCN_EVAL_LIMIT: o->lim.fcn_limit = in.Int(); break;
        case NML_JACOBIAN_EVAL_LIMIT: o->lim.jac_limit = in.Int(); break;
        case NML_AUTO_SCALING: o->lim.autoscale = true; break;
        case NML_JACOBIAN_FCN:
            o->jac = in.Function_Pointer<LsqJac<T>>();
            if (!o->tol_given) o->tol = T(100) * machine<T>(4);
            break;
        case NML_RETURN_USER: o->x_user = static_cast<T*>(in.Pointer()); break;
        case NML_FCN_VALUES: o->p_fvec = static_cast<T**>(in.Pointer()); break;
        case NML_FCN_VALUES_USER: o->fvec_user = static_cast<T*>(in.Pointer()); break;
        case NML_JACOBIAN: o->p_fjac = static_cast<T**>(in.Pointer()); break;
        case NML_JACOBIAN_USER: o->fjac_user = static_cast<T*>(in.Pointer()); break;
        case NML_JACOBIAN_COL_DIM: o->fjac_cd = in.Int(); break;
        default:
            if (bounded) {
                in.Unknown();
                return false;
            }
            switch (code) {
            case NML_MU_SEARCH_LIMIT: o->lim.mu_limit = in.Int(); break;
            case NML_RANK: o->rank = static_cast<int*>(in.Pointer()); break;
            case NML_TOLERANCE:
                o->tol = static_cast<T>(in.Double());
                o->tol_given = true;
                break;
            case NML_TOLERANCE_ADR:
                o->tol = read_adr<T>(in);
                o->tol_given = true;
                break;
            case NML_INVERSE_JTJ: o->p_inv = static_cast<T**>(in.Pointer()); break;
            case NML_INVERSE_JTJ_USER: o->inv_user = static_cast<T*>(in.Pointer()); break;
            case NML_INVERSE_JTJ_COL_DIM: o->inv_cd = in.Int(); break;
            default: in.Unknown(); return false;
            }
        }
    }
    return true;
}

template <class T>
bool check_nls_outputs(LsqFcn<T> fcn, int n, const NlsOptions<T>& o)
{
    if (fcn == nullptr) {
        nml_err_param_string(1, "fcn");
        nml_err_post(NML_TERMINAL, 8074);
        return false;
    }
    // Shorter rows would overlap and run past the arrays.
    if (o.fjac_cd != -1 && o.fjac_cd < n) {
        post_column_dim(n, o.fjac_cd);
        return false;
    }
    if (o.inv_cd != -1 && o.inv_cd < n) {
        post_column_dim(n, o.inv_cd);
        return false;
    }
    return true;
}

template <class T>
bool start_run(int m, int n, const NlsOptions<T>& o, NlsRun<T>* run)
{
    *run = NlsRun<T>{};
    run->x = o.x_user != nullptr ? o.x_user : alloc_array<T>(n);
    if (run->x == nullptr) {
        nml_err_param_string(1, "n");
        nml_err_param_int(1, n);
        nml_err_post(NML_TERMINAL, 201);
        return false;
    }
    const int ld = o.fjac_cd == -1 ? n : o.fjac_cd;
    run->f = o.fvec_user != nullptr ? o.fvec_user : alloc_array<T>(m);
    run->d = alloc_array<T>(n);
    run->scale = alloc_array<T>(m);
    if (o.jac != nullptr) run->fjac = alloc_array<T>(static_cast<std::int64_t>(m) * ld);
    const bool ok = alloc_work(m, n, &run->w) && run->f != nullptr && run->d != nullptr &&
                    run->scale != nullptr && (o.jac == nullptr || run->fjac != nullptr);
    if (!ok) {
        nml_err_post(NML_TERMINAL, 200);
        return false;
    }
    // The start point may be the result array itself.
    if (o.x0 != run->x) copy_or_fill(n, o.x0, T(0), run->x);
    copy_or_fill(n, o.d, T(1), run->d);
    copy_or_fill(m, o.scale, T(1), run->scale);
    return true;
}

template <class T>
T* finish_run(int m, int n, const NlsOptions<T>& o, NlsRun<T>* run)
{
    const bool ran = run->w.jac_valid && !ends_call(nml_err_type_at_level(0));
    const int cd = o.fjac_cd == -1 ? n : o.fjac_cd;
    T* new_jac = nullptr;
    if (ran && (o.fjac_user != nullptr || o.p_fjac != nullptr)) {
        T* out_jac = o.fjac_user != nullptr ? o.fjac_user : alloc_array<T>(static_cast<std::int64_t>(m) * cd);
        if (out_jac == nullptr) {
            nml_err_post(NML_TERMINAL, 200);
        } else {
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < n; ++j)
                    out_jac[static_cast<Index>(i) * cd + j] = run->w.jfull[i + static_cast<Index>(j) * m];
            if (o.p_fjac != nullptr && o.fjac_user == nullptr) new_jac = out_jac;
        }
    }
    const bool terminal = ends_call(nml_err_type_at_level(0));
    const bool keep_f = run->f == o.fvec_user || (o.p_fvec != nullptr && !terminal);
    if (new_jac != nullptr) Hand_Over(o.p_fjac, new_jac);
    if (run->inv != nullptr) Hand_Over(o.p_inv, run->inv);
    if (o.p_fvec != nullptr && !terminal) Hand_Over(o.p_fvec, run->f);
    free_work(&run->w);
    Work_Free(run->fjac);
    Work_Free(run->scale);
    Work_Free(run->d);
    if (!keep_f) Work_Free(run->f);
    if (terminal) {
        if (run->x != o.x_user) Work_Free(run->x);
        return nullptr;
    }
    return run->x;
}

template bool read_nls_options<double>(std::va_list*, int, bool, NlsOptions<double>*);
template bool read_nls_options<float>(std::va_list*, int, bool, NlsOptions<float>*);
template bool check_nls_outputs<double>(LsqFcn<double>, int, const NlsOptions<double>&);
template bool check_nls_outputs<float>(LsqFcn<float>, int, const NlsOptions<float>&);
template bool start_run<double>(int, int, const NlsOptions<double>&, NlsRun<double>*);
template bool start_run<float>(int, int, const NlsOptions<float>&, NlsRun<float>*);
template double* finish_run<double>(int, int, const NlsOptions<double>&, NlsRun<double>*);
template float* finish_run<float>(int, int, const NlsOptions<float>&, NlsRun<float>*);

}  // namespace nml::fit
