#include "app/run_launch.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/run_argument.h"
#include "matchloc/match_loc.h"
#include "matchloc/run/run_settings.h"
#include "signal/date_time.h"

namespace {

const char kRange_Form[] = "day=##,##,+=# OR num=####,####,+=### (ReScan)";

std::string Hour_Text(long long year, long long month, long long day, long long hour)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld%02lld%02lld%02lld", year, month, day, hour);
    return buf;
}

// Reads up to `max` whitespace-separated integers from the front of `text`
// as "%d %d ..." would, stopping at the first that is not one. Returns how
// many were read; a value outside the long range counts as unreadable.
int Read_Ints(const std::string& text, int max, long long* out)
{
    const char* at = text.c_str();
    int n = 0;
    while (n < max) {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(at, &end, 10);
        if (end == at || errno == ERANGE) break;
        out[n++] = v;
        at = end;
    }
    return n;
}

// Skips an exact literal; false when the text does not continue with it.
bool Skip(const char*& at, const char* literal)
{
    const std::size_t n = std::strlen(literal);
    if (std::strncmp(at, literal, n) != 0) return false;
    at += n;
    return true;
}

// Reads "<prefix><a>,<b>,+=<c>" at the prefix's first place in `text`.
bool Read_Range(const std::string& text, const char* prefix, double* v)
{
    const std::size_t p = text.find(prefix);
    if (p == std::string::npos) return false;
    const char* at = text.c_str() + p;
    const char* seps[3] = {prefix, ",", ",+="};
    for (int i = 0; i < 3; ++i) {
        if (!Skip(at, seps[i])) return false;
        char* end = nullptr;
        v[i] = std::strtod(at, &end);
        if (end == at || !std::isfinite(v[i])) return false;
        at = end;
    }
    return true;
}

Go_Plan Refuse_Go(std::string status)
{
    Go_Plan plan;
    plan.refused = true;
    plan.status = std::move(status);
    return plan;
}

Go_Plan Plan_Day_Range(const std::string& inp, const std::string& from, const std::string& run_range)
{
    long long ym[2] = {0, 0};
    if (Read_Ints(from, 2, ym) < 2 || ym[0] < 0 || ym[0] > 9999 || ym[1] < 1 || ym[1] > 12)
        return Refuse_Go("Cannot read the year and month \"YYYY mm\" from the start \"" + from + "\"");
    double v[3];
    if (!Read_Range(run_range, "day=", v))
        return Refuse_Go("Cannot read the range \"" + run_range + "\"; expected " + kRange_Form);
    const double d0 = v[0], d1 = v[1], step = v[2];
    // Hours are whole, so a step below one hour would start children over
    // empty or repeated hours; a step of 0 or less would never end.
    if (step * 24.0 < 1.0 - 1e-9) return Refuse_Go("The day step of \"" + run_range + "\" must be one hour (0.0417) or more");
    if (d0 < 1.0) return Refuse_Go("The first day of \"" + run_range + "\" must be 1 or more");
    if (d1 <= d0) return Refuse_Go("The end day of \"" + run_range + "\" must lie above the first day");
    const double count = std::ceil((d1 - d0) / step - 1e-9);
    if (count > kMax_Go_Runs)
        return Refuse_Go("The range \"" + run_range + "\" would start more than " + std::to_string(kMax_Go_Runs) + " runs");
    // Days and hours are written with two digits each.
    if (d0 + count * step >= 100.0) return Refuse_Go("The range \"" + run_range + "\" reaches beyond day 99");
    Go_Plan plan;
    // Each step's hours come from d0 + i * step, not a running sum, so the
    // end of one child is exactly the start of the next.
    for (long long i = 0; d0 + static_cast<double>(i) * step < d1 - 1e-9; ++i) {
        const long long start = std::llround((d0 + static_cast<double>(i) * step) * 24.0);
        const long long end = std::llround((d0 + static_cast<double>(i + 1) * step) * 24.0);
        const long long day = start / 24;
        // The end hour counts from the start's day (24 closes that day); a
        // step that would need three digits carries its whole days over.
        const long long end_day = end - day * 24 < 100 ? day : end / 24;
        plan.arguments.push_back(Run_Argument_Text(inp, Hour_Text(ym[0], ym[1], day, start - day * 24),
                                                   Hour_Text(ym[0], ym[1], end_day, end - end_day * 24)));
    }
    return plan;
}

std::string Packed_Hour_Text(long long c)
{
    return Hour_Text(0, c % 1000000 / 10000, c % 10000 / 100, c % 100);
}

Go_Plan Plan_Numbered_Range(const std::string& inp, const std::string& run_range)
{
    double v[3];
    if (!Read_Range(run_range, "num=", v) || v[0] != std::floor(v[0]) || v[1] != std::floor(v[1]) ||
        v[2] != std::floor(v[2]))
        return Refuse_Go("Cannot read the range \"" + run_range + "\"; expected " + kRange_Form);
    if (v[2] <= 0) return Refuse_Go("The step of \"" + run_range + "\" must be 1 or more");
    if (v[1] <= v[0]) return Refuse_Go("The end of \"" + run_range + "\" must lie above its first number");
    if (v[0] < 0 || v[1] > 999999)
        return Refuse_Go("The numbers of \"" + run_range + "\" must lie within 0..999999");
    const long long first = static_cast<long long>(v[0]), last = static_cast<long long>(v[1]);
    const long long step = static_cast<long long>(v[2]);
    const long long count = (last - first + step - 1) / step;
    if (count > kMax_Go_Runs)
        return Refuse_Go("The range \"" + run_range + "\" would start more than " + std::to_string(kMax_Go_Runs) + " runs");
    Go_Plan plan;
    // A child scans both ends of its range, so each ends before the next
    // begins; the last ends at `last`, which the series thus scans too.
    for (long long c = first; c < last; c += step)
        plan.arguments.push_back(
            Run_Argument_Text(inp, Packed_Hour_Text(c), Packed_Hour_Text(c + step < last ? c + step - 1 : last)));
    return plan;
}

// The four fields of "YYYYMMDDHH" or "YYYY mm DD hh" (unsigned, blanks
// around allowed); false for any other text.
bool Split_Hour_Fields(const std::string& text, long long* v)
{
    const std::size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return false;
    const std::string t = text.substr(a, text.find_last_not_of(" \t") - a + 1);
    auto digits = [](const std::string& f) {
        return !f.empty() && f.size() <= 4 && f.find_first_not_of("0123456789") == std::string::npos;
    };
    std::vector<std::string> fields;
    if (t.size() == 10 && digits(t.substr(0, 4)) && digits(t.substr(4, 4)) && digits(t.substr(8)))
        fields = {t.substr(0, 4), t.substr(4, 2), t.substr(6, 2), t.substr(8, 2)};
    else if (t.size() > 4 && t[4] == ' ')
        for (std::size_t at = 0; at < t.size() && fields.size() <= 4;) {
            const std::size_t end = std::min(t.find_first_of(" \t", at), t.size());
            fields.push_back(t.substr(at, end - at));
            at = std::min(t.find_first_not_of(" \t", end), t.size());
        }
    if (fields.size() != 4 || fields[0].size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        if (!digits(fields[static_cast<std::size_t>(i)])) return false;
        v[i] = std::strtoll(fields[static_cast<std::size_t>(i)].c_str(), nullptr, 10);
    }
    return true;
}

}  // namespace

std::string Carry_Run_Hour(const std::string& text)
{
    long long v[4];
    if (!Split_Hour_Fields(text, v)) return text;
    long long year = v[0];
    const long long month = v[1], day = v[2], hour = v[3];
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kMax_Run_Hour_Field ||
        hour > kMax_Run_Hour_Field)
        return text;
    const int y = static_cast<int>(year), m = static_cast<int>(month);
    const int month_days = Day_Of_Year(y, m + 1, 0) - Day_Of_Year(y, m, 0);
    if (day <= month_days && hour < 24) return text;
    long long doy = Day_Of_Year(y, m, 1) + (day - 1) + hour / 24;
    // At most 98 days and 4 more carried: past one year's end at most.
    const int year_days = Day_Of_Year(y, 13, 0);
    if (doy > year_days) {
        doy -= year_days;
        if (++year > 9999) return text;
    }
    int out_month = 1, out_day = 1;
    Doy_To_Month_Day(static_cast<int>(doy), static_cast<int>(year), &out_month, &out_day);
    return Hour_Text(year, out_month, out_day, hour % 24);
}

std::string Reason_Line(const std::string& err)
{
    std::string last, last_run;
    std::size_t at = 0;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        if (end == std::string::npos) end = err.size();
        std::string line = err.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) last = line;
        if (line.rfind("Run ", 0) == 0) last_run = line;
        at = end + 1;
    }
    return last_run.empty() ? last : last_run;
}

std::string Child_Log_Path(const std::string& argument)
{
    const Run_Argument a = Split_Run_Argument(argument);
    if (!a.run) return "";
    CMatchLoc job;
    MatchLocParams p;
    std::string error;
    if (!job.ReadMatchLocInp(a.inp, &p, &error)) return "";
    if (!Read_Run_Hour(Carry_Run_Hour(a.from).c_str(), "start", &p.scan_start, &error) ||
        !Read_Run_Hour(Carry_Run_Hour(a.to).c_str(), "end", &p.scan_end, &error))
        return "";
    const std::string log = Run_Log_Name(p);
    std::error_code ec;
    return std::filesystem::is_regular_file(log, ec) ? log : "";
}

std::string Dialog_Run_End_Text(Run_Status status, const std::string& reason)
{
    if (status == Run_Status::completed) return "Ended!";
    std::string text = "Run ended with exit status " + std::to_string(static_cast<int>(status));
    const std::string line = Reason_Line(reason);
    return line.empty() ? text : text + ": " + line;
}

std::string Window_Closed_Line(const std::string& inp)
{
    Run_Outcome outcome;
    outcome.Raise(Run_Status::not_started, "its window was closed before the run began");
    return outcome.Line(inp, "");
}

std::string Child_End_Text(const Child_End& end)
{
    const Run_Argument a = Split_Run_Argument(end.argument);
    std::string text = "Run " + (a.from.empty() && a.to.empty() ? a.inp : a.from + ".." + a.to);
    if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) return text + " completed";
    if (WIFSIGNALED(end.status))
        text += " was killed by signal " + std::to_string(WTERMSIG(end.status));
    else
        text += " ended with exit status " + std::to_string(WEXITSTATUS(end.status));
    const std::string reason = Reason_Line(end.err);
    if (!reason.empty()) text += ": " + reason;
    const std::string log = Child_Log_Path(end.argument);
    if (!log.empty() && reason.find(log) == std::string::npos) text += "; log " + log;
    return text;
}

void Child_Series::Note_End(const Child_End& end)
{
    ++ended;
    last_text = Child_End_Text(end);
    if (WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) return;
    ++failed;
    last_failure = last_text;
}

void Child_Series::Note_Start_Failure(const std::string& text)
{
    ++started;
    ++ended;
    ++failed;
    last_text = last_failure = text;
}

std::string Child_Series::Status() const
{
    if (Running() > 0)
        return last_text + "; " + std::to_string(Running()) + " of " + std::to_string(started) + " runs still going";
    if (failed == 0) return "Ended!";
    if (started == 1) return last_failure;
    return std::to_string(failed) + " of " + std::to_string(started) + " runs failed; last: " + last_failure;
}

Input_File_Presets Input_File_Presets_For(const std::string& path)
{
    if (path.find("rescan") != std::string::npos || path.find("Rescan") != std::string::npos)
        return {"0000 00 00 00", "0000 00 05 00", "num=0,9000,+=500"};
    return {"", "", "day=1,31,+=1"};
}

bool Check_Parameter_File(const std::string& path, std::string* status)
{
    struct stat st {};
    if (path.empty()) {
        *status = "No parameter file is chosen";
        return false;
    }
    if (::stat(path.c_str(), &st) != 0) {
        *status = "Cannot read the parameter file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *status = "The parameter file " + path + " is not a regular file";
        return false;
    }
    if (::access(path.c_str(), R_OK) != 0) {
        *status = "Cannot read the parameter file " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool Format_Run_Hour(const std::string& text, const char* what, std::string* hour, std::string* status)
{
    long long v[4];
    if (Read_Ints(text, 4, v) < 4 || v[0] < 0 || v[0] > 9999 || v[1] < 0 || v[1] > 99 || v[2] < 0 || v[2] > 99 ||
        v[3] < 0 || v[3] > 99) {
        *status = std::string("The ") + what + " \"" + text + "\" must be written as \"YYYY mm DD hh\"";
        return false;
    }
    *hour = Hour_Text(v[0], v[1], v[2], v[3]);
    return true;
}

std::string Run_Argument_Text(const std::string& inp, const std::string& start, const std::string& end)
{
    return inp + ";" + start + ";" + end + ";";
}

Run_Lunch_Plan Plan_Run_Lunch(const std::string& inp, const std::string& from, const std::string& to)
{
    Run_Lunch_Plan plan;
    auto refuse = [&](std::string status) {
        plan.refused = true;
        plan.status = std::move(status);
        return plan;
    };
    if (inp.empty()) return refuse("");
    std::string why;
    if (!Check_Parameter_File(inp, &why)) return refuse(why);
    if (from.empty()) {
        plan.status = "In calculation, taking a few hours to days...";
        plan.run_in_dialog = true;
        return plan;
    }
    std::string start, end;
    if (!Format_Run_Hour(from, "start", &start, &why)) return refuse(why);
    if (to.empty())
        return refuse("Give the end \"YYYY mm DD hh\" as well, or leave both empty to run the parameter file's range");
    if (!Format_Run_Hour(to, "end", &end, &why)) return refuse(why);
    plan.status = "Lunch a new run...";
    plan.argument = Run_Argument_Text(inp, start, end);
    return plan;
}

Go_Plan Plan_Go(const std::string& inp, const std::string& from, const std::string& run_range)
{
    if (from.empty()) return Refuse_Go("You have to specify YYYY mm in the 1st \"YYYY mm DD hh\" text box!");
    std::string why;
    if (!Check_Parameter_File(inp, &why)) return Refuse_Go(why);
    Go_Plan plan = run_range.find("day=") != std::string::npos ? Plan_Day_Range(inp, from, run_range)
                                                               : Plan_Numbered_Range(inp, run_range);
    if (!plan.refused) plan.status = "Lunch new runs...";
    return plan;
}

Launch_Report Launch_Runs(Launcher& launcher, const std::vector<std::string>& arguments, const Launch_Wait& wait,
                          const std::function<void(const std::string&)>& on_status)
{
    Launch_Report report;
    auto show = [&](std::string status) {
        report.status = std::move(status);
        if (on_status) on_status(report.status);
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0 && wait) wait(kGo_Launch_Pause);
        show(arguments.size() > 1 ? "Lunch new runs..." : "Lunch a new run...");
        std::string error;
        if (!launcher.Launch(arguments[i], &error)) {
            report.failed = true;
            show("Cannot start the run \"" + arguments[i] + "\": " + error);
            return report;
        }
        ++report.started;
    }
    return report;
}
