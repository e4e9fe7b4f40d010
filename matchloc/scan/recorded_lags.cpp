#include "matchloc/scan/recorded_lags.h"

#include <algorithm>

namespace {

using Span_At = std::span<const Sample_Span>::iterator;

// The first unrecorded stretch that ends after `at`.
Span_At First_Ending_After(const Continuous_Channel& c, long long at)
{
    return std::upper_bound(c.unrecorded.begin(), c.unrecorded.end(), at,
                            [](long long a, const Sample_Span& s) { return a < s.second; });
}

}  // namespace

bool Window_Recorded(const Continuous_Channel& c, long long first, int window)
{
    const long long end = first + window;
    if (first < 0 || end > c.count) return false;
    Span_At s = First_Ending_After(c, first);
    return s == c.unrecorded.end() || s->first >= end;
}

bool Recorded_Within(const Continuous_Channel& c, long long from, long long to)
{
    from = std::max(from, 0LL);
    to = std::min<long long>(to, c.count);
    for (Span_At s = First_Ending_After(c, from); from < to; ++s) {
        if (s == c.unrecorded.end() || s->first > from) return true;
        from = s->second;
    }
    return false;
}

bool All_Lags_Recorded(const Continuous_Channel& c, int start, int lags, int window, std::vector<float>& out)
{
    if (lags <= 0) return true;
    const long long end = static_cast<long long>(start) + lags - 1 + window;  // past the last window's end
    Span_At s = First_Ending_After(c, start);
    const bool gap = s != c.unrecorded.end() && s->first < end;
    if (!gap && end <= c.count) return true;
    // Lag i is recorded when its window [start + i, start + i + window)
    // meets no stretch and ends within the channel.
    out.assign(static_cast<std::size_t>(lags), 1.0f);
    float* valid = out.data();
    const long long tail = static_cast<long long>(c.count) - window + 1 - start;  // first lag past the end
    if (tail < lags) std::fill(valid + std::max(0LL, tail), valid + lags, 0.0f);
    for (; s != c.unrecorded.end() && s->first < end; ++s) {
        const long long from = std::max(0LL, static_cast<long long>(s->first) - window + 1 - start);
        const long long to = std::min<long long>(lags, static_cast<long long>(s->second) - start);
        if (from < to) std::fill(valid + from, valid + to, 0.0f);
    }
    return false;
}

int Recorded_Pairs(const Scan_Template& t, const std::vector<Continuous_Channel>& channels, long long origin,
                   const Grid_Offset& o, int window, double delta)
{
    int pairs = 0;
    for (const Template_Channel& c : t.channels)
        pairs += Window_Recorded(channels[static_cast<std::size_t>(c.continuous)], origin + Travel_Shift(c, o, delta),
                                 window);
    return pairs;
}

bool Stands_On_Recorded(const Scan_Template& t, const std::vector<Continuous_Channel>& channels, long long origin,
                        const Grid_Offset& o, const Scan_Settings& settings, float value)
{
    Scan_Template part;
    std::vector<int> seen;
    for (const Template_Channel& c : t.channels) {
        if (!Window_Recorded(channels[static_cast<std::size_t>(c.continuous)],
                             origin + Travel_Shift(c, o, settings.delta), settings.window))
            continue;
        part.channels.push_back(c);
        if (c.station < 0 || std::find(seen.begin(), seen.end(), c.station) == seen.end()) ++part.stations;
        if (c.station >= 0) seen.push_back(c.station);
    }
    if (part.channels.size() == t.channels.size()) return true;
    return Template_Scannable(part) && value > Detection_Threshold(settings, part.stations);
}
