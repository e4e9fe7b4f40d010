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
#include <utility>

struct Interval_Ratio {
    std::int64_t up = 1, down = 1;  // new rate / old rate
};

// The ratio up/down of the new rate to the old. Each rate (1 / interval) is
// read as the decimal with the fewest places, of up to six significant
// digits, whose interval lies within two float roundings of the given one
// (a float interval stands for the rate it was written from: 0.01f for
// 100 Hz, float(1 / 374.99) for 374.99 Hz), or as the fraction with the
// smallest terms within that (1/3 Hz, 1000/3 Hz). Where both fit, the one
// whose own interval, as programs write it, is the given one is taken;
// where that cannot tell them apart, the one with fewer digits, decimals of
// up to three places always and a whole number of seconds a sample (1/n Hz)
// before finer decimals. So decimals of up to three places to 1000 Hz, and
// finer ones at lower rates where float precision tells them from a
// fraction, give their exact ratio however large its terms (1000 Hz to
// 0.001 Hz is 1/1000000). Rates that are neither give the smallest-term
// fraction within float precision of old / new interval. Both terms stay
// below 2^31. False when the intervals are not positive and finite or no
// such fraction exists.
bool Interval_Ratio_Of(double old_interval, double new_interval, Interval_Ratio* out);

// Where the outputs fall between the native samples: output j lies at
// native position (j + shift / scale) * down / up. The default puts output
// 0 on native sample 0; a trace brought onto a sample grid that its first
// sample is not on starts at the grid's next instant, a part of an output
// sample later.
struct Ratio_Phase {
    std::int64_t shift = 0, scale = 1;  // 0 <= shift < scale <= 10^6
};

// The count of n samples at the new rate: floor(n * up / down - shift /
// scale), the outputs whose native samples (Ratio_Span) the n hold; -1 when
// it would exceed the int range.
int Ratio_Count(int n, Interval_Ratio r, Ratio_Phase phase = {});
// The count of outputs that lie within n samples: shrinking, each whose
// position lies before the end of the last one (it takes one of them);
// growing, each at or before the last one, so that none holds a value
// beyond the samples (what lies past them is another file's to give). -1
// when it would exceed the int range.
int Ratio_Count_Within(int n, Interval_Ratio r, Ratio_Phase phase = {});

// A sample index at the new rate: index * up / down truncated toward zero,
// saturated at the int range.
int Ratio_Index(int index, Interval_Ratio r);

// Fills dst[0 .. m) from the n samples of src: output j is taken at the native
// position j * down / up; growing (up > down) interpolates linearly between
// the neighbours, shrinking takes the nearest earlier sample; a position past
// the last native sample takes the last one. src and dst must not overlap.
// Nothing when n or m is not positive.
void Resample_Ratio(const float* src, int n, float* dst, int m, Interval_Ratio r, Ratio_Phase phase = {});

// The outputs [first, end) that stand for one of the native samples [a, e):
// shrinking, those whose stretch from their own position to the next
// output's holds one (a sample the mapping leaves out still counts for the
// output before it); growing, those interpolated from one. May reach
// beyond the outputs there are, below 0 too; empty for an empty stretch.
std::pair<long long, long long> Ratio_Span(long long a, long long e, Interval_Ratio r, Ratio_Phase phase = {});
