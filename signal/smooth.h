// Three-point running mean.
#pragma once

// Replaces x[1..n-2] by (x[j] + x[j+1] + x[j-1]) * 0.333333333 of the values
// before the pass, `passes` times; x[0] and x[n-1] never change. Nothing for
// n <= 2 or passes <= 0.
void Smooth3_Double(double* x, int n, int passes);
