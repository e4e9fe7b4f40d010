#include "wavedata/align_start_time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "signal/date_time.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/trace_time.h"
#include "wavedata/trunc_int.h"

namespace {

std::int64_t Seconds_To_Us(double s) { return std::llround(s * 1e6); }

}  // namespace

int Align_StartTime(ZQ_WaveData* data, float zone, int sps, double reference)
{
    if (!data) return 0;
    data->UpdateStations(1);
    ZQ_WaveHeader& g = data->GetWaveHeader();
    std::int64_t base = 0;  // the data set's start in the data's own zone
    if (!Header_Start_Us(g, &base)) base = 0;

    // Microseconds from the data set's start to each trace's first sample,
    // after whole samples have been put in front or dropped.
    std::vector<std::int64_t> offset(static_cast<std::size_t>(data->GetTraceCount()));
    for (int i = 0; i < data->GetTraceCount(); ++i) {
        ZQ_WaveTrace& trace = *data->GetTrace(i);
        std::int64_t start = 0;
        if (!trace.GetSacHeader() || !Sac_Start_Us(*trace.GetSacHeader(), &start))
            start = Trace_Start_Us(trace, base);
        std::int64_t& off = offset[static_cast<std::size_t>(i)];
        off = start - base;
        const double dt = trace.GetSampleInterval();
        if (!(dt > 0)) continue;
        const double whole = std::round(static_cast<double>(off) * 1e-6 / dt);
        const int n = trace.GetSampleCount();
        if (whole == 0 || whole > n || -whole >= n) continue;
        data->ShiftSamples(static_cast<int>(whole), i, i);
        off -= Seconds_To_Us(whole * dt);
    }

    std::int64_t start = base + Seconds_To_Us(static_cast<double>(zone) * 3600.0);
    if (reference > 0) {
        const std::int64_t target = JD_To_Ms(reference) * 1000;
        const int k = Trunc_Int(static_cast<double>(start - target) * 1e-6 * sps);
        if (std::abs(static_cast<long long>(k)) < 10LL * sps) {
            data->ShiftSamples(k, 0, data->GetTraceCount() - 1);
            for (int i = 0; i < data->GetTraceCount(); ++i)
                offset[static_cast<std::size_t>(i)] += start - target -
                                                        Seconds_To_Us(k * data->GetTrace(i)->GetSampleInterval());
            start = target;
        }
    }
    const std::int64_t start_ms = Floor_Ms(start);
    for (auto& off : offset) off += start - start_ms * 1000;

    SacHeader stamp;
    Set_Sac_Reference_Ms(&stamp, start_ms);
    const int second = stamp.nzsec;
    int month = 1, day = 1;
    Doy_To_Month_Day(stamp.nzjday, stamp.nzyear, &month, &day);
    g.ACQUISITION_DATE = Format_Text("%4d/%2d/%2d", stamp.nzyear, month, day);
    g.ACQUISITION_TIME = Format_Text("%2d:%2d:%2d", stamp.nzhour, stamp.nzmin, second);
    g.TIME_SEC_USEC.usec = stamp.nzmsec * 1000;

    const ZQ_EventInfo* event = data->event_info.get();
    for (int i = 0; i < data->GetTraceCount(); ++i) {
        ZQ_WaveTrace& trace = *data->GetTrace(i);
        ZQ_TraceHeader& th = trace.GetTraceHeader();
        th.TIME_BEGIN = Ms_To_JD(start_ms);
        th.DELAY = static_cast<double>(offset[static_cast<std::size_t>(i)]) * 1e-6;
        SacHeader& h = Ensure_Sac_Header(trace);
        Set_Sac_Reference_Ms(&h, start_ms);
        h.b = static_cast<float>(th.DELAY);
        h.npts = trace.GetSampleCount();
        h.delta = static_cast<float>(th.SAMPLE_INTERVAL);
        Put_Sac_Field(h.kcmpnm, th.channel.View());
        // A trace without station keeps the station fields it has.
        if (const CStationObj* st = trace.GetStation()) {
            Put_Sac_Field(h.knetwk, st->network);
            Put_Sac_Field(h.kstnm, st->station);
            h.stlo = st->longitude;
            h.stla = st->latitude;
            h.stel = st->elevation;
        }
        h.e = static_cast<float>(h.b + (h.npts - 1) * static_cast<double>(h.delta));
        if (event) {
            h.evla = static_cast<float>(event->latitude);
            h.evlo = static_cast<float>(event->longitude);
            h.evdp = event->depth;
            h.evel = 0;
            h.user0 = event->magnitude;
            Put_Sac_Field(h.kuser0, "mag");
        }
    }
    return data->GetTraceCount();
}
