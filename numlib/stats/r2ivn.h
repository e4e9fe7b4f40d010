// Least-squares fit of Y = X B + E over batches of observations, kept as a
// scaled upper-triangular factor (X^T W X = R^T diag(d) R) updated one row
// at a time by modified Givens rotations. Rows can be removed again; rows
// with a NaN are left out and counted. The finish drops dependent columns
// and solves for the coefficients. Matrices are column-major with a leading
// dimension; column lists hold 1-based column numbers of x.
//
// ido 0: the only call; 1: first of several; 2: intermediate; 3: last.
// nrow < 0 removes the |nrow| rows. iind > 0: regressors are the columns
// ind_cols[0 .. iind-1], iind < 0: the first |iind| columns; idep alike
// with dep_cols or the last |idep| columns. ifrq, iwt: frequency and
// weight columns (0: none). isub 1 updates running means (needs intcep 1).
// b: np x ndep (np = intcep + |iind|), r: np x np, d: np, scpe: ndep x
// ndep error sums of squares and cross-products, xmin, xmax: np, work:
// np + ndep. Traceback name "nml_r2ivn".
#pragma once

void nml_r2ivn_d(int ido, int nrow, int ncol, const double* x, int ldx, int intcep, int iind,
                 const int* ind_cols, int idep, const int* dep_cols, int ifrq, int iwt, int isub,
                 double tol, double* b, int tdb, double* r, int tdr, double* d, int* rank,
                 double* dfe, double* scpe, int tdscpe, int* n_missing, double* xmin,
                 double* xmax, double* work);
void nml_r2ivn_f(int ido, int nrow, int ncol, const float* x, int ldx, int intcep, int iind,
                 const int* ind_cols, int idep, const int* dep_cols, int ifrq, int iwt, int isub,
                 float tol, float* b, int tdb, float* r, int tdr, float* d, int* rank, float* dfe,
                 float* scpe, int tdscpe, int* n_missing, float* xmin, float* xmax, float* work);
