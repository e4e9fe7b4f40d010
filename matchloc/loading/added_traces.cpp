#include "matchloc/loading/added_traces.h"

#include <algorithm>
#include <functional>

std::vector<const ZQ_WaveTrace*> Held_Traces(const ZQ_WaveData* data)
{
    std::vector<const ZQ_WaveTrace*> held;
    held.reserve(data ? static_cast<std::size_t>(data->GetTraceCount()) : 0);
    for (int i = 0; data && i < data->GetTraceCount(); ++i) held.push_back(data->GetTrace(i));
    return held;
}

std::vector<ZQ_WaveTrace*> Added_Traces(const ZQ_WaveData& data, const std::vector<const ZQ_WaveTrace*>& held)
{
    std::vector<ZQ_WaveTrace*> added;
    const int count = data.GetTraceCount();
    const auto before = static_cast<int>(held.size());
    // A load that only appended left the held traces where they were.
    int same = 0;
    while (same < before && same < count && data.GetTrace(same) == held[static_cast<std::size_t>(same)]) ++same;
    if (same == before) {
        for (int i = before; i < count; ++i) added.push_back(data.GetTrace(i));
        return added;
    }
    std::vector<const ZQ_WaveTrace*> sorted = held;
    std::sort(sorted.begin(), sorted.end(), std::less<>());
    for (int i = 0; i < count; ++i)
        if (!std::binary_search(sorted.begin(), sorted.end(), data.GetTrace(i), std::less<>()))
            added.push_back(data.GetTrace(i));
    return added;
}

void Remove_Traces(ZQ_WaveData& data, std::span<ZQ_WaveTrace* const> traces)
{
    if (traces.empty()) return;
    const std::set<const ZQ_WaveTrace*> gone(traces.begin(), traces.end());
    for (int i = data.GetTraceCount() - 1; i >= 0; --i)
        if (gone.count(data.GetTrace(i))) data.RemoveTrace(i);
}
