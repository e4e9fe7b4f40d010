#include "wavedata/sac_trace_build.h"

#include <algorithm>
#include <cstring>

#include "signal/paths.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_source.h"
#include "wavedata/trunc_int.h"

namespace {

std::string Trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

int Sac_Pick_Index(float t, float b, float delta)
{
    if (!(t > 0) || !(delta > 0)) return 0;
    return std::max(Whole_Samples((static_cast<double>(t) - b) / delta), 0);
}

void Shift_Sac_Markers(SacHeader* h, double seconds)
{
    float* markers[] = {&h->o,  &h->a,  &h->t0, &h->t1, &h->t2, &h->t3, &h->t4,
                        &h->t5, &h->t6, &h->t7, &h->t8, &h->t9, &h->f};
    for (float* m : markers)
        if (*m != SAC_UNDEF_F) *m = static_cast<float>(*m + seconds);
}

void Put_Sac_Field(char (&field)[8], std::string_view text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), sizeof field - 1));
}

SacHeader& Ensure_Sac_Header(ZQ_WaveTrace& trace)
{
    if (!trace.GetSacHeader()) {
        const ZQ_TraceHeader& th = trace.GetTraceHeader();
        SacHeader fresh;
        Init_SacHeader(&fresh, static_cast<float>(th.SAMPLE_INTERVAL), trace.GetSampleCount(),
                       static_cast<float>(th.DELAY));
        trace.SetSacHeader(&fresh);
    }
    return *trace.GetSacHeader();
}

std::unique_ptr<CStationObj> Make_Sac_Station(const SacHeader& h, const SacPrepared& p)
{
    auto st = std::make_unique<CStationObj>("", "");
    st->network = Trimmed(Sac_Text(h.knetwk));
    st->station = Trimmed(Sac_Text(h.kstnm));
    st->key = st->network + st->station;
    st->longitude = h.stlo;
    st->latitude = h.stla;
    st->elevation = h.stel - (h.stdp > 0 ? h.stdp : 0.0f);
    st->sensor = "unknown";
    st->unit = p.unit;
    st->instrument = std::string(Sac_Text(h.kinst));
    st->comment = "Extract from SAC file";
    st->p_time = h.t1;
    st->s_time = h.t2;
    st->p_amplitude = h.user1;
    st->distance = h.dist;
    st->azimuth = h.az;
    st->code = "99555";
    st->channel = Sac_Text(h.kcmpnm);
    st->used = 1;
    return st;
}

void Take_Sac_Calibration(SacHeader* h, CStationObj* station)
{
    float* words[3] = {&h->unused6, &h->unused7, &h->unused8};
    const float fallback[3] = {0.0f, 0.0f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        if (!(*words[k] > 0)) *words[k] = fallback[k];
        if (station) station->calibration[k] = *words[k];
    }
}

void Fill_Sac_Trace(ZQ_WaveTrace* trace, const SacHeader& h, const SacPrepared& p,
                    CStationObj* station, double time_begin)
{
    ZQ_TraceHeader& th = trace->GetTraceHeader();
    trace->SetStation(station);
    th.UNIT = p.unit;
    if (station) {
        th.RECEIVER_LOCATION[0] = station->longitude;
        th.RECEIVER_LOCATION[1] = station->latitude;
        th.RECEIVER_LOCATION[2] = station->elevation;
    }
    th.SOURCE_LOCATION[0] = h.evlo;
    th.SOURCE_LOCATION[1] = h.evla;
    th.SOURCE_LOCATION[2] = Sac_Source_Height(h);
    th.magnitude = 0;
    th.SKEW = 0;
    trace->SetSampleInterval(h.delta);
    const float times[2] = {h.t1, h.t2};
    for (int k : {PICK_P, PICK_S}) {
        th.PICKUP[k] = Sac_Pick_Index(times[k], h.b, h.delta);
        if (times[k] > 0) th.NSRATIO[k] = 10;
    }
    th.AMPPICKUP = 0;
    th.sample_format = 4;
    th.TIME_BEGIN = time_begin;
    th.STACK = 1;
    th.cmpaz = h.cmpaz;
    th.cmpinc = h.cmpinc;
    th.DESCALING_FACTOR = p.descaling_factor;
    th.DELAY = h.b;
    th.channel = Sac_Text(h.kcmpnm);
    const std::string line_id = std::string(Sac_Text(h.knetwk)) + std::string(Sac_Text(h.kstnm)) +
                                ":" + std::string(Sac_Text(h.kcmpnm));
    th.LINE_ID = line_id;
    th.NOTE = Sac_Text(h.kevnm);
    trace->SetSacHeader(&h);
}

void Set_Sac_General_Header(ZQ_WaveHeader* g, const std::string& path, const SacHeader& h,
                            const SacPrepared& p)
{
    g->NOTE = "SAC: " + Path_Title(path, 0);
    g->TRACE_SORT = "ASCHNNO";
    g->TIMEUNITS = "time(sec)";
    g->WAVEUNITS = p.unit;
    g->COMMENTS = "Converted by Korvane";
    g->ACQUISITION_DATE = Format_Text("%04d/%02d/%02d", p.year, p.month, p.day);
    g->ACQUISITION_TIME = Format_Text("%02d:%02d:%02d", h.nzhour, h.nzmin, h.nzsec);
    g->TIME_SEC_USEC.usec = static_cast<std::int32_t>(std::clamp(h.nzmsec, 0, 999) * 1000);
}
