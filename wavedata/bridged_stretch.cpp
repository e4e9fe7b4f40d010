#include "wavedata/bridged_stretch.h"

#include <algorithm>

namespace {

// Bridged_Stretch with `missing(k, from, to)` the unrecorded samples that
// stretch k holds in [from, to).
template <class Missing>
bool Bridged(const std::vector<std::pair<int, int>>& spans, std::size_t i, int count, Missing missing_in)
{
    if (i >= spans.size()) return false;
    const auto [first, end] = spans[i];
    if (first <= 0 || end >= count) return false;
    long long missing = missing_in(i, first, end);
    if (missing > kBridged_Samples) return false;
    const long long from = static_cast<long long>(first) - kBridged_Reach,
                    to = static_cast<long long>(end) + kBridged_Reach;
    // The stretches either side, nearest first, until the sum is past the
    // limit or they lie beyond the reach: a few steps at most.
    for (std::size_t k = i; k > 0 && missing <= kBridged_Samples && spans[k - 1].second > from; --k)
        missing += missing_in(k - 1, std::max<long long>(spans[k - 1].first, from), spans[k - 1].second);
    for (std::size_t k = i + 1; k < spans.size() && missing <= kBridged_Samples && spans[k].first < to; ++k)
        missing += missing_in(k, spans[k].first, std::min<long long>(spans[k].second, to));
    return missing <= kBridged_Samples;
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
    return Bridged(spans, i, count, [&](std::size_t k, long long from, long long to) {
        const bool whole = from <= spans[k].first && to >= spans[k].second;
        return whole ? missing[k] : std::min<long long>(missing[k], to - from);
    });
}
