#include "wavedata/gse2_writer.h"

#include "platform/format_text.h"
#include "signal/date_time.h"
#include "signal/paths.h"
#include "signal/text_fields.h"
#include "wavedata/cm6.h"
#include "wavedata/sac_header.h"
#include "wavedata/trace_time.h"
#include "wavedata/replacing_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

Gse2_Time Gse2_Time_Of(std::int64_t us)
{
    SacHeader h;
    Set_Sac_Reference_Ms(&h, Floor_Div(us + 500, 1000));
    Gse2_Time t;
    t.year = h.nzyear;
    t.month = 1;
    t.day = 1;
    Doy_To_Month_Day(h.nzjday, h.nzyear, &t.month, &t.day);
    t.hour = h.nzhour;
    t.minute = h.nzmin;
    t.second = h.nzsec;
    t.msec = h.nzmsec;
    return t;
}

double Gse2_Sample_Scale(const float* samples, int n)
{
    double largest = 0;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(samples[i])) largest = std::max(largest, std::fabs(static_cast<double>(samples[i])));
    if (!(largest > 0) || largest >= 1) return 1;
    double scale = 1;
    // At most 45 steps for the smallest float; the bound keeps the loop finite.
    for (int k = 0; k < 64 && largest * scale < 1e6; ++k) scale *= 10;
    return scale;
}

namespace {

constexpr double kNmPerCountAt1s = 500000.0 / 3.141592653589793;  // mm/s per count -> nm at 1 s
constexpr int kMaxWid2Samples = 99999999;                         // i8

// `value` in a field of `width` by the first format that fits; `blank` when
// none does or the value is undefined (not finite, or SAC's -12345).
std::string Field(double value, std::size_t width, std::initializer_list<const char*> formats,
                  const std::string& blank)
{
    if (std::isfinite(value) && value != static_cast<double>(SAC_UNDEF_F)) {
        for (const char* format : formats) {
            std::string text = Format_Text(format, value);
            if (text.size() <= width) return std::string(width - text.size(), ' ') + text;
        }
    }
    return Copy_Padded(blank, static_cast<int>(width));
}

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

// Lines end after the samples whose index in the trace leaves 19 over 20.
void Write_Ints(std::FILE* f, const int* v, int n, int first)
{
    for (int j = 0; j < n; ++j) {
        std::fprintf(f, "%08d ", v[j]);
        if ((first + j) % 20 == 19 || j == n - 1) std::fputc('\n', f);
    }
}

// The samples of one trace in the written span: from `first`, `n` of them,
// the first at `start_us`.
struct Trace_Span {
    int first = 0;
    int n = 0;
    std::int64_t start_us = 0;
};

// Sample index of the instant `us` in a trace starting at `start_us`: the
// first sample at or after it (a thousandth of a sample absorbs the
// microsecond rounding of the times).
long long Sample_At(std::int64_t us, std::int64_t start_us, double dt)
{
    return static_cast<long long>(std::ceil(static_cast<double>(us - start_us) * 1e-6 / dt - 1e-3));
}

Trace_Span Span_Of(const ZQ_WaveTrace& tr, std::int64_t start_us, std::int64_t from_us, double seconds)
{
    const double dt = tr.GetSampleInterval();
    const long long have = tr.GetSampleCount();
    const long long first = std::clamp<long long>(Sample_At(from_us, start_us, dt), 0, have);
    long long end = have;
    if (seconds > 0)
        end = std::clamp<long long>(Sample_At(from_us + std::llround(seconds * 1e6), start_us, dt), first, have);
    Trace_Span s;
    s.first = static_cast<int>(first);
    s.n = static_cast<int>(end - first);
    s.start_us = start_us + std::llround(static_cast<double>(first) * dt * 1e6);
    return s;
}

// The rate a reader is to get: that of a float interval (a SAC file's
// delta) to the float's seven digits, so 0.01f gives 100 samples per
// second, not 100.000002.
double Written_Rate(double dt)
{
    const float single = static_cast<float>(dt);
    if (static_cast<double>(single) != dt) return 1.0 / dt;
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", 1.0 / dt);
    return std::strtod(text, nullptr);
}

std::string Wid2_Line(const Gse2_Time& t, const std::string& sta, const std::string& chan, bool cm6, int n,
                      double rate, double calib, double calper, double hang, double vang)
{
    // Columns of GSE2.1: date 6-15, time 17-28, station 30-34, channel
    // 36-38, auxid 40-43, type 45-47, samples 49-56, rate 58-68, calib
    // 70-79, calper 81-87, instrument 89-94, hang 96-100, vang 102-105.
    return Format_Text("WID2 %04d/%02d/%02d %02d:%02d:%02d.%03d %s %s      %s %08d ", t.year, t.month, t.day,
                       t.hour, t.minute, t.second, t.msec, Copy_Padded(sta, 5).c_str(),
                       Copy_Padded(chan, 3).c_str(), cm6 ? "CM6" : "INT", n) +
           Field(rate, 11, {"%011.6f", "%11.3f", "%11.0f"}, "") + " " +
           Field(calib, 10, {"%10.4e", "%10.3e", "%10.2e"}, "") + " " + Field(calper, 7, {"%7.3f"}, "") +
           "        " + Field(hang, 5, {"%5.1f", "%#5.0f"}, "-1.0") + " " +
           Field(vang, 4, {"%4.1f", "%#4.0f"}, "-1.0") + "\n";
}

std::string Sta2_Line(const CStationObj& st)
{
    // Columns: network 6-14, lat 16-24, lon 26-35, coordinate system 37-48,
    // elevation (km) 50-54, emplacement depth (km) 56-60.
    const double elevation = st.elevation == SAC_UNDEF_F ? NAN : st.elevation * 0.001;
    return "STA2 " + Copy_Padded(st.network, 9) + " " + Field(st.latitude, 9, {"%9.5f"}, "") + " " +
           Field(st.longitude, 10, {"%10.5f"}, "") + " " + Copy_Padded(st.coordinate_system, 12) + " " +
           Field(elevation, 5, {"%5.3f", "%5.2f", "%5.1f", "%#5.0f"}, "") + " " + "0.000\n";
}

}  // namespace

bool Write_Gse2(const std::string& path, const ZQ_WaveHeader* header, ZQ_WaveData::Trace_List& traces,
                int first, int count, const std::string& format)
{
    if (!header) return false;
    const int ntr = std::min<int>(header->trace_count, static_cast<int>(traces.size()));
    std::int64_t base = 0;
    if (!Header_Start_Us(*header, &base)) base = 0;
    // The span: from sample `first` of trace 0, count of its samples long.
    std::int64_t from_us = base;
    double seconds = 0;
    if (ntr > 0 && traces[0] && traces[0]->GetSampleInterval() > 0) {
        const double dt0 = traces[0]->GetSampleInterval();
        from_us = Trace_Start_Us(*traces[0], base) + std::llround(std::max(first, 0) * dt0 * 1e6);
        if (count > 0) seconds = count * dt0;
    }
    const Gse2_Time start = Gse2_Time_Of(from_us);
    const bool cm6 = format.find("CM6") != std::string::npos;

    Replacing_File out(Path_Folder(path) + Format_Text("%04d%02d%02d%02d%02d.GSE", start.year, start.month,
                                                       start.day, start.hour, start.minute));
    std::FILE* f = out.Open();
    if (!f) return false;
    std::fprintf(f, "BEGIN GSE2.1\n");
    std::fprintf(f, "MSG_TYPE data\n");
    std::fprintf(f, "MSG_ID %04d/%02d/%02d_%02d:%02d QRX_NDC\n", start.year, start.month, start.day,
                 start.hour, start.minute);
    std::fprintf(f, "DATA_TYPE WAVEFORM GSE2.1:%s\n", format.c_str());

    CStationObj fallback("Unkown", "UKW");
    std::vector<int> ints;
    std::vector<float> scaled;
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
        const double dt = tr->GetSampleInterval();
        if (!(dt > 0)) {
            std::fprintf(stderr, "Trace %d has no sample interval: not written to GSE2.1\n", i);
            continue;
        }
        const Trace_Span span = Span_Of(*tr, Trace_Start_Us(*tr, base), from_us, seconds);
        const int n = tr->GetData() ? span.n : 0;
        if (n > kMaxWid2Samples) {
            std::fprintf(stderr, "Trace %d has %d samples, more than a GSE2.1 WID2 line counts: not written\n",
                         i, n);
            continue;
        }
        const float* samples = n > 0 ? tr->GetData() + span.first : nullptr;
        const double scale = Gse2_Sample_Scale(samples, n);
        scaled.assign(samples, samples + n);
        // Counts hold no NaN or infinity: such a sample is written as 0, and said.
        long long not_finite = 0;
        for (float& x : scaled) {
            if (!std::isfinite(x)) {
                x = 0.0f;
                ++not_finite;
            }
            x = static_cast<float>(static_cast<double>(x) * scale);
        }
        if (not_finite > 0)
            std::fprintf(stderr, "Trace %d has %lld samples that are not finite: written as 0 in GSE2.1\n", i,
                         not_finite);
        ints.assign(static_cast<std::size_t>(n), 0);
        Samples_To_Ints(scaled.data(), n, ints.data());

        th.calibration_factor = th.DESCALING_FACTOR * kNmPerCountAt1s / scale;
        th.calibration_period = 1.0;
        std::fprintf(f, "\n");
        std::fputs(Wid2_Line(Gse2_Time_Of(span.start_us), st->station, th.channel.Str(), cm6, n, Written_Rate(dt),
                             th.calibration_factor, th.calibration_period, th.cmpaz, th.cmpinc)
                       .c_str(),
                   f);
        std::fputs(Sta2_Line(*st).c_str(), f);
        std::fprintf(f, "DAT2\n");
        if (cm6) {
            if (Write_Cm6_Ints(f, ints.data(), n) < 0) {
                std::fprintf(stderr, "Error packing integer to CM6 compressed string\n");
                return false;
            }
        } else {
            Write_Ints(f, ints.data(), n, span.first);
        }
        std::fprintf(f, "CHK2 %d\n", Gse2_Checksum(ints.data(), n));
    }
    std::fprintf(f, "\nSTOP\n");
    return !std::ferror(f) && out.Commit();
}
