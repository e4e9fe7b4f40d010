/* Splines of the numerical library: the spline record, its creation, value
   and derivative evaluation at a point or on a grid, and weighted
   least-squares fits with fixed or optimised knots. Callable from C. */
#ifndef NML_SPLINE_H
#define NML_SPLINE_H

#ifdef __cplusplus
extern "C" {
#endif

/* One tensor-product spline in one memory block; release it with free. */
typedef struct nml_spline_rec_d {
    int domain_dim;   /* number of domain dimensions d */
    int target_dim;   /* number of target components m */
    int *order;       /* d B-spline orders */
    int *num_coef;    /* d coefficient counts */
    int *num_knots;   /* d knot counts, order + num_coef */
    double **knots;   /* d knot sequences, non-decreasing */
    double **coef;    /* m coefficient arrays of prod(num_coef) values */
} nml_spline_rec_d;

typedef struct nml_spline_rec_f {
    int domain_dim;
    int target_dim;
    int *order;
    int *num_coef;
    int *num_knots;
    float **knots;
    float **coef;
} nml_spline_rec_f;

/* Option codes; each list of options ends with 0. */
enum {
    NML_SPLINE_COEF = 10027,       /* real **c: m coefficient arrays to copy */
    NML_DERIV_ORDER = 10028,       /* int: derivative order to evaluate */
    NML_SPLINE_KNOTS = 10035,      /* create: real **t; least squares: const real *t */
    NML_SPLINE_ORDER = 10036,      /* int k, default 4 (cubic) */
    NML_DATA_WEIGHTS = 10141,      /* const real *w, one weight per data point */
    NML_OPTIMIZE_KNOTS = 10143,    /* no value: the interior knots are moved */
    NML_RETURN_SSE = 10145,        /* real *sse: the sum of squared errors */
    NML_GRID_VALUES = 11050,       /* int npts, const real *x, real **values (allocated) */
    NML_GRID_VALUES_USER = 11051   /* int npts, const real *x, real *values */
};

nml_spline_rec_d *nml_d_spline_create(int domain_dim, int target_dim, const int order[],
                                      const int num_coef[], ...);
nml_spline_rec_f *nml_f_spline_create(int domain_dim, int target_dim, const int order[],
                                      const int num_coef[], ...);

/* Value (or derivative) of the first dimension and component of sp at x;
   NaN after an error or when a grid option is given. */
double nml_d_spline_value(double x, const nml_spline_rec_d *sp, ...);
float nml_f_spline_value(float x, const nml_spline_rec_f *sp, ...);

/* Weighted least-squares spline with spline_space_dim coefficients; NULL on
   failure. The data need not be sorted. */
nml_spline_rec_d *nml_d_spline_least_squares(int ndata, const double xdata[], const double fdata[],
                                             int spline_space_dim, ...);
nml_spline_rec_f *nml_f_spline_least_squares(int ndata, const float xdata[], const float fdata[],
                                             int spline_space_dim, ...);

#ifdef __cplusplus
}
#endif

#endif
