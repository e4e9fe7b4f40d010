#include "wavedata/sac_writers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "signal/date_time.h"
#include "wavedata/file_name_part.h"
#include "wavedata/header_start.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_source.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/trace_time.h"

namespace {

void Trim_Trailing(std::string& s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

// Seconds of a date record rounded to whole milliseconds.
long long Milliseconds(const DateTimeRec& t) { return std::llround(static_cast<double>(t.second) * 1000.0); }

// Station texts and position into `h`, channel code into kcmpnm; returns the
// name part of the file name: network, `joiner`, station, or "%02d" of
// index + 1 without station. The station's texts lose trailing blanks.
std::string Set_Station_Fields(SacHeader* h, ZQ_WaveTrace& trace, int index, const char* joiner)
{
    Put_Sac_Field(h->kcmpnm, trace.GetTraceHeader().channel.View());
    CStationObj* st = trace.GetStation();
    if (!st) return Format_Text("%02d", index + 1);
    Trim_Trailing(st->network);
    Trim_Trailing(st->station);
    st->key = st->network + st->station;
    Put_Sac_Field(h->knetwk, st->network);
    Put_Sac_Field(h->kstnm, st->station);
    Put_Sac_Field(h->kinst, st->instrument);
    h->stlo = st->longitude;
    h->stla = st->latitude;
    h->stdp = 0;
    h->stel = st->elevation;
    return File_Name_Part(st->network) + joiner + File_Name_Part(st->station);
}

// The samples of a trace that go out: at most `count` from `first` on.
int Written_Count(const ZQ_WaveTrace& trace, int first, int count)
{
    const long long left = static_cast<long long>(trace.GetSampleCount()) - first;
    return static_cast<int>(std::clamp<long long>(std::min<long long>(count, left), 0, left < 0 ? 0 : left));
}

// The time axis of a written file: reference `t` (nz fields), which lies
// `shift` seconds after the general header's time; b is the instant of
// sample `first`, e of the last written one, t1 and t2 those of the picks.
void Set_Time_Axis(SacHeader* h, const ZQ_WaveTrace& trace, int first, int npts, double shift,
                   const DateTimeRec& t)
{
    const ZQ_TraceHeader& th = trace.GetTraceHeader();
    const double dt = th.SAMPLE_INTERVAL;
    auto at = [&](double sample) { return static_cast<float>(th.DELAY + sample * dt - shift); };
    h->idep = 7;
    h->delta = static_cast<float>(dt);
    h->npts = npts;
    h->b = at(first);
    h->e = at(first + std::max(npts - 1, 0));
    h->t1 = th.PICKUP[PICK_P] > 0 ? at(th.PICKUP[PICK_P]) : SAC_UNDEF_F;
    h->t2 = th.PICKUP[PICK_S] > 0 ? at(th.PICKUP[PICK_S]) : SAC_UNDEF_F;
    Set_Sac_Reference_Date(h, t);
    switch (th.channel[2]) {
    case 'Z': h->cmpinc = -90; h->cmpaz = 0; break;
    case 'N': h->cmpinc = 0; h->cmpaz = 0; break;
    case 'E': h->cmpinc = 0; h->cmpaz = 90; break;
    default: break;
    }
}

// 0 when written; otherwise -1 and the failure goes to `failed` when given
// (the caller reports it), else its message to standard error.
int Write_Trace(const std::string& path, const SacHeader& h, const ZQ_WaveTrace& trace, int first, int index,
                std::vector<Sac_Write_Failure>* failed)
{
    const float* samples = h.npts > 0 ? trace.GetData() + first : nullptr;
    const auto factor = static_cast<float>(trace.GetDescalingFactor() * 1e6);
    std::string message;
    errno = 0;
    const int result = Write_Sac(path, h, samples, factor, failed ? &message : nullptr);
    if (result != 0 && failed) failed->push_back({index, path, errno, message});
    return result;
}

}  // namespace

int Write_SacFiles(const std::string& folder, ZQ_WaveData* data, int first, int count, int selection,
                   std::vector<Sac_Write_Failure>* failed)
{
    if (!data || data->GetTraceCount() == 0) return 0;
    first = std::max(first, 0);
    const ZQ_WaveHeader& g = data->GetWaveHeader();
    DateTimeRec t;
    Header_Start_Date(g, Start_Usec::Added, &t);
    const double shift = first * data->GetTraceSampleInterval(0);
    JD_To_Date(Date_To_JD(t, 0.0f) + shift / 86400.0, &t, data->time_zone);

    const std::string date = Format_Text("%04d%02d%02d", t.year, t.month, t.day);
    const bool date_folder = folder.find(date) != std::string::npos;
    const std::string time = Format_Text("%04d_%02d_%02d_%02d_%02d_%05lld", t.year, t.month, t.day, t.hour,
                                    t.minute, Milliseconds(t));
    int written = 0;
    for (int i = 0; i < data->GetTraceCount(); ++i) {
        if (selection >= 0 && i != selection) continue;
        ZQ_WaveTrace& trace = *data->GetTrace(i);
        const ZQ_TraceHeader& th = trace.GetTraceHeader();
        SacHeader& copy = Ensure_Sac_Header(trace);
        const std::string name = Set_Station_Fields(&copy, trace, i, ".");
        Put_Sac_Source(&copy, th.SOURCE_LOCATION);
        copy.user0 = static_cast<float>(th.magnitude);
        // The copy keeps describing the whole trace; the file gets the
        // written part.
        Set_Time_Axis(&copy, trace, 0, trace.GetSampleCount(), shift, t);
        SacHeader out = copy;
        Set_Time_Axis(&out, trace, first, Written_Count(trace, first, count), shift, t);

        const std::string channel = File_Name_Part(th.channel.View());
        const std::string path = date_folder ? folder + name + "." + channel + ".sac"
                                             : folder + time + "_" + name + "_" + channel + ".sac";
        if (Write_Trace(path, out, trace, first, i, failed) == 0) ++written;
    }
    return written / 3;
}

int Write_SacSelected(const std::string& folder, ZQ_WaveData* data, int first, int count,
                      const std::int16_t* indices, int n, std::vector<Sac_Write_Failure>* failed)
{
    if (!data || !indices) return 0;
    first = std::max(first, 0);
    const ZQ_WaveHeader& g = data->GetWaveHeader();
    DateTimeRec t;
    Header_Start_Date(g, Start_Usec::Whole, &t);
    const int second = static_cast<int>(t.second);
    const int msec = Header_Start_Ms(g);
    t.second = static_cast<float>(second + msec * 0.001);
    const std::string time = Format_Text("%04d_%02d_%02d_%02d_%02d_%02d%03d", t.year, t.month, t.day, t.hour,
                                    t.minute, second, msec);
    int written = 0;
    for (int k = 0; k < n; ++k) {
        ZQ_WaveTrace* trace = data->GetTrace(indices[k]);
        if (!trace) continue;
        ZQ_TraceHeader& th = trace->GetTraceHeader();
        if (th.NOTE.View().find("saved to sac") != std::string_view::npos) continue;
        SacHeader h;
        Init_SacHeader(&h, static_cast<float>(th.SAMPLE_INTERVAL), count, 0.0f);
        const std::string name = Set_Station_Fields(&h, *trace, indices[k], "");
        Set_Time_Axis(&h, *trace, first, Written_Count(*trace, first, count), 0.0, t);
        const std::string path = folder + time + "_" + name + "_" + File_Name_Part(th.channel.View()) + ".sac";
        if (Write_Trace(path, h, *trace, first, indices[k], failed) == 0) {
            th.NOTE = "saved to sac";
            ++written;
        }
    }
    return written;
}
