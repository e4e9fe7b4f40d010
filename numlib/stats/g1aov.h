// The fifteen-entry analysis-of-variance table of a regression: degrees of
// freedom, sums of squares and mean squares for regression, error and
// total; F and its p-value; R-squared and adjusted R-squared in percent;
// the error's standard deviation, the response mean and the coefficient of
// variation in percent. Every division is guarded (NaN, infinity or 0
// instead of a trap). A negative DFR, SSR, DFE or SSE is refused
// (TERMINAL 11061) and the table left alone. Traceback name "nml_g1aov".
#pragma once

void nml_g1aov_d(double dfr, double ssr, double dfe, double sse, double ybar, double* table);
void nml_g1aov_f(float dfr, float ssr, float dfe, float sse, float ybar, float* table);
