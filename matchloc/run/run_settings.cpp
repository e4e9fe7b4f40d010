#include "matchloc/run/run_settings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "matchloc/run/run_memory.h"
#include "matchloc/scan/scan_threads.h"
#include "matchloc/run/scan_range.h"
#include "signal/date_time.h"
#include "signal/quote_text.h"
#include "signal/text_fields.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/wave_data.h"

namespace {

// From this year on an hour text is a calendar hour; below it, in
// numbered-file mode, a range of file numbers.
constexpr int kFirstCalendarYear = 1900;

double D(float x) { return static_cast<double>(x); }

bool Time_Stepped(const MatchLocParams& p) { return p.run_flat >= 11 || p.f_naming_code != 5; }

// Modes that correlate: the detection walk and the numbered files.
bool Scanning(const MatchLocParams& p) { return p.run_flat < 11 && (p.run_flat == 3 || p.f_naming_code == 5); }

// The values a scan needs: a positive template window (t_before +
// t_after), grid counts of at least 1, non-negative finite grid
// half-widths, CC thresholds above 0 and a finite SNR threshold.
bool Check_Scan_Values(const MatchLocParams& p, std::string* error)
{
    if (!(D(p.t_before) + D(p.t_after) > 0.0)) {
        *error = Format_Text("t_before %f + t_after %f: the template window must be longer than 0 s", D(p.t_before),
                             D(p.t_after));
        return false;
    }
    if (p.Grid_num_H < 1 || p.Grid_num_V < 1) {
        *error = Format_Text("Grid_num_H %d, Grid_num_V %d: each must be at least 1", p.Grid_num_H, p.Grid_num_V);
        return false;
    }
    if (!(p.R_H >= 0.0f) || !(p.R_V >= 0.0f) || !std::isfinite(p.R_H) || !std::isfinite(p.R_V)) {
        *error = Format_Text("Search R_H %f, R_V %f: each must be 0 km or more", D(p.R_H), D(p.R_V));
        return false;
    }
    const float cc[] = {p.CCmi_3sta, p.CCmi_2sta, p.CCmi_1sta};
    for (float x : cc) {
        if (!(x > 0.0f) || !std::isfinite(x)) {
            *error = Format_Text("CCmi %f,%f,%f: each threshold must be above 0", D(cc[0]), D(cc[1]), D(cc[2]));
            return false;
        }
    }
    if (!std::isfinite(p.SNRmi)) {
        *error = Format_Text("SNRmi %f: not a number", D(p.SNRmi));
        return false;
    }
    return true;
}

// The band-pass of filt_flag (bit 1 the data, bit 2 the templates), which
// both are brought to sampl_rate before, must be one the filter can be
// designed for: a filter left out would scan other data than asked for.
// `used` holds the bits the run mode filters by; a bit it never reads
// refuses nothing.
bool Check_Band_Pass(const MatchLocParams& p, int used, std::string* error)
{
    if (!(p.filt_flag & used) || p.sampl_rate < 1) return true;
    const std::string fault = Band_Pass_Fault(p.filter_fl, p.filter_fh, 1.0 / p.sampl_rate);
    if (fault.empty()) return true;
    *error = Format_Text("filter_fl= %f, filter_fh= %f at sampl_rate= %d: the band-pass cannot be designed: %s",
                         D(p.filter_fl), D(p.filter_fh), p.sampl_rate, fault.c_str());
    return false;
}

}  // namespace

bool Read_Run_Hour(const char* text, const char* name, DateTimeRec* t, std::string* error)
{
    std::string_view s = text ? std::string_view(text) : std::string_view();
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return true;
    s.remove_prefix(first);
    DateTimeRec h = *t;
    int* fields[] = {&h.year, &h.month, &h.day, &h.hour};
    const bool blanks = s.size() > 4 && s[4] == ' ';
    const int widths[] = {4, 2, 2, 2};
    std::size_t pos = 0;
    bool read = true;
    for (int i = 0; i < 4 && read; ++i) {
        // The ten-digit form has no room for blanks or signs between fields.
        if (!blanks && pos < s.size() && !std::isdigit(static_cast<unsigned char>(s[pos]))) read = false;
        read = read && Scan_Int(s, &pos, fields[i], blanks ? 0 : widths[i]);
    }
    if (!read || s.find_first_not_of(" \t", pos) != std::string_view::npos) {
        *error = Format_Text("%s hour %s: not \"YYYYMMDDHH\" nor \"YYYY MM DD HH\"", name, Quote_Text(s).c_str());
        return false;
    }
    if (!Check_Run_Hour(h, name, error)) return false;
    *t = h;
    return true;
}

bool Check_Run_Hour(const DateTimeRec& t, const char* name, std::string* error)
{
    auto refuse = [&](const char* part, int value, int least, int most) {
        *error = Format_Text("%s hour %04d %02d %02d %02d: %s %d is not %d..%d", name, t.year, t.month, t.day,
                             t.hour, part, value, least, most);
        return false;
    };
    if (t.year < 0 || t.year > 9999) return refuse("year", t.year, 0, 9999);
    if (t.year < kFirstCalendarYear) {
        // A range of file numbers in numbered-file mode: two digits a field.
        const std::pair<const char*, int> parts[] = {{"month", t.month}, {"day", t.day}, {"hour", t.hour}};
        for (const auto& [part, v] : parts)
            if (v < 0 || v > 99) return refuse(part, v, 0, 99);
        return true;
    }
    if (t.month < 1 || t.month > 12) return refuse("month", t.month, 1, 12);
    const int days = Day_Of_Year(t.year, t.month + 1, 0) - Day_Of_Year(t.year, t.month, 0);
    if (t.day < 1 || t.day > days) return refuse("day", t.day, 1, days);
    if (t.hour < 0 || t.hour > 23) return refuse("hour", t.hour, 0, 23);
    return true;
}

std::string Run_Log_Name(const MatchLocParams& p)
{
    const DateTimeRec& a = p.scan_start;
    const DateTimeRec& b = p.scan_end;
    return Format_Text("%sML_%04d%02d%02d%02d_%04d%02d%02d%02d.log", p.path_out.c_str(), a.year, a.month, a.day,
                       a.hour, b.year, b.month, b.day, b.hour);
}

std::string Parameter_Echo(const MatchLocParams& p)
{
    const DateTimeRec& a = p.scan_start;
    const DateTimeRec& b = p.scan_end;
    std::string s;
    s += Format_Text("path_templ= \"%s\"\n", p.path_templ.c_str());
    s += Format_Text(" path_cont= \"%s\"\n", p.path_cont.c_str());
    s += Format_Text("  path_out= \"%s\"\n", p.path_out.c_str());
    s += Format_Text(" 1D_velmod= \"%s\"\n", p.velmod_1D.c_str());
    s += Format_Text("  f_naming= \"%s\"\n", p.f_naming.c_str());
    s += Format_Text("scan_start= %04d %02d %02d %02d\n", a.year, a.month, a.day, a.hour);
    s += Format_Text("  scan_end= %04d %02d %02d %02d\n", b.year, b.month, b.day, b.hour);
    s += Format_Text(" num_templ= %d\n", p.num_templ);
    s += Format_Text("  chn_flag= %d\n", p.chn_flag);
    s += Format_Text("     phase= %d\n", p.phase);
    s += Format_Text("sampl_rate= %d\n", p.sampl_rate);
    s += Format_Text(" filter_fl= %f\n", D(p.filter_fl));
    s += Format_Text(" filter_fh= %f\n", D(p.filter_fh));
    s += Format_Text(" filt_flag= %d\n", p.filt_flag);
    s += Format_Text("   len_fft= %d\n", p.len_fft);
    s += Format_Text("  t_before= %f\n", D(p.t_before));
    s += Format_Text("   t_after= %f\n", D(p.t_after));
    s += Format_Text("    t_mask= %f\n", D(p.t_mask));
    s += Format_Text("      CCmi= %f,%f,%f,remove_mean=%d\n", D(p.CCmi_3sta), D(p.CCmi_2sta), D(p.CCmi_1sta),
                     p.remove_mean);
    s += Format_Text("     SNRmi= %f\n", D(p.SNRmi));
    s += Format_Text("Search R_H= %f\n", D(p.R_H));
    s += Format_Text("Grid_num_H= %d\n", p.Grid_num_H);
    s += Format_Text("Search R_V= %f\n", D(p.R_V));
    s += Format_Text("Grid_num_V= %d\n", p.Grid_num_V);
    s += Format_Text("  run_flat= %d\n", p.run_flat);
    s += Format_Text("  out_flat= %d, sac_b=%d, sac_len=%d, m>=%.1f, CC>=%.2f\n", p.out_flat, p.sac_b, p.sac_len,
                     D(p.out_mag_min), D(p.out_cc_min));
    s += Format_Text(" time_zone= %.2f\n", D(p.time_zone));
    s += Format_Text("tz_seed_fn= %.2f\n", D(p.tz_seed_fn));
    s += Format_Text("Mmi=%.1f, Mmx=%.1f, Hmi=%.1f, Hmx=%.1f, Rmx=%.1f\n", D(p.Mmi), D(p.Mmx), D(p.Hmi), D(p.Hmx),
                     D(p.Rmx));
    if (p.pline.size() > 2) {
        s += Format_Text("Pline %d\n", static_cast<int>(p.pline.size()));
        for (const Polygon_Vertex& v : p.pline) s += Format_Text("%f %f\n", v.x, v.y);
    }
    return s;
}

int File_Naming_Code(const std::string& f_naming)
{
    const char* const patterns[] = {"YYYY_MM_DD_HH", "YYYYMMDDHH", "YYYY_MM_DD", "YYYYMMDD"};
    for (int i = 0; i < 4; ++i)
        if (f_naming.find(patterns[i]) != std::string::npos) return i + 1;
    return 5;
}

bool Fix_Correlation_Length(MatchLocParams* p, std::string* error)
{
    int length = 0, use_fft = 0;
    if (!Fft_Length_From_Setting(p->len_fft, &length, &use_fft, error)) return false;
    if (use_fft && p->sampl_rate > 0 && p->t_load > 0.0f &&
        p->t_load == static_cast<float>(p->len_fft / p->sampl_rate))
        p->t_load = 0.0f;
    p->len_fft = length;
    p->use_fft = use_fft;
    return true;
}

bool Check_Run_Settings(const MatchLocParams& p, std::string* error)
{
    if (!Check_Run_Hour(p.scan_start, "scan_start", error) || !Check_Run_Hour(p.scan_end, "scan_end", error))
        return false;
    Scan_Steps steps;
    if (Time_Stepped(p) && !Plan_Scan_Steps(p, &steps, error)) return false;
    if (Scanning(p) && !Check_Scan_Values(p, error)) return false;
    // Templates are filtered wherever they are loaded; continuous data only
    // where they are scanned (exports and the modes 4 to 10 keep them as read).
    if (p.run_flat > 2 && !Check_Band_Pass(p, Scanning(p) ? 3 : 2, error)) return false;
    const Run_Shape shape = !Scanning(p) ? Run_Shape::walk
                            : Time_Stepped(p) ? Run_Shape::window_scan
                                              : Run_Shape::full_grid;
    const bool stepped = Time_Stepped(p);
    return Check_Run_Size(p, shape, stepped ? static_cast<double>(steps.window_seconds) : 0.0,
                          stepped ? steps.len_fft : p.len_fft, Scan_Thread_Count(Scan_Settings{}),
                          Physical_Memory_Bytes(), error);
}

bool Check_Template_On_File_Settings(const MatchLocParams& p, std::string* error)
{
    if (p.sampl_rate < 1) {
        *error = Format_Text("sampl_rate= %d: the sample rate must be positive", p.sampl_rate);
        return false;
    }
    return Check_Scan_Values(p, error) && Check_Band_Pass(p, 3, error) &&
           Check_Run_Size(p, Run_Shape::full_grid, 0.0, p.len_fft,
                                                         Scan_Thread_Count(Scan_Settings{}),
                                                         Physical_Memory_Bytes(), error);
}

bool Uses_Velocity_Model(const MatchLocParams& p) { return Scanning(p) || p.run_flat >= 11; }
