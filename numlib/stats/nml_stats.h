/* Simple statistics of the columns of a data matrix. C-compatible. */
#ifndef NML_STATS_H
#define NML_STATS_H

/* Option codes of nml_d_simple_statistics and nml_f_simple_statistics; the
   list ends with 0. */
#define NML_X_COL_DIM 10045               /* int: row stride of x */
#define NML_STAT_RESULT_COL_DIM 10086     /* int: row stride of the result */
#define NML_MEAN_CONFIDENCE 10087         /* double: percent, <= 0 for none */
#define NML_VARIANCE_CONFIDENCE 10088     /* double: percent, <= 0 for none */
#define NML_MEAN_CONFIDENCE_ADR 11006     /* double* (float*) */
#define NML_VARIANCE_CONFIDENCE_ADR 11007 /* double* (float*) */
#ifndef NML_RETURN_USER
#define NML_RETURN_USER 10260             /* double* (float*): the caller's result array */
#endif
#define NML_MEDIAN 10320                  /* add the median row */
#define NML_MEDIAN_AND_SCALE 10321        /* add median, median absolute deviation, robust scale */

/* Rows of the result, one column per variable. */
enum {
    NML_STAT_MEAN = 0,
    NML_STAT_VARIANCE,
    NML_STAT_STD_DEV,
    NML_STAT_SKEWNESS,
    NML_STAT_KURTOSIS,
    NML_STAT_MINIMUM,
    NML_STAT_MAXIMUM,
    NML_STAT_RANGE,
    NML_STAT_VARIATION,
    NML_STAT_COUNT,
    NML_STAT_MEAN_LOWER,
    NML_STAT_MEAN_UPPER,
    NML_STAT_VARIANCE_LOWER,
    NML_STAT_VARIANCE_UPPER,
    NML_STAT_MEDIAN,
    NML_STAT_MAD,
    NML_STAT_ROBUST_SCALE
};

#ifdef __cplusplus
extern "C" {
#endif

/* Statistics of each of the n_variables columns of the row-major x
   (n_observations rows); an observation with a NaN in any variable is left
   out. Returns 14, 15 or 17 rows (see the enum) as a new row-major array
   (free it) or the NML_RETURN_USER array; NULL after an error. x is
   rearranged during the call and restored bit for bit. */
double *nml_d_simple_statistics(int n_observations, int n_variables, double x[], ...);
float *nml_f_simple_statistics(int n_observations, int n_variables, float x[], ...);

#ifdef __cplusplus
}
#endif

#endif
