/* The error function and its complement, double and single. C-compatible. */
#ifndef NML_ERF_H
#define NML_ERF_H

#ifdef __cplusplus
extern "C" {
#endif

double nml_d_erf(double x);
double nml_d_erfc(double x);
float nml_f_erf(float x);
float nml_f_erfc(float x);

#ifdef __cplusplus
}
#endif

#endif
