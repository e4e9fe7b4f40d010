// Sorting routines whose order of equal keys other results depend on, and
// the median built on them. Keys are sorted ascending.
#pragma once

#include <cstdint>

// Heap sort of keys 0..32767 (compared as unsigned 16-bit values), companion
// entries moved with their keys. Nothing for n < 2.
void Heapsort_Short2(int n, std::int16_t* keys, std::int16_t* companion);

// Quicksort with a pseudo-random pivot sequence restarted on every call and
// straight insertion for pieces of at most 7 keys, so equal keys end in the
// same companion order on every run. Always sorts completely. Nothing for
// n < 2.
void Quicksort_Index(int n, float* keys, int* companion);

// The same sort without companion.
void QCKSRT(int n, float* values);

// The median: 0 for n <= 0 (nothing read), x[0] for n = 1, the mean of the
// two for n = 2 (unsorted); otherwise x is sorted in place by QCKSRT and the
// middle value (the mean of the two middle values for even n) is returned.
float Median_Float(float* x, int n);
