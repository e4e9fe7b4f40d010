#include "wavedata/bridged_stretch.h"

#include <algorithm>

bool Bridged_Stretch(const std::vector<std::pair<int, int>>& spans, std::size_t i, int count)
{
    if (i >= spans.size()) return false;
    const auto [first, end] = spans[i];
    if (end - first > kBridged_Samples || first <= 0 || end >= count) return false;
    const long long from = static_cast<long long>(first) - kBridged_Reach,
                    to = static_cast<long long>(end) + kBridged_Reach;
    // The stretches either side, nearest first, until the sum is past the
    // limit or they lie beyond the reach: a few steps at most.
    long long missing = end - first;
    for (std::size_t k = i; k > 0 && missing <= kBridged_Samples && spans[k - 1].second > from; --k)
        missing += spans[k - 1].second - std::max<long long>(spans[k - 1].first, from);
    for (std::size_t k = i + 1; k < spans.size() && missing <= kBridged_Samples && spans[k].first < to; ++k)
        missing += std::min<long long>(spans[k].second, to) - spans[k].first;
    return missing <= kBridged_Samples;
}
