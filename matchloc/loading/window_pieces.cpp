#include "matchloc/loading/window_pieces.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "matchloc/match_loc.h"
#include "signal/date_time.h"
#include "wavedata/bridged_stretch.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/trace_time.h"

namespace {

// No window spans more periods than this (a year of hours).
constexpr int kMost_Periods = 9000;

// A piece of a joined trace: its sample k becomes sample offset + k.
struct Placement {
    int trace = 0;
    long long offset = 0;
};

// The data set's start: ACQUISITION_DATE, ACQUISITION_TIME and microseconds.
void Set_Data_Start(ZQ_WaveHeader& header, double jd)
{
    DateTimeRec t;
    JD_To_Date(jd, &t, 0.0f);
    const double second = std::floor(static_cast<double>(t.second));
    header.ACQUISITION_DATE = Format_Text("%04d/%02d/%02d", t.year, t.month, t.day);
    header.ACQUISITION_TIME = Format_Text("%02d:%02d:%02d", t.hour, t.minute, static_cast<int>(second));
    const long usec = std::lround((static_cast<double>(t.second) - second) * 1e6);
    header.TIME_SEC_USEC.usec = static_cast<std::int32_t>(std::clamp(usec, 0L, 999999L));
}

// Whole samples at `sps` per second counted from midnight (UTC): every
// window labels its samples on these instants, so a file's sample gets one
// time whichever window reads it. A day holds whole samples at an integer
// rate, so any midnight gives the same grid.
class Sample_Grid {
public:
    Sample_Grid() = default;
    // The grid's last instant at or before `t_us` (microseconds since 1970;
    // one hundredth of a sample before an instant counts as at it) starts the axis.
    Sample_Grid(std::int64_t t_us, int sps) : day_us_(Floor_Div(t_us, kDay_Us) * kDay_Us), sps_(sps)
    {
        first_ = Samples_From_Day(t_us - day_us_, kUs / 100);
    }
    // The instant of the axis's first sample, to the microsecond.
    std::int64_t Axis_Us() const
    {
        const std::int64_t seconds = Floor_Div(first_, sps_);
        return day_us_ + seconds * kUs + ((first_ - seconds * sps_) * kUs + sps_ / 2) / sps_;
    }
    // The axis sample nearest to the instant `us`; half a sample goes to the later one.
    long long Index(std::int64_t us) const { return Samples_From_Day(us - day_us_, kUs / 2) - first_; }

private:
    static constexpr std::int64_t kUs = 1000000;
    static constexpr std::int64_t kDay_Us = 86400 * kUs;
    // Whole samples in `us` after midnight, `bias` (a millionth of a sample
    // each) added before the floor; whole seconds apart so that no product
    // overflows.
    std::int64_t Samples_From_Day(std::int64_t us, std::int64_t bias) const
    {
        const std::int64_t seconds = Floor_Div(us, kUs);
        return seconds * sps_ + Floor_Div((us - seconds * kUs) * sps_ + bias, kUs);
    }
    std::int64_t day_us_ = 0;
    std::int64_t sps_ = 1;
    std::int64_t first_ = 0;
};

using Span = ZQ_WaveTrace::Sample_Span;
using Counted = ZQ_WaveTrace::Counted_Stretch;

// A stretch a piece lacks, on the joined axis, and what the piece made of it.
struct Lack {
    enum class Kind { fixed, open, bridged };
    Span span;
    int missing = 0;  // the samples it stands for, in its file's samples
    Kind kind = Kind::fixed;
    bool inner = false;  // the piece holds samples on both sides
};

// A channel's pieces on the joined axis: each sample's value, whether a
// piece recorded it, and for one that none recorded the lack of the
// earliest piece that holds it (-1: none holds it).
struct Joined_Samples {
    std::vector<float> x;
    std::vector<char> recorded;
    std::vector<int> lack;
    std::vector<Lack> lacks;
    // How far a stretch's neighbourhood reaches: ten samples of the files,
    // more of these where a piece was brought to a finer rate.
    int reach = kBridged_Reach;
};

// Where pieces overlap, the earliest that recorded a sample gives it, so
// that neighbouring windows see the same samples; one that none recorded
// holds the earliest piece's fill or line.
Joined_Samples Place_Pieces(const ZQ_WaveData& data, const std::vector<Placement>& pieces, long long length,
                            double scale)
{
    const auto n = static_cast<std::size_t>(length);
    Joined_Samples j{std::vector<float>(n, 0.0f), std::vector<char>(n, 0), std::vector<int>(n, -1), {}};
    // Later pieces first, so an earlier one takes a sample it holds over
    // them, unless it lacks one they recorded.
    for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
        const ZQ_WaveTrace& piece = *data.GetTrace(p->trace);
        const float factor = scale != 0 ? static_cast<float>(piece.GetDescalingFactor() / scale) : 1.0f;
        if (piece.Open_Scale() > 1.0)
            j.reach = std::max(j.reach, static_cast<int>(std::min(std::ceil(kBridged_Reach * piece.Open_Scale()),
                                                                  static_cast<double>(INT_MAX / 4))));
        // The piece's lacks, on its own samples, with their place in j.lacks.
        std::vector<std::pair<Span, int>> own;
        auto add = [&](const Span& s, int missing, Lack::Kind kind) {
            own.emplace_back(s, static_cast<int>(j.lacks.size()));
            auto on_axis = [&](int k) { return static_cast<int>(std::clamp<long long>(p->offset + k, 0, length)); };
            const bool inner = s.first > 0 && s.second < piece.GetSampleCount();
            j.lacks.push_back({{on_axis(s.first), on_axis(s.second)}, missing, kind, inner});
        };
        for (const Span& s : piece.Unrecorded_For_Good()) add(s, s.second - s.first, Lack::Kind::fixed);
        for (const Counted& o : piece.Open()) add(o.span, o.missing, Lack::Kind::open);
        for (const Counted& b : piece.Bridged()) add(b.span, b.missing, Lack::Kind::bridged);
        std::sort(own.begin(), own.end());
        const float* src = piece.GetData();
        auto l = own.begin();
        for (long long k = std::max(0LL, -p->offset); k < piece.GetSampleCount(); ++k) {
            while (l != own.end() && l->first.second <= k) ++l;
            const auto at = static_cast<std::size_t>(p->offset + k);
            const bool lacks = l != own.end() && l->first.first <= k;
            if (lacks && j.recorded[at]) continue;
            j.x[at] = src[k] * factor;
            j.recorded[at] = lacks ? 0 : 1;
            j.lack[at] = lacks ? l->second : -1;
        }
    }
    return j;
}

// Draws the straight line between x[first - 1] and x[end] over x[first, end).
void Draw_Line(std::vector<float>& x, int first, int end)
{
    const double a = x[static_cast<std::size_t>(first - 1)], b = x[static_cast<std::size_t>(end)];
    const double span = end - first + 1;
    for (int k = first; k < end; ++k)
        x[static_cast<std::size_t>(k)] = static_cast<float>(a + (b - a) * (k - first + 1) / span);
}

// The stretches no piece recorded in the joined samples `j`, as they stay:
// unrecorded, or bridged. One that a piece lacks for good is unrecorded,
// one whose every sample a piece bridged is bridged: a piece judged them on
// its own samples, which reach far enough. Any other (samples that no piece
// holds, or that a piece lacks at or near its end) is judged here as a
// reader judges one inside a file, on the joined samples, the samples a
// piece lacks counted as its file counted them and the others at this
// rate: the line between its edges stands in for it, unless it is wholly
// one a piece lacks between samples of its own, which holds the piece's
// line, drawn at its file's rate. One that holds samples a piece lacks at
// its end, where the pieces abut or nearly (no more samples between them
// than could be bridged), gets that line whether bridged or not, as a
// file's missing samples do; a gap between pieces that is not bridged
// keeps its zeros otherwise.
void Judge_Joined(Joined_Samples& j, std::vector<Span>* fill, std::vector<Counted>* bridged)
{
    const int length = static_cast<int>(j.x.size());
    std::vector<Span> runs;
    std::vector<int> missing;
    std::vector<Stretch_Verdict> verdict;
    std::vector<char> lined, drawn;
    for (int k = 0; k < length;) {
        if (j.recorded[static_cast<std::size_t>(k)]) {
            ++k;
            continue;
        }
        const int first = k;
        long long count = 0, between = 0;
        bool fixed = false, open = false, decided = true, own_line = false;
        // Each part of the run that one lack, or no piece, stands for.
        while (k < length && !j.recorded[static_cast<std::size_t>(k)]) {
            const int who = j.lack[static_cast<std::size_t>(k)], from = k;
            while (k < length && !j.recorded[static_cast<std::size_t>(k)] && j.lack[static_cast<std::size_t>(k)] == who)
                ++k;
            const int part = k - from;
            if (who < 0) {
                count += part;
                between += part;
                decided = false;
                continue;
            }
            const Lack& l = j.lacks[static_cast<std::size_t>(who)];
            const bool whole = from <= l.span.first && k >= l.span.second;
            // Wholly a piece's own between its samples: that piece drew
            // its line, at its file's rate.
            own_line = from == first && l.inner && whole && (k == length || j.recorded[static_cast<std::size_t>(k)]);
            fixed = fixed || l.kind == Lack::Kind::fixed;
            open = open || l.kind == Lack::Kind::open;
            decided = decided && l.kind != Lack::Kind::open;
            count += l.kind == Lack::Kind::fixed ? part : whole ? l.missing : std::min(l.missing, part);
        }
        runs.emplace_back(first, k);
        missing.push_back(static_cast<int>(std::min<long long>(count, INT_MAX)));
        verdict.push_back(fixed ? Stretch_Verdict::fill : decided ? Stretch_Verdict::bridged : Stretch_Verdict::open);
        lined.push_back(!fixed && open && between <= kBridged_Samples && first > 0 && k < length);
        drawn.push_back(!own_line);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool judged_bridged =
            verdict[i] == Stretch_Verdict::open && Bridged_Stretch(runs, missing, i, length, j.reach);
        if ((judged_bridged || lined[i]) && drawn[i]) Draw_Line(j.x, runs[i].first, runs[i].second);
        if (verdict[i] == Stretch_Verdict::bridged || judged_bridged)
            bridged->push_back({runs[i], missing[i]});
        else
            fill->push_back(runs[i]);
    }
}

// Joins `pieces` of a channel into `base`, `length` samples on the axis
// (their start is the caller's), its stretches judged. False when memory
// runs out: `base` is left as it was.
bool Join_Channel(const ZQ_WaveData& data, const std::vector<Placement>& pieces, ZQ_WaveTrace& base, long long length)
{
    Joined_Samples j = Place_Pieces(data, pieces, length, base.GetDescalingFactor());
    std::vector<Span> fill;
    std::vector<Counted> bridged;
    Judge_Joined(j, &fill, &bridged);
    if (!base.SetSize(static_cast<int>(length))) return false;
    std::memcpy(base.GetData(), j.x.data(), j.x.size() * sizeof(float));
    base.SetUnrecorded(std::move(fill));
    for (const Counted& b : bridged) base.Mark_Bridged(b.span, b.missing);
    base.UpdateStats(false);
    return true;
}

}  // namespace

std::vector<double> Window_Periods(double t, double seconds, int f_naming_code)
{
    DateTimeRec d;
    JD_To_Date(t + kName_Shift_Days, &d, 0.0f);
    const bool hourly = f_naming_code == 1 || f_naming_code == 2;
    const double first = Julian_Day(d.year, d.month, d.day, hourly ? d.hour : 0, 0, 0.0f, 0.0f);
    const double period = Period_Days(f_naming_code);
    const double last = t + seconds / 86400.0 - kName_Shift_Days;
    std::vector<double> starts{first};
    for (int k = 1; k < kMost_Periods && first + k * period < last; ++k) starts.push_back(first + k * period);
    return starts;
}

double Period_Days(int f_naming_code) { return f_naming_code == 1 || f_naming_code == 2 ? 1.0 / 24.0 : 1.0; }

std::vector<double> Following_Periods(double last, double end, int f_naming_code)
{
    const double period = Period_Days(f_naming_code);
    const double before = end - 0.001 / 86400.0;
    std::vector<double> starts;
    for (int k = 1; k <= kMost_Periods && last + k * period < before; ++k) starts.push_back(last + k * period);
    return starts;
}

std::vector<double> Earlier_Periods(double first, double start, int f_naming_code)
{
    const double period = Period_Days(f_naming_code);
    const double after = start + 0.001 / 86400.0;
    std::vector<double> starts;
    for (int k = 1; k <= kMost_Periods && first - (k - 1) * period > after; ++k) starts.push_back(first - k * period);
    return starts;
}

double Trace_End(const ZQ_WaveTrace& trace)
{
    return Trace_Start(trace) + trace.GetSampleCount() * trace.GetSampleInterval() / 86400.0;
}

double Trace_Start(const ZQ_WaveTrace& trace)
{
    const ZQ_TraceHeader& h = trace.GetTraceHeader();
    return h.TIME_BEGIN + h.DELAY / 86400.0;
}

bool Join_Window_Pieces(ZQ_WaveData& data, double t, double end, int sps)
{
    // The traces with samples in the window, by channel, and where the axis starts.
    std::map<std::string, std::vector<int>> channels;
    double axis = 0;
    std::int64_t axis_us = 0;
    bool any = false;
    for (int i = 0; i < data.GetTraceCount(); ++i) {
        const ZQ_WaveTrace& trace = *data.GetTrace(i);
        const SacHeader* h = trace.GetSacHeader();
        const double start = Trace_Start(trace);
        const double last = Trace_End(trace);
        if (!h || !(start < end && last > t)) continue;
        channels[Channel_Key(*h) + "|" + Channel_Location(*h)].push_back(i);
        if (!any || start < axis) {
            axis = start;
            axis_us = Trace_Start_Us(trace);
        }
        any = true;
    }
    if (!any) return false;
    const bool on_grid = sps > 0 && std::isfinite(t);
    const Sample_Grid grid = on_grid ? Sample_Grid(std::max(JD_To_Ms(t) * 1000, axis_us), sps) : Sample_Grid();
    if (on_grid) {
        axis_us = grid.Axis_Us();
        Set_Header_Start_Ms(&data.GetWaveHeader(), Floor_Ms(axis_us));
        data.GetWaveHeader().TIME_SEC_USEC.usec = static_cast<std::int32_t>(axis_us - Floor_Ms(axis_us) * 1000);
    } else {
        Set_Data_Start(data.GetWaveHeader(), axis);
    }

    std::vector<int> joined;
    for (auto& [key, members] : channels) {
        std::stable_sort(members.begin(), members.end(), [&](int a, int b) {
            return Trace_Start(*data.GetTrace(a)) < Trace_Start(*data.GetTrace(b));
        });
        // The joined trace grows out of the longest piece (the window's own
        // file, not the few seconds read before it): its block is reused
        // and the channel keeps its place among the traces.
        const int keep = *std::max_element(members.begin(), members.end(), [&](int a, int b) {
            return data.GetTrace(a)->GetSampleCount() < data.GetTrace(b)->GetSampleCount();
        });
        ZQ_WaveTrace& base = *data.GetTrace(keep);
        const double dt = base.GetSampleInterval();
        if (!(dt > 0)) continue;
        // On the grid a piece's first sample goes to the grid instant nearest
        // to it, whichever piece or window it comes from.
        const bool grid_rate = on_grid && std::fabs(dt * sps - 1.0) < 0.01;
        std::vector<Placement> pieces;
        long long length = 0;
        for (int m : members) {
            const ZQ_WaveTrace& piece = *data.GetTrace(m);
            if (std::fabs(piece.GetSampleInterval() - dt) > 1e-4) continue;
            const std::int64_t start_us = Trace_Start_Us(piece);
            const long long offset =
                grid_rate ? grid.Index(start_us)
                          : static_cast<long long>(std::round(static_cast<double>(start_us - axis_us) * 1e-6 / dt));
            if (offset + piece.GetSampleCount() <= 0) {
                if (m != keep) joined.push_back(m);  // nothing on the axis
                continue;
            }
            pieces.push_back({m, offset});
            length = std::max(length, offset + piece.GetSampleCount());
        }
        if (pieces.empty() || length > INT_MAX) continue;
        // A channel's only piece, on the axis as it is, has nothing to join;
        // it still judges its open stretches, with nothing past its ends.
        const bool alone = pieces.size() == 1 && pieces[0].offset == 0 && pieces[0].trace == keep;
        if (alone && base.Open().empty()) {
            if (on_grid) Set_Trace_Start_Us(&base, axis_us);
            continue;
        }
        if (!Join_Channel(data, pieces, base, length)) continue;
        if (!alone || on_grid) Set_Trace_Start_Us(&base, axis_us);
        for (const Placement& p : pieces)
            if (p.trace != keep) joined.push_back(p.trace);
    }
    std::sort(joined.rbegin(), joined.rend());
    for (int i : joined) data.RemoveTrace(i);
    return true;
}

bool Join_All_Pieces(ZQ_WaveData& data, std::string* why)
{
    std::int64_t base = 0;
    if (!Header_Start_Us(data.GetWaveHeader(), &base)) return true;  // no clock to place them on
    std::vector<std::int64_t> start(static_cast<std::size_t>(data.GetTraceCount()));
    std::int64_t axis = base;
    bool any = false;
    for (int i = 0; i < data.GetTraceCount(); ++i) {
        const ZQ_WaveTrace& trace = *data.GetTrace(i);
        if (!trace.GetSacHeader()) continue;
        start[static_cast<std::size_t>(i)] = Trace_Start_Us(trace, base);
        axis = any ? std::min(axis, start[static_cast<std::size_t>(i)]) : start[static_cast<std::size_t>(i)];
        any = true;
    }
    // Samples the axis would span, and those the traces hold.
    double span = 0, held = 0;
    bool moved = any && axis != base;
    for (int i = 0; i < data.GetTraceCount(); ++i) {
        const ZQ_WaveTrace& trace = *data.GetTrace(i);
        const double dt = trace.GetSampleInterval();
        if (!trace.GetSacHeader() || !(dt > 0)) continue;
        const double offset = std::round(static_cast<double>(start[static_cast<std::size_t>(i)] - axis) * 1e-6 / dt);
        moved = moved || offset != 0;
        span = std::max(span, offset + trace.GetSampleCount());
        held += trace.GetSampleCount();
    }
    if (!moved) {
        // Nothing to join: the open stretches are judged on each trace,
        // with nothing past its ends.
        for (int i = 0; i < data.GetTraceCount(); ++i)
            if (ZQ_WaveTrace& trace = *data.GetTrace(i); !trace.Open().empty())
                Join_Channel(data, {{i, 0}}, trace, trace.GetSampleCount());
        return true;
    }
    if (span > 2 * held || span > INT_MAX) {
        *why = Format_Text("its traces spread over %.0f samples, more than twice the %.0f they hold", span, held);
        return false;
    }
    for (int i = 0; i < data.GetTraceCount(); ++i) {
        ZQ_WaveTrace& trace = *data.GetTrace(i);
        if (trace.GetSacHeader() && trace.GetTraceHeader().TIME_BEGIN < 1)
            Set_Trace_Start_Us(&trace, start[static_cast<std::size_t>(i)]);
    }
    return Join_Window_Pieces(data, -HUGE_VAL, HUGE_VAL);
}
