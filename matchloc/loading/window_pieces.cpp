#include "matchloc/loading/window_pieces.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "matchloc/match_loc.h"
#include "signal/date_time.h"
#include "matchloc/loading/join_channel.h"
#include "wavedata/sample_grid.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/trace_time.h"

namespace {

// No window spans more periods than this (a year of hours).
constexpr int kMost_Periods = 9000;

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
        // A trace brought onto the grid starts where its file's first
        // sample lay, as a trace at the grid's rate does.
        const double lead = trace.Native() ? trace.Native()->lead : 0.0;
        if (!any || start - lead / 86400.0 < axis) {
            axis = start - lead / 86400.0;
            axis_us = Trace_Start_Us(trace) - std::llround(lead * 1e6);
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
        const bool open = !base.Open().empty() || (base.Native() && !base.Native()->open.empty());
        if (alone && !open) {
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
            if (ZQ_WaveTrace& trace = *data.GetTrace(i); !trace.Open().empty() || (trace.Native() && !trace.Native()->open.empty()))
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
