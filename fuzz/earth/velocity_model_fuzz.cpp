// Reads arbitrary bytes as a velocity-model file and asks the model for travel
// times between depths and distances taken from the same bytes. Every call
// must end; a failure must name the file; a time found must be a time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "earth/earth_layehs.h"
#include "earth/layered_tt.h"
#include "earth/travel_time.h"
#include "fuzz/support/memory_file.h"

namespace {

// A small generator seeded by the input, so that each input always asks the
// same questions.
struct Draw {
    std::uint64_t state;
    std::uint64_t Next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

// A depth on a boundary, just beside one, inside the model or far off it.
double Pick_Depth(Draw& d, const std::vector<double>& top)
{
    const double t = top[static_cast<std::size_t>(d.Below(static_cast<int>(top.size())))];
    switch (d.Below(5)) {
    case 0: return t;
    case 1: return t + (d.Unit() - 0.5) * 0.2;
    case 2: return 0;
    case 3: return d.Unit() * (top.back() + 10);
    default: return std::ldexp(d.Unit() - 0.25, d.Below(140));
    }
}

double Pick_Distance(Draw& d)
{
    switch (d.Below(4)) {
    case 0: return 0;
    case 1: return d.Unit() * 400;
    case 2: return d.Unit() * 1e-3;
    default: return std::ldexp(d.Unit(), d.Below(128));
    }
}

// Relative error left in the distance of a shot ray: near grazing, a ray
// parameter p within w of a layer's slowness u resolves its distance only to
// about u·2^-53/w.
double Shooting_Error(double p, const std::vector<double>& u)
{
    double worst = 0;
    for (double s : u)
        if (s > p) worst = std::fmax(worst, s / (s - p));
    return worst * 0x1p-50;
}

// No path is faster than the straight line at the fastest velocity; the
// shooting may stop 1e-4 km short. `rise` is the depth difference.
void Check_Time(double time, double angle, double p, double eta, double dist, double rise,
                const std::vector<double>& u)
{
    if (!std::isfinite(time) || time < 0 || !std::isfinite(p) || !std::isfinite(eta)) std::abort();
    if (!(angle >= 0 && angle <= 180)) std::abort();
    double umin = u[0];
    for (double s : u) umin = std::fmin(umin, s);
    const double floor = (std::hypot(dist, rise) * (1 - 1e-9 - Shooting_Error(p, u)) - 1e-4) * umin;
    if (std::isfinite(floor) && time < floor) std::abort();
}

// The source depth GetTime uses: 0.1 km above a top within 0.1 km of it.
float Used_Source_Depth(float zs, const std::vector<double>& top)
{
    for (double t : top)
        if (std::fabs(t - zs) < 0.1) zs = static_cast<float>(t - 0.1);
    return zs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Inputs without a layer-count line get one, so that most inputs reach the
    // layers: the first byte chooses the format and the count.
    std::string text = bytes;
    if (bytes.find("yers=") == std::string::npos && size > 0) {
        const unsigned first = data[0];
        text = "number of layers=" + std::to_string(first % 16 + 1) + " format=" + std::to_string(first / 128 + 1) +
               "\n" + bytes.substr(1);
    }
    const Memory_File file(text.data(), text.size());
    const std::string& path = file.Path();

    ZQ_Earth_LayEHS model(320000, 320000);
    std::string error;
    if (!model.LoadModel(path, &error)) {
        // A quoted line is cut to 100 bytes, each escaped in at most 4 characters.
        if (error.find(path) == std::string::npos || error.size() > path.size() + 600) std::abort();
        return 0;
    }
    ZQ_LayeredTT tt;
    if (!tt.SetModel(&model)) return 0;

    const ZQ_EarthLayer* layers = model.GetLayers();
    const int count = model.GetLayerCount() + 1;
    std::vector<double> top, slow_p, slow_s;
    for (int i = 0; i < count; ++i) {
        top.push_back(layers[i].top_depth);
        slow_p.push_back(1 / layers[i].vp);
        slow_s.push_back(1 / layers[i].vs);
    }

    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
    Draw draw{hash};
    for (int question = 0; question < 3; ++question) {
        const double zs = Pick_Depth(draw, top), zr = draw.Below(2) ? 0 : Pick_Depth(draw, top);
        const double dist = Pick_Distance(draw);
        // As a detection run asks: one object per source depth.
        ZQ_LayeredTT at_depth;
        at_depth.SetModel(&model);
        at_depth.SetDepths(static_cast<float>(zs), static_cast<float>(zr));
        for (int phase : {1, 2}) {
            const std::vector<double>& u = phase == 1 ? slow_p : slow_s;
            double time = -1, angle = -1, p = 0, eta = 0;
            if (at_depth.GetTime(static_cast<float>(zs), static_cast<float>(zr), static_cast<float>(dist), phase,
                                 &time, &angle, &p, &eta))
                Check_Time(time, angle, p, eta, static_cast<float>(dist),
                           double{Used_Source_Depth(static_cast<float>(zs), top)} - double{static_cast<float>(zr)}, u);
            else if (at_depth.Error().empty())
                std::abort();

            // The ray functions themselves, with the points exactly where drawn.
            std::vector<double> t2 = top, p2 = slow_p, s2 = slow_s;
            int err = 0, layer = 0;
            angle = -1;
            time = Travel_Time_Min(dist, zs, zr, phase, t2.data(), p2.data(), s2.data(), count, &err, &layer, &angle,
                                   &p, &eta, nullptr);
            if (t2 != top || p2 != slow_p || s2 != slow_s) std::abort();
            if (err) {
                if (time != kNoRayTime) std::abort();
            } else {
                Check_Time(time, angle, p, eta, dist, zs - zr, u);
            }
        }
    }
    return 0;
}
