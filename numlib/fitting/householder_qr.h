// Householder QR with column pivoting, X*P = Q*R, and the routines that
// work on its factored form. Column-major arrays, 1-based in the comments.
//
// Factored form: R on and above the diagonal of qr; below the diagonal of
// column l the trailing part of the Householder vector u of step l, whose
// leading element u(l) is qraux(l) (in [1, 2], or 0 for no reflection).
// H(l) = I - u*u^T/u(l) and Q = H(1)*H(2)*...*H(min(nrow, ncol)).
// ipvt(k) is the column of X in position k.
#pragma once

namespace nml::fit {

// Factors the nrow x ncol x (leading dimension ldx) into qr (ldqr); x and
// qr may be one array with ldx = ldqr. With pivot, ipvt on entry pins
// columns to the front (> 0) or the back (< 0) and leaves the others (0)
// free; without pivot ipvt is not touched. colnorm (ncol, may be qraux)
// receives the column norms after the pinned columns have moved. work:
// 2*ncol - 1 reals with pivoting, max(ncol - 1, 1) without. Posts under
// "L2RRR "; false after an argument error.
template <class T>
bool householder_qr(int nrow, int ncol, const T* x, int ldx, bool pivot, int* ipvt, T* qr, int ldqr,
                    T* qraux, T* colnorm, T* work);

// 1-based position of the first largest (signed) of n values; 0 for n <= 0.
template <class T>
int max_index(int n, const T* x, int incx);

// Job digits of qr_apply: 10000 Q*y, any lower digit Q^T*y, 100 the
// coefficients b, 10 the residuals rsd, 1 the fitted values xb.
// Applies the factors of an n-row matrix, using its first k columns, to y.
// Vectors not requested are not touched (they may be null); qy or qty may
// be y, and qty may be one of b, rsd, xb. qr is restored on return.
// Posts under "nml_lqrsl": argument errors, and FATAL 1009 at a zero R(j, j)
// of the back substitution (rsd and xb are then left untransformed).
template <class T>
bool qr_apply(int n, int k, T* qr, int ldqr, const T* qraux, const T* y, int job, T* qy, T* qty, T* b,
              T* rsd, T* xb);

// The nrow x nrow orthogonal Q of the factors of an nrow x ncol matrix into
// q (ldq); work: 2*nrow reals. Posts under "l_l2err".
template <class T>
bool qr_form_q(int nrow, int ncol, const T* qr, int ldqr, const T* qraux, T* q, int ldq, T* work);

// ipath 1: xpermu(i) = x(ipermu(i)); ipath 2: xpermu(ipermu(i)) = x(i).
// xpermu may be x; ipermu is unchanged on return, also after an error.
// Posts under "l_permu".
template <class T>
bool permute(int n, const T* x, int* ipermu, int ipath, T* xpermu);

// Least squares min |A*x - b| by pivoted QR: kbasis = the number of leading
// |R(i, i)| > tol*|R(1, 1)|; x (nca) in the column order of a, zero outside
// the basis; res (nra) = b - A*x (b itself when kbasis = 0); qr with leading
// dimension nra; work: 2*nca - 1. Posts under "nml_l2qrr".
template <class T>
bool qr_least_squares(int nra, int nca, const T* a, int lda, const T* b, T tol, T* x, T* res, int* kbasis,
                      T* qr, T* qraux, int* ipvt, T* work);

// Number of leading diagonal elements of the n-column factors with
// |R(i, i)| > tol*|R(1, 1)|, i <= min(nrow, ncol).
template <class T>
int qr_rank(int nrow, int ncol, const T* qr, int ldqr, T tol);

// Traceback name of the matrix-vector product of each precision.
template <class T>
const char* gemv_name();
template <>
inline const char* gemv_name<double>()
{
    return "DGEMV ";
}
template <>
inline const char* gemv_name<float>()
{
    return "SGEMV ";
}

// The routines under the names of their precision twins.
inline bool L2RRR_d(int nrow, int ncol, const double* x, int ldx, int pivot, int* ipvt, double* qr, int ldqr,
                    double* qraux, double* colnorm, double* work)
{
    return householder_qr(nrow, ncol, x, ldx, pivot != 0, ipvt, qr, ldqr, qraux, colnorm, work);
}
inline bool L2RRR_f(int nrow, int ncol, const float* x, int ldx, int pivot, int* ipvt, float* qr, int ldqr,
                    float* qraux, float* colnorm, float* work)
{
    return householder_qr(nrow, ncol, x, ldx, pivot != 0, ipvt, qr, ldqr, qraux, colnorm, work);
}
inline int nml_vec_max_index_d(int n, const double* x, int incx) { return max_index(n, x, incx); }
inline int nml_vec_max_index_f(int n, const float* x, int incx) { return max_index(n, x, incx); }

}  // namespace nml::fit
