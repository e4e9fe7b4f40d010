#include "matchloc/loading/added_traces.h"

std::set<const ZQ_WaveTrace*> Held_Traces(const ZQ_WaveData* data)
{
    std::set<const ZQ_WaveTrace*> held;
    for (int i = 0; data && i < data->GetTraceCount(); ++i) held.insert(data->GetTrace(i));
    return held;
}

std::vector<ZQ_WaveTrace*> Added_Traces(const ZQ_WaveData& data, const std::set<const ZQ_WaveTrace*>& held)
{
    std::vector<ZQ_WaveTrace*> added;
    for (int i = 0; i < data.GetTraceCount(); ++i)
        if (!held.count(data.GetTrace(i))) added.push_back(data.GetTrace(i));
    return added;
}

void Remove_Traces(ZQ_WaveData& data, std::span<ZQ_WaveTrace* const> traces)
{
    const std::set<const ZQ_WaveTrace*> gone(traces.begin(), traces.end());
    for (int i = data.GetTraceCount() - 1; i >= 0; --i)
        if (gone.count(data.GetTrace(i))) data.RemoveTrace(i);
}
