// Changing a series' sample count by index mapping: the nearest earlier
// sample when shrinking, linear interpolation between neighbours when growing.
#pragma once

// Maps the n-sample series x to m samples in place; x must hold max(n, m)
// values. m < n: output i = x[floor(i*n/m)]. m > n: output 0 = x[0], output i
// interpolated at i*n/m, a position past the last input sample takes the last
// sample, and output m-1 = x[n-1]. Nothing when m = n or either count is 0 or
// below. Allocates m floats of work space.
void Resample_InPlace(float* x, int n, int m);

// The same mapping from src (n samples) into dst (m samples); a copy when
// m = n. Nothing when either count is 0 or below. src and dst must not overlap.
void Resample_To(const float* src, float* dst, int n, int m);
