// Synthetic stations and waveforms of the full-grid scan tests.
#pragma once

#include <cmath>
#include <iterator>
#include <numbers>

namespace full_grid_test {

// Straight rays in a homogeneous medium (P at 6 km/s), worked out here: the
// template event 6 km deep under the map origin, stations around it.
inline constexpr double kVp = 6.0;
inline constexpr double kDepth = 6.0;
inline constexpr double kDelta = 0.01;
inline constexpr double kT0 = 2458485.25;  // Julian date of sample 0
inline constexpr double kBefore = 0.5, kAfter = 2.0;

struct Station {
    double x, y;  // km east, north
};
inline const Station kStations[] = {{0.0, 5.0}, {6.0, 3.0}, {8.0, -6.0}, {-1.0, -9.0}, {-7.0, -2.0}, {-4.0, 7.0}};

// The travel time to the first order in the offset, the model the scan
// stacks with: an event exactly at a grid node then stacks to one there.
inline double Linear_Time(const Station& s, double dx, double dy, double dz)
{
    const double epi = std::hypot(s.x, s.y), hypo = std::hypot(epi, kDepth);
    const double dr = -(dx * s.x + dy * s.y) / epi;  // change of the epicentral distance
    return hypo / kVp + (epi * dr + kDepth * dz) / (kVp * hypo);
}

struct Lcg {
    unsigned s;
    double Next()  // uniform in [−1, 1)
    {
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) / 8388608.0 - 1.0;
    }
};

// A station's waveform tau s after its onset: tones under a decaying envelope,
// different at every station so only the right alignment stacks up.
inline double Wave(int station, double tau)
{
    if (tau <= 0.0) return 0.0;
    Lcg r{static_cast<unsigned>(77 + station)};
    double s = 0.0;
    for (int i = 0; i < 30; ++i) {
        const double f = 2.0 + 3.0 * (r.Next() + 1.0), ph = std::numbers::pi * r.Next();
        s += std::sin(2.0 * std::numbers::pi * f * tau + ph);
    }
    return (1.0 - std::exp(-tau / 0.03)) * std::exp(-tau / 0.6) * s / std::sqrt(15.0);
}

struct Planted {
    double origin;      // s from sample 0
    double dx, dy, dz;  // km from the template hypocentre
    double amplitude;
};

}  // namespace full_grid_test
