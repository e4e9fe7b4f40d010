// Synthetic stations and waveforms of the full-grid scan tests: the scan
// fixture's model with the full-grid numbers.
#pragma once

#include <iterator>
#include <vector>

#include "tests/matchloc/scan/scan_fixture.h"

namespace full_grid_test {

using scan_fixture::Lcg;
using scan_fixture::Planted;
using scan_fixture::Station;

// The template event 6 km deep under the map origin, P at 6 km/s, stations
// around it.
inline constexpr double kVp = 6.0;
inline constexpr double kDepth = 6.0;
inline constexpr double kDelta = 0.01;
inline constexpr double kT0 = 2458485.25;  // Julian date of sample 0
inline constexpr double kBefore = 0.5, kAfter = 2.0;

inline const Station kStations[] = {{0.0, 5.0}, {6.0, 3.0}, {8.0, -6.0}, {-1.0, -9.0}, {-7.0, -2.0}, {-4.0, 7.0}};

// Travel times to the first order in the offset, the model the scan stacks
// with: an event exactly at a grid node then stacks to one there.
inline constexpr scan_fixture::Medium kMedium{kVp, kDepth, true};

inline double Linear_Time(const Station& s, double dx, double dy, double dz) { return kMedium.Time(s, dx, dy, dz); }

// A station's waveform tau s after its onset: tones under a decaying envelope,
// different at every station so only the right alignment stacks up.
inline double Wave(int station, double tau)
{
    static const std::vector<scan_fixture::Tones> tones = [] {
        std::vector<scan_fixture::Tones> t;
        for (int k = 0; k < static_cast<int>(std::size(kStations)); ++k)
            t.emplace_back(scan_fixture::Tones::Shape{30, 2.0, 3.0, 0.0, 0.03, 0.6}, 77u + static_cast<unsigned>(k));
        return t;
    }();
    return tones[static_cast<std::size_t>(station)](tau);
}

// Scan inputs of these stations: `copies` templates of the same event, their
// pairs in rotated order, noise from Lcg{seed}.
inline scan_fixture::Spec Full_Grid_Spec(int copies, unsigned seed)
{
    scan_fixture::Spec s;
    s.stations.assign(std::begin(kStations), std::end(kStations));
    s.medium = kMedium;
    s.delta = kDelta;
    s.before = kBefore;
    s.after = kAfter;
    s.templates = copies;
    s.rotate = true;
    s.wave = [](int, int k, double tau) { return Wave(k, tau); };
    s.noise_seed = seed;
    s.planted_samples = static_cast<int>(6.0 / kDelta);
    return s;
}

}  // namespace full_grid_test
