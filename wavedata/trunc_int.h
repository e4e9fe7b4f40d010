// Truncation toward zero for sample counts and indices computed in double.
#pragma once

#include "signal/geodesy.h"

// x truncated toward zero, saturated at the int range; NaN gives 0.
inline int Trunc_Int(double x) { return x < 0 ? Ceil_Int(x) : Floor_Int(x); }

// A sample count or offset from times, intervals or Julian dates: truncated
// toward zero, but a value within 1 % of a sample below a whole number counts
// as that number. Float intervals (0.05f is a little above 0.05) and Julian
// dates (about 40 us resolution) would otherwise lose a whole sample on
// offsets that are exact.
inline int Whole_Samples(double x) { return Trunc_Int(x < 0 ? x - 0.01 : x + 0.01); }
