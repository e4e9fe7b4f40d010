#include "matchloc/run/scan_range.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/list_files.h"
#include "signal/date_time.h"
#include "signal/paths.h"
#include "wavedata/header_start.h"
#include "wavedata/sac_trace_build.h"

namespace {

constexpr double kHourDays = 0.04166666666667;
constexpr double kEndMarginDays = 0.0007;  // a window starting a minute before the end still runs
constexpr float kOverlapSeconds = 100.0f;  // windows of t_load seconds overlap by this much
constexpr double kMostWindows = 1e7;
constexpr int kMostExponent = 26;          // 2^26 floats per buffer: 256 MiB

std::string Range_Text(const DateTimeRec& t)
{
    return Format_Text("%04d %02d %02d %02d", t.year, t.month, t.day, t.hour);
}

}  // namespace

bool Plan_Scan_Steps(const MatchLocParams& p, Scan_Steps* steps, std::string* error)
{
    if (p.sampl_rate < 1) {
        *error = Format_Text("sampl_rate= %d: the sample rate must be positive", p.sampl_rate);
        return false;
    }
    Scan_Steps s;
    s.first = Date_To_JD(p.scan_start, 0.0f);
    s.step = p.f_naming_code >= 3 ? 1.0 : kHourDays;
    s.len_fft = p.len_fft;
    s.window_seconds = static_cast<float>(s.step * 86400.0);
    // The hour is 0.04166666666667 day, a hair over 3600 s: lengths within a
    // hundredth of a sample of the window are the window.
    const double same = 0.01 / p.sampl_rate;
    if (p.t_load > 0 && p.t_load < s.step * 86400.0 - same) {
        const double seconds = static_cast<double>(p.t_load) - kOverlapSeconds;
        if (seconds <= kOverlapSeconds) {
            *error = Format_Text("t_load= %.1f s: windows would advance by %.1f s, not more than their %.0f s overlap",
                                 static_cast<double>(p.t_load), seconds, static_cast<double>(kOverlapSeconds));
            return false;
        }
        const double samples = static_cast<double>(p.sampl_rate) * static_cast<double>(p.t_load);
        if (samples > INT_MAX) {
            *error = Format_Text("t_load= %.1f s at %d samples per second: too many samples per window",
                                 static_cast<double>(p.t_load), p.sampl_rate);
            return false;
        }
        s.step = seconds / 3600.0 / 24.0;
        s.len_fft = static_cast<int>(samples);
        s.load_sets_step = true;
    }
    if (p.t_load > 0) s.window_seconds = p.t_load;
    // Whole windows start a step before the end. Overlapping windows of
    // t_load seconds start while they still reach past the previous one's
    // end, so the last of them covers the end of the range.
    const double last = s.load_sets_step ? static_cast<double>(kOverlapSeconds) / 86400.0 : s.step;
    s.end = Date_To_JD(p.scan_end, 0.0f) - last + kEndMarginDays;
    const double span = (s.end - s.first) / s.step;
    if (!(span > 0)) {
        *error = "scan range " + Range_Text(p.scan_start) + " to " + Range_Text(p.scan_end) +
                 Format_Text(" holds no window of %.0f s", s.step * 86400.0);
        return false;
    }
    if (span > kMostWindows) {
        *error = "scan range " + Range_Text(p.scan_start) + " to " + Range_Text(p.scan_end) +
                 Format_Text(" holds more than %.0f windows", kMostWindows);
        return false;
    }
    int n = static_cast<int>(std::ceil(span));
    while (n > 0 && Window_Start(s, n - 1) >= s.end) --n;
    while (Window_Start(s, n) < s.end) ++n;
    s.count = n;
    *steps = s;
    return true;
}

double Window_Start(const Scan_Steps& steps, int k) { return steps.first + k * steps.step; }

Window_Share Share_Of_Window(const Scan_Steps& steps, int k, double scan_end, double reach, double lead)
{
    Window_Share share;
    share.start = Window_Start(steps, k);
    share.own_end = k + 1 < steps.count ? Window_Start(steps, k + 1) : scan_end;
    const double needed = (share.own_end - share.start) * 86400.0 + std::max(reach, 0.0);
    share.past_end = std::max(needed - static_cast<double>(steps.window_seconds), 0.0);
    share.before = std::max(lead, 0.0);
    return share;
}

double Longest_Window_Read(const Scan_Steps& steps, double scan_end, double reach, double lead)
{
    // Windows between the first and the last own a step each.
    double past = 0.0;
    for (const int k : {0, steps.count - 1})
        if (k >= 0 && k < steps.count) past = std::max(past, Share_Of_Window(steps, k, scan_end, reach).past_end);
    return static_cast<double>(steps.window_seconds) + past + std::max(lead, 0.0);
}

bool Check_Scan_Settings(const Scan_Steps& steps, const MatchLocParams& p, int template_count, std::string* error)
{
    if (template_count < 1) {
        *error = "no template to scan with";
        return false;
    }
    if (steps.len_fft < 1) {
        *error = Format_Text("len_fft= %d: the correlation length must be positive", steps.len_fft);
        return false;
    }
    const double templ = static_cast<double>(p.t_before) + static_cast<double>(p.t_after);
    if (static_cast<double>(steps.window_seconds) < templ) {
        *error = Format_Text("windows of %.1f s are shorter than the template window of %.1f s (t_before + t_after)",
                             static_cast<double>(steps.window_seconds), templ);
        return false;
    }
    return true;
}

bool Fft_Length_From_Setting(int setting, int* length, int* use_fft, std::string* error)
{
    if (setting >= 40) {
        *length = setting;
        *use_fft = 0;
        return true;
    }
    if (setting < 1 || setting > kMostExponent) {
        *error = Format_Text("len_fft= %d: an exponent must lie in 1..%d", setting, kMostExponent);
        return false;
    }
    *length = 1 << setting;
    *use_fft = 1;
    return true;
}

std::vector<int> Hour_Piece_Starts(int max_npts, int sampl_rate, int* piece)
{
    *piece = 0;
    std::vector<int> starts;
    const long long length = (3600LL + kHour_Piece_Overlap) * sampl_rate;
    const long long stride = 3600LL * sampl_rate;
    if (sampl_rate < 1 || length > INT_MAX) return starts;
    *piece = static_cast<int>(length);
    for (long long first = 0; first < max_npts - length / 4; first += stride)
        starts.push_back(static_cast<int>(first));
    return starts;
}

int Packed_File_Number(const DateTimeRec& t)
{
    const long long n = t.year * 1000000LL + t.month * 10000LL + t.day * 100LL + t.hour;
    return static_cast<int>(n > INT_MAX ? INT_MAX : (n < INT_MIN ? INT_MIN : n));
}

std::vector<std::string> Numbered_Files(const std::string& folder, std::string* error)
{
    std::vector<std::string> kept;
    for (std::string& name : platform::List_Files(folder, "*.*", {}, error))
        if (Ends_With_NoCase(name, "SACS") || Ends_With_NoCase(name, "SEED")) kept.push_back(std::move(name));
    return kept;
}

bool Data_Start_Time(const ZQ_WaveData& data, DateTimeRec* t)
{
    return Header_Start_Date(data.GetWaveHeader(), Start_Usec::Replace, t);
}

std::string Window_Time_Text(double t)
{
    DateTimeRec d;
    JD_To_Date(t + 0.5 / 86400.0, &d, 0.0f);
    return Format_Text("%04d_%02d_%02d_%02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                       static_cast<int>(d.second));
}

std::string Window_Name(const ZQ_WaveData& data, double not_before)
{
    DateTimeRec t;
    if (Data_Start_Time(data, &t) && Date_To_JD(t, 0.0f) < not_before) JD_To_Date(not_before, &t, 0.0f);
    const int second = t.second >= 0 && t.second < 100 ? static_cast<int>(t.second) : 0;
    return Format_Text("%04d_%02d_%02d_%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, second);
}
