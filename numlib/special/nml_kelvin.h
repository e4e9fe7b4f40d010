/* Kelvin functions of order zero: ber0 + i bei0 = J0(x exp(3 pi i/4)),
   ker0 + i kei0 = K0(x exp(pi i/4)). C-compatible. */
#ifndef NML_KELVIN_H
#define NML_KELVIN_H

#ifdef __cplusplus
extern "C" {
#endif

double nml_d_kelvin_ber0(double x);
double nml_d_kelvin_bei0(double x);
double nml_d_kelvin_ker0(double x);
double nml_d_kelvin_kei0(double x);

#ifdef __cplusplus
}
#endif

#endif
