// Francis double-shift QR iterations on an upper Hessenberg matrix held
// column-major (element (i, j), 1-based, at (j-1)*ld + i-1), in float and
// double.
#pragma once

namespace nml::detail {

// Eigenvalues of the nn x nn block starting at h into wr, wi (a complex
// pair at j, j+1 with wi(j) > 0). After more than sweep_factor*nn sweeps in
// all posts WARNING 2009 (sweep_factor*nn); positions not yet found keep
// what they held. Posts under "E5LRG ".
template <class T>
void e5lrg(int ld, int nn, T* h, T* wr, T* wi, int sweep_factor = 100);

// Eigenvalues of the n x n h (rows and columns outside low..igh already
// triangular) and, in z (on entry the accumulated reduction), the
// eigenvectors in packed real form: column j for a real eigenvalue j, the
// real and imaginary parts in columns j and j+1 for a pair. After more than
// budget sweeps for one eigenvalue posts FATAL 2009 (budget) and leaves z
// without back substitution. Posts under "nml_e5crh ".
template <class T>
void e5crh(int n, int low, int igh, T* h, int ld, T* wr, T* wi, T* z, int budget = 50);

// (cr + i ci) = (ar + i ai) / (br + i bi), scaled by |br| + |bi|.
template <class T>
void cplx_div_parts(T ar, T ai, T br, T bi, T* cr, T* ci);

}  // namespace nml::detail
