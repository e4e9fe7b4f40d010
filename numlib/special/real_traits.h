// What the float and double builds of the special functions differ in:
// machine constants, the real message slot, and the Chebyshev routines.
#pragma once

#include <cmath>

#include "numlib/core/entry_frame.h"
#include "numlib/core/nml_error.h"
#include "numlib/special/chebyshev.h"
#include "numlib/core/nml_machine.h"

namespace nml::special {

template <class T>
struct Real;

template <>
struct Real<double> {
    static double Mach(int i) { return nml_dmach(i); }
    static void Param(int slot, double v) { nml_err_param_double(slot, v); }
    // The checked routine only where it has something to post: entering
    // the routine stack costs more than a short series.
    static double Csevl(double x, const double* cs, int n)
    {
        return Series_Args_Fine(x, n) ? Clenshaw(x, cs, n) : nml_csevl_d(x, cs, n);
    }
    static int Inits(const double* cs, int n, double eta) { return nml_initds(cs, n, eta); }
};

template <>
struct Real<float> {
    static float Mach(int i) { return nml_amach(i); }
    static void Param(int slot, float v) { nml_err_param_float(slot, v); }
    static float Csevl(float x, const float* cs, int n)
    {
        return Series_Args_Fine(x, n) ? Clenshaw(x, cs, n) : nml_csevl_f(x, cs, n);
    }
    static int Inits(const float* cs, int n, float eta) { return nml_inits(cs, n, eta); }
};

template <class T>
T Nan()
{
    return Real<T>::Mach(6);
}

// How an inner routine runs. Posting: with traceback names and postings.
// Quiet: for the quick path of a public, without names; where it would
// post it gives up instead, and the public runs again posting.
template <bool Quiet>
struct Mode {
    bool gave_up = false;
    void Push(const char* name)
    {
        if constexpr (!Quiet) nml_err_push_name(name);
    }
    void Pop(const char* name)
    {
        if constexpr (!Quiet) nml_err_pop_name(name);
    }
    // True when the caller is to post now; false after giving up.
    bool Posting()
    {
        if constexpr (Quiet) gave_up = true;
        return !Quiet;
    }
};
using Posting = Mode<false>;
using Quiet = Mode<true>;

// A scalar public of x: the quick path first, the posting one where it
// gives up. No signal trap: these read no caller memory.
template <class T, T (*Work)(T, Posting&), T (*Quick)(T, Quiet&)>
T Scalar_Public(const char* name, T x)
{
    // Read once: the machine constant is a call.
    static const T nan = Nan<T>();
    return nml::detail::Scalar_Frame(
        name, nan,
        [&](T* r) {
            Quiet q;
            *r = Quick(x, q);
            return !q.gave_up;
        },
        [&] {
            Posting p;
            return Work(x, p);
        });
}

// Drops an error a callee left that the caller has handled.
inline void Clear_Error() { nml_e1mes(0, 0, " "); }

// The double table as the build's type: the float build rounds each
// coefficient once.
template <class T, int N>
struct Table {
    T cs[N];
    constexpr explicit Table(const double (&src)[N]) : cs{}
    {
        for (int i = 0; i < N; ++i) cs[i] = static_cast<T>(src[i]);
    }
};

}  // namespace nml::special
