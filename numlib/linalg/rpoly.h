// The three-stage method of Jenkins and Traub for the zeros of a real
// polynomial.
#pragma once

#include "numlib/core/nml_complex.h"

namespace nml::detail {

inline constexpr int kRpolyMaxDegree = 100;

// Zeros of p[0] z^n + ... + p[n] (p[0] != 0, p[n] != 0 not required,
// 1 <= n <= 100) into zeros[0..n-1], in the order found; a zero constant
// term gives a zero at the origin first. Returns the number found: fewer
// than n when 20 shifts fail for the rest.
int rpoly(const double* p, int n, nml_cplx_d* zeros);

// Zeros of a z^2 + b z + c: the one of smaller modulus first, a conjugate
// pair with the negative imaginary part first. Returns the number of
// zeros at infinity (a = 0).
int quadratic_zeros(double a, double b, double c, nml_cplx_d* first, nml_cplx_d* second);

}  // namespace nml::detail
