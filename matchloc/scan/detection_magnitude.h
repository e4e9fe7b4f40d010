// The magnitude of one detection, shared by the window and full-grid scans.
#pragma once

#include <vector>

#include "matchloc/scan/offset_grid.h"
#include "matchloc/scan/scan_types.h"

// Sets e.bMag and e.fMag of a detection of template tp whose origin is
// continuous sample `origin` and whose offset is e's (fDX, fDY, fDZ). Pairs
// whose window there lies on fill are left out (when any pair's does not).
// Each pair's ratio is the largest |sample| of its continuous channel over the
// `window` samples from origin + Travel_Shift (clipped to the channel; none
// left gives 0), times the channel's descale, over the pair's peak_amplitude;
// pairs in template order, maxima taken in sample order. Magnitude_From_Ratios
// with the template's magnitude (0 without one) decides; fMag is 0 when it
// finds none.
void Measure_Magnitude(const Scan_Template& tp, const std::vector<Continuous_Channel>& channels, long long origin,
                       int window, double delta, DetectedEvent& e);
