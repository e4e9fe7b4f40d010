// Rounding to a multiple of the leading decade, for axis limits.
#pragma once

// Smallest multiple k*b >= x of b = 10^floor(log10 x), the multiples formed by
// repeated addition of b in the function's precision (0.0234 -> 0.03, 345 ->
// 400). 0 when |x| <= 1e-25; for x < 0 the negative of Round_Down_Lead of -x.
// NaN and infinities are returned as they are.
float Round_Up_Lead_F(float x);
double Round_Up_Lead(double x);

// Largest multiple k*b <= x with k <= 10, formed by subtracting b from 10*b
// (345 -> 300, 0.0234 -> 0.02). 0 when |x| <= 1e-25; for x < 0 the negative of
// Round_Up_Lead of -x. NaN and infinities are returned as they are.
float Round_Down_Lead_F(float x);
double Round_Down_Lead(double x);
