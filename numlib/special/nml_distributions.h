/* Probability distributions and their inverses: normal, chi-squared,
   incomplete beta, Student t, F and Poisson. C-compatible.
   Not all are good to double precision: the normal, t and chi-squared
   inverses and the chi-squared distribution above 65 degrees of freedom are
   approximations of fixed accuracy, stated below for the double functions
   (measured against SciPy and mpmath); the float functions keep these
   limits and those of single precision. */
#ifndef NML_DISTRIBUTIONS_H
#define NML_DISTRIBUTIONS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The standard normal distribution function and its inverse. The inverse is
   a rational approximation without refinement: about 1e-7 relative error
   (at most 8.4e-8 for p from 1e-16 to 1 - 1e-16), growing in the far lower
   tail (2.2e-6 at p = 1e-200, 5.5e-6 at 1e-300). */
double nml_d_normal_cdf(double x);
float nml_f_normal_cdf(float x);
double nml_d_normal_inverse_cdf(double p);
float nml_f_normal_inverse_cdf(float p);

/* Chi-squared with df >= 0.5 degrees of freedom, and its inverse; the
   limits at an infinite argument (1) or df (0; NaN with TERMINAL 9051 when
   both are infinite).
   Up to 65 degrees of freedom series give the distribution within 2e-8
   absolute. Above 65 it is the Wilson-Hilferty normal approximation:
   absolute error about 0.011 / df (1.7e-4 just above 65, 1.1e-4 at 100,
   1e-5 at 1000), no relative accuracy in the tails (0 below x = 2 and
   where the normal deviate is below -18.8). The inverse solves this
   function, for p from 0.001 to 0.999 within 1.1e-6 relative up to 65
   degrees of freedom (worst near p = 0.001), and above 65 within 1.7e-3
   just above 65, 7.8e-4 at 100, 1.9e-5 at 1000; in the far tails as the
   function's absolute error allows (2.6e-2 at p = 1e-10, 66 degrees). */
double nml_d_chi_squared_cdf(double chi_squared, double df);
float nml_f_chi_squared_cdf(float chi_squared, float df);
double nml_d_chi_squared_inverse_cdf(double p, double df);
float nml_f_chi_squared_inverse_cdf(float p, float df);

/* The regularised incomplete beta function I_x(pin, qin), 0 <= x <= 1; one
   infinite parameter gives the limit, both give NaN with TERMINAL 9031. Its
   cost does not grow with the parameters. */
double nml_d_beta_incomplete(double x, double pin, double qin);
float nml_f_beta_incomplete(float x, float pin, float qin);

/* t with P(T <= t) = p for Student's t with df >= 1 degrees of freedom;
   the normal inverse for an infinite df. Closed forms at 1 and 2 degrees,
   the inverse incomplete beta between them and Hill's approximation above
   2, none refined. Largest errors for p from 1e-12 to 1 - 1e-12 (against
   mpmath), by df:
     1          3.3e-7 absolute for |p - 0.5| < 0.1, 9e-7 relative
                elsewhere (pi/2 to seven digits)
     above 1,   1.1e-8 absolute for |p - 0.5| < 0.1, 8e-7 relative
     below 2    elsewhere
     2          2.1e-8 absolute for |p - 0.5| < 0.1, 2.2e-15 relative
                elsewhere
   Up to 2 degrees the relative error grows without bound as p nears 0.5
   and the result 0 (between 1 and 2 the result is 0 for p within 2.4e-9
   to 3.7e-9 of 0.5).
   Above 2 (Hill's) the relative error holds for every p, weakest just
   above 2: 1.4e-3 up to 2.05, 9.5e-4 up to 2.3, 2e-4 up to 2.5, 5.2e-5 up
   to 3, 1.3e-5 up to 5, 4.5e-6 up to 10, 1.4e-6 up to 15, 5.1e-7 up to
   100, 3.3e-7 beyond. */
double nml_d_t_inverse(double p, double df);
float nml_f_t_inverse(float p, float df);

/* P(X <= F) for the F distribution; an infinite df gives the limit. */
double nml_d_F_cdf(double F, double df_numerator, double df_denominator);
float nml_f_F_cdf(float F, float df_numerator, float df_denominator);

/* P(X <= k) for the Poisson distribution with mean theta. */
double nml_d_poisson_cdf(int k, double theta);

#ifdef __cplusplus
}
#endif

#endif
