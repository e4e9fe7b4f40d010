/* Linear least squares min |A*x - b| by Householder QR with column
   pivoting and a pseudo-rank, with optional factors, pivots, rank,
   residuals and Q, and separate factor-only and solve-only calls.
   Arrays are row-major. Callable from C. */
#ifndef NML_LIN_LEAST_SQUARES_H
#define NML_LIN_LEAST_SQUARES_H

/* Option codes; several are shared with other publics of the library. */
#ifndef NML_A_COL_DIM
#define NML_A_COL_DIM 10003
#endif
#ifndef NML_FACTOR_ALLOC
#define NML_FACTOR_ALLOC 10004 /* real **p_qraux, real **p_qr */
#endif
#define NML_QR_COL_DIM 10005 /* int: row stride of qr, default n */
#ifndef NML_FACTOR_ONLY
#define NML_FACTOR_ONLY 10006
#endif
#ifndef NML_SOLVE_ONLY
#define NML_SOLVE_ONLY 10007
#endif
#define NML_FACTOR_USER 10151        /* real qraux[], real qr[] */
#define NML_RANK_TOLERANCE 10170     /* double tol, int *kbasis */
#define NML_RANK_TOLERANCE_ADR 11002 /* real *tol, int *kbasis */
#define NML_PIVOT 10171              /* int ipvt[n] */
#define NML_RESIDUAL 10172           /* real **p_res */
#define NML_RESIDUAL_USER 10173      /* real res[m] */
#define NML_Q 10177                  /* real **p_q */
#define NML_Q_USER 10178             /* real q[] */
#define NML_Q_COL_DIM 10179          /* int: row stride of Q, default m */
#ifndef NML_RETURN_USER
#define NML_RETURN_USER 10260
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The solution x (n values, in the column order of a; zero for columns
   outside the basis) in a new array (free it) or the NML_RETURN_USER
   array; NULL after an error and in factor-only mode. The options end with
   0. In solve-only mode without NML_PIVOT, x stays in pivoted order. */
double *nml_d_lin_least_squares_gen(int m, int n, double a[], double b[], ...);
float *nml_f_lin_least_squares_gen(int m, int n, float a[], float b[], ...);

#ifdef __cplusplus
}
#endif

#endif
