#include "wavedata/seed_series.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "wavedata/bridged_stretch.h"
#include "wavedata/wave_trace.h"

namespace {

// Pieces of one trace and where they go in it.
struct Run {
    std::vector<std::size_t> pieces;
    std::vector<std::int64_t> position;
    std::int64_t extent = 0;
};

}  // namespace

void Keep_Pieces(const std::vector<Seed_Stretch>& stretches, std::set<const ZQ_WaveTrace*>* pieces)
{
    if (stretches.size() < 2) return;
    std::int64_t held = 0;
    for (const Seed_Stretch& s : stretches) held += s.trace->GetSampleCount();
    if (held < SEED_MIN_CHANNEL_SAMPLES) return;
    for (const Seed_Stretch& s : stretches) pieces->insert(s.trace);
}

float* Seed_Series::Add_Piece(std::vector<float>* pool, std::int64_t start_us, double rate, int count)
{
    const std::size_t first = pool->size();
    pool->resize(first + static_cast<std::size_t>(count));
    pieces_.push_back({start_us, rate, first, count});
    return pool->data() + first;
}

void Seed_Series::Drop_Last_Piece(std::vector<float>* pool)
{
    if (pieces_.empty()) return;
    pool->resize(pieces_.back().first);
    dropped_.push_back(pieces_.back());
    pieces_.pop_back();
}

bool Seed_Series::Lost_Within(const Seed_Time_Span& span) const
{
    return std::any_of(dropped_.begin(), dropped_.end(), [&](const Piece& q) {
        const Seed_Time_Span lost{q.start_us, q.start_us + std::llround(q.count * 1e6 / q.rate)};
        return lost.Overlaps(span);
    });
}

bool Seed_Series::Place(const std::vector<float>& pool, const std::function<ZQ_WaveTrace*()>& next_trace,
                        std::vector<Seed_Stretch>* out, std::string* why)
{
    const auto by_start = [](const Piece& a, const Piece& b) { return a.start_us < b.start_us; };
    std::stable_sort(pieces_.begin(), pieces_.end(), by_start);
    std::sort(dropped_.begin(), dropped_.end(), by_start);
    // Pieces by rate, each group in time order.
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        if (pieces_[i].count <= 0) continue;
        auto same = std::find_if(groups.begin(), groups.end(), [&](const std::vector<std::size_t>& g) {
            const double r = pieces_[g.front()].rate;
            return std::fabs(pieces_[i].rate - r) <= 1e-4 * r;
        });
        if (same == groups.end())
            groups.push_back({i});
        else
            same->push_back(i);
    }

    for (const std::vector<std::size_t>& group : groups) {
        const double r = pieces_[group.front()].rate;
        std::int64_t fill_left = 0;
        for (std::size_t i : group) fill_left += pieces_[i].count;
        std::vector<Run> runs;
        for (std::size_t i : group) {
            const Piece& p = pieces_[i];
            if (!runs.empty()) {
                Run& run = runs.back();
                const double at =
                    std::round(static_cast<double>(p.start_us - pieces_[run.pieces.front()].start_us) * 1e-6 * r);
                const double gap = at - static_cast<double>(run.extent);
                if (gap <= static_cast<double>(fill_left) &&
                    at + p.count <= static_cast<double>(SEED_MAX_TRACE_SAMPLES)) {
                    if (gap > 0) fill_left -= static_cast<std::int64_t>(gap);
                    run.pieces.push_back(i);
                    run.position.push_back(static_cast<std::int64_t>(at));
                    run.extent = std::max(run.extent, run.position.back() + p.count);
                    continue;
                }
            }
            runs.push_back({{i}, {0}, p.count});
        }

        // The dropped pieces that begin before the gaps so far end, and the
        // latest end among them: gaps ascend in time over the runs, so one
        // pass over the dropped pieces serves them all.
        std::size_t dropped = 0;
        double dropped_end_us = -std::numeric_limits<double>::infinity();
        for (const Run& run : runs) {
            ZQ_WaveTrace* trace = next_trace();
            // Every sample of the run is written below: a piece's, or a gap's line.
            if (!trace || !trace->SetSize(static_cast<int>(run.extent), ZQ_WaveTrace::Unfilled{})) {
                *why = "out of memory for " + std::to_string(run.extent) + " samples";
                return false;
            }
            float* dest = trace->GetData();
            std::int64_t end = 0;  // one past the last sample written
            std::vector<ZQ_WaveTrace::Sample_Span> filled;  // gaps filled between pieces: not recorded
            for (std::size_t k = 0; k < run.pieces.size(); ++k) {
                const Piece& p = pieces_[run.pieces[k]];
                const std::int64_t pos = run.position[k];
                const float* src = pool.data() + p.first;
                if (pos > end && end > 0) {
                    const float last = dest[end - 1], next = src[0];
                    const std::int64_t gap = pos - end;
                    for (std::int64_t g = 1; g <= gap; ++g)
                        dest[end + g - 1] = last + static_cast<float>(g) * (next - last) / static_cast<float>(gap + 1);
                    filled.emplace_back(static_cast<int>(end), static_cast<int>(pos));
                }
                std::copy(src, src + p.count, dest + pos);
                end = std::max(end, pos + p.count);
            }
            // A short gap on its own is data: its line stands in for it. One
            // that holds time of a dropped piece (a damaged record) is not:
            // the record said something else there. One whose judgement
            // depends on what lies past the trace's ends is open.
            const std::int64_t t0 = pieces_[run.pieces.front()].start_us;
            auto sample_of = [&](double us) { return std::round((us - static_cast<double>(t0)) * 1e-6 * r); };
            std::vector<ZQ_WaveTrace::Sample_Span> fill, open, bridged;
            for (std::size_t g = 0; g < filled.size(); ++g) {
                for (; dropped < dropped_.size(); ++dropped) {
                    const Piece& q = dropped_[dropped];
                    if (sample_of(static_cast<double>(q.start_us)) >= filled[g].second) break;
                    dropped_end_us = std::max(dropped_end_us, static_cast<double>(q.start_us) + q.count * 1e6 / q.rate);
                }
                const bool lost = sample_of(dropped_end_us) > filled[g].first;
                const Stretch_Verdict verdict =
                    lost ? Stretch_Verdict::fill : Judge_Stretch(filled, g, static_cast<int>(run.extent));
                (verdict == Stretch_Verdict::fill ? fill : verdict == Stretch_Verdict::open ? open : bridged)
                    .push_back(filled[g]);
            }
            trace->SetUnrecorded(std::move(fill));
            for (const auto& o : open) trace->Mark_Open(o, o.second - o.first);
            for (const auto& b : bridged) trace->Mark_Bridged(b, b.second - b.first);
            out->push_back({trace, pieces_[run.pieces.front()].start_us, r});
        }
    }
    return true;
}
