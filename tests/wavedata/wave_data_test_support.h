// Building small containers for the container tests.
#pragma once

#include "wavedata/wave_data.h"

#include <numeric>
#include <string>
#include <vector>

// Adds a trace holding `values` with channel code `channel`, pointing to
// `station` (may be null).
inline ZQ_WaveTrace* Add_Trace(ZQ_WaveData& data, const std::vector<float>& values,
                               const std::string& channel = "BHZ", CStationObj* station = nullptr,
                               double interval = 0.01)
{
    auto t = std::make_unique<ZQ_WaveTrace>(static_cast<int>(values.size()));
    std::copy(values.begin(), values.end(), t->GetData());
    t->GetTraceHeader().channel = channel;
    t->GetTraceHeader().SAMPLE_INTERVAL = interval;
    t->SetStation(station);
    return data.AddTrace(std::move(t));
}

inline std::vector<float> Ramp_Values(int n, float start = 0)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), start);
    return v;
}

inline std::vector<float> Samples_Of(const ZQ_WaveTrace& t)
{
    return std::vector<float>(t.GetData(), t.GetData() + t.GetSampleCount());
}

// A SAC copy with the given time axis.
inline void Give_Sac(ZQ_WaveTrace& t, float b, float e)
{
    SacHeader sac;
    ZQ_WaveData::MakeSacHeader(&sac, static_cast<float>(t.GetSampleInterval()), t.GetSampleCount(), b);
    sac.e = e;
    t.SetSacHeader(&sac);
    t.GetTraceHeader().DELAY = b;
}
