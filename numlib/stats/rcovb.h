// Covariances of least-squares coefficients from the upper-triangular
// factor R (R^T R the cross-products matrix) and the error variance s2:
// cov := s2 R^-1 R^-T, with zero rows and columns for the dependent
// positions (zero diagonal elements). R and cov are column-major; cov may
// be r itself when cov_col_dim equals ldr. Only the leading m x m block of
// cov is written, both triangles. Traceback name "nml_rcovb".
#pragma once

void nml_rcovb_d(int m, const double* r, int ldr, double s2, double* cov, int cov_col_dim);
void nml_rcovb_f(int m, const float* r, int ldr, float s2, float* cov, int cov_col_dim);
