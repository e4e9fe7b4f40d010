// CM6 compression of GSE2.1 waveform data: integer samples, differenced,
// packed six bits to a printable character.
#pragma once

#include <cstdio>
#include <string>

// values[i] becomes values[i] - old values[i - 1] for i = 1 .. n - 1;
// values[0] stays. Wraps modulo 2^32 instead of overflowing, so
// Integrate_Ints always undoes it exactly.
void Difference_Ints(int* values, int n);
// values[i] += values[i - 1] for i = 1 .. n - 1 (modulo 2^32).
void Integrate_Ints(int* values, int n);

// Differences the n values `passes` times (in 64 bits, the values stay
// unchanged) and appends the CM6 characters of every differenced value to
// `buffer`. Returns false, with `buffer` as it was, when a differenced value
// needs more than the 29 magnitude bits CM6 can carry.
bool Pack_Cm6(const int* values, int n, std::string* buffer, int passes);

// The n samples truncated toward zero (saturated at the int range) as in
// the INT and CM6 data of GSE2.1.
void Samples_To_Ints(const float* samples, int n, int* out);

// Writes the n samples (truncated to integers) as CM6 text with two
// differencing passes, in lines of at most 132 characters each ended by
// "\n". Returns the number of CM6 characters, or -1 (nothing written) when
// the samples cannot be packed.
int Write_Cm6(std::FILE* file, const float* samples, int n);
// The same for n integer counts.
int Write_Cm6_Ints(std::FILE* file, const int* values, int n);

// The GSE2.1 CHK2 checksum of n integer samples: a running sum kept within
// +-(10^8 - 1) by taking each sample and each partial sum modulo 10^8 (C
// remainder, sign of the dividend), returned as its absolute value.
int Gse2_Checksum(const int* values, int n);
