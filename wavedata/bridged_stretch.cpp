#include "wavedata/bridged_stretch.h"

#include <algorithm>

namespace {

// The unrecorded samples from `reach` before stretch i of `spans` to
// `reach` after it, its own included, with `missing(k, from, to)` those
// stretch k holds in [from, to); counted only until the sum is past
// kBridged_Samples.
template <class Missing>
long long Missing_Near(const std::vector<std::pair<int, int>>& spans, std::size_t i, Missing missing_in)
{
    constexpr int reach = kBridged_Reach;
    const auto [first, end] = spans[i];
    long long missing = missing_in(i, first, end);
    const long long from = static_cast<long long>(first) - reach, to = static_cast<long long>(end) + reach;
    // The stretches either side, nearest first, until the sum is past the
    // limit or they lie beyond the reach: a few steps at most.
    for (std::size_t k = i; k > 0 && missing <= kBridged_Samples && spans[k - 1].second > from; --k)
        missing += missing_in(k - 1, std::max<long long>(spans[k - 1].first, from), spans[k - 1].second);
    for (std::size_t k = i + 1; k < spans.size() && missing <= kBridged_Samples && spans[k].first < to; ++k)
        missing += missing_in(k, spans[k].first, std::min<long long>(spans[k].second, to));
    return missing;
}

template <class Missing>
bool Bridged(const std::vector<std::pair<int, int>>& spans, std::size_t i, int count, Missing missing_in)
{
    if (i >= spans.size()) return false;
    if (spans[i].first <= 0 || spans[i].second >= count) return false;
    return Missing_Near(spans, i, missing_in) <= kBridged_Samples;
}

}  // namespace

bool Bridged_Stretch(const std::vector<std::pair<int, int>>& spans, std::size_t i, int count)
{
    return Bridged(spans, i, count, [](std::size_t, long long from, long long to) { return to - from; });
}

bool Bridged_Stretch(const std::vector<std::pair<int, int>>& spans, const std::vector<int>& missing, std::size_t i,
                     int count)
{
    if (missing.size() != spans.size()) return false;
    return Bridged(
        spans, i, count,
        [&](std::size_t k, long long from, long long to) {
            const bool whole = from <= spans[k].first && to >= spans[k].second;
            return whole ? missing[k] : std::min<long long>(missing[k], to - from);
        });
}

Stretch_Verdict Judge_Stretch(const std::vector<std::pair<int, int>>& spans, std::size_t i, int count,
                              const std::vector<bool>& open)
{
    if (i >= spans.size()) return Stretch_Verdict::fill;
    auto is_open = [&](std::size_t k) { return k < open.size() && open[k]; };
    // Past the ends, and under an open stretch, samples may be recorded or
    // not, and a file that overlaps may hold those the stretch lacks.
    const long long from = static_cast<long long>(spans[i].first) - kBridged_Reach,
                    to = static_cast<long long>(spans[i].second) + kBridged_Reach;
    bool unknown = from < 0 || to > count;
    for (std::size_t k = 0; k < spans.size() && !unknown; ++k)
        unknown = is_open(k) && spans[k].second > from && spans[k].first < to;
    if (unknown) return Stretch_Verdict::open;
    return Bridged_Stretch(spans, i, count) ? Stretch_Verdict::bridged : Stretch_Verdict::fill;
}
