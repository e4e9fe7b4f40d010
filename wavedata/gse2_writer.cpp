#include "wavedata/gse2_writer.h"

#include "signal/date_time.h"
#include "signal/geodesy.h"
#include "signal/paths.h"
#include "signal/text_fields.h"
#include "wavedata/cm6.h"
#include "wavedata/header_start.h"
#include "wavedata/replacing_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

Gse2_Start Gse2_Start_Time(const ZQ_WaveHeader& header, int rate, int first)
{
    Gse2_Start s;
    // GSE2 times go to whole seconds; the fraction is dropped here, not rounded.
    DateTimeRec start;
    Header_Start_Date(header, Start_Usec::Whole, &start);
    if (first < 0) first = 0;
    float offset = 0;
    if (rate >= 1) {
        first -= first % rate;
        offset = static_cast<float>(first / rate) / 86400.0f;
    }
    s.first = first;
    double jd = Date_To_JD(start, 0) + offset;
    float fsec = 0;
    Julian_Day_To_Calendar(jd, &s.year, &s.month, &s.day, &s.hour, &s.minute, &fsec, 0);
    s.second = Round_Int_F(fsec);
    if (s.second >= 60) {  // rounding carried into the next minute
        jd = Julian_Day(s.year, s.month, s.day, s.hour, s.minute, static_cast<float>(s.second), 0);
        Julian_Day_To_Calendar(jd, &s.year, &s.month, &s.day, &s.hour, &s.minute, &fsec, 0);
        s.second = Round_Int_F(fsec);
    }
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d.GSE", s.year, s.month, s.day, s.hour,
                  s.minute);
    s.file_name = name;
    return s;
}

namespace {

// Station name and channel of a station-less trace from its LINE_ID
// "STA:CHN" (no ':': the whole text names the station, the channel stays).
void Fill_Fallback(CStationObj* fallback, ZQ_TraceHeader& th)
{
    fallback->used = 1;
    fallback->longitude = static_cast<float>(th.RECEIVER_LOCATION[0]);
    fallback->latitude = static_cast<float>(th.RECEIVER_LOCATION[1]);
    fallback->elevation = static_cast<float>(th.RECEIVER_LOCATION[2]);
    const std::string line = th.LINE_ID.Str();
    const std::size_t colon = line.find(':');
    fallback->station = line.substr(0, colon);
    if (colon != std::string::npos) th.channel = Copy_Padded(std::string_view(line).substr(colon + 1), 3);
}

void Write_Ints(std::FILE* f, const int* v, int n, int first)
{
    for (int j = 0; j < n; ++j) {
        std::fprintf(f, "%08d ", v[j]);
        if ((first + j) % 20 == 19) std::fputc('\n', f);
        else if (j == n - 1) std::fputc('\n', f);
    }
}

}  // namespace

bool Write_Gse2(const std::string& path, const ZQ_WaveHeader* header, ZQ_WaveData::Trace_List& traces,
                int first, int count, const std::string& format)
{
    if (!header) return false;
    const int ntr = std::min<int>(header->trace_count, static_cast<int>(traces.size()));
    const int rate0 = ntr > 0 && traces[0] ? traces[0]->GetSampleRate() : 0;
    const Gse2_Start start = Gse2_Start_Time(*header, rate0, first);
    first = start.first;
    const bool cm6 = format.find("CM6") != std::string::npos;

    Replacing_File out(Path_Folder(path) + start.file_name);
    std::FILE* f = out.Open();
    if (!f) return false;
    std::fprintf(f, "BEGIN GSE2.1\n");
    std::fprintf(f, "MSG_TYPE data\n");
    std::fprintf(f, "MSG_ID %04d/%02d/%02d_%02d:%02d QRX_NDC\n", start.year, start.month, start.day,
                 start.hour, start.minute);
    std::fprintf(f, "DATA_TYPE WAVEFORM GSE2.1:%s\n", format.c_str());

    CStationObj fallback("Unkown", "UKW");
    std::vector<int> ints;
    for (int i = 0; i < ntr; ++i) {
        ZQ_WaveTrace* tr = traces[static_cast<std::size_t>(i)].get();
        if (!tr) continue;
        ZQ_TraceHeader& th = tr->GetTraceHeader();
        CStationObj* st = tr->GetStation();
        if (!st) {
            Fill_Fallback(&fallback, th);
            st = &fallback;
        }
        if (!st->used) continue;
        const std::string coord = Copy_Padded(st->coordinate_system, 12);
        const std::string net = Copy_Padded(st->network, 9);
        const std::string sta = Copy_Padded(st->station, 5);
        const std::string chan = Copy_Padded(th.channel.View(), 3);

        const int avail = tr->GetSampleCount() - first;
        int n = count > 0 && count < avail ? count : avail;
        if (n < 0) n = 0;
        th.calibration_factor = th.DESCALING_FACTOR * 500000.0 / 3.141592653589793;
        th.calibration_period = 1.0;
        const int rate = tr->GetSampleRate();
        const double shown_rate =
            rate >= 1 || tr->GetSampleInterval() <= 0 ? rate : 1.0 / tr->GetSampleInterval();

        std::fprintf(f, "\n");
        std::fprintf(f,
                     "WID2 %04d/%02d/%02d %02d:%02d:%06.3f %s %s      %s %08d %011.6f %5.3e %7.3f        "
                     "%5.1f %4.1f\n",
                     start.year, start.month, start.day, start.hour, start.minute,
                     static_cast<double>(start.second), sta.c_str(), chan.c_str(), format.c_str(), n,
                     shown_rate, th.calibration_factor, th.calibration_period, th.cmpaz, th.cmpinc);
        std::fprintf(f, "STA2 %s %9.5f %10.5f %s %5.3f %5.3f\n", net.c_str(),
                     static_cast<double>(st->latitude), static_cast<double>(st->longitude), coord.c_str(),
                     static_cast<double>(st->elevation), 0.0);
        std::fprintf(f, "DAT2\n");

        const float* samples = n > 0 && tr->GetData() ? tr->GetData() + first : nullptr;
        ints.assign(static_cast<std::size_t>(n), 0);
        if (samples) Samples_To_Ints(samples, n, ints.data());
        if (cm6) {
            if (samples && Write_Cm6(f, samples, n) < 0) {
                std::fprintf(stderr, "Error packing integer to CM6 compressed string\n");
                return false;
            }
        } else {
            Write_Ints(f, ints.data(), n, first);
        }
        std::fprintf(f, "CHK2 %d\n", Gse2_Checksum(ints.data(), n));
    }
    return out.Commit();
}
