/* Bessel functions of the first and second kind of orders 0 and 1 for real
   arguments. C-compatible. */
#ifndef NML_BESSEL_H
#define NML_BESSEL_H

#ifdef __cplusplus
extern "C" {
#endif

double nml_d_bessel_J0(double x);
double nml_d_bessel_J1(double x);
double nml_d_bessel_Y0(double x);
double nml_d_bessel_Y1(double x);

#ifdef __cplusplus
}
#endif

#endif
