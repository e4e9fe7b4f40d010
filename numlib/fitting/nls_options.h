// The options of the nonlinear least-squares publics, their defaults per
// precision, and what the two publics share around the solve.
#pragma once

#include <cstdarg>

#include "numlib/fitting/nls.h"

namespace nml::fit {

template <class T>
struct NlsOptions {
    const T* x0 = nullptr;
    const T* d = nullptr;
    const T* scale = nullptr;
    NlsLimits lim;
    NlsReals<T> r{};
    LsqJac<T> jac = nullptr;
    T* x_user = nullptr;
    T** p_fvec = nullptr;
    T* fvec_user = nullptr;
    T** p_fjac = nullptr;
    T* fjac_user = nullptr;
    int fjac_cd = -1;
    int* rank = nullptr;
    T tol = T(0);
    bool tol_given = false;
    T** p_inv = nullptr;
    T* inv_user = nullptr;
    int inv_cd = -1;
};

// Reads the list after the required arguments (the first code at
// first_position); bounded refuses the rank, inverse and mu options. False
// after an unknown code, which is posted.
template <class T>
bool read_nls_options(std::va_list* args, int first_position, bool bounded, NlsOptions<T>* o);

// Refuses a missing function and row lengths below n; true when all hold.
template <class T>
bool check_nls_outputs(LsqFcn<T> fcn, int n, const NlsOptions<T>& o);

// Everything a solve holds: the result, residuals, scales, start point and
// work. Null members were not needed or not obtained.
template <class T>
struct NlsRun {
    T* x = nullptr;
    T* f = nullptr;
    T* d = nullptr;
    T* scale = nullptr;
    T* fjac = nullptr;  // rows for the caller's Jacobian function
    T* inv = nullptr;   // a new inverse of J'J, for finish_run to hand over
    NlsWork<T> w{};
};

// Allocates the run (posting 201 for the result, 200 for the rest) and
// copies the start point and scales; false after a posting.
template <class T>
bool start_run(int m, int n, const NlsOptions<T>& o, NlsRun<T>* run);

// Hands back residuals, Jacobian and inverse as asked (new arrays only once
// the caller's arrays are written), frees the run and returns the result,
// or null after a TERMINAL error.
template <class T>
T* finish_run(int m, int n, const NlsOptions<T>& o, NlsRun<T>* run);

}  // namespace nml::fit
