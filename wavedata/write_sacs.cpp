#include "wavedata/write_sacs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "signal/date_time.h"
#include "wavedata/file_name_part.h"
#include "wavedata/header_start.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_prepare.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_source.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sacs_stream.h"

namespace {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// The reference time of a written file, as a date and a Julian date (UTC),
// and how far (s) it lies after the general header's time.
struct File_Time {
    DateTimeRec date;
    double jd = 0;
    double shift = 0;
};

// The detection's time when COMMENTS carries "ML-event:", otherwise the
// general header's date and time moved to sample `first`: by whole samples
// of `sample_rate` when the traces are at that rate (a float interval times
// a large index drifts by milliseconds in a day), else by their interval.
File_Time Time_Of_File(const ZQ_WaveData& data, int first, int sample_rate)
{
    const ZQ_WaveHeader& g = data.GetWaveHeader();
    File_Time f;
    DateTimeRec& t = f.date;
    const std::string_view comments = g.COMMENTS.View();
    if (comments.find("ML-event:") != std::string_view::npos) {
        if (comments.size() > 9)
            std::sscanf(g.COMMENTS.c_str() + 9, "%4d/%2d/%2d %2d:%2d:%f", &t.year, &t.month, &t.day, &t.hour,
                        &t.minute, &t.second);
        f.jd = Date_To_JD(t, 0.0f);
        return f;
    }
    Header_Start_Date(g, Start_Usec::Added, &t);
    const ZQ_WaveTrace* t0 = data.GetTrace(0);
    const double delta = t0->GetSacHeader() ? t0->GetSacHeader()->delta : t0->GetSampleInterval();
    // Only traces at that rate: a float interval is within a part in 1e7 of
    // it, data at another rate (not resampled) keep their own interval.
    const bool at_rate = sample_rate > 0 && std::fabs(delta * sample_rate - 1.0) < 1e-6;
    f.shift = at_rate ? first / sample_rate + static_cast<double>(first % sample_rate) / sample_rate : first * delta;
    f.jd = Date_To_JD(t, 0.0f) + f.shift / 86400.0;
    JD_To_Date(f.jd, &t, 0.0f);
    return f;
}

bool Holds_CC(const ZQ_WaveTrace& t)
{
    const SacHeader* h = t.GetSacHeader();
    return h && Sac_Text(h->kevnm).find("CC") != std::string_view::npos;
}

// The file to write: `target` itself or a name made from the time, the
// event name or the magnitude; with `subfolder` the folder is created.
std::string File_Path(const std::string& target, const ZQ_WaveData& data, int selection, bool subfolder,
                      const DateTimeRec& t)
{
    if (target.find(".sacs", 1) != std::string::npos) return target;
    const long long ms = std::llround(static_cast<double>(t.second) * 1000.0);
    std::string name = Format_Text("%04d_%02d_%02d_%02d_%02d_%05lld", t.year, t.month, t.day, t.hour, t.minute, ms);
    const ZQ_WaveTrace* cc = nullptr;
    if (selection == -2)
        for (int i = 0; i < data.GetTraceCount() && !cc; ++i)
            if (Holds_CC(*data.GetTrace(i))) cc = data.GetTrace(i);
    const SacHeader* h0 = data.GetTrace(0)->GetSacHeader();
    if (cc)
        name += "_" + File_Name_Part(Sac_Text(cc->GetSacHeader()->kevnm));
    else if (h0 && h0->user0 > 0)
        name += Format_Text("_M%.1f", static_cast<double>(h0->user0));
    if (!subfolder) return target + name + ".sacs";
    std::error_code ec;
    std::filesystem::create_directory(target + name, ec);
    return target + name + "/" + name + ".sacs";
}

bool Is_Written(const ZQ_WaveTrace& t, int first, int selection)
{
    if (t.GetSampleCount() - static_cast<long long>(first) < 10) return false;
    if (t.GetStation() && !t.GetStation()->used) return false;
    return selection != -2 || Holds_CC(t);
}

// The record header of a trace: its SAC copy brought to the file's time
// axis, station, channel and event.
SacHeader Record_Header(const ZQ_WaveTrace& trace, int first, int count, const File_Time& time)
{
    const ZQ_TraceHeader& th = trace.GetTraceHeader();
    const double dt = th.SAMPLE_INTERVAL;
    SacHeader h;
    if (trace.GetSacHeader()) {
        h = *trace.GetSacHeader();
    } else {
        Init_SacHeader(&h, static_cast<float>(dt), trace.GetSampleCount(), static_cast<float>(th.DELAY));
        h.idep = 7;
    }
    // The reference moves `shift` seconds later: markers keep their instants.
    const bool had_pick[2] = {h.t1 > 0, h.t2 > 0};
    Shift_Sac_Markers(&h, -time.shift);
    float* pick_time[2] = {&h.t1, &h.t2};
    for (int k : {PICK_P, PICK_S})
        if (!had_pick[k] && th.PICKUP[k] > 0)
            *pick_time[k] = static_cast<float>(h.b + (th.PICKUP[k] - first) * dt);
    h.npts = count;
    h.e = static_cast<float>(h.b + (count - 1) * static_cast<double>(h.delta));
    Set_Sac_Reference_Time(&h, time.jd);
    if (const CStationObj* st = trace.GetStation()) {
        Put_Sac_Field(h.knetwk, Trimmed(st->network));
        Put_Sac_Field(h.kstnm, Trimmed(st->station));
        Put_Sac_Field(h.kcmpnm, th.channel.View());
        Put_Sac_Field(h.kinst, st->instrument);
        h.stlo = st->longitude;
        h.stla = st->latitude;
        h.stel = st->elevation;
        h.stdp = 0;
    }
    switch (th.channel[2]) {
    case 'Z': h.cmpinc = -90; h.cmpaz = 0; break;
    case 'N': h.cmpinc = 0; h.cmpaz = 0; break;
    case 'E': h.cmpinc = 0; h.cmpaz = 90; break;
    default: break;
    }
    Put_Sac_Source(&h, th.SOURCE_LOCATION);
    return h;
}

bool Write_Zeros(std::FILE* f, std::size_t count)
{
    static const float zeros[1024] = {};
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, std::size(zeros));
        if (!Write_Sacs_Samples(f, zeros, n, 1.0f)) return false;
        done += n;
    }
    return true;
}

}  // namespace

std::string Write_Sacs_Path(const std::string& target, const ZQ_WaveData& data, int first, int selection,
                            int sample_rate)
{
    if (data.GetTraceCount() == 0) return target;
    return File_Path(target, data, selection, false, Time_Of_File(data, std::max(first, 0), sample_rate).date);
}

int Write_Sacs(const std::string& target, ZQ_WaveData* data, int first, int count, int selection,
               bool overwrite, bool subfolder, int sample_rate)
{
    if (!data || data->GetTraceCount() == 0) {
        Sacs_Complain("Error in opening file for writing %s\n", target);
        return -1;
    }
    first = std::max(first, 0);
    const File_Time time = Time_Of_File(*data, first, sample_rate);
    if (count <= 0) {
        long long longest = 0;
        for (int i = 0; i < data->GetTraceCount(); ++i)
            longest = std::max(longest, data->GetTrace(i)->GetSampleCount() - static_cast<long long>(first));
        count = static_cast<int>(longest);
    }
    const std::string path = File_Path(target, *data, selection, subfolder, time.date);
    std::error_code ec;
    if (!overwrite && std::filesystem::exists(path, ec)) return 0;

    std::vector<const ZQ_WaveTrace*> written;
    for (int i = 0; i < data->GetTraceCount(); ++i)
        if ((selection < 0 || i == selection) && Is_Written(*data->GetTrace(i), first, selection))
            written.push_back(data->GetTrace(i));

    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f) {
        Sacs_Complain("Error in opening file for writing %s\n", path);
        return -1;
    }
    if (!Write_Sacs_Count(f, static_cast<std::int32_t>(written.size()))) {
        Sacs_Complain("Error in writing SAC header for writing %s\n", path);
        return -1;
    }
    int processed = 0;
    for (const ZQ_WaveTrace* trace : written) {
        ++processed;
        const SacHeader h = Record_Header(*trace, first, count, time);
        const int have = std::min(count, trace->GetSampleCount() - first);
        const auto factor = static_cast<float>(trace->GetDescalingFactor() * 1e6);
        if (!Write_Sacs_Header(f, h, path)) return processed;
        if (!Write_Sacs_Samples(f, trace->GetData() + first, static_cast<std::size_t>(have), factor) ||
            !Write_Zeros(f, static_cast<std::size_t>(count - have))) {
            Sacs_Complain("Error in writing SAC data for writing %s\n", path);
            return processed;
        }
    }
    return Finish_Sacs(file, path) ? 0 : std::max(processed, 1);
}
