// The argument range of gamma by Newton's method on Stirling's formula,
// and the Stirling correction term.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "numlib/core/nml_storage.h"
#include "numlib/special/cheb_tables.h"
#include "numlib/special/gamma_internal.h"
#include "numlib/special/real_traits.h"

namespace nml::special {
namespace {

template <class T>
struct RangeCell {
    static inline GammaRange<T> range{};
    static inline int flag = 0;
    static void Compute();
};

template <class T>
bool Newton(T& x, T h, T c, T aln)
{
    for (int i = 0; i < 10; ++i) {
        const T xold = x;
        const T xln = std::log(x);
        x = x - x * ((x + h) * xln - x + c + aln) / (x * xln + h);
        if (std::fabs(x - xold) < T(0.005)) return true;
    }
    return false;
}

template <class T>
void RangeCell<T>::Compute()
{
    nml_err_push_name("l_r9gaml");
    GammaRange<T>& r = range;
    r.xmin = r.xmax = Nan<T>();
    const T alnsml = std::log(Real<T>::Mach(1));
    T xmin = -alnsml;
    // Stirling's ln gamma set equal to ln tiny (through gamma(1 - x) for the
    // lower bound) and to ln huge.
    if (!Newton(xmin, T(0.5), T(-0.2258), alnsml)) {
        nml_err_post(NML_FATAL, 9022);
    } else {
        r.xmin = T(0.01) - xmin;
        const T alnbig = std::log(Real<T>::Mach(2));
        T xmax = alnbig;
        if (!Newton(xmax, T(-0.5), T(0.9189), -alnbig)) {
            nml_err_post(NML_FATAL, 9023);
        } else {
            r.xmax = xmax - T(0.01);
            r.xmin = std::max(r.xmin, 1 - r.xmax);
        }
    }
    nml_err_pop_name("l_r9gaml");
}

}  // namespace

template <class T>
const GammaRange<T>& Gamma_Range()
{
    nml_run_once(&RangeCell<T>::flag, RangeCell<T>::Compute);
    return RangeCell<T>::range;
}

template <class T>
const GammaRange<T>* Gamma_Range_If_Known()
{
    if (std::atomic_ref<int>(RangeCell<T>::flag).load(std::memory_order_acquire) == 0) return nullptr;
    return &RangeCell<T>::range;
}

namespace {

template <class T>
struct StirlingLimits {
    T xbig, xmax;
    int nalgm;
    explicit StirlingLimits(const T* cs)
    {
        using R = Real<T>;
        const T eps = R::Mach(3);
        nalgm = Terms_Needed(cs, 15, eps);
        xbig = 1 / std::sqrt(eps);
        xmax = std::exp(std::min(std::log(R::Mach(2) / 12), -std::log(12 * R::Mach(1))));
    }
};

}  // namespace

template <class T, bool Q>
T R9lgmc(T x, Mode<Q>& m)
{
    m.Push("nml_r9lgmc");
    using R = Real<T>;
    static constexpr Table<T, 15> cs{kStirlingCs};
    // Derived from the machine constants once; they never change.
    static const StirlingLimits<T> lim(cs.cs);
    const int nalgm = lim.nalgm;
    const T xbig = lim.xbig;
    const T xmax = lim.xmax;
    T result;
    if (x < 10) {
        if (m.Posting()) {
            R::Param(1, x);
            R::Param(2, T(10));
            nml_err_post(NML_FATAL, 60002);
        }
        result = Nan<T>();
    } else if (x >= xmax) {
        if (m.Posting()) {
            R::Param(1, x);
            R::Param(2, xmax);
            nml_err_post(NML_ALERT, 9015);
        }
        result = 0;
    } else if (x >= xbig) {
        result = 1 / (12 * x);
    } else {
        result = R::Csevl(2 * std::pow(10 / x, T(2)) - 1, cs.cs, nalgm) / x;
    }
    m.Pop("nml_r9lgmc");
    return result;
}

template <class T>
T R9lgmc(T x)
{
    Posting m;
    return R9lgmc(x, m);
}

template const GammaRange<double>& Gamma_Range<double>();
template const GammaRange<float>& Gamma_Range<float>();
template const GammaRange<double>* Gamma_Range_If_Known<double>();
template const GammaRange<float>* Gamma_Range_If_Known<float>();
template double R9lgmc<double>(double);
template float R9lgmc<float>(float);
template double R9lgmc<double, false>(double, Posting&);
template float R9lgmc<float, false>(float, Posting&);
template double R9lgmc<double, true>(double, Quiet&);
template float R9lgmc<float, true>(float, Quiet&);

}  // namespace nml::special
