// The error function and its complement from three Chebyshev expansions
// chosen by the size of the argument.
#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/special/cheb_tables.h"
#include "numlib/special/nml_erf.h"
#include "numlib/special/real_traits.h"

namespace {

using namespace nml::special;

template <class T>
struct ErfTables {
    static constexpr Table<T, 21> erf{kErfCs};
    static constexpr Table<T, 49> middle{kErfcMiddleCs};
    static constexpr Table<T, 59> tail{kErfcTailCs};
};

template <class T>
struct Limits {
    T sqrtpi, sqeps, xbig, xsml, xmax;
    Limits()
    {
        using R = Real<T>;
        sqrtpi = T(1.772453850905516);
        const T eps = R::Mach(3);
        const T tiny = R::Mach(1);
        xbig = std::sqrt(-std::log(sqrtpi * eps));
        xsml = -xbig;
        const T txmax = std::sqrt(-std::log(sqrtpi * tiny));
        xmax = txmax - T(0.5) * std::log(txmax) / txmax - T(0.01);
        sqeps = std::sqrt(2 * eps);
    }
};

// What erf and erfc derive from the machine constants and their tables,
// once per build; they never change.
template <class T>
struct Setup {
    Limits<T> lim;
    int n_erf, n_tail, n_middle;  // term counts of the three series
    Setup()
    {
        const T eta = T(0.1) * Real<T>::Mach(3);
        n_erf = Terms_Needed(ErfTables<T>::erf.cs, 21, eta);
        n_tail = Terms_Needed(ErfTables<T>::tail.cs, 59, eta);
        n_middle = Terms_Needed(ErfTables<T>::middle.cs, 49, eta);
    }
    static const Setup& Get()
    {
        static const Setup setup;
        return setup;
    }
};

// erfc(y) for 1 < y <= xmax, where it cannot fail: erf's road there too,
// without erfc's checks again.
template <class T>
T Erfc_Beyond_One(T y, const Setup<T>& set)
{
    using R = Real<T>;
    const T s = y * y;
    // Both series before the exponential's quotient: they are the longer chain.
    const T series = s <= 4 ? R::Csevl((8 / s - 5) * (T(1) / 3), ErfTables<T>::middle.cs, set.n_middle)
                            : R::Csevl(8 / s - 1, ErfTables<T>::tail.cs, set.n_tail);
    return std::exp(-s) / y * (T(0.5) + series);
}

// erf posts nothing.
template <class T, bool Q>
T Erf_Work(T x, Mode<Q>& m)
{
    m.Push("l_erf");
    using R = Real<T>;
    const Setup<T>& set = Setup<T>::Get();
    const T y = std::fabs(x);
    T result;
    if (std::isnan(x)) {
        result = x;
    } else if (y <= 1) {
        if (y <= set.lim.sqeps) {
            result = 2 * x / set.lim.sqrtpi;
        } else {
            result = x * (1 + R::Csevl(2 * x * x - 1, ErfTables<T>::erf.cs, set.n_erf));
        }
    } else if (y <= set.lim.xbig) {
        result = std::fabs(1 - Erfc_Beyond_One(y, set));
        if (x < 0) result = -result;
    } else {
        result = x < 0 ? T(-1) : T(1);
    }
    m.Pop("l_erf");
    return result;
}

template <class T, bool Q>
T Erfc_Work(T x, Mode<Q>& m)
{
    m.Push("l_erfc");
    using R = Real<T>;
    const Setup<T>& set = Setup<T>::Get();
    const Limits<T>& lim = set.lim;
    const T y = std::fabs(x);
    T result;
    if (std::isnan(x)) {
        result = x;
    } else if (x <= lim.xsml) {
        result = 2;
    } else if (x > lim.xmax) {
        if (m.Posting()) {
            R::Param(1, x);
            R::Param(2, lim.xmax);
            nml_err_post(NML_ALERT, 9015);
        }
        result = 0;
    } else if (y <= 1) {
        if (y < lim.sqeps) {
            result = 1 - 2 * x / lim.sqrtpi;
        } else {
            result = 1 - x * (1 + R::Csevl(2 * x * x - 1, ErfTables<T>::erf.cs, set.n_erf));
        }
    } else {
        result = Erfc_Beyond_One(y, set);
        if (x < 0) result = 2 - result;
    }
    m.Pop("l_erfc");
    return result;
}

}  // namespace

extern "C" {

// Scalar functions of a value: no signal trap, as they read no caller
// memory.
double nml_d_erf(double x) { return Scalar_Public<double, Erf_Work, Erf_Work>("nml_d_erf", x); }
double nml_d_erfc(double x) { return Scalar_Public<double, Erfc_Work, Erfc_Work>("nml_d_erfc", x); }
float nml_f_erf(float x) { return Scalar_Public<float, Erf_Work, Erf_Work>("nml_f_erf", x); }
float nml_f_erfc(float x) { return Scalar_Public<float, Erfc_Work, Erfc_Work>("nml_f_erfc", x); }

}  // extern "C"
