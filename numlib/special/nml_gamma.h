/* Gamma, log-gamma, beta, log-beta and the incomplete gamma function.
   C-compatible. */
#ifndef NML_GAMMA_H
#define NML_GAMMA_H

#ifdef __cplusplus
extern "C" {
#endif

double nml_d_gamma(double x);
float nml_f_gamma(float x);
/* ln|gamma(x)| */
double nml_d_log_gamma(double x);
float nml_f_log_gamma(float x);

double nml_d_beta(double a, double b);
float nml_f_beta(float a, float b);
double nml_d_log_beta(double a, double b);
float nml_f_log_beta(float a, float b);

/* The lower incomplete gamma function: integral from 0 to x of
   t^(a-1) exp(-t) dt, a > 0, x >= 0. */
double nml_d_gamma_incomplete(double a, double x);

#ifdef __cplusplus
}
#endif

#endif
