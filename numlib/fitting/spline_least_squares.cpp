// The spline least-squares publics: options, default knots and weights,
// the fit with fixed or optimised knots, and the record of the result.
#include <cmath>
#include <cstdarg>

#include "numlib/core/entry_frame.h"
#include "numlib/core/option_reader.h"
#include "numlib/fitting/bspline.h"
#include "numlib/fitting/fit_common.h"
#include "numlib/fitting/free_knots.h"
#include "numlib/fitting/lsq.h"
#include "numlib/fitting/spline_record.h"

namespace nml::fit {
namespace {

template <class T>
struct LsqOptions {
    int k = 4;
    const T* knots = nullptr;
    const T* weights = nullptr;
    bool optimize = false;
    T* sse = nullptr;
};

template <class T>
bool read_options(std::va_list* args, LsqOptions<T>* o)
{
    detail::OptionReader in(va_arg(*args, int), args, 5);
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        switch (code) {
        case NML_SPLINE_ORDER: o->k = in.Int(); break;
        case NML_SPLINE_KNOTS: o->knots = static_cast<const T*>(in.Pointer()); break;
        case NML_DATA_WEIGHTS: o->weights = static_cast<const T*>(in.Pointer()); break;
        case NML_OPTIMIZE_KNOTS: o->optimize = true; break;
        case NML_RETURN_SSE: o->sse = static_cast<T*>(in.Pointer()); break;
        default: in.Unknown(); return false;
        }
    }
    return true;
}

// k knots at the smallest x, n - k equally spaced interior knots and k
// knots at the largest x + 0.001.
template <class T>
void default_knots(int ndata, const T* x, int k, int n, T* t)
{
    T a = x[0];
    T b = x[0];
    for (int i = 1; i < ndata; ++i) {
        if (x[i] < a) a = x[i];
        if (x[i] > b) b = x[i];
    }
    const T r = std::fabs(b - a);
    const int nint = n - k + 1;
    for (int i = 1; i <= nint + 1; ++i)
        t[k - 2 + i] = (static_cast<T>(i - 1) / static_cast<T>(nint)) * r + a;
    t[n] = t[n] + static_cast<T>(0.001);
    for (int i = 0; i < k - 1; ++i) {
        t[i] = t[k - 1];
        t[n + 1 + i] = t[n];
    }
}

// The knot checks pass NaN knots and the normal equations spread a NaN
// over every coefficient: refuse what is not finite before the fit.
template <class T>
bool all_finite(int count, const T* v, const char* name)
{
    for (int i = 0; i < count; ++i) {
        if (std::isfinite(v[i])) continue;
        nml_err_param_string(1, name);
        nml_err_param_int(1, i);
        param_real<T>(1, v[i]);
        nml_err_post(NML_TERMINAL, 3036);
        return false;
    }
    return true;
}

template <class T>
bool fit_free(int ndata, const T* x, const T* f, const T* w, const LsqOptions<T>& o, Record_t<T>* sp)
{
    const int k = o.k;
    const int n = sp->num_coef[0];
    T* guess = alloc_array<T>(static_cast<std::int64_t>(n) + k);
    if (guess == nullptr) {
        nml_err_param_string(1, "order");
        nml_err_param_int(1, k);
        nml_err_param_string(2, "spline_space_dim");
        nml_err_param_int(2, n);
        nml_err_post(NML_TERMINAL, 202);
        return false;
    }
    for (int i = 0; i < n + k; ++i) guess[i] = sp->knots[0][i];
    T* work = alloc_array<T>(free_knot_work_size(ndata, k, n));
    int* iwork = alloc_array<int>(ndata);
    bool ok = false;
    if (work == nullptr || iwork == nullptr) {
        nml_err_param_string(1, "ndata");
        nml_err_param_string(2, "order");
        nml_err_param_string(3, "spline_space_dim");
        set_ints({ndata, k, n});
        nml_err_post(NML_TERMINAL, 203);
    } else {
        T rsse = T(0);
        free_knot_fit(ndata, x, f, w, k, n, guess, sp->knots[0], sp->coef[0], &rsse, iwork, work);
        ok = nml_err_type_at_level(1) <= NML_WARNING;
        if (ok && o.sse != nullptr) *o.sse = rsse * rsse;
    }
    Work_Free(iwork);
    Work_Free(work);
    Work_Free(guess);
    return ok;
}

template <class T>
bool fit_fixed(int ndata, const T* x, const T* f, const T* w, const LsqOptions<T>& o, Record_t<T>* sp)
{
    const int k = o.k;
    const int n = sp->num_coef[0];
    T* wa = alloc_array<T>((static_cast<std::int64_t>(n) + 3) * k);
    T* wb = alloc_array<T>(ndata);
    T* wc = alloc_array<T>(ndata);
    T* wd = alloc_array<T>(ndata);
    int* iwork = alloc_array<int>(ndata);
    bool ok = false;
    if (wa == nullptr || wb == nullptr || wc == nullptr || wd == nullptr || iwork == nullptr) {
        nml_err_param_string(1, "ndata");
        nml_err_param_string(3, "order");
        nml_err_param_string(5, "spline_space_dim");
        nml_err_param_int(1, ndata);
        nml_err_param_int(3, k);
        nml_err_param_int(5, n);
        nml_err_post(NML_TERMINAL, 203);
    } else {
        const T* t = sp->knots[0];
        T* c = sp->coef[0];
        lsq_fit(ndata, x, f, w, k, t, n, c, wa, wb, wc, wd, iwork);
        ok = nml_err_type_at_level(1) <= NML_WARNING;
        if (ok && o.sse != nullptr) {
            // Unweighted; the fit has checked the knots already.
            T sum = T(0);
            for (int i = 0; i < ndata; ++i) {
                const T r = bsp_value(0, x[i], k, t, n, c, wa, wa + k, wa + 2 * k) - f[i];
                sum += r * r;
            }
            *o.sse = sum;
        }
    }
    Work_Free(iwork);
    Work_Free(wd);
    Work_Free(wc);
    Work_Free(wb);
    Work_Free(wa);
    return ok;
}

template <class T>
Record_t<T>* l_spline_least_squares(int ndata, const T* x, const T* f, int n, std::va_list* args)
{
    LsqOptions<T> o;
    if (!read_options(args, &o)) return nullptr;
    const int k = o.k;
    if (k < 1) {
        post(NML_TERMINAL, 3031, {k});
        return nullptr;
    }
    if (n < k) {
        post(NML_TERMINAL, 3032, {n, k});
        return nullptr;
    }
    if (n > ndata) {
        post(NML_TERMINAL, 3051, {n, ndata});
        return nullptr;
    }
    if (x == nullptr || f == nullptr) {
        nml_err_param_string(1, x == nullptr ? "xdata" : "fdata");
        nml_err_post(NML_TERMINAL, 150);
        return nullptr;
    }
    if (!all_finite(ndata, x, "xdata") || !all_finite(ndata, f, "fdata") ||
        (o.weights != nullptr && !all_finite(ndata, o.weights, "weights")) ||
        (o.knots != nullptr && !all_finite(n + k, o.knots, "knots")))
        return nullptr;
    T* ones = nullptr;
    const T* w = o.weights;
    if (w == nullptr) {
        ones = alloc_array<T>(ndata);
        if (ones == nullptr) {
            nml_err_param_string(1, "ndata");
            post(NML_TERMINAL, 201, {ndata});
            return nullptr;
        }
        for (int i = 0; i < ndata; ++i) ones[i] = T(1);
        w = ones;
    }
    T* knots[1] = {const_cast<T*>(o.knots)};
    Record_t<T>* sp = create_record<T>(1, 1, &o.k, &n, o.knots != nullptr ? knots : nullptr, nullptr);
    if (sp == nullptr) {
        nml_e1mes(0, 0, " ");
        nml_err_param_string(1, "ndata");
        post(NML_TERMINAL, 201, {ndata});
        Work_Free(ones);
        return nullptr;
    }
    if (o.knots == nullptr) default_knots(ndata, x, k, n, sp->knots[0]);
    const bool ok = o.optimize ? fit_free(ndata, x, f, w, o, sp) : fit_fixed(ndata, x, f, w, o, sp);
    if (!ok) Work_Free(sp);
    Work_Free(ones);
    if (!ok) return nullptr;
    return sp;
}

}  // namespace
}  // namespace nml::fit

extern "C" nml_spline_rec_d* nml_d_spline_least_squares(int ndata, const double xdata[], const double fdata[],
                                                        int spline_space_dim, ...)
{
    std::va_list args;
    va_start(args, spline_space_dim);
    auto* r = nml::detail::Entry_Frame("nml_d_spline_least_squares", static_cast<nml_spline_rec_d*>(nullptr), [&] {
        return nml::fit::l_spline_least_squares<double>(ndata, xdata, fdata, spline_space_dim, &args);
    });
    va_end(args);
    return r;
}

extern "C" nml_spline_rec_f* nml_f_spline_least_squares(int ndata, const float xdata[], const float fdata[],
                                                        int spline_space_dim, ...)
{
    std::va_list args;
    va_start(args, spline_space_dim);
    auto* r = nml::detail::Entry_Frame("nml_f_spline_least_squares", static_cast<nml_spline_rec_f*>(nullptr), [&] {
        return nml::fit::l_spline_least_squares<float>(ndata, xdata, fdata, spline_space_dim, &args);
    });
    va_end(args);
    return r;
}
