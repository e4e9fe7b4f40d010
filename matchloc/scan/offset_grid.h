// Trial source offsets around a template hypocentre, the travel-time shift
// every stacking uses, the shifted stack of correlation traces and the pieces
// of the detection logic that work on one stack row or on the event table.
#pragma once

#include <vector>

#include "matchloc/scan/scan_types.h"

// A trial offset from the template hypocentre, km (east, north, down).
struct Grid_Offset {
    float dX = 0.0f;
    float dY = 0.0f;
    float dZ = 0.0f;
};

// The coarse grid: offsets ix·R_H/2, iy·R_H/2, iz·R_V/2 for ix, iy, iz in
// −2..2, ix outermost, iz innermost; 125 nodes, the centre included.
std::vector<Grid_Offset> Coarse_Grid(float R_H, float R_V);

// The refinement grid: ix·R_H/Grid_num_H, iy likewise, iz·R_V/Grid_num_V, ix and
// iy in −Grid_num_H..Grid_num_H, iz in −Grid_num_V..Grid_num_V, ix outermost,
// without the centre. Empty when a count is below 1.
std::vector<Grid_Offset> Fine_Grid(float R_H, float R_V, int Grid_num_H, int Grid_num_V);

// sin and cos of a channel's azimuth (single precision), the part of a
// travel-time change that does not depend on the offset; kept by callers
// that shift one channel to many offsets.
struct Azimuth_Terms {
    float sin_az = 0.0f;
    float cos_az = 1.0f;
};
Azimuth_Terms Azimuth_Terms_Of(const Template_Channel& ch);

// Travel-time change (s) at channel ch of an event moved by `offset`:
// dtdr·dr + dtdz·dZ with dr = −(dX·sin az + dY·cos az), the change of the
// epicentral distance. `az` must be Azimuth_Terms_Of(ch).
float Travel_Time_Change(const Template_Channel& ch, const Azimuth_Terms& az, const Grid_Offset& offset);
float Travel_Time_Change(const Template_Channel& ch, const Grid_Offset& offset);

// The one shift of the scan: samples from the origin of an event at `offset`
// to the continuous sample that lines up with the template window's first
// sample, round((window_start + travel-time change)/delta). The phase of an
// event moved away from the station arrives later, so the shift grows: a
// stack that reads lag origin + shift of each trace peaks at the true offset.
int Travel_Shift(const Template_Channel& ch, const Azimuth_Terms& az, const Grid_Offset& offset, double delta);
int Travel_Shift(const Template_Channel& ch, const Grid_Offset& offset, double delta);

// Travel_Shift of ch at offsets[0..count−1] less `base`, into out[k·stride].
void Travel_Shifts(const Template_Channel& ch, const Grid_Offset* offsets, int count, double delta, int base, int* out,
                   int stride);

// Smallest and largest Travel_Shift of the channels over both grids (their
// corners hold the extremes), widened by one sample for rounding. lo > hi when
// there are no channels.
void Shift_Range(const std::vector<Scan_Template>& templates, const Scan_Settings& settings, int& lo, int& hi);

// stack[q] = (Σ_p rows[p][first[p] + q])·weight for q = 0..count−1, pairs
// added in order p = 0..pairs−1. Every index read must lie inside its row.
void Stack_Rows(const float* const* rows, const int* first, int pairs, int count, float weight, float* stack);

// The stack of the pairs whose windows lie on recorded samples: valid[p]
// runs beside rows[p], 1 where the pair counts and 0 where it does not (its
// row is 0 there), and stack[q] is the sum of the rows over the sum of the
// valid values, 0 where no pair counts. Where every pair counts it equals
// Stack_Rows with weight 1/pairs, bit for bit. `counts` (count floats)
// receives the pairs counted.
void Stack_Recorded_Rows(const float* const* rows, const float* const* valid, const int* first, int pairs, int count,
                         float* stack, float* counts);

// Mean of |x[i]| for i = first..last inclusive, summed in float; 0 when empty.
float Mean_Abs(int first, int last, const float* x);

// One accepted stack peak.
struct Stack_Peak {
    int position = 0;
    float value = 0.0f;
    float snr1 = 0.0f;
    float snr2 = 0.0f;
};

// Signal-to-noise ratios of the peak at j of stack[0..count−1]: over
// Mean_Abs(j−k2−k1, j−k1) and Mean_Abs(j+k1, j+k2+k1). A window that would
// leave the row gives snr_min itself (the ratio cannot be judged there); a
// zero noise level gives 0 (nothing to compare with: no detection).
void Stack_SNR(const float* stack, int count, int j, int k1, int k2, float snr_min, float& snr1, float& snr2);

// Threshold crossings of stack[0..count−1]: a value above `threshold` climbs
// to the next local maximum; it is accepted when both SNRs reach snr_min,
// after which the scan skips the rest of the crossing; a rejected peak lets
// the scan go on from the next sample. Peaks are appended to `out` in order.
void Find_Stack_Peaks(const float* stack, int count, float threshold, float snr_min, int k1, int k2,
                      std::vector<Stack_Peak>& out);

// Detections closer than this (s) are one event.
inline constexpr float kMerge_Seconds = 5.0f;

// Whether two origins `apart` samples apart at the sample interval `delta`
// are closer than kMerge_Seconds: decided on whole samples, so that two
// detections 5.0 s apart are two wherever a chunk starts (seconds from a
// chunk's start held in floats round either way of 5 s).
bool Within_Merge_Distance(long long apart, double delta);

// Files a candidate in the chunk's table: the first record within 5 s of its
// fTime takes it when its fCC is higher, else the candidate is appended.
// With `origins` (each record's origin sample) and a positive `delta`, a
// record is within 5 s of the candidate's `origin` by Within_Merge_Distance;
// the caller keeps `origins` beside the table. Returns the index of the
// record concerned; *changed tells whether it was written.
int Record_Detection(std::vector<DetectedEvent>& events, const DetectedEvent& candidate, bool* changed,
                     const std::vector<int>* origins = nullptr, int origin = 0, double delta = 0.0);

// Merge across templates: a record within 5 s of a later-compared record with
// a higher fCC (or an equal one filed before it) receives that record's
// fields and the other is marked removed (nTemplate −1). Returns the number removed. `origins`, when given, holds
// each record's origin sample and moves with the fields; with a positive
// `delta` too, records are within 5 s by their origins (Within_Merge_Distance).
int Merge_Across_Templates(std::vector<DetectedEvent>& events, std::vector<int>* origins = nullptr, double delta = 0.0);

// Magnitude from amplitude ratios (continuous peak·descale / template peak):
// log10 of their median plus `magnitude_base`. Ratios that are not positive and
// finite are left out. Returns false, m untouched, when none remains.
bool Magnitude_From_Ratios(std::vector<float>& ratios, float magnitude_base, float& m);

// Detection threshold of a template with `stations` stations.
float Detection_Threshold(const Scan_Settings& settings, int stations);

// A template is scanned unless it has fewer than 2 stations and fewer than 2 pairs.
bool Template_Scannable(const Scan_Template& t);
