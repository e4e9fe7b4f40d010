#include "wavedata/wave_data.h"

#include <algorithm>
#include <utility>

ZQ_WaveData::ZQ_WaveData() = default;

ZQ_WaveData::~ZQ_WaveData() = default;

int ZQ_WaveData::LoadFile(const std::string&, int) { return 0; }

int ZQ_WaveData::LoadTimeWindow(const std::string&, int, double, float) { return 0; }

int ZQ_WaveData::LoadAroundTime(const std::string&, int, double, float, float) { return 0; }

int ZQ_WaveData::LoadWindowSeries(const std::string&, float*, float*) { return 0; }

std::string ZQ_WaveData::GetFileTypeName() const { return "Waveform File"; }

void ZQ_WaveData::Sync_Count()
{
    header_.trace_count = static_cast<std::int16_t>(std::min<std::size_t>(traces_.size(), 32767));
}

void ZQ_WaveData::Clear(bool keep_stations)
{
    traces_.clear();
    ResetHeader();
    if (!keep_stations) {
        stations_.clear();
        current_station_ = nullptr;
    }
}

void ZQ_WaveData::ResetHeader()
{
    header_.Reset();
    Sync_Count();
}

ZQ_WaveTrace* ZQ_WaveData::AddTrace(std::unique_ptr<ZQ_WaveTrace> trace)
{
    if (!trace) return nullptr;
    trace->SetChannelNumber(static_cast<std::int16_t>(traces_.size()));
    traces_.push_back(std::move(trace));
    Sync_Count();
    return traces_.back().get();
}

CStationObj* ZQ_WaveData::AddStation(std::unique_ptr<CStationObj> station)
{
    if (!station) return nullptr;
    stations_.push_back(std::move(station));
    return stations_.back().get();
}

CStationObj* ZQ_WaveData::FindStation(std::string_view key) const
{
    for (const auto& s : stations_)
        if (s->key == key) return s.get();
    return nullptr;
}

ZQ_WaveTrace* ZQ_WaveData::GetTrace(int i) const
{
    if (i < 0 || i >= GetTraceCount()) return nullptr;
    return traces_[static_cast<std::size_t>(i)].get();
}

float* ZQ_WaveData::GetTraceData(int i) const
{
    ZQ_WaveTrace* t = GetTrace(i);
    return t ? t->GetData() : nullptr;
}

int ZQ_WaveData::GetTraceSampleCount(int i) const
{
    ZQ_WaveTrace* t = GetTrace(i);
    return t ? t->GetSampleCount() : 0;
}

double ZQ_WaveData::GetTraceSampleInterval(int i) const
{
    ZQ_WaveTrace* t = GetTrace(i);
    return t ? t->GetSampleInterval() : 0.0;
}

int ZQ_WaveData::GetBeginSample(int i) const
{
    ZQ_WaveTrace* t = GetTrace(i);
    return t ? t->GetDelaySamples() : 0;
}

int ZQ_WaveData::RemoveTrace(int i)
{
    if (!GetTrace(i)) return 0;
    traces_.erase(traces_.begin() + i);
    Sync_Count();
    ++modification_count;
    return GetTraceCount();
}

int ZQ_WaveData::RemoveMean(int first, int last, int trace)
{
    if (trace < 0) {
        for (auto& t : traces_) t->RemoveMean(first, last);
    } else if (ZQ_WaveTrace* t = GetTrace(trace)) {
        t->RemoveMean(first, last);
    }
    ++modification_count;
    return 1;
}

void ZQ_WaveData::UpdateStats(bool demean, int first)
{
    for (int i = std::max(first, 0); i < GetTraceCount(); ++i) GetTrace(i)->UpdateStats(demean);
}

int ZQ_WaveData::AppendData(const ZQ_WaveData* other)
{
    if (!other || other->GetTraceCount() != GetTraceCount()) return 0;
    bool all = true;
    for (int i = 0; i < GetTraceCount(); ++i) all = GetTrace(i)->Append(other->GetTrace(i)) && all;
    ++modification_count;
    return all ? 1 : 0;
}
