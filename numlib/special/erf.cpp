// The error function and its complement from three Chebyshev expansions
// chosen by the size of the argument.
#include <cmath>
#include <cstdlib>

#include "numlib/core/entry_frame.h"
#include "numlib/core/keyed_cell.h"
#include "numlib/core/nml_storage.h"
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

// Term counts, per build, shared by erf and erfc: [0] erf's count of the
// erf series, [1] erfc's, [2] the tail series, [3] the middle series.
struct CountCell {
    int counts[4];
};

void l_erf_cell_free(void* cell) { std::free(cell); }

template <class T>
struct CountKey {
    static inline int flag = 0;
    static inline int key = 0;
    static void Init() { nml_tsd_key_new(&key, l_erf_cell_free); }
};

template <class T>
int* Counts()
{
    auto* cell = static_cast<CountCell*>(nml::detail::Keyed_Cell(
        &CountKey<T>::flag, CountKey<T>::Init, &CountKey<T>::key, sizeof(CountCell)));
    return cell != nullptr ? cell->counts : nullptr;
}

template <class T>
T Erfc_Work(T x);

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

template <class T>
T Erf_Work(T x)
{
    nml_err_push_name("l_erf");
    T result = Nan<T>();
    int* counts = Counts<T>();
    if (counts != nullptr) {
        using R = Real<T>;
        // Derived from the machine constants once; they never change.
        static const Limits<T> lim;
        if (counts[0] == 0) counts[0] = R::Inits(ErfTables<T>::erf.cs, 21, T(0.1) * R::Mach(3));
        const T y = std::fabs(x);
        if (std::isnan(x)) {
            result = x;
        } else if (y <= 1) {
            if (y <= lim.sqeps) {
                result = 2 * x / lim.sqrtpi;
            } else {
                result = x * (1 + R::Csevl(2 * x * x - 1, ErfTables<T>::erf.cs, counts[0]));
            }
        } else if (y <= lim.xbig) {
            // erfc cannot fail here, so its inner routine serves without a
            // second entry frame.
            result = std::fabs(1 - Erfc_Work(y));
            if (x < 0) result = -result;
        } else {
            result = x < 0 ? T(-1) : T(1);
        }
    }
    nml_err_pop_name("l_erf");
    return result;
}

template <class T>
T Erfc_Work(T x)
{
    nml_err_push_name("l_erfc");
    T result = Nan<T>();
    int* counts = Counts<T>();
    if (counts != nullptr) {
        using R = Real<T>;
        // Derived from the machine constants once; they never change.
        static const Limits<T> lim;
        if (counts[1] == 0) {
            const T eta = T(0.1) * R::Mach(3);
            counts[1] = R::Inits(ErfTables<T>::erf.cs, 21, eta);
            counts[2] = R::Inits(ErfTables<T>::tail.cs, 59, eta);
            counts[3] = R::Inits(ErfTables<T>::middle.cs, 49, eta);
        }
        const T y = std::fabs(x);
        if (std::isnan(x)) {
            result = x;
        } else if (x <= lim.xsml) {
            result = 2;
        } else if (x > lim.xmax) {
            R::Param(1, x);
            R::Param(2, lim.xmax);
            nml_err_post(NML_ALERT, 9015);
            result = 0;
        } else if (y <= 1) {
            if (y < lim.sqeps) {
                result = 1 - 2 * x / lim.sqrtpi;
            } else {
                result = 1 - x * (1 + R::Csevl(2 * x * x - 1, ErfTables<T>::erf.cs, counts[1]));
            }
        } else {
            const T s = y * y;
            if (s <= 4) {
                result = std::exp(-s) / y *
                         (T(0.5) + R::Csevl((8 / s - 5) / 3, ErfTables<T>::middle.cs, counts[3]));
            } else {
                result = std::exp(-s) / y *
                         (T(0.5) + R::Csevl(8 / s - 1, ErfTables<T>::tail.cs, counts[2]));
            }
            if (x < 0) result = 2 - result;
        }
    }
    nml_err_pop_name("l_erfc");
    return result;
}

}  // namespace

extern "C" {

double nml_d_erf(double x)
{
    return nml::detail::Entry_Frame("nml_d_erf", nml_dmach(6), [&] { return Erf_Work(x); });
}

double nml_d_erfc(double x)
{
    return nml::detail::Entry_Frame("nml_d_erfc", nml_dmach(6), [&] { return Erfc_Work(x); });
}

float nml_f_erf(float x)
{
    return nml::detail::Entry_Frame("nml_f_erf", nml_amach(6), [&] { return Erf_Work(x); });
}

float nml_f_erfc(float x)
{
    return nml::detail::Entry_Frame("nml_f_erfc", nml_amach(6), [&] { return Erfc_Work(x); });
}

}  // extern "C"
