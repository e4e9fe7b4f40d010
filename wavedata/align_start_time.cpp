#include "wavedata/align_start_time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "signal/date_time.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/trunc_int.h"

int Align_StartTime(ZQ_WaveData* data, float zone, int sps, double reference)
{
    if (!data) return 0;
    data->UpdateStations(1);
    ZQ_WaveHeader& g = data->GetWaveHeader();
    DateTimeRec t;
    std::sscanf(g.ACQUISITION_DATE.c_str(), "%4d/%2d/%2d", &t.year, &t.month, &t.day);
    std::sscanf(g.ACQUISITION_TIME.c_str(), "%2d:%2d:%f", &t.hour, &t.minute, &t.second);
    t.second += static_cast<float>(g.TIME_SEC_USEC.usec * 1e-6);
    double start = Date_To_JD(t, 0.0f) + zone / 24.0;

    if (reference > 0) {
        const int k = Trunc_Int((start - reference) * 86400.0 * sps);
        if (std::abs(static_cast<long long>(k)) < 10LL * sps) {
            data->ShiftSamples(k, 0, data->GetTraceCount() - 1);
            start = reference;
        }
    }
    JD_To_Date(start, &t, 0.0f);
    const int second = static_cast<int>(std::floor(t.second));
    // The date comes rounded to the millisecond; whole microseconds of it.
    const auto usec = static_cast<std::int32_t>(std::lround((static_cast<double>(t.second) - second) * 1000.0) * 1000);
    g.ACQUISITION_DATE = Format_Text("%4d/%2d/%2d", t.year, t.month, t.day);
    g.ACQUISITION_TIME = Format_Text("%2d:%2d:%2d", t.hour, t.minute, second);
    g.TIME_SEC_USEC.usec = usec;

    const ZQ_EventInfo* event = data->event_info.get();
    for (int i = 0; i < data->GetTraceCount(); ++i) {
        ZQ_WaveTrace& trace = *data->GetTrace(i);
        const ZQ_TraceHeader& th = trace.GetTraceHeader();
        SacHeader& h = Ensure_Sac_Header(trace);
        h.nzyear = t.year;
        h.nzjday = Day_Of_Year(t.year, t.month, t.day);
        h.nzhour = t.hour;
        h.nzmin = t.minute;
        h.nzsec = second;
        h.nzmsec = std::min((usec + 500) / 1000, 999);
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
