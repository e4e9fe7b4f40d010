/* Nonlinear least squares of the numerical library: minimise
   1/2 sum (F_i f_i(x))^2 over x, unbounded or within simple bounds, by a
   trust-region Levenberg-Marquardt iteration. Options are groups of an int
   code and its values, ended by the code 0. Callable from C. */
#ifndef NML_NONLIN_H
#define NML_NONLIN_H

#ifdef __cplusplus
extern "C" {
#endif

/* Residuals: fill f[0 .. m-1] at x[0 .. n-1]. */
typedef void (*nml_lsq_fcn_d)(int m, int n, double x[], double f[]);
typedef void (*nml_lsq_fcn_f)(int m, int n, float x[], float f[]);
/* Jacobian: df_i/dx_j into fjac[i*fjac_col_dim + j]. */
typedef void (*nml_lsq_jac_d)(int m, int n, double x[], double fjac[], int fjac_col_dim);
typedef void (*nml_lsq_jac_f)(int m, int n, float x[], float fjac[], int fjac_col_dim);

/* Option codes. Real values are passed as double in both builds; the _ADR
   codes and arrays pass pointers of the build's type. */
#define NML_START_POINT 10100                 /* real x0[n] */
#define NML_FCN_EVAL_LIMIT 10103              /* int, default 400 */
#define NML_TRUST_RADIUS 10104                /* double, default computed */
#define NML_VARIABLE_SCALES 10106             /* real d[n], default 1 */
#define NML_RESIDUAL_SCALES 10107             /* real F[m], default 1 */
#define NML_GRADIENT_TOLERANCE 10108          /* double */
#define NML_STEP_TOLERANCE 10109              /* double */
#define NML_RELATIVE_FCN_TOLERANCE 10110      /* double */
#define NML_STEP_LIMIT 10111                  /* double, default computed */
#define NML_FCN_DIGITS 10112                  /* int, good digits in f */
#define NML_ITERATION_LIMIT 10113             /* int, default 100 */
#define NML_JACOBIAN_FCN 10118                /* Jacobian function */
#define NML_ABSOLUTE_FCN_TOLERANCE 10290      /* double */
#define NML_JACOBIAN_EVAL_LIMIT 10291         /* int, default 400 */
#define NML_AUTO_SCALING 10292                /* no value */
#define NML_FCN_VALUES 10293                  /* real **: residuals at the solution (free it) */
#define NML_FCN_VALUES_USER 10294             /* real f[m] */
#define NML_JACOBIAN 10295                    /* real **: new Jacobian at the solution (free it) */
#define NML_JACOBIAN_USER 10296               /* real fjac[m * col_dim] */
#define NML_JACOBIAN_COL_DIM 10297            /* int, at least n, default n */
#define NML_INVERSE_JTJ 10298                 /* real **: new inverse of J'J (free it) */
#define NML_INVERSE_JTJ_USER 10299            /* real inv[n * col_dim] */
#define NML_INVERSE_JTJ_COL_DIM 10300         /* int, at least n, default n */
#define NML_GRADIENT_TOLERANCE_ADR 11026      /* real * */
#define NML_STEP_TOLERANCE_ADR 11027          /* real * */
#define NML_RELATIVE_FCN_TOLERANCE_ADR 11028  /* real * */
#define NML_STEP_LIMIT_ADR 11029              /* real * */
#define NML_ABSOLUTE_FCN_TOLERANCE_ADR 11033  /* real * */
#define NML_TRUST_RADIUS_ADR 11034            /* real * */
#define NML_MU_SEARCH_LIMIT 11096             /* int, default 100 */
#ifndef NML_RANK
#define NML_RANK 10049                        /* int *: rank of the Jacobian */
#endif
#ifndef NML_TOLERANCE
#define NML_TOLERANCE 10053                   /* double: tolerance of the rank */
#endif
#ifndef NML_TOLERANCE_ADR
#define NML_TOLERANCE_ADR 11003               /* real * */
#endif
#ifndef NML_RETURN_USER
#define NML_RETURN_USER 10260                 /* real x[n]: the result goes there */
#endif

/* The solution (free it, unless NML_RETURN_USER gave the array); NULL after
   a TERMINAL error. After warnings and FATAL errors of the iteration the last
   accepted point is returned. */
double *nml_d_nonlin_least_squares(nml_lsq_fcn_d fcn, int m, int n, ...);
float *nml_f_nonlin_least_squares(nml_lsq_fcn_f fcn, int m, int n, ...);

/* Bound types: 0 xlb/xub as given; 1 x >= 0; 2 x <= 0; 3 every variable
   takes xlb[0], xub[0]. Types 1 to 3 write the bounds used into xlb, xub. */
double *nml_d_bounded_least_squares(nml_lsq_fcn_d fcn, int m, int n, int ibtype, double xlb[], double xub[], ...);
float *nml_f_bounded_least_squares(nml_lsq_fcn_f fcn, int m, int n, int ibtype, float xlb[], float xub[], ...);

#ifdef __cplusplus
}
#endif

#endif
