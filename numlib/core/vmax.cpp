// The variadic extremum publics: the largest or smallest of n values given
// after n; a later value replaces the current one only when strictly beyond.
#include "numlib/core/nml_kernels.h"

#include "numlib/core/entry_frame.h"

#include <cstdarg>

using namespace nml::detail;

namespace {

// Reads n values of type Arg, each taken as T, and keeps the extremum that
// `beyond` prefers.
template <class T, class Arg, class Beyond>
T extremum(int n, va_list& ap, Beyond beyond)
{
    if (n <= 0) return T(0);
    T best = static_cast<T>(va_arg(ap, Arg));
    for (int k = 1; k < n; ++k) {
        const T v = static_cast<T>(va_arg(ap, Arg));
        if (beyond(v, best)) best = v;
    }
    return best;
}

constexpr auto kLarger = [](auto v, auto best) { return v > best; };
constexpr auto kSmaller = [](auto v, auto best) { return v < best; };

template <class T, class Arg, class Beyond>
T run(const char* name, int n, va_list& ap, Beyond beyond)
{
    return Entry_Frame(name, T(0), [&] { return extremum<T, Arg>(n, ap, beyond); });
}

}  // namespace

#define NML_EXTREMUM(fn, T, Arg, beyond) \
    extern "C" T fn(int n, ...)                                   \
    {                                                             \
        va_list ap;                                               \
        va_start(ap, n);                                          \
        const T r = run<T, Arg>(#fn, n, ap, beyond);              \
        va_end(ap);                                               \
        return r;                                                 \
    }

NML_EXTREMUM(nml_d_vmax, double, double, kLarger)
NML_EXTREMUM(nml_d_vmin, double, double, kSmaller)
NML_EXTREMUM(nml_f_vmax, float, double, kLarger)
NML_EXTREMUM(nml_f_vmin, float, double, kSmaller)
NML_EXTREMUM(nml_i_vmax, int, int, kLarger)
NML_EXTREMUM(nml_i_vmin, int, int, kSmaller)
