#include "matchloc/scan/offset_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "matchloc/scan/float_lanes.h"
#include "signal/sorting.h"

namespace {

// Stack positions summed together (a multiple of the vector width).
constexpr int kStack_Lanes = 16;

}  // namespace

std::vector<Grid_Offset> Coarse_Grid(float R_H, float R_V)
{
    const float step_h = R_H / 2.0f, step_v = R_V / 2.0f;
    std::vector<Grid_Offset> nodes;
    nodes.reserve(125);
    for (int ix = -2; ix <= 2; ++ix)
        for (int iy = -2; iy <= 2; ++iy)
            for (int iz = -2; iz <= 2; ++iz)
                nodes.push_back({static_cast<float>(ix) * step_h, static_cast<float>(iy) * step_h,
                                 static_cast<float>(iz) * step_v});
    return nodes;
}

std::vector<Grid_Offset> Fine_Grid(float R_H, float R_V, int Grid_num_H, int Grid_num_V)
{
    std::vector<Grid_Offset> nodes;
    if (Grid_num_H < 1 || Grid_num_V < 1) return nodes;
    const float step_h = R_H / static_cast<float>(Grid_num_H), step_v = R_V / static_cast<float>(Grid_num_V);
    const std::size_t side_h = 2 * static_cast<std::size_t>(Grid_num_H) + 1;
    nodes.reserve(side_h * side_h * (2 * static_cast<std::size_t>(Grid_num_V) + 1));
    for (int ix = -Grid_num_H; ix <= Grid_num_H; ++ix)
        for (int iy = -Grid_num_H; iy <= Grid_num_H; ++iy)
            for (int iz = -Grid_num_V; iz <= Grid_num_V; ++iz)
                if (ix != 0 || iy != 0 || iz != 0)
                    nodes.push_back({static_cast<float>(ix) * step_h, static_cast<float>(iy) * step_h,
                                     static_cast<float>(iz) * step_v});
    return nodes;
}

Azimuth_Terms Azimuth_Terms_Of(const Template_Channel& ch)
{
    const float az = ch.azimuth * std::numbers::pi_v<float> / 180.0f;
    return {std::sin(az), std::cos(az)};
}

namespace {

constexpr double kShift_Limit = 1073741824.0;  // 2^30 samples

inline float Time_Change(const Template_Channel& ch, const Azimuth_Terms& az, const Grid_Offset& offset)
{
    const float dr = -(offset.dX * az.sin_az + offset.dY * az.cos_az);
    return ch.dtdr * dr + ch.dtdz * offset.dZ;
}

inline int Shift(const Template_Channel& ch, const Azimuth_Terms& az, const Grid_Offset& offset, double delta)
{
    const double t = static_cast<double>(ch.window_start) + Time_Change(ch, az, offset);
    // floor without a library call (the fine grid takes a million of
    // these); exact for every value an int holds.
    // Times from a damaged template header can be anything: beyond +-2^30
    // samples (NaN included) the shift is held there, and the span of such
    // shifts leaves the scan no chunk rather than overflowing an int.
    double x = t / delta + 0.5;
    if (!(std::fabs(x) < kShift_Limit)) x = std::signbit(x) ? -kShift_Limit : kShift_Limit;
    const int i = static_cast<int>(x);
    return static_cast<double>(i) > x ? i - 1 : i;
}

}  // namespace

float Travel_Time_Change(const Template_Channel& ch, const Azimuth_Terms& az, const Grid_Offset& offset)
{
    return Time_Change(ch, az, offset);
}

float Travel_Time_Change(const Template_Channel& ch, const Grid_Offset& offset)
{
    return Time_Change(ch, Azimuth_Terms_Of(ch), offset);
}

int Travel_Shift(const Template_Channel& ch, const Azimuth_Terms& az, const Grid_Offset& offset, double delta)
{
    return Shift(ch, az, offset, delta);
}

int Travel_Shift(const Template_Channel& ch, const Grid_Offset& offset, double delta)
{
    return Shift(ch, Azimuth_Terms_Of(ch), offset, delta);
}

void Travel_Shifts(const Template_Channel& ch, const Grid_Offset* offsets, int count, double delta, int base, int* out,
                   int stride)
{
    const Azimuth_Terms az = Azimuth_Terms_Of(ch);
    for (int k = 0; k < count; ++k)
        out[static_cast<std::size_t>(k) * static_cast<std::size_t>(stride)] = Shift(ch, az, offsets[k], delta) - base;
}

void Shift_Range(const std::vector<Scan_Template>& templates, const Scan_Settings& settings, int& lo, int& hi)
{
    lo = 1;
    hi = 0;
    // Shifts are linear in the offset before rounding, so the grid corners
    // bound them; both grids' corners are taken as each grid computes them.
    std::vector<Grid_Offset> corners;
    const float ch = 2.0f * (settings.R_H / 2.0f), cv = 2.0f * (settings.R_V / 2.0f);
    const float fh = settings.Grid_num_H >= 1
                         ? static_cast<float>(settings.Grid_num_H) * (settings.R_H / static_cast<float>(settings.Grid_num_H))
                         : ch;
    const float fv = settings.Grid_num_V >= 1
                         ? static_cast<float>(settings.Grid_num_V) * (settings.R_V / static_cast<float>(settings.Grid_num_V))
                         : cv;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                corners.push_back({sx * ch, sy * ch, sz * cv});
                corners.push_back({sx * fh, sy * fh, sz * fv});
            }
    corners.push_back({});
    bool any = false;
    for (const Scan_Template& t : templates)
        for (const Template_Channel& c : t.channels)
            for (const Grid_Offset& o : corners) {
                const int s = Travel_Shift(c, o, settings.delta);
                if (!any || s < lo) lo = s;
                if (!any || s > hi) hi = s;
                any = true;
            }
    if (any) {
        --lo;
        ++hi;
    }
}

void Stack_Rows(const float* const* rows, const int* first, int pairs, int count, float weight, float* stack)
{
    // Sixteen positions summed in registers, each in pair order as the
    // one-position loop would.
    static_assert(kStack_Lanes == 16);
    const Float_Lanes w = {weight, weight, weight, weight};
    int q = 0;
    for (; q + kStack_Lanes <= count; q += kStack_Lanes) {
        Float_Lanes a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (int p = 0; p < pairs; ++p) {
            const float* r = rows[p] + first[p] + q;
            a0 += Load_Lanes(r);
            a1 += Load_Lanes(r + 4);
            a2 += Load_Lanes(r + 8);
            a3 += Load_Lanes(r + 12);
        }
        Store_Lanes(stack + q, a0 * w);
        Store_Lanes(stack + q + 4, a1 * w);
        Store_Lanes(stack + q + 8, a2 * w);
        Store_Lanes(stack + q + 12, a3 * w);
    }
    for (; q < count; ++q) {
        float acc = 0.0f;
        for (int p = 0; p < pairs; ++p) acc += rows[p][first[p] + q];
        stack[q] = acc * weight;
    }
}

void Stack_Recorded_Rows(const float* const* rows, const float* const* valid, const int* first, int pairs, int count,
                         float* stack, float* counts)
{
    Stack_Rows(rows, first, pairs, count, 1.0f, stack);
    Stack_Rows(valid, first, pairs, count, 1.0f, counts);
    for (int q = 0; q < count; ++q) stack[q] = counts[q] > 0.0f ? stack[q] * (1.0f / counts[q]) : 0.0f;
}

float Mean_Abs(int first, int last, const float* x)
{
    if (last < first) return 0.0f;
    float s = 0.0f;
    for (int i = first; i <= last; ++i) s += std::fabs(x[i]);
    return s / static_cast<float>(last - first + 1);
}

void Stack_SNR(const float* stack, int count, int j, int k1, int k2, float snr_min, float& snr1, float& snr2)
{
    auto ratio = [&](int a, int b) {
        const float noise = Mean_Abs(a, b, stack);
        return noise > 0.0f ? stack[j] / noise : 0.0f;
    };
    snr1 = j - k2 - k1 < 0 ? snr_min : ratio(j - k2 - k1, j - k1);
    snr2 = j + k2 + k1 >= count ? snr_min : ratio(j + k1, j + k2 + k1);
}

void Find_Stack_Peaks(const float* stack, int count, float threshold, float snr_min, int k1, int k2,
                      std::vector<Stack_Peak>& out)
{
    int j = 0;
    while (j < count) {
        if (!(stack[j] > threshold)) {
            ++j;
            continue;
        }
        while (j + 1 < count && stack[j] < stack[j + 1]) ++j;
        Stack_Peak peak;
        peak.position = j;
        peak.value = stack[j];
        Stack_SNR(stack, count, j, k1, k2, snr_min, peak.snr1, peak.snr2);
        if (peak.snr1 < snr_min || peak.snr2 < snr_min) {
            ++j;
            continue;
        }
        out.push_back(peak);
        while (j < count && stack[j] >= threshold) ++j;
        ++j;
    }
}

bool Within_Merge_Distance(long long apart, double delta)
{
    // An interval read from a float header is off by up to 6e-8 of itself:
    // 500 samples of 0.01 s are 5 s apart, not closer.
    return static_cast<double>(std::llabs(apart)) * delta < kMerge_Seconds * (1.0 - 1e-6);
}

namespace {

// Whether record i of a table lies within 5 s of another detection (a
// candidate or a record, its origin sample `other_origin`): by origin
// samples where they are given, else by fTime.
struct Merge_Rule {
    const std::vector<DetectedEvent>& events;
    const std::vector<int>* origins;
    double delta;
    bool By_Samples() const { return origins && delta > 0.0; }
    bool Near(std::size_t i, const DetectedEvent& other, int other_origin) const
    {
        if (By_Samples())
            return Within_Merge_Distance(static_cast<long long>((*origins)[i]) - other_origin, delta);
        return std::fabs(events[i].fTime - other.fTime) < kMerge_Seconds;
    }
};

}  // namespace

int Record_Detection(std::vector<DetectedEvent>& events, const DetectedEvent& candidate, bool* changed,
                     const std::vector<int>* origins, int origin, double delta)
{
    const Merge_Rule rule{events, origins, delta};
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (rule.Near(i, candidate, origin)) {
            const bool higher = candidate.fCC > events[i].fCC;
            if (higher) events[i] = candidate;
            if (changed) *changed = higher;
            return static_cast<int>(i);
        }
    }
    events.push_back(candidate);
    if (changed) *changed = true;
    return static_cast<int>(events.size() - 1);
}

int Merge_Across_Templates(std::vector<DetectedEvent>& events, std::vector<int>* origins, double delta)
{
    const Merge_Rule rule{events, origins, delta};
    int removed = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        DetectedEvent& e = events[i];
        if (e.nTemplate == -1) continue;
        for (std::size_t j = 0; j < events.size(); ++j) {
            DetectedEvent& q = events[j];
            if (q.nTemplate == -1 || j == i) continue;
            // Of two equal records (one event that two records came to
            // hold), the earlier one is kept.
            const bool stronger = e.fCC < q.fCC || (e.fCC == q.fCC && j < i);
            if (stronger && rule.Near(i, q, origins ? (*origins)[j] : 0)) {
                e = q;
                if (origins) (*origins)[i] = (*origins)[j];
                q.nTemplate = -1;
                ++removed;
            }
        }
    }
    return removed;
}

bool Magnitude_From_Ratios(std::vector<float>& ratios, float magnitude_base, float& m)
{
    auto bad = [](float r) { return !(r > 0.0f) || !std::isfinite(r); };
    ratios.erase(std::remove_if(ratios.begin(), ratios.end(), bad), ratios.end());
    if (ratios.empty()) return false;
    const float mag = std::log10(Median_Float(ratios.data(), static_cast<int>(ratios.size()))) + magnitude_base;
    if (!std::isfinite(mag)) return false;
    m = mag;
    return true;
}

float Detection_Threshold(const Scan_Settings& settings, int stations)
{
    if (stations >= 3) return settings.CCmi_3sta;
    if (stations == 2) return settings.CCmi_2sta;
    return settings.CCmi_1sta;
}

bool Template_Scannable(const Scan_Template& t)
{
    return !(t.stations < 2 && t.channels.size() < 2);
}
