// Upper-triangular solves and inverse for factors that may be rank
// deficient: a zero diagonal element marks a dependent column, whose
// unknown and whose row and column of the inverse are zero. Matrices are
// column-major with a leading dimension.
#pragma once

// ipath 1: R x = b; 2: R^T x = b; 3 and 4: the same and rinv := R^-1.
// nb right-hand sides, the k-th at b + (k-1)*tdb, solutions at
// x + (k-1)*tdx (x may be b; rinv may be r). irank: the number of nonzero
// diagonal elements. Traceback name "l_girts".
void l_girts_d(int n, const double* r, int tdr, int nb, const double* b, int tdb, int ipath,
               int* irank, double* x, int tdx, double* rinv, int tdrinv);
void l_girts_f(int n, const float* r, int tdr, int nb, const float* b, int tdb, int ipath,
               int* irank, float* x, int tdx, float* rinv, int tdrinv);

namespace nml::regress {

// Posts TERMINAL 11060 for the current routine at the first zero diagonal
// element with a nonzero element to its right; false then.
template <class T>
bool check_zero_diag_rows(int n, const T* r, int tdr);

template <class T>
void girts(int n, const T* r, int tdr, int nb, const T* b, int tdb, int ipath, int* irank, T* x,
           int tdx, T* rinv, int tdrinv);

}  // namespace nml::regress
