/* Modified Bessel functions I and K of a single-precision complex argument
   z for the orders xnu, xnu + 1, ..., xnu + n - 1 (xnu > -0.5). Each
   returns an array of n values, element k of order xnu + k: a new one
   (free it) or the one passed with NML_RETURN_USER; NULL after an error
   above WARNING in a new array. C-compatible. */
#ifndef NML_CBESSEL_H
#define NML_CBESSEL_H

#include "numlib/core/nml_complex.h"

#ifndef NML_RETURN_USER
#define NML_RETURN_USER 10260
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The optional list: NML_RETURN_USER, cplx_f *result, or 0. */
cplx_f *nml_c_bessel_Ix(float xnu, cplx_f z, int n, ...);
cplx_f *nml_c_bessel_Ix_adr(float *xnu, cplx_f *z, int n, ...);
cplx_f *nml_c_bessel_Kx(float xnu, cplx_f z, int n, ...);
cplx_f *nml_c_bessel_Kx_adr(float *xnu, cplx_f *z, int n, ...);

#ifdef __cplusplus
}
#endif

#endif
