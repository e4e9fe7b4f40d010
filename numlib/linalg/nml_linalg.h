/* Dense linear algebra of the numerical library: products of matrices and
   vectors written as an expression, general linear systems with LU factors,
   condition estimate and inverse, eigensystems of real general matrices, and
   zeros of real polynomials. Every public takes its optional arguments as
   groups of an int code and its values, ended by the code 0. C-compatible. */
#ifndef NML_LINALG_H
#define NML_LINALG_H

#include "numlib/core/nml_complex.h"

/* Option codes; several are shared with other publics of the library. */
#ifndef NML_TRANSPOSE
#define NML_TRANSPOSE 10001
#endif
#ifndef NML_A_COL_DIM
#define NML_A_COL_DIM 10003
#endif
#define NML_FACTOR_ALLOC 10004
#define NML_FAC_COL_DIM 10005
#define NML_FACTOR_ONLY 10006
#define NML_SOLVE_ONLY 10007
#define NML_VECTORS_ALLOC 10094
#define NML_VECTORS_USER 10095
#define NML_EVECU_DIM 10096
#define NML_FACTOR 10151
#define NML_INVERSE_ALLOC 10152
#define NML_INVERSE_USER 10153
#define NML_INV_COL_DIM 10154
#define NML_INVERSE_ONLY 10155
#define NML_A_MATRIX 10181
#define NML_B_MATRIX 10182
#define NML_X_VECTOR 10183
#define NML_Y_VECTOR 10184
#define NML_RESULT_COL_DIM 10185
#define NML_B_COL_DIM 10186
#ifndef NML_RETURN_USER
#define NML_RETURN_USER 10260
#endif
#define NML_CONDITION 10270
#define NML_BY_COMPANION_MATRIX 11082

#ifdef __cplusplus
extern "C" {
#endif

/* The product written in expression ("A*B", "trans(A)*x", "trans(x)*A*y",
   up to three operands A, B, x, y) of the operands given as options
   NML_A_MATRIX (int rows, int cols, float *a), NML_B_MATRIX, NML_X_VECTOR
   (int length, float *x), NML_Y_VECTOR; column dimensions by NML_A_COL_DIM,
   NML_B_COL_DIM and NML_RESULT_COL_DIM. A new array (free it) or the
   NML_RETURN_USER array, which is also returned after an error (check the
   error state); otherwise NULL after an error. */
float *nml_f_mat_mul_rect(const char *expression, ...);

/* Solves a x = b (or a^T x = b with NML_TRANSPOSE) for the n x n row-major
   a; a and b are not changed. Options hand back the LU factor and pivots,
   the inverse and the condition number, or solve with a given factor. The
   NML_RETURN_USER array whatever happened (check the error state);
   otherwise a new array (free it), or NULL when no solution was asked for
   or after an error above WARNING. Once the arguments are accepted, the
   pointers given with NML_FACTOR_ALLOC and NML_INVERSE_ALLOC hold NULL
   until new arrays (free them) are handed back.
   NaN and infinite entries are not refused: check a and b first. One in b
   gives a solution with NaN or infinite entries, and no error. A NaN in a
   gives FATAL 1004 (singular). An infinity in a gives, by where it stands,
   FATAL 1004 or WARNING 1003 with NML_CONDITION +infinity, and then a
   solution that may hold NaN entries or be finite (1 x 1: 0); never no
   error.
   Options and their values, in order (all arrays row-major):
     NML_TRANSPOSE       none: solve a^T x = b
     NML_A_COL_DIM       int: row stride of a, >= n (default n)
     NML_FACTOR_ALLOC    int **pvt, double **factor: on success new arrays
                         (free both): the n pivots, 1-based (entry k is the
                         row swapped with row k at step k, entry n is n), and
                         the n x NML_FAC_COL_DIM LU factor: U on and above
                         the diagonal, below it in column k the negated
                         multipliers of step k (L's unit diagonal implied),
                         spare columns 0
     NML_FACTOR          int pvt[n], double factor[]: the caller's arrays
                         for the same, or those of an earlier call given
                         back with NML_SOLVE_ONLY
     NML_FAC_COL_DIM     int: row stride of the factor, >= n (default n)
     NML_FACTOR_ONLY     none: factor (invert, estimate) without solving;
                         b may be NULL
     NML_SOLVE_ONLY      none: solve with the NML_FACTOR arrays; a may be
                         NULL
     NML_INVERSE_ALLOC   double **inva: on success a new n x NML_INV_COL_DIM
                         array (free it) holding the inverse, spare columns 0
     NML_INVERSE_USER    double inva[]: the caller's array for the inverse
     NML_INV_COL_DIM     int: row stride of the inverse, >= n (default n)
     NML_INVERSE_ONLY    none: only the inverse; b may be NULL
     NML_RETURN_USER     double x[n]: the caller's array for the solution
     NML_CONDITION       double *cond: an estimate of the 1-norm condition
                         number |A|_1 |A^-1|_1 (|A|_1 exact, |A^-1|_1 by the
                         LINPACK estimator, from below): never above the
                         true value but for rounding, mostly within a factor
                         of 3; above 2^52 (or none, as after an infinity
                         in a) with WARNING 1003, +infinity
                         when the estimate's reciprocal is below the
                         smallest normal double; not stored for a singular
                         matrix (FATAL 1004) nor with NML_SOLVE_ONLY
                         (TERMINAL 1038) */
double *nml_d_lin_sol_gen(int n, double a[], double b[], ...);

/* The n eigenvalues of the row-major a, by decreasing modulus, a conjugate
   pair with the positive imaginary part first; a is not changed. With
   NML_VECTORS_ALLOC (nml_cplx_d **) or NML_VECTORS_USER (nml_cplx_d *) the
   unit eigenvectors as the columns of an n x n row-major complex matrix.
   A NaN or infinite entry is refused (TERMINAL 2010). A new array (free it)
   or the NML_RETURN_USER array; NULL after an error above WARNING. */
nml_cplx_d *nml_d_eig_gen(int n, double a[], ...);
nml_cplx_f *nml_f_eig_gen(int n, float a[], ...);

/* The ndeg zeros of coef[0] + coef[1] z + ... + coef[ndeg] z^ndeg, by the
   Jenkins-Traub method or, with NML_BY_COMPANION_MATRIX, as the eigenvalues
   of the companion matrix; coef is not changed. A vanishing leading
   coefficient gives a zero at (+inf, 0); a NaN or infinite coefficient is
   refused (TERMINAL 7006). A new array (free it) or the
   NML_RETURN_USER array; NULL after an error above WARNING. */
nml_cplx_d *nml_d_zeros_poly(int ndeg, double coef[], ...);

#ifdef __cplusplus
}
#endif

#endif
