#include "wavedata/seed_series.h"

#include <algorithm>
#include <cmath>

#include "wavedata/wave_trace.h"

float* Seed_Series::Add_Piece(std::vector<float>* pool, std::int64_t start_us, double rate, int count)
{
    const std::size_t first = pool->size();
    pool->resize(first + static_cast<std::size_t>(count));
    pieces_.push_back({start_us, rate, first, count});
    samples_ += count;
    return pool->data() + first;
}

bool Seed_Series::Place(const std::vector<float>& pool, ZQ_WaveTrace* trace, std::int64_t* start_us, double* rate,
                        std::string* why)
{
    if (pieces_.empty()) return false;
    std::stable_sort(pieces_.begin(), pieces_.end(),
                     [](const Piece& a, const Piece& b) { return a.start_us < b.start_us; });
    const std::int64_t t0 = pieces_.front().start_us;
    const double r = pieces_.front().rate;
    const std::int64_t limit =
        std::min(SEED_MAX_TRACE_SAMPLES, std::max<std::int64_t>(std::int64_t{1} << 22,
                                                                64 * samples_));
    std::vector<std::int64_t> position(pieces_.size());
    std::int64_t extent = 0;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        if (std::fabs(p.rate - r) > 1e-4 * r) {
            *why = "records of one channel disagree on the sample rate (" + std::to_string(r) + " and " +
                   std::to_string(p.rate) + ")";
            return false;
        }
        const double at = std::round(static_cast<double>(p.start_us - t0) * 1e-6 * r);
        if (!(at < static_cast<double>(limit))) {
            *why = "records of one channel lie too far apart in time";
            return false;
        }
        position[i] = static_cast<std::int64_t>(at);
        extent = std::max(extent, position[i] + p.count);
    }
    if (extent > limit) {
        *why = "records of one channel lie too far apart in time";
        return false;
    }
    if (!trace->SetSize(static_cast<int>(extent))) {
        *why = "out of memory for " + std::to_string(extent) + " samples";
        return false;
    }
    float* out = trace->GetData();
    std::int64_t end = 0;  // one past the last sample written
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        if (p.count == 0) continue;
        const std::int64_t pos = position[i];
        const float* src = pool.data() + p.first;
        if (pos > end && end > 0) {
            const float last = out[end - 1], next = src[0];
            const std::int64_t gap = pos - end;
            for (std::int64_t k = 1; k <= gap; ++k)
                out[end + k - 1] = last + static_cast<float>(k) * (next - last) / static_cast<float>(gap + 1);
        }
        std::copy(src, src + p.count, out + pos);
        end = std::max(end, pos + p.count);
    }
    *start_us = t0;
    *rate = r;
    return true;
}
