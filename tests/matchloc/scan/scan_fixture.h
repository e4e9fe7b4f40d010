// Synthetic scan inputs with planted events, for the scan kernels' tests and
// benchmarks: stations around a template event, straight rays worked out
// here and not by the earth library, a waveform per station, noise, and the
// kernels' template records and continuous channels built from them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

#include "matchloc/scan/scan_types.h"

namespace scan_fixture {

struct Station {
    double x, y;  // km east, north
};

// `count` stations on a spiral from r_in to r_out km around the epicentre,
// turning by 0.382 of a circle from one to the next.
inline std::vector<Station> Spiral_Stations(int count, double r_in, double r_out)
{
    std::vector<Station> s;
    for (int k = 0; k < count; ++k) {
        const double r = r_in + (r_out - r_in) * k / std::max(count - 1, 1), a = 2.0 * std::numbers::pi * k * 0.382;
        s.push_back({r * std::sin(a), r * std::cos(a)});
    }
    return s;
}

// Draws of one linear congruential stream.
struct Lcg {
    unsigned s;
    double Next()  // uniform in [−1, 1)
    {
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) / 8388608.0 - 1.0;
    }
};

// A homogeneous medium: P at vp km/s, the template event `depth` km under
// the map origin.
struct Medium {
    double vp = 6.0;
    double depth = 8.0;
    // Travel times to the first order in the offset, the model the scan
    // stacks with (an event exactly at a grid node then stacks to one
    // there); else the straight ray's own.
    bool linear = false;

    double Time(const Station& s, double dx, double dy, double dz) const
    {
        if (linear) {
            const double epi = std::hypot(s.x, s.y), hypo = std::hypot(epi, depth);
            const double dr = -(dx * s.x + dy * s.y) / epi;  // change of the epicentral distance
            return hypo / vp + (epi * dr + depth * dz) / (vp * hypo);
        }
        const double ez = depth + dz;
        return std::sqrt((s.x - dx) * (s.x - dx) + (s.y - dy) * (s.y - dy) + ez * ez) / vp;
    }
    double Dtdr(const Station& s) const
    {
        const double epi = std::hypot(s.x, s.y);
        return epi / (vp * std::hypot(epi, depth));
    }
    double Dtdz(const Station& s) const { return depth / (vp * std::hypot(std::hypot(s.x, s.y), depth)); }
};

// A waveform tau s after its onset: `count` tones of random frequency in
// f_low .. f_low + 2·f_half_span and random phase under a sharp rise and a
// decay, so its correlation with itself shifted by a second or more is small.
// Each tone draws its frequency, then its phase π·(draw + phase_shift), from
// Lcg{seed}.
struct Tones {
    struct Shape {
        int count = 40;
        double f_low = 1.5, f_half_span = 3.25;
        double phase_shift = 1.0;
        double rise = 0.05, decay = 0.7;  // s
    };
    std::vector<double> f, phase;
    Shape shape;

    Tones(const Shape& sh, unsigned seed) : shape(sh)
    {
        Lcg r{seed};
        for (int i = 0; i < sh.count; ++i) {
            f.push_back(sh.f_low + sh.f_half_span * (r.Next() + 1.0));
            phase.push_back(std::numbers::pi * (r.Next() + sh.phase_shift));
        }
    }
    double operator()(double tau) const
    {
        if (tau <= 0.0) return 0.0;
        double s = 0.0;
        for (std::size_t i = 0; i < f.size(); ++i) s += std::sin(2.0 * std::numbers::pi * f[i] * tau + phase[i]);
        return (1.0 - std::exp(-tau / shape.rise)) * std::exp(-tau / shape.decay) * s /
               std::sqrt(static_cast<double>(f.size()) / 2.0);
    }
};

// A waveform per template and station: Tones of `shape` seeded by
// 1000·t + k + 1, for Spec::wave.
inline std::function<double(int, int, double)> Tones_Wave(int templates, int stations, const Tones::Shape& shape = {})
{
    std::vector<Tones> tones;
    for (int t = 0; t < templates; ++t)
        for (int k = 0; k < stations; ++k) tones.emplace_back(shape, static_cast<unsigned>(1000 * t + k + 1));
    return [tones, stations](int t, int k, double tau) { return tones[static_cast<std::size_t>(t * stations + k)](tau); };
}

struct Planted {
    double origin;      // s from sample 0
    double dx, dy, dz;  // km from the template hypocentre
    double amplitude;   // relative to the template
};

// What to build.
struct Spec {
    std::vector<Station> stations;
    Medium medium;
    double delta = 0.01;
    double before = 1.0, after = 3.0;  // template window around the pick, s
    int templates = 1;
    bool rotate = false;      // template c pairs station (i + c) mod S as its pair i
    int components = 1;       // pairs per station: pair p at station p mod S
    std::optional<float> magnitude;  // the templates' own, when they have one
    // Waveform of template `t` at station k, tau s after the onset (0 before it).
    std::function<double(int t, int k, double tau)> wave;
    double noise = 0.05;      // noise amplitude: noise·Lcg draws, station after station
    unsigned noise_seed = 12345;
    int lead = 0;             // a planted event starts this many samples before its arrival's
    int planted_samples = 600;
};

// The scan inputs of `seconds` of data at every station (channel k is
// station k) with `events` of template 0 planted, and the settings' delta
// and window filled in. Copies keep channels on their own data.
struct Scan_Inputs {
    Spec spec;
    std::vector<std::vector<float>> data;
    std::vector<Continuous_Channel> channels;
    std::vector<Scan_Template> templates;
    Scan_Settings settings;

    Scan_Inputs(Spec s, double seconds, const std::vector<Planted>& events = {}, bool quiet = false)
        : spec(std::move(s))
    {
        const int n = static_cast<int>(seconds / spec.delta);
        const int S = static_cast<int>(spec.stations.size());
        Lcg noise{spec.noise_seed};
        data.assign(static_cast<std::size_t>(S), std::vector<float>(static_cast<std::size_t>(n)));
        for (auto& x : data)
            for (float& v : x) v = quiet ? 0.0f : static_cast<float>(spec.noise * noise.Next());
        for (int c = 0; c < spec.templates; ++c) templates.push_back(Template_Of(c));
        for (const Planted& e : events) Plant(e, 0);
        Point_Channels();
        settings.delta = spec.delta;
        settings.window = static_cast<int>((spec.before + spec.after) / spec.delta);
    }
    Scan_Inputs(const Scan_Inputs& o) : spec(o.spec), data(o.data), templates(o.templates), settings(o.settings)
    {
        Point_Channels();
    }
    Scan_Inputs& operator=(const Scan_Inputs&) = delete;

    // Adds an event with template t's waveforms.
    void Plant(const Planted& e, int t)
    {
        const int n = data.empty() ? 0 : static_cast<int>(data[0].size());
        for (std::size_t k = 0; k < data.size(); ++k) {
            const double arrival = e.origin + spec.medium.Time(spec.stations[k], e.dx, e.dy, e.dz);
            const int from = std::max(0, static_cast<int>(arrival / spec.delta) - spec.lead);
            const int to = std::min(n, from + spec.planted_samples);
            for (int m = from; m < to; ++m)
                data[k][static_cast<std::size_t>(m)] +=
                    static_cast<float>(e.amplitude * spec.wave(t, static_cast<int>(k), m * spec.delta - arrival));
        }
    }

private:
    void Point_Channels()
    {
        channels.clear();
        for (const auto& x : data) channels.push_back({x.data(), static_cast<int>(x.size()), 1.0f, {}});
    }

    Scan_Template Template_Of(int c) const
    {
        const int S = static_cast<int>(spec.stations.size());
        const int F = static_cast<int>((spec.before + spec.after) / spec.delta);
        Scan_Template t;
        t.stations = S;
        if (spec.magnitude) {
            t.has_magnitude = true;
            t.magnitude = *spec.magnitude;
        }
        for (int i = 0; i < S * spec.components; ++i) {
            const int k = (i + (spec.rotate ? c : 0)) % S;
            const Station& s = spec.stations[static_cast<std::size_t>(k)];
            Template_Channel ch;
            const double pick = spec.medium.Time(s, 0.0, 0.0, 0.0);
            const int st = static_cast<int>(std::floor((pick - spec.before) / spec.delta + 0.5));
            ch.window_start = static_cast<float>(st * spec.delta);
            for (int j = 0; j < F; ++j) ch.window.push_back(static_cast<float>(spec.wave(c, k, (st + j) * spec.delta - pick)));
            for (float v : ch.window) ch.peak_amplitude = std::max(ch.peak_amplitude, std::fabs(v));
            ch.dtdr = static_cast<float>(spec.medium.Dtdr(s));
            ch.dtdz = static_cast<float>(spec.medium.Dtdz(s));
            ch.azimuth = static_cast<float>(std::atan2(s.x, s.y) * 180.0 / std::numbers::pi);
            ch.continuous = k;
            t.channels.push_back(std::move(ch));
        }
        return t;
    }
};

}  // namespace scan_fixture
