// The bounded nonlinear least-squares publics: options, the bounds of the
// bound type, and the solve.
#include <cstdarg>

#include "numlib/core/entry_frame.h"
#include "numlib/fitting/nml_nonlin.h"
#include "numlib/fitting/nls_options.h"

namespace nml::fit {
namespace {

// The bounds of the bound type into xlb, xub; false after a posting.
template <class T>
bool expand_bounds(int n, int ibtype, T* xlb, T* xub)
{
    if (ibtype < 0 || ibtype > 3) {
        post(NML_TERMINAL, 8022, {ibtype});
        return false;
    }
    if (xlb == nullptr || xub == nullptr) {
        nml_err_param_string(1, xlb == nullptr ? "xlb" : "xub");
        nml_err_post(NML_TERMINAL, 150);
        return false;
    }
    const T big = static_cast<T>(1e20);
    for (int j = 0; j < n; ++j) {
        if (ibtype == 1) {
            xlb[j] = T(0);
            xub[j] = big;
        } else if (ibtype == 2) {
            xlb[j] = -big;
            xub[j] = T(0);
        } else if (ibtype == 3) {
            xlb[j] = xlb[0];
            xub[j] = xub[0];
        }
    }
    // Crossed bounds have no feasible point; a bound that is not a number
    // would be no bound at all.
    for (int j = 0; j < n; ++j) {
        if (!(xlb[j] <= xub[j])) {
            nml_err_param_int(1, j);
            param_real<T>(1, xlb[j]);
            param_real<T>(2, xub[j]);
            nml_err_post(NML_TERMINAL, 8073);
            return false;
        }
    }
    return true;
}

template <class T>
const char* splitter_name(bool user_jac)
{
    return user_jac ? "B2LSJ " : "B2LSF ";
}

template <class T>
T* l_bounded_least_squares(LsqFcn<T> fcn, int m, int n, int ibtype, T* xlb, T* xub, std::va_list* args)
{
    NlsOptions<T> o;
    if (!read_nls_options(args, 7, true, &o)) return nullptr;
    if (m <= 0) {
        post(NML_TERMINAL, 8054, {m});
        return nullptr;
    }
    if (n <= 0) {
        post(NML_TERMINAL, 8020, {n});
        return nullptr;
    }
    if (m < n) {
        post(NML_TERMINAL, 8057, {n, m});
        return nullptr;
    }
    if (!check_nls_outputs(fcn, n, o)) return nullptr;
    NlsRun<T> run;
    if (start_run(m, n, o, &run)) {
        const Problem<T> p{fcn, o.jac, n, run.fjac, m, n};
        NlsLimits lim = o.lim;
        NlsReals<T> r = o.r;
        named(splitter_name<T>(o.jac != nullptr), [&] {
            if (expand_bounds(n, ibtype, xlb, xub))
                solve_bounded(p, xlb, xub, run.d, run.scale, lim, r, run.x, run.f, run.w);
        });
    }
    return finish_run(m, n, o, &run);
}

}  // namespace
}  // namespace nml::fit

extern "C" double* nml_d_bounded_least_squares(nml_lsq_fcn_d fcn, int m, int n, int ibtype, double xlb[],
                                               double xub[], ...)
{
    std::va_list args;
    va_start(args, xub);
    double* r = nml::detail::Entry_Frame("nml_d_bounded_least_squares", static_cast<double*>(nullptr), [&] {
        return nml::fit::l_bounded_least_squares<double>(fcn, m, n, ibtype, xlb, xub, &args);
    });
    va_end(args);
    return r;
}

extern "C" float* nml_f_bounded_least_squares(nml_lsq_fcn_f fcn, int m, int n, int ibtype, float xlb[], float xub[],
                                              ...)
{
    std::va_list args;
    va_start(args, xub);
    float* r = nml::detail::Entry_Frame("nml_f_bounded_least_squares", static_cast<float*>(nullptr), [&] {
        return nml::fit::l_bounded_least_squares<float>(fcn, m, n, ibtype, xlb, xub, &args);
    });
    va_end(args);
    return r;
}
