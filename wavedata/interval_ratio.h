// Changing a trace's sample interval by an exact ratio of whole numbers.
//
// Sample rates are ratios of whole numbers (SEED stores factor and
// multiplier), so old and new rate are nearly always in a small whole-number
// ratio up/down: 40 -> 200 Hz is 5/1, 40 -> 100 Hz is 5/2. Mapping output
// sample j to the native position j * down / up in integers puts native
// sample i exactly on output sample i * up / down whenever that is whole, and
// the new interval old * down / up keeps every sample at its true time on
// traces of any length. A ratio formed in float (or a count from one) would
// drift by samples over a day.
#pragma once

#include <cstdint>

struct Interval_Ratio {
    std::int64_t up = 1, down = 1;  // new rate / old rate
};

// The ratio up/down of the new rate to the old. Each rate (1 / interval) is
// read as the fraction with the smallest terms within float precision of it,
// so float intervals (0.01f, 0.001f) stand for the whole or decimal rates
// they were written from and the ratio of two such rates is exact however
// large its terms (1000 Hz to 0.001 Hz is 1/1000000). Rates that are no
// such fraction give the smallest-term fraction within float precision of
// old / new interval. Both terms stay below 2^31. False when the intervals
// are not positive and finite or no such fraction exists.
bool Interval_Ratio_Of(double old_interval, double new_interval, Interval_Ratio* out);

// The count of n samples at the new rate: floor(n * up / down); -1 when it
// would exceed the int range.
int Ratio_Count(int n, Interval_Ratio r);

// A sample index at the new rate: index * up / down truncated toward zero,
// saturated at the int range.
int Ratio_Index(int index, Interval_Ratio r);

// Fills dst[0 .. m) from the n samples of src: output j is taken at the native
// position j * down / up; growing (up > down) interpolates linearly between
// the neighbours, shrinking takes the nearest earlier sample; a position past
// the last native sample takes the last one. src and dst must not overlap.
// Nothing when n or m is not positive.
void Resample_Ratio(const float* src, int n, float* dst, int m, Interval_Ratio r);
