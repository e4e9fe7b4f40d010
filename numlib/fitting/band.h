// Real general band matrices: copy into wider band storage, 1-norm, LU
// factorisation with row-scaled partial pivoting, condition estimate,
// solves and the triangular band solve. Column-major storage: A(i, j) in
// row nu + 1 + i - j of column j (lda >= nl + nu + 1); factors in fac with
// ldfac >= 2*nl + nu + 1, U in rows 1 .. m = nl + nu + 1, the negated
// multipliers below. Every routine returns false after posting an error.
#pragma once

namespace nml::fit {

template <class T>
bool band_copy(int n, const T* a, int lda, int nl, int nu, T* b, int ldb, int nlb, int nub);

template <class T>
bool band_norm1(int n, const T* a, int lda, int nl, int nu, T* anorm);

// scale: n reals of work (the row scales afterwards).
template <class T>
bool band_factor(int n, const T* a, int lda, int nl, int nu, T* fac, int ldfac, int* ipvt, T* scale);

// Factors and estimates the reciprocal 1-norm condition; z: n reals.
template <class T>
bool band_factor_rcond(int n, const T* a, int lda, int nl, int nu, T* fac, int ldfac, int* ipvt,
                       T* rcond, T* z);

// ipath 1 solves A*x = b, 2 solves A^T*x = b; x may be b.
template <class T>
bool band_solve_factored(int n, const T* fac, int ldfac, int nl, int nu, const int* ipvt, const T* b,
                         int ipath, T* x);

// Factor, estimate, solve; fac: (2*nl + nu + 1)*n, ipvt: n, wk: n.
template <class T>
bool band_solve(int n, const T* a, int lda, int nl, int nu, const T* b, int ipath, T* x, T* fac,
                int* ipvt, T* wk);

// BLAS tbsv: op(T)*x = b for a triangular band T with k codiagonals.
template <class T>
void tri_band_solve(const char* uplo, const char* trans, const char* diag, int n, int k, const T* a,
                    int lda, T* x, int incx);

}  // namespace nml::fit
