// Running a series through the second-order sections of a recursive filter.
#pragma once

// Filters the first `n` samples of `data` in place through `nsects` sections
// of `sn`/`sd` (3 values each, as written by IIR_Design; sd[0] is not read):
// each section in turn over the whole series, arithmetic in double, samples
// stored as float between sections. With `two_pass` nonzero every section
// then runs once more from the last sample to the first (zero phase, squared
// amplitude response). Nothing happens for n <= 0, nsects <= 0 or a null
// pointer. No allocation; time linear in n * nsects.
void IIR_Apply(float* data, int n, int two_pass, const double* sn, const double* sd, int nsects);
