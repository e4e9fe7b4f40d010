/* Multiple linear regression with an optional intercept, fitted by least
   squares one observation at a time: coefficients, and on request their
   covariances, the analysis-of-variance table, the rank, the means of the
   independent variables and the residuals. x is row-stored (n_observations
   rows of x_col_dim values, the first n_independent used) and must be
   writable: it is transposed in place for the call and back. Observations
   with a NaN are left out. Returned arrays are freed with free().
   C-compatible. */
#ifndef NML_REGRESSION_H
#define NML_REGRESSION_H

#ifndef NML_X_COL_DIM
#define NML_X_COL_DIM 10045         /* int: row stride of x */
#endif
#define NML_COV_COL_DIM 10046       /* int: row stride of the covariances */
#define NML_COEF_COV 10047          /* real**: gets a new nb x cov_col_dim covariance matrix */
#define NML_COEF_COV_USER 10048     /* real*: the caller's covariance array */
#define NML_RANK 10049              /* int*: gets the rank of the fit */
#define NML_NO_INTERCEPT 10050      /* no intercept term */
#define NML_ANOVA_TABLE 10051       /* real**: gets a new 15-entry table */
#define NML_ANOVA_TABLE_USER 10052  /* real*: the caller's 15-entry table */
#define NML_TOLERANCE 10053         /* double: tolerance for linear dependence, 0..1 */
#define NML_TOLERANCE_ADR 11003     /* real*: the same, read from the address */
#define NML_X_MEAN 10158            /* real**: gets new means of the independent variables */
#define NML_X_MEAN_USER 10261       /* real*: the caller's array for the means */
#define NML_RESIDUAL 10172          /* real**: gets new residuals, one per observation */
#define NML_RESIDUAL_USER 10173     /* real*: the caller's array for the residuals */
#ifndef NML_RETURN_USER
#define NML_RETURN_USER 10260       /* real*: the caller's array for the result */
#endif

/* Entries of the analysis-of-variance table. */
enum {
    NML_ANOVA_DF_REGRESSION = 0,
    NML_ANOVA_DF_ERROR,
    NML_ANOVA_DF_TOTAL,
    NML_ANOVA_SS_REGRESSION,
    NML_ANOVA_SS_ERROR,
    NML_ANOVA_SS_TOTAL,
    NML_ANOVA_MS_REGRESSION,
    NML_ANOVA_MS_ERROR,
    NML_ANOVA_F,
    NML_ANOVA_P_VALUE,
    NML_ANOVA_R_SQUARED,
    NML_ANOVA_ADJ_R_SQUARED,
    NML_ANOVA_ERROR_STD_DEV,
    NML_ANOVA_Y_MEAN,
    NML_ANOVA_VARIATION
};

#ifdef __cplusplus
extern "C" {
#endif

/* The nb = n_independent (+ 1 with the intercept, first) coefficients;
   dependent columns get 0. The options follow y and end with 0. NULL when
   the fit fails. */
double* nml_d_regression(int n_observations, int n_independent, double* x, double* y, ...);
float* nml_f_regression(int n_observations, int n_independent, float* x, float* y, ...);

#ifdef __cplusplus
}
#endif

#endif
