// B-splines of one variable: knot checks, interval search, basis values and
// the value or a derivative of a spline in B-spline form. Arrays hold order
// k, n coefficients and n + k non-decreasing knots.
#pragma once

namespace nml::fit {

// Checks k >= 1, n >= k and the knots (non-decreasing, no run longer than
// k); posts under "NML_B3INT " and returns false on the first fault.
template <class T>
bool knot_check(int k, const T* t, int n);

// Scans t(1 .. count) for the first fault: returns 0 when none, 1 for a
// run of more than k equal knots, 2 for a decreasing pair; *i is the
// 1-based position where it showed and *m the length of the run there.
template <class T>
int knot_fault(const T* t, int count, int k, int* i, int* m);

// Posts the fault knot_fault found (FATAL 3028 or 3029, string "X") for
// the current routine; k is the order.
template <class T>
void post_knot_fault(int fault, const T* t, int i, int m, int k);

// k >= 1 (TERMINAL 3031) and n >= k (TERMINAL 3032), posted for the
// current routine.
bool order_and_count_ok(int k, int n);

// left (1-based) with t(left) <= x < t(left + 1); mflag -1 below t(1), 1
// above t(lxt), 0 inside (x = t(lxt) lies in the last nonempty interval).
template <class T>
void knot_interval(const T* t, int lxt, T x, int* left, int* mflag);

// Same search over breakpoints; points outside use the end intervals.
template <class T>
int break_interval(int nintv, const T* brk, T x);

// biatx[0 .. k-1] = B(left-k+1 .. left)(x); deltal, deltar: k - 1 scratch.
template <class T>
void bsp_basis(const T* t, int k, T x, int left, T* biatx, T* deltal, T* deltar);

// One step of the basis recurrence: biatx grows from j to j + 1 values,
// with deltar(j), deltal(j) set by the caller.
template <class T>
void basis_step(int j, T* biatx, const T* deltal, const T* deltar);

// ideriv-th derivative at x without checks; 0 outside [t(1), t(n+k)].
// aj, dl, dr: k scratch values each.
template <class T>
T bsp_value(int ideriv, T x, int k, const T* t, int n, const T* bcoef, T* aj, T* dl, T* dr);

// The same after checking the arguments and the knots ("NML_B2DER");
// ok is false (result 0) after a posted error.
template <class T>
T bsp_value_checked(int ideriv, T x, int k, const T* t, int n, const T* bcoef, T* work1, T* work2,
                    T* work3, bool* ok);

}  // namespace nml::fit
