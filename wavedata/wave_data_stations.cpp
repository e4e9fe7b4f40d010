// Trace order and the station list: swapping and grouping traces, station
// summaries, sorting and the current station.
#include "wavedata/component_order.h"
#include "wavedata/wave_data.h"

#include "signal/sorting.h"

#include <algorithm>
#include <cstring>

namespace {

// Text of a SAC 8-byte field up to its terminator (it may have none).
std::string_view Sac_Text(const char (&field)[8])
{
    const void* end = std::memchr(field, '\0', sizeof field);
    return {field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : sizeof field};
}

void Trim_Trailing_Space(std::string& s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
}

}  // namespace

void ZQ_WaveData::SwapTraces(int i, int j)
{
    if (!GetTrace(i) || !GetTrace(j) || i == j) return;
    std::swap(traces_[static_cast<std::size_t>(i)], traces_[static_cast<std::size_t>(j)]);
}

void ZQ_WaveData::SortComponents(std::span<const int> positions)
{
    const std::size_t n = std::min<std::size_t>(positions.size(), 3);
    if (n < 2) return;
    for (std::size_t k = 0; k < n; ++k)
        if (!GetTrace(positions[k])) return;
    auto at = [&](std::size_t k) -> std::unique_ptr<ZQ_WaveTrace>& {
        return traces_[static_cast<std::size_t>(positions[k])];
    };
    if (positions[0] == positions[1] || (n > 2 && (positions[2] == positions[0] || positions[2] == positions[1])))
        return;
    Order_By_Component(at(0), at(1), n > 2 ? &at(2) : nullptr);
}

void ZQ_WaveData::GroupByStation(int first)
{
    first = std::max(first, 0);
    if (first >= GetTraceCount()) return;
    Trace_List rest(std::make_move_iterator(traces_.begin() + first),
                    std::make_move_iterator(traces_.end()));
    traces_.resize(static_cast<std::size_t>(first));

    int number = first;
    auto put_back = [&](std::unique_ptr<ZQ_WaveTrace> t) {
        t->SetChannelNumber(static_cast<std::int16_t>(number++));
        traces_.push_back(std::move(t));
    };
    for (const auto& station : stations_) {
        Trace_List group;
        for (auto& t : rest)
            if (t && t->GetStation() == station.get()) group.push_back(std::move(t));
        if (group.size() == 3) Order_By_Component(group[0], group[1], &group[2]);
        for (auto& t : group) put_back(std::move(t));
    }
    // Traces of no listed station keep their order at the end.
    for (auto& t : rest)
        if (t) put_back(std::move(t));
    Sync_Count();
}

void ZQ_WaveData::UpdateStations(std::uint8_t used)
{
    for (std::size_t s = 0; s < stations_.size();) {
        CStationObj* st = stations_[s].get();
        st->used = used;
        Trim_Trailing_Space(st->key);
        const ZQ_WaveTrace* first = nullptr;
        for (const auto& t : traces_)
            if (t->GetStation() && t->GetStation()->key == st->key) {
                first = t.get();
                break;
            }
        if (!first) {
            if (current_station_ == st) current_station_ = nullptr;
            stations_.erase(stations_.begin() + static_cast<std::ptrdiff_t>(s));
            continue;
        }
        if (const SacHeader* sac = first->GetSacHeader())
            st->channel = Sac_Text(sac->kcmpnm);
        else
            st->channel = first->GetTraceHeader().channel.View();
        ++s;
    }

    for (const auto& station : stations_) {
        const ZQ_WaveTrace* three[3];
        int found = 0;
        for (const auto& t : traces_) {
            if (t->GetStation() == station.get()) three[found++] = t.get();
            if (found == 3) break;
        }
        if (found < 3) continue;
        float best_p = -1, best_s = -1;
        for (const ZQ_WaveTrace* t : three) {
            const SacHeader* sac = t->GetSacHeader();
            if (!sac) continue;
            const double scale = t->GetDescalingFactor();
            if (sac->user3 > best_p) {
                station->p_time = sac->t1;
                station->p_amplitude = static_cast<float>(sac->user1 * scale);
                best_p = sac->user3;
            }
            if (sac->user4 > best_s) {
                station->s_time = sac->t2;
                station->s_amplitude = static_cast<float>(sac->user2 * scale);
                best_s = sac->user4;
            }
        }
        station->best_p_quality = best_p;
        station->best_s_quality = best_s;
    }
}

void ZQ_WaveData::SortStations(int key)
{
    const int n = static_cast<int>(stations_.size());
    if (n < 2) return;
    std::vector<float> keys(stations_.size());
    std::vector<int> order(stations_.size());
    for (std::size_t i = 0; i < stations_.size(); ++i) {
        const CStationObj& s = *stations_[i];
        keys[i] = key == 1 ? s.p_time : key == 2 ? s.distance : s.azimuth;
        order[i] = static_cast<int>(i);
    }
    Quicksort_Index(n, keys.data(), order.data());
    Station_List sorted;
    sorted.reserve(stations_.size());
    for (int i : order) sorted.push_back(std::move(stations_[static_cast<std::size_t>(i)]));
    stations_ = std::move(sorted);
}

void ZQ_WaveData::SetCurrentStation(int i)
{
    if (i < 0 || i >= static_cast<int>(stations_.size())) {
        current_station_ = nullptr;
        current_first_trace_ = 0;
        return;
    }
    current_station_ = stations_[static_cast<std::size_t>(i)].get();
    current_first_trace_ = GetTraceCount();
    for (int k = 0; k < GetTraceCount(); ++k)
        if (GetTrace(k)->GetStation() == current_station_) {
            current_first_trace_ = k;
            break;
        }
}
