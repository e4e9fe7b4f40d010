#include "matchloc/output/scan_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "signal/date_time.h"
#include "signal/geodesy.h"
#include "wavedata/file_name_part.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sacs_raw.h"
#include "wavedata/write_sacs.h"

namespace {

constexpr float SAC_UNDEFINED = -12345.0f;

bool Defined(float v)
{
    return v != SAC_UNDEFINED && std::isfinite(v);
}

// Pick plus the travel-time change of one phase; undefined stays undefined.
float Moved_Pick(float pick, float dtdr, float dtdz, float az, const Grid_Offset& offset)
{
    if (!Defined(pick) || !Defined(dtdr) || !Defined(dtdz) || !Defined(az)) return SAC_UNDEFINED;
    Template_Channel ch;
    ch.dtdr = dtdr;
    ch.dtdz = dtdz;
    ch.azimuth = az;
    return pick + Travel_Time_Change(ch, offset);
}

void Put_Event_Name(SacHeader* h, const std::string& name)
{
    std::memset(h->kevnm, 0, sizeof h->kevnm);
    std::memcpy(h->kevnm, name.data(), std::min(name.size(), sizeof h->kevnm - 1));
}

}  // namespace

std::string Mean_CC_File_Name(const std::string& path_out, const std::string& continuous_name)
{
    return path_out + File_Name_Part(continuous_name) + "_CC.sacs";
}

std::string Stack_File_Name(const std::string& path_out, double origin, int template_index)
{
    DateTimeRec t;
    JD_To_Date(origin, &t, 0.0f);
    return path_out + Format_Text("%04d_%02d_%02d_%02d_%02d_%05d_CC_t%04d.sacs", t.year, t.month, t.day, t.hour,
                                  t.minute, Round_Int_F(t.second * 1000.0f), template_index);
}

bool Stack_File_Due(float cc, int out_flat, int files_written)
{
    return (cc > 1.0f || out_flat > 4) && files_written < MAX_STACK_FILES;
}

int Write_Correlation_File(const std::string& path, const float* const* rows, const std::vector<std::string>& keys,
                           int pairs, const float* stack, int count, float delta, double start)
{
    const std::size_t n = static_cast<std::size_t>(std::max(pairs, 0));
    std::vector<const float*> buffers(rows, rows + n);
    buffers.push_back(stack);
    std::vector<const char*> names;
    for (std::size_t i = 0; i < n; ++i) names.push_back(i < keys.size() ? keys[i].c_str() : nullptr);
    names.push_back(STACK_ROW_NAME);
    return Write_SacsBuffers(path, buffers.data(), names.data(), static_cast<int>(buffers.size()), 0, count, delta,
                             start);
}

bool Event_Waveforms_Due(const Event_Record& event, int out_flat, float mag_min, float cc_min)
{
    return out_flat > 3 && ((event.has_magnitude && event.magnitude > mag_min) || event.cc > cc_min);
}

std::string Event_Name(const Event_Record& event)
{
    const int cc = Round_Int_F(event.cc * 100.0f);
    if (!event.has_magnitude) return Format_Text("m-12345_CC%03d", cc);
    const int m = Round_Int_F(event.magnitude * 100.0f);
    return Format_Text(event.magnitude > -1.0f ? "m%03d_CC%03d" : "m%04d_CC%03d", m, cc);
}

std::string Event_Comment(double origin, const std::string& template_name, const Grid_Offset& offset)
{
    DateTimeRec t;
    JD_To_Date(origin, &t, 0.0f);
    char text[512];
    std::snprintf(text, sizeof text,
                  "ML-event: %04d/%02d/%02d %02d:%02d:%07.4f, Template: \"%s\" dX=%.4f dY=%.4f dZ=%.4f\n", t.year,
                  t.month, t.day, t.hour, t.minute, static_cast<double>(t.second), template_name.c_str(),
                  static_cast<double>(offset.dX), static_cast<double>(offset.dY), static_cast<double>(offset.dZ));
    return text;
}

void Predicted_Picks(const SacHeader& templ, const Grid_Offset& offset, float* t1, float* t2)
{
    *t1 = Moved_Pick(templ.t1, templ.t6, templ.t7, templ.az, offset);
    *t2 = Moved_Pick(templ.t2, templ.t8, templ.t9, templ.az, offset);
}

Event_Window Event_Samples(float time, int sac_b, int sac_len, double delta, int chunk_start, int samples)
{
    Event_Window w;
    if (!(delta > 0.0)) return w;
    const double tstart = std::max(0.0, static_cast<double>(time) - sac_b);
    const int nstart = static_cast<int>(tstart / delta);
    w.first = chunk_start + nstart;
    w.count = std::max(0, std::min(static_cast<int>(sac_len / delta), samples - w.first));
    w.begin = static_cast<float>(tstart - time);
    return w;
}

int Write_Event_Waveforms(const std::string& path_out, ZQ_WaveData* continuous, const ZQ_WaveData& templ,
                          const std::string& template_name, const std::vector<std::pair<int, int>>& pairs,
                          const Event_Record& event, const Event_Window& window)
{
    if (!continuous || window.count <= 0) return -1;
    for (const auto& [c, t] : pairs)
        if (c < 0 || c >= continuous->GetTraceCount() || t < 0 || t >= templ.GetTraceCount() ||
            !templ.GetTrace(t)->GetSacHeader())
            return -1;
    const std::string name = Event_Name(event);
    for (const auto& [c, t] : pairs) {
        const SacHeader& T = *templ.GetTrace(t)->GetSacHeader();
        ZQ_WaveTrace& trace = *continuous->GetTrace(c);
        SacHeader& C = Ensure_Sac_Header(trace);
        Predicted_Picks(T, event.offset, &C.t1, &C.t2);
        C.o = 0.0f;
        C.b = window.begin;
        C.az = T.az;
        C.dist = T.dist;
        Put_Sac_Field(C.kuser0, "mag");
        C.user0 = event.has_magnitude ? event.magnitude : SAC_UNDEFINED;
        C.evla = event.latitude;
        C.evlo = event.longitude;
        C.evdp = event.depth;
        C.evel = 0.0f;
        Put_Event_Name(&C, name);
        // The writer takes the event position from the trace header.
        double* source = trace.GetTraceHeader().SOURCE_LOCATION;
        source[0] = event.longitude;
        source[1] = event.latitude;
        source[2] = -1000.0 * static_cast<double>(event.depth);
    }
    continuous->GetWaveHeader().COMMENTS = Event_Comment(event.origin, template_name, event.offset);
    const int result = Write_Sacs(path_out, continuous, window.first, window.count, -2, true, false);
    for (const auto& pair : pairs)
        Put_Event_Name(&Ensure_Sac_Header(*continuous->GetTrace(pair.first)), "-12345");
    return result;
}
