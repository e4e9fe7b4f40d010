// Value, derivative and grid evaluation of the spline in a record.
#include <cstdarg>

#include "numlib/core/entry_frame.h"
#include "numlib/core/post_error.h"
#include "numlib/core/option_reader.h"
#include "numlib/fitting/bspline.h"
#include "numlib/fitting/fit_common.h"
#include "numlib/fitting/ppform.h"
#include "numlib/fitting/spline_record.h"

namespace nml::fit {
namespace {

template <class T>
void fill_nan(T* v, int count)
{
    for (int i = 0; i < count; ++i) v[i] = machine<T>(6);
}

// Grid values into out (npts); false after an error, then out holds NaN.
template <class T>
void grid_into(int ideriv, int npts, const T* xgrid, int k, int n, const T* t, const T* c, T* out)
{
    // Sizes only for a shape the grid routine accepts; otherwise its own
    // checks report the fault instead of an allocation failure.
    const bool shape_ok = npts >= 1 && n >= k;
    const std::int64_t kk = k;
    const std::int64_t intervals = shape_ok ? n - k + 1 : 1;
    T* ppcoef = alloc_array<T>(kk * intervals);
    T* brk = alloc_array<T>(intervals + 1);
    T* cppwork = alloc_array<T>((kk + 3) * kk);
    if (out == nullptr || ppcoef == nullptr || brk == nullptr || cppwork == nullptr) {
        nml_err_param_string(1, "order");
        nml_err_param_int(1, k);
        nml_err_param_string(2, "length");
        nml_err_param_int(2, npts);
        nml_err_post(NML_TERMINAL, 202);
        if (out != nullptr) fill_nan(out, npts);
    } else if (!grid_values(ideriv, npts, xgrid, k, t, n, c, out, ppcoef, brk, cppwork)) {
        fill_nan(out, npts);
    }
    Work_Free(cppwork);
    Work_Free(brk);
    Work_Free(ppcoef);
}

template <class T>
T l_spline_value(T x, const Record_t<T>* sp, std::va_list* args)
{
    const T nan = machine<T>(6);
    if (!detail::Given(sp, "sp")) return nan;
    detail::OptionReader in(va_arg(*args, int), args, 3);
    int ideriv = 0;
    int npts = 0;
    const T* xgrid = nullptr;
    T** values = nullptr;
    T* user = nullptr;
    bool grid = false;
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        if (code == NML_DERIV_ORDER) {
            ideriv = in.Int();
        } else if (code == NML_GRID_VALUES || code == NML_GRID_VALUES_USER) {
            npts = in.Int();
            xgrid = static_cast<const T*>(in.Pointer());
            if (code == NML_GRID_VALUES) values = static_cast<T**>(in.Pointer());
            else user = static_cast<T*>(in.Pointer());
            grid = true;
        } else {
            in.Unknown();
            return nan;
        }
    }
    if (sp == nullptr) {
        nml_err_param_string(1, "sp");
        nml_err_post(NML_TERMINAL, 150);
        return nan;
    }
    if (!record_shape_ok(sp->domain_dim, sp->target_dim)) return nan;
    const int k = sp->order[0];
    const int n = sp->num_coef[0];
    const T* t = sp->knots[0];
    const T* c = sp->coef[0];
    if (k <= 0) {
        post(NML_TERMINAL, 3031, {k});
        return nan;
    }
    if (!grid) {
        T* work = alloc_array<T>(3 * static_cast<std::int64_t>(k));
        if (work == nullptr) {
            nml_err_param_string(1, "order");
            nml_err_param_int(1, k);
            nml_err_post(NML_TERMINAL, 201);
            return nan;
        }
        bool ok = false;
        T v = bsp_value_checked(ideriv, x, k, t, n, c, work, work + k, work + 2 * k, &ok);
        Work_Free(work);
        return ok ? v : nan;
    }
    if (values != nullptr) {
        // The array is handed over even when the evaluation fails; it then
        // holds NaN, never unset values. A trapped fault leaves NULL.
        *values = nullptr;
        T* v = alloc_array<T>(npts > 0 ? npts : 0);
        grid_into(ideriv, npts, xgrid, k, n, t, c, v);
        Hand_Over(values, v);
    }
    if (user != nullptr) grid_into(ideriv, npts, xgrid, k, n, t, c, user);
    return nan;
}

}  // namespace
}  // namespace nml::fit

extern "C" double nml_d_spline_value(double x, const nml_spline_rec_d* sp, ...)
{
    std::va_list args;
    va_start(args, sp);
    const double r = nml::detail::Entry_Frame("nml_d_spline_value", nml::detail::machine<double>(6), [&] {
        return nml::fit::l_spline_value<double>(x, sp, &args);
    });
    va_end(args);
    return r;
}

extern "C" float nml_f_spline_value(float x, const nml_spline_rec_f* sp, ...)
{
    std::va_list args;
    va_start(args, sp);
    const float r = nml::detail::Entry_Frame("nml_f_spline_value", nml::detail::machine<float>(6), [&] {
        return nml::fit::l_spline_value<float>(x, sp, &args);
    });
    va_end(args);
    return r;
}
