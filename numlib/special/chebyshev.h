// Chebyshev series of the special functions: evaluation at a point of
// [-1, 1] and the number of leading terms a given accuracy needs.
#pragma once

// A series cs[0..n-1] stands for sum cs[k] T_k(x) - cs[0]/2.
double nml_csevl_d(double x, const double* cs, int n);
float nml_csevl_f(float x, const float* cs, int n);
// The number of leading terms whose neglected tail stays below eta; 0
// after an error.
int nml_initds(const double* cs, int n, double eta);
int nml_inits(const float* cs, int n, float eta);
