#include "matchloc/run_settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "matchloc/scan_range.h"
#include "wavedata/sac_trace_build.h"

namespace {

double D(float x) { return static_cast<double>(x); }

bool Time_Stepped(const MatchLocParams& p) { return p.run_flat >= 11 || p.f_naming_code != 5; }

// Modes that correlate: the detection walk and the numbered files.
bool Scanning(const MatchLocParams& p) { return p.run_flat < 11 && (p.run_flat == 3 || p.f_naming_code == 5); }

}  // namespace

int Read_Run_Hour(const char* text, DateTimeRec* t)
{
    if (!text || std::strlen(text) < 5) return 0;
    int v[4] = {t->year, t->month, t->day, t->hour};
    const int n = std::sscanf(text, text[4] == ' ' ? "%d %d %d %d" : "%4d%2d%2d%2d", &v[0], &v[1], &v[2], &v[3]);
    if (n < 1) return 0;
    int* fields[] = {&t->year, &t->month, &t->day, &t->hour};
    for (int i = 0; i < n; ++i) *fields[i] = v[i];
    return n;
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
    Scan_Steps steps;
    if (Time_Stepped(p) && !Plan_Scan_Steps(p, &steps, error)) return false;
    if (!Scanning(p)) return true;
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
