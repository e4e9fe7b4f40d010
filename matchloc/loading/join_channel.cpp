#include "matchloc/loading/join_channel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

#include "matchloc/loading/joined_samples.h"

namespace {

// What the files' samples under a sample of the axis hold, the worst last.
enum class Under : char { nothing, recorded, bridged, fill };

// The joined samples `x` with their stretches into `base`. False when
// memory runs out: `base` is left as it was.
bool Store(ZQ_WaveTrace& base, const std::vector<float>& x, std::vector<Span> fill, const std::vector<Counted>& bridged)
{
    if (!base.SetSize(static_cast<int>(x.size()))) return false;
    if (!x.empty()) std::memcpy(base.GetData(), x.data(), x.size() * sizeof(float));
    base.SetUnrecorded(std::move(fill));
    for (const Counted& b : bridged) base.Mark_Bridged(b.span, b.missing);
    base.UpdateStats(false);
    return true;
}

std::vector<Piece_Layout> Layouts(const ZQ_WaveData& data, const std::vector<Placement>& pieces, double scale)
{
    std::vector<Piece_Layout> layouts;
    for (const Placement& p : pieces) layouts.push_back(Layout_Of(*data.GetTrace(p.trace), p.offset, scale));
    return layouts;
}

// The pieces at their files' rate: every piece recorded at this rate.
bool Join_As_Recorded(const ZQ_WaveData& data, const std::vector<Placement>& pieces, ZQ_WaveTrace& base,
                      long long length)
{
    Joined_Samples j = Place_Pieces(Layouts(data, pieces, base.GetDescalingFactor()), length, true);
    std::vector<Span> fill;
    std::vector<Counted> bridged;
    for (const Judged_Run& r : Judge_Runs(j)) {
        if (r.line) Draw_Line(j.x, r.span.first, r.span.second);
        if (r.bridged)
            bridged.push_back({r.span, r.missing});
        else
            fill.push_back(r.span);
    }
    return Store(base, j.x, std::move(fill), bridged);
}

// A piece's file samples, and where the first of them lies on the axis (s
// from its start).
struct Native_Piece {
    ZQ_WaveTrace::Native_Samples samples;
    double first = 0.0;
};

// A piece's missing stretches in order: those missing for good (with
// `with_fixed`) and the open ones.
std::vector<Span> Lacks_Of(const ZQ_WaveTrace::Native_Samples& n, bool with_fixed)
{
    std::vector<Span> lacks;
    if (with_fixed) lacks = n.fixed;
    for (const Counted& o : n.open) lacks.push_back(o.span);
    std::sort(lacks.begin(), lacks.end());
    return lacks;
}

// The samples from the first to the last of `count` that none of `lacks`
// (in order) holds; empty where they hold them all.
Span Recorded_Ends(const std::vector<Span>& lacks, int count)
{
    int front = 0, back = count;
    for (const Span& l : lacks)
        if (l.first <= front) front = std::max(front, l.second);
    for (auto l = lacks.rbegin(); l != lacks.rend(); ++l)
        if (l->second >= back) back = std::min(back, l->first);
    return {front, back};
}

// Whether the file sample(s) the piece's sample at `t` (s from the axis's
// start) is taken from lie within its recorded ones: then it holds a
// sample, or the line its reader drew over a stretch it lacked, not the
// level put in front of a file that begins late.
bool Within_Recorded(const Native_Piece& p, double t)
{
    const ZQ_WaveTrace::Native_Samples& n = p.samples;
    const Span ends = Recorded_Ends(Lacks_Of(n, true), n.count);
    constexpr double kNear = 1e-6;
    const double at = (t - p.first) / n.interval;
    return std::floor(at + kNear) >= ends.first && std::ceil(at - kNear) <= ends.second - 1;
}

Native_Piece Native_Of(const ZQ_WaveTrace& piece, long long offset, double interval)
{
    const double at = static_cast<double>(offset) * interval;
    if (const ZQ_WaveTrace::Native_Samples* native = piece.Native()) return {*native, at - native->lead};
    return {{piece.GetSampleInterval(), 0.0, piece.GetSampleCount(), piece.Unrecorded_For_Good(), piece.Open(),
             piece.Bridged()},
            at};
}

// The piece from its first recorded sample to its last: samples it lacks
// at its ends (not numbers there, or the time before a SEED file's first
// record) are judged as the time before or after a file that begins late
// or ends early. Empty when it recorded none.
std::optional<Native_Piece> Recorded_Part(Native_Piece p)
{
    ZQ_WaveTrace::Native_Samples& n = p.samples;
    const Span ends = Recorded_Ends(Lacks_Of(n, false), n.count);
    const int front = ends.first, back = ends.second;
    if (front >= back) return std::nullopt;
    if (front == 0 && back == n.count) return p;
    auto keep = [&](Span s) -> std::optional<Span> {
        s.first = std::max(s.first, front) - front;
        s.second = std::min(s.second, back) - front;
        if (s.first >= s.second) return std::nullopt;
        return s;
    };
    std::vector<Span> fixed;
    for (const Span& f : n.fixed)
        if (auto k = keep(f)) fixed.push_back(*k);
    auto kept = [&](const std::vector<Counted>& from) {
        std::vector<Counted> to;
        for (const Counted& c : from)
            if (auto k = keep(c.span)) to.push_back({*k, c.missing});
        return to;
    };
    std::vector<Counted> open_kept = kept(n.open), bridged = kept(n.bridged);
    n.fixed = std::move(fixed);
    n.open = std::move(open_kept);
    n.bridged = std::move(bridged);
    n.count = back - front;
    p.first += front * n.interval;
    return p;
}

// The times (s from the axis's start) of the first and last samples of
// each stretch a piece recorded.
std::vector<std::pair<double, double>> Recorded_Times(const Native_Piece& p)
{
    const std::vector<Span> lacks = Lacks_Of(p.samples, true);
    std::vector<std::pair<double, double>> times;
    const double dt = p.samples.interval;
    int from = 0;
    auto add = [&](int end) {
        if (end > from) times.emplace_back(p.first + from * dt, p.first + (end - 1) * dt);
    };
    for (const Span& l : lacks) {
        add(std::min(l.first, p.samples.count));
        from = std::max(from, l.second);
    }
    add(p.samples.count);
    return times;
}

// Where the files of a group lack samples, or none holds them, `margin`
// samples either side: only there can a sample be missing, or its
// judgement depend on one. Ascending and apart, within [0, extent).
std::vector<Span> Zones(const std::vector<Piece_Layout>& layouts, long long extent, int margin)
{
    std::vector<std::pair<long long, long long>> spans, held;
    for (const Piece_Layout& p : layouts) {
        auto add = [&](const Span& s) { spans.emplace_back(p.offset + s.first - margin, p.offset + s.second + margin); };
        for (const Span& f : p.fixed) add(f);
        for (const Counted& o : p.open) add(o.span);
        for (const Counted& b : p.bridged) add(b.span);
        held.emplace_back(p.offset, p.offset + p.count);
    }
    std::sort(held.begin(), held.end());
    long long covered = 0;
    for (const auto& [first, end] : held) {
        if (first > covered) spans.emplace_back(covered - margin, first + margin);
        covered = std::max(covered, end);
    }
    if (covered < extent) spans.emplace_back(covered - margin, extent);
    std::sort(spans.begin(), spans.end());
    std::vector<Span> zones;
    for (auto [first, end] : spans) {
        first = std::max(first, 0LL);
        end = std::min(end, extent);
        if (first >= end) continue;
        if (!zones.empty() && first <= zones.back().second)
            zones.back().second = std::max(zones.back().second, static_cast<int>(end));
        else
            zones.emplace_back(static_cast<int>(first), static_cast<int>(end));
    }
    return zones;
}

// Samples of another rate: the time from the first to the last, and their
// interval.
struct Other_Span {
    double first, last, interval;
};

// What the files of other rates recorded, as times (s from the axis's
// start): each stretch they recorded, and each file's whole span (the
// samples it lacks within are its own rate's to judge).
struct Other_Times {
    std::vector<Other_Span> recorded, spans;
};

// What the samples of the axis hold where a group's files are not (between
// files of two rates, or of one), as the coarsest group whose axis reaches
// them judges them in its own samples: a stretch between files of two rates
// counts the samples missing at the coarser rate. `by` says which group
// (1 on, coarsest first) reached each sample first.
struct Between {
    std::vector<Under> under;
    std::vector<int> missing;
    std::vector<int> by;
};

// Judges the file samples of `group` (pieces of one rate, earliest first)
// on their own axis and adds to `under` (and `missing`, the file samples
// missing under each sample of the axis) what they hold under each sample
// of the axis, `interval` s apart. Where one of the group's files lacks a
// sample, one that files of another rate recorded counts as recorded
// (`others.recorded`), and where none of its files is, one within a file
// of another rate (`others.spans`). A sample stands for the time to the
// next one: samples of a finer rate count for a sample whose whole time
// they span, one of a coarser rate for those within its time. Near a file
// of a coarser rate, every sample where none of the group's files is
// counts as recorded, as far as a stretch can be bridged: the time between
// the two is the coarser rate's to count, not added to what the group's
// own files lack. The samples are judged only near what they lack:
// elsewhere every one is recorded. Where a file of another rate ends or
// begins near the group's ends, the group's axis reaches past them as far
// as a stretch between the two can be bridged. What it finds under the
// samples of the axis where none of its files is goes to `between`.
void Judge_Group(const std::vector<Native_Piece>& group, int id, const Other_Times& others, double interval,
                 std::vector<Under>& under, std::vector<int>& missing, Between& between)
{
    const double own = group.front().samples.interval;
    double first_time = group.front().first, last_time = first_time;
    for (const Native_Piece& p : group) {
        first_time = std::min(first_time, p.first);
        last_time = std::max(last_time, p.first + (p.samples.count - 1) * own);
    }
    constexpr int kPast = 2 * kBridged_Reach + kBridged_Samples;
    int pad_front = 0, pad_back = 0;
    for (const Other_Span& o : others.spans) {
        if (o.first < first_time && o.last >= first_time - kPast * own) pad_front = kPast;
        if (o.last > last_time && o.first <= last_time + kPast * own) pad_back = kPast;
    }
    const double origin = first_time - pad_front * own;
    std::vector<Piece_Layout> layouts;
    std::vector<std::pair<long long, long long>> held;  // the files' samples, merged
    for (const Native_Piece& p : group) {
        const long long offset = std::llround((p.first - origin) / own);
        layouts.push_back(Native_Layout_Of(p.samples, offset));
        held.emplace_back(offset, offset + p.samples.count);
    }
    std::sort(held.begin(), held.end());
    std::vector<std::pair<long long, long long>> merged;
    for (const auto& h : held)
        if (!merged.empty() && h.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, h.second);
        else
            merged.push_back(h);
    const long long files_end = merged.back().second;
    const long long extent = files_end + pad_back;
    if (files_end <= pad_front || extent > INT_MAX) return;
    constexpr double kNear = 1e-6;
    // Each zone's samples as they stay: recorded, bridged or fill.
    const std::vector<Span> zones = Zones(layouts, extent, kBridged_Reach + kBridged_Samples);
    std::vector<std::vector<Under>> states;
    for (const Span& zone : zones) {
        std::vector<Piece_Layout> shifted = layouts;
        for (Piece_Layout& l : shifted) l.offset -= zone.first;
        const int length = zone.second - zone.first;
        Joined_Samples joined = Place_Pieces(shifted, length, false);
        auto recorded = [&](double from, double to, bool where_no_file) {
            const double first = std::max(std::ceil((from - origin) / own - kNear) - zone.first, 0.0);
            const double last = std::min(std::floor((to - origin) / own + kNear) - zone.first, length - 1.0);
            for (double k = first; k <= last; ++k) {
                const auto at = static_cast<std::size_t>(k);
                if (where_no_file && joined.lack[at] >= 0) continue;
                joined.recorded[at] = 1;
                joined.lack[at] = -1;
            }
        };
        // The samples whose time `o` spans; half a sample's leeway, as a
        // header's interval (a float) puts the last of many a little off.
        auto spanned = [&](const Other_Span& o, bool where_no_file) {
            const double leeway = 0.5 * std::min(o.interval, own);
            recorded(o.first - leeway, o.last + o.interval - own + leeway, where_no_file);
        };
        for (const Other_Span& o : others.spans) {
            if (o.interval > own * (1 + 1e-6))
                recorded(o.first - kPast * own, o.last + kPast * own, true);
            else
                spanned(o, true);
        }
        for (const Other_Span& o : others.recorded) spanned(o, false);
        std::vector<Under>& state = states.emplace_back(static_cast<std::size_t>(length), Under::recorded);
        for (const Judged_Run& r : Judge_Runs(joined))
            std::fill(state.begin() + r.span.first, state.begin() + r.span.second,
                      r.bridged ? Under::bridged : Under::fill);
    }
    // The file samples each sample of the axis stands for: shrinking, those
    // from its own position to the next one's; else those it is
    // interpolated from (Ratio_Span).
    const double step = interval / own;
    std::size_t z = 0;
    for (std::size_t t = 0; t < under.size(); ++t) {
        const double at = (static_cast<double>(t) * interval - origin) / own;
        const double floor_at = std::floor(at + kNear);
        double lo = floor_at, hi = floor_at + (at - floor_at > kNear ? 2 : 1);
        if (step > 1 + kNear) hi = std::floor(at + step + kNear);
        lo = std::max(lo, 0.0);
        hi = std::min(hi, static_cast<double>(extent));
        if (lo >= hi) continue;
        const auto first = static_cast<long long>(lo), end = static_cast<long long>(hi);
        // The samples within the group's files, and those where none of
        // them is (past their ends, or between them), apart.
        Under in_files = Under::nothing, elsewhere = Under::nothing;
        int missing_in = 0, missing_elsewhere = 0;
        while (z < zones.size() && zones[z].second <= first) ++z;
        auto file = std::upper_bound(merged.begin(), merged.end(), std::make_pair(first, LLONG_MAX));
        if (file != merged.begin()) --file;
        std::size_t y = z;
        for (long long k = first; k < end; ++k) {
            while (file != merged.end() && file->second <= k) ++file;
            while (y < zones.size() && zones[y].second <= k) ++y;
            Under u = Under::recorded;
            if (y < zones.size() && zones[y].first <= k) u = states[y][static_cast<std::size_t>(k - zones[y].first)];
            const bool in_file = file != merged.end() && file->first <= k;
            (in_file ? in_files : elsewhere) = std::max(in_file ? in_files : elsewhere, u);
            if (u == Under::bridged) ++(in_file ? missing_in : missing_elsewhere);
        }
        if (in_files != Under::nothing) {
            under[t] = std::max(under[t], in_files);
            missing[t] += missing_in;
        }
        if (between.by[t] == 0) between.by[t] = id;
        if (elsewhere != Under::nothing && between.by[t] == id) {
            between.under[t] = elsewhere;
            between.missing[t] = missing_elsewhere;
        }
    }
}

// Pieces some of which were brought to this rate from their files'.
bool Join_Resampled(const ZQ_WaveData& data, const std::vector<Placement>& pieces, ZQ_WaveTrace& base,
                    long long length)
{
    const double interval = base.GetSampleInterval();
    Joined_Samples j = Place_Pieces(Layouts(data, pieces, base.GetDescalingFactor()), length, true);
    const auto n = static_cast<std::size_t>(length);
    std::vector<Under> under(n, Under::nothing);
    std::vector<int> missing(n, 0);
    // Groups of pieces whose files share a rate, each judged on its own.
    std::vector<Native_Piece> natives;
    for (const Placement& p : pieces) natives.push_back(Native_Of(*data.GetTrace(p.trace), p.offset, interval));
    std::vector<std::vector<Native_Piece>> groups;
    for (const Native_Piece& native : natives) {
        std::optional<Native_Piece> recorded = Recorded_Part(native);
        if (!recorded) continue;
        Native_Piece piece = std::move(*recorded);
        auto same = [&](const std::vector<Native_Piece>& g) {
            return std::fabs(g.front().samples.interval - piece.samples.interval) <= 1e-6 * piece.samples.interval;
        };
        if (auto g = std::find_if(groups.begin(), groups.end(), same); g != groups.end())
            g->push_back(std::move(piece));
        else
            groups.push_back({std::move(piece)});
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.front().samples.interval > b.front().samples.interval;
    });
    Between between{std::vector<Under>(n, Under::nothing), std::vector<int>(n, 0), std::vector<int>(n, 0)};
    int id = 0;
    for (const auto& group : groups) {
        Other_Times others;
        for (const auto& other : groups)
            if (&other != &group)
                for (const Native_Piece& p : other) {
                    for (const auto& [from, to] : Recorded_Times(p))
                        others.recorded.push_back({from, to, p.samples.interval});
                    others.spans.push_back({p.first, p.first + (p.samples.count - 1) * p.samples.interval,
                                            p.samples.interval});
                }
        Judge_Group(group, ++id, others, interval, under, missing, between);
    }

    // A sample no group stands under (between groups of two rates) is as
    // the groups judged it past their files' ends, else as the pieces
    // recorded it here. One that is not fill but that no piece recorded
    // here gets the line between its neighbours, unless it is taken from
    // within the samples of the piece that lacks it, which drew its line at
    // its file's rate.
    std::vector<char> line(n, 0);
    for (std::size_t t = 0; t < n; ++t) {
        const Under b = between.under[t];
        if (under[t] == Under::nothing && b != Under::nothing) {
            under[t] = b == Under::recorded && !j.recorded[t] ? Under::bridged : b;
            missing[t] = between.missing[t];
        } else if (b > under[t]) {
            under[t] = b;
            missing[t] = between.missing[t];
        } else if (b == Under::bridged && under[t] == Under::bridged) {
            missing[t] += between.missing[t];
        }
        if (under[t] == Under::nothing) under[t] = j.recorded[t] ? Under::recorded : Under::fill;
        if (under[t] == Under::fill || j.recorded[t]) continue;
        const int who = j.lack[t];
        line[t] = who < 0 || !Within_Recorded(natives[static_cast<std::size_t>(j.lacks[static_cast<std::size_t>(who)].piece)],
                                              static_cast<double>(t) * interval);
    }
    for (std::size_t t = 0; t < n;) {
        if (!line[t]) {
            ++t;
            continue;
        }
        std::size_t end = t;
        while (end < n && line[end]) ++end;
        if (t > 0 && end < n)
            Draw_Line(j.x, static_cast<int>(t), static_cast<int>(end));
        else
            std::fill(under.begin() + static_cast<long long>(t), under.begin() + static_cast<long long>(end), Under::fill);
        t = end;
    }
    std::vector<Span> fill;
    std::vector<Counted> bridged;
    for (std::size_t t = 0; t < n;) {
        const Under u = under[t];
        std::size_t end = t + 1;
        long long count = missing[t];
        while (end < n && under[end] == u) count += missing[end++];
        const Span span{static_cast<int>(t), static_cast<int>(end)};
        if (u == Under::fill) fill.push_back(span);
        if (u == Under::bridged) bridged.push_back({span, static_cast<int>(std::min<long long>(count, INT_MAX))});
        t = end;
    }
    return Store(base, j.x, std::move(fill), bridged);
}

}  // namespace

bool Join_Channel(const ZQ_WaveData& data, const std::vector<Placement>& pieces, ZQ_WaveTrace& base, long long length)
{
    const bool resampled = std::any_of(pieces.begin(), pieces.end(), [&](const Placement& p) {
        return data.GetTrace(p.trace)->Native() != nullptr;
    });
    return resampled ? Join_Resampled(data, pieces, base, length) : Join_As_Recorded(data, pieces, base, length);
}
