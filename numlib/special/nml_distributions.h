/* Probability distributions and their inverses: normal, chi-squared,
   incomplete beta, Student t, F and Poisson. C-compatible. */
#ifndef NML_DISTRIBUTIONS_H
#define NML_DISTRIBUTIONS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The standard normal distribution function and its inverse. */
double nml_d_normal_cdf(double x);
float nml_f_normal_cdf(float x);
double nml_d_normal_inverse_cdf(double p);
float nml_f_normal_inverse_cdf(float p);

/* Chi-squared with df >= 0.5 degrees of freedom, and its inverse; the
   limits at an infinite argument (1) or df (0; NaN with TERMINAL 9051 when
   both are infinite). */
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
   the normal inverse for an infinite df. */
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
