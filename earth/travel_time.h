// First-arrival times between two points in a stack of flat, constant-velocity
// layers: the direct ray and head waves.
#pragma once

#include <cstdio>

// What Travel_Time and Travel_Time_Min return, with *err = 1, when no ray was
// found. Never a time: callers test *err.
constexpr double kNoRayTime = 999999;

// The model: top depths (km, increasing) and P and S slownesses (s/km, positive)
// of layers 0 .. count - 1; the last layer has no bottom. The arrays are
// changed during the call and restored before it returns, so they must be
// writable and not used elsewhere meanwhile.
//
// Travel_Time: earliest of the direct ray and the head waves along the top of
// every faster layer below the deeper point, between a source at depth zs and
// a receiver at depth zr (km) `dist` km apart. phase 2 is S, any other value
// P. Returns the time in s and sets *layer (layer where the ray turns, counted
// from 1 at the shallower point's layer), *angle (take-off angle at the source
// in degrees from the downward vertical), *p (ray parameter, s/km) and *eta
// (vertical slowness in the deeper point's layer, s/km: negative for a head
// wave, and for a direct ray when the receiver is the deeper point). A point
// on a boundary belongs to the layer above. A layer of no thickness is a mere
// boundary: no ray runs in it and it carries no head wave; such layers on top
// of the model hold no point. On failure (count below 1, or a direct ray that
// breaks down, even grazing the fastest layer it crosses short of the
// distance, with no head wave to take its place) returns kNoRayTime with
// *err = 1 and the other outputs untouched; *err is not touched on success.
// Every search is bounded. `log`, when not null, receives the diagnostics.
double Travel_Time(double dist, double zs, double zr, int phase, double* top, double* slowP,
                   double* slowS, int count, int* err, int* layer, double* angle, double* p,
                   double* eta, FILE* log);

// Travel_Time, plus head waves along the underside of faster layers above the
// deeper point (Travel_Time on the model turned upside down). Same arguments
// and contract; the outputs are those of the earlier computation. Only phases
// 1 (P) and 2 (S) try the turned model.
double Travel_Time_Min(double dist, double zs, double zr, int phase, double* top, double* slowP,
                       double* slowS, int count, int* err, int* layer, double* angle, double* p,
                       double* eta, FILE* log);

// Reverses a[0 .. n - 1] in place.
void Reverse_Array(int n, double* a);

// Exchanges a[0 .. n - 1] and b[0 .. n - 1].
void Swap_Arrays(double* a, double* b, int n);

// Sum of a[i] * b[i] for i = from .. n - 1; 0 when from >= n.
double Dot_From(const double* a, const double* b, int from, int n);
