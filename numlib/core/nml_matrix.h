/* Transposition of row-stored matrices, copies of square column-major
   matrices, the symmetric fill of a triangle, and ascending sorts.
   C-compatible. */
#ifndef NML_MATRIX_H
#define NML_MATRIX_H

#include "numlib/core/nml_complex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* out := the n x m row-stored transpose of the m x n row-stored in; in and
   out may be the same array (then through a temporary copy, or in place
   when that cannot be had). m < 1 posts TERMINAL 620, n < 1 TERMINAL 621
   under "M1RAN_F". */
void M1RAN_F_d(int m, int n, const double in[], double out[]);
void M1RAN_F_f(int m, int n, const float in[], float out[]);
/* The same without any memory besides fixed tables: in is copied to out,
   which is then permuted in place. */
void M1RAN_F_inplace_d(int m, int n, const double in[], double out[]);
void M1RAN_F_inplace_f(int m, int n, const float in[], float out[]);
void M1RAN_C_d(int m, int n, const nml_cplx_d in[], nml_cplx_d out[]);
void M1RAN_C_f(int m, int n, const nml_cplx_f in[], nml_cplx_f out[]);
void M1RAN_I(int m, int n, const int in[], int out[]);

/* Copies the n x n column-major a (leading dimension lda) into b (ldb); a
   and b may be the same array. */
void CRGRG_d(int n, const double a[], int lda, double b[], int ldb);
void CRGRG_f(int n, const float a[], int lda, float b[], int ldb);

/* Copies the strict upper triangle of the n x n column-major a into its
   strict lower triangle. */
void nml_dcsfrg(const int* n, double a[], const int* lda);
void nml_csfrg(const int* n, float a[], const int* lda);

/* out := in sorted ascending, NaNs last; in and out may be the same array.
   nml_svrgp_* rearranges perm exactly as the values. */
void SVRGN_d(int n, const double in[], double out[]);
void SVRGN_f(int n, const float in[], float out[]);
void nml_svrgp_d(int n, const double in[], double out[], int perm[]);
void nml_svrgp_f(int n, const float in[], float out[], int perm[]);

#ifdef __cplusplus
}
#endif

#endif
