// Trace order and the station list: swapping and grouping traces, station
// summaries, sorting and the current station.
#include "wavedata/component_order.h"
#include "wavedata/wave_data.h"

#include "signal/sorting.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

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
    // Each trace's group: the list position of its station, the last one
    // (after every station) for a trace of none. Looked up by address, so
    // that the cost grows with the traces and stations, not their product.
    std::vector<std::pair<const CStationObj*, int>> listed;
    listed.reserve(stations_.size());
    for (std::size_t s = 0; s < stations_.size(); ++s) listed.emplace_back(stations_[s].get(), static_cast<int>(s));
    const auto by_address = [](const std::pair<const CStationObj*, int>& a, const std::pair<const CStationObj*, int>& b) {
        return std::less<const CStationObj*>()(a.first, b.first);
    };
    std::sort(listed.begin(), listed.end(), by_address);
    const int none = static_cast<int>(stations_.size());
    const auto count = static_cast<std::size_t>(GetTraceCount() - first);
    std::vector<int> group(count);
    std::vector<int> size(stations_.size() + 1, 0);
    for (std::size_t k = 0; k < count; ++k) {
        const CStationObj* st = traces_[static_cast<std::size_t>(first) + k]->GetStation();
        const auto at =
            std::lower_bound(listed.begin(), listed.end(), std::pair<const CStationObj*, int>{st, 0}, by_address);
        group[k] = at != listed.end() && at->first == st && st ? at->second : none;
        ++size[static_cast<std::size_t>(group[k])];
    }
    // Station by station in list order, each group in its old order;
    // traces of no listed station keep their order at the end.
    std::vector<std::size_t> next(size.size(), 0);
    for (std::size_t g = 1; g < size.size(); ++g) next[g] = next[g - 1] + static_cast<std::size_t>(size[g - 1]);
    Trace_List placed(count);
    for (std::size_t k = 0; k < count; ++k)
        placed[next[static_cast<std::size_t>(group[k])]++] = std::move(traces_[static_cast<std::size_t>(first) + k]);
    for (std::size_t g = 0; g + 1 < size.size(); ++g)
        if (size[g] == 3) {
            const std::size_t end = next[g];
            Order_By_Component(placed[end - 3], placed[end - 2], &placed[end - 1]);
        }
    int number = first;
    for (std::size_t k = 0; k < count; ++k) {
        placed[k]->SetChannelNumber(static_cast<std::int16_t>(number++));
        traces_[static_cast<std::size_t>(first) + k] = std::move(placed[k]);
    }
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
