// A time window of a detection run read, decoded and filtered on a thread of
// its own while the window before it is scanned. Reading is the serial part
// of a run; behind the scan it costs little. The thread gets its own copy of
// the parameters and keeps its log lines (Log_Lines) for the run to write
// when it takes the window, so the log and every output are those of a
// serial run. The scan's outputs (catalogue, event and hour-piece files)
// have names no window pattern matches, so reading early sees the same
// files.
#pragma once

#include <future>
#include <memory>

#include "matchloc/output/log_lines.h"
#include "matchloc/match_loc.h"

struct Loaded_Window {
    std::unique_ptr<ZQ_WaveData> data;  // as CMatchLoc::LoadContinuous returns it
    Log_Lines log;                      // its lines, not yet in the run log
    bool band_passed = false;           // the traces are band-passed already
};

// Starts loading the window at `t` (Julian date) with LoadContinuous, a
// copy of `p`, `past_end` seconds read past its end and `before` seconds
// before its start; with `band_pass`, a window with traces is then
// band-passed (filter_fl .. filter_fh), which the run logs when it takes the
// window. Where no thread can be started for it, the window is read when it
// is taken instead. The job's template stations must not change until the
// window is taken.
std::future<Loaded_Window> Prefetch_Window(const CMatchLoc& job, double t, const MatchLocParams& p, bool band_pass,
                                           double past_end = 0.0, double before = 0.0);
