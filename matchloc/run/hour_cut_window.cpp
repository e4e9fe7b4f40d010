#include "matchloc/run/hour_cut_window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "matchloc/run/scan_range.h"
#include "platform/format_text.h"
#include "signal/date_time.h"
#include "wavedata/trace_time.h"
#include "wavedata/write_sacs.h"

namespace {

// Samples of the longest trace and its interval: data kept within a
// percent of the run's rate keep their own. The interval as the decimal
// number it stands for: a float's error would add up over a day.
int Longest_Trace(const ZQ_WaveData& data, double* interval)
{
    int n = 0;
    for (int i = 0; i < data.GetTraceCount(); ++i)
        if (data.GetTrace(i)->GetSampleCount() > n) {
            n = data.GetTrace(i)->GetSampleCount();
            *interval = Decimal_Interval(static_cast<float>(data.GetTrace(i)->GetSampleInterval()));
        }
    return n;
}

}  // namespace

void Cut_Hour_Window(CMatchLoc& job, ZQ_WaveData& data, double start, const MatchLocParams& p,
                     Hour_Piece_Cover* cover)
{
    double interval = 1.0 / std::max(p.sampl_rate, 1);
    const int longest = Longest_Trace(data, &interval);
    // Pieces start on whole samples of the run's rate, so each is named
    // after its hour.
    int piece = 0;
    const std::vector<int> starts = Hour_Piece_Starts(longest, p.sampl_rate, &piece);
    for (const int first : starts)
        if (Write_Sacs(p.path_out, &data, first, piece, -1, true, false, p.sampl_rate) != 0) {
            job.Log(" Hour piece of %s from sample %d not written\n", data.file_name.c_str(), first);
            job.Outcome().Raise(Run_Status::output_lost,
                                Format_Text("hour piece of %s from sample %d not written", data.file_name.c_str(), first));
        }
    const long long held = starts.empty() ? 0 : std::min<long long>(longest, starts.back() + 1LL * piece);
    // Named by its start, as the run's other lines name a window: its data
    // may begin later.
    const std::string window = Window_Time_Text(start);
    const char* const name = window.c_str();
    std::int64_t first_us = 0;
    const bool placed = Header_Start_Us(data.GetWaveHeader(), &first_us);
    auto at = [&](long long sample) { return first_us + std::llround(static_cast<double>(sample) * interval * 1e6); };
    if (placed) cover->Held(first_us, at(held));
    if (held >= longest) return;

    const int quarter = piece / 4;
    const double quarter_seconds = static_cast<double>(quarter) / std::max(p.sampl_rate, 1);
    std::string why;
    if (!starts.empty()) {
        // Later pieces would begin with a quarter piece or less to hold.
        why = Format_Text("past the last piece of the window at %s: a piece starts only where more than a quarter "
                          "piece (%.0f s) follows",
                          name, quarter_seconds);
    } else if (piece == 0) {
        why = Format_Text("the window at %s wrote none: a piece of 3700 s at %d samples per second would not fit", name,
                          p.sampl_rate);
        job.Log(" No hour piece of %s: a piece of 3700 s at %d samples per second would not fit, passed over\n", name,
                p.sampl_rate);
    } else {
        why = Format_Text("the window at %s wrote none: its %.1f s are not more than a quarter piece (%.0f s)", name,
                          longest * interval, quarter_seconds);
        std::string span, before;
        if (placed) {
            span = Format_Text(", %s to %s", Us_Text(first_us).c_str(), Us_Text(at(longest)).c_str());
            const std::int64_t held_to = cover->Held_To(first_us);
            if (held_to >= at(longest))
                before = "; pieces before hold them all";
            else if (held_to > first_us)
                before = "; pieces before hold them to " + Us_Text(held_to);
        }
        job.Log(" No hour piece of %s: its %d samples (%.1f s%s) are not more than a quarter piece (%d samples, %.0f "
                "s), passed over%s\n",
                name, longest, longest * interval, span.c_str(), quarter, quarter_seconds, before.c_str());
    }
    if (placed) cover->Passed_Over(at(held), at(longest), why);
}

void Log_Unheld_Time(CMatchLoc& job, const Hour_Piece_Cover& cover, const MatchLocParams& p)
{
    const std::int64_t end = JD_To_Ms(Date_To_JD(p.scan_end, 0.0f)) * 1000;
    // Half a sample: the rounding of times between windows is no gap.
    // Logged only: the rule leaves such time on complete data too, and a
    // scheduler must not take it for a piece that failed to be written.
    for (const Passed_Span& lost : cover.Unheld(end, 500000 / std::max(p.sampl_rate, 1)))
        job.Log(" No hour piece holds %s to %s (%.1f s): %s\n", Us_Text(lost.span.from).c_str(),
                Us_Text(lost.span.to).c_str(), static_cast<double>(lost.span.to - lost.span.from) * 1e-6,
                lost.why.c_str());
}
