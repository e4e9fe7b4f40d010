// LU factorisation with scaled partial pivoting, its condition estimate,
// solve and inverse, on column-major matrices (element (i, j), 0-based, at
// j*ld + i). Each routine posts under its own traceback name.
//
// Factor layout: U on and above the diagonal; below it, in column k, the
// negated multipliers of elimination step k in the row order of step k.
// ipvt[k] (1-based) is the row exchanged with row k + 1 at step k; ipvt[n-1]
// is n.
#pragma once

namespace nml::detail {

// Smallest positive normalised double, guarded against a reciprocal overflow.
double lu_safe_minimum();

// First 1-based index of the largest |x(i)*s(i)| over m elements; 1 when all vanish.
int scaled_absmax_index(int m, const double* x, const double* s);

// Copies a into fac (unless the same) and factors it; FATAL 1004 when singular.
void dl2trg(int n, const double* a, int lda, double* fac, int ldfac, int* ipvt, double* work);

// The 1-norm of a, its factorisation, and rcond ~ 1/(|a|_1 |a^-1|_1);
// WARNING 1003 when rcond <= 2^-52.
void l2crg(int n, const double* a, int lda, double* fac, int ldfac, int* ipvt, double* rcond,
           double* work);

// Largest column sum of absolute values.
double nr1rr(int nrows, int ncols, const double* a, int lda);

// Solves a x = b (ipath 1) or a^T x = b (ipath 2) from the factors; b may be x.
void dlfsrg(int n, const double* fac, int ldfac, const int* ipvt, const double* b, int ipath,
            double* x);

// Inverse of a into ainv with rcond; work holds n(n+1)/2 doubles, iwork n ints.
void l2nrg(int n, const double* a, int lda, double* ainv, int ldainv, double* work, int* iwork,
           double* rcond);

// Inverse of a triangular matrix: ipath 1 lower, 2 upper; a may be ainv.
void linrt(int n, const double* a, int lda, int ipath, double* ainv, int ldainv);

}  // namespace nml::detail
