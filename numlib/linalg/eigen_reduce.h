// Balancing, the reduction to upper Hessenberg form, and the undoing
// of the balancing, on column-major matrices (element (i, j), 1-based, at
// (j-1)*ld + i-1), in float and double.
#pragma once

#include "numlib/core/nml_complex.h"

namespace nml::detail {

// Balances a by permutations and powers of 16; rows and columns outside
// low..igh (1-based) are isolated. scale(i) holds the exchanged index
// outside low..igh and the scale factor inside.
template <class T>
void e9crg(int n, int* low, int* igh, T* a, int lda, T* scale);

// Reduces rows and columns low..igh to Hessenberg form by Householder
// reflections, whose vectors stay in a and ort.
template <class T>
void eacrg(int n, int low, int igh, T* a, int lda, T* ort);

// Accumulates the reflections of eacrg into z (n x n, leading dimension lda).
template <class T>
void ebcrg(int n, int low, int igh, T* a, int lda, T* ort, T* z);

// Undoes the balancing on the m complex column vectors of evec.
template <class T, class C>
void e6crg(int n, int low, int igh, const T* scale, int m, C* evec, int ldevec);

}  // namespace nml::detail
