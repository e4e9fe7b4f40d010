#include "matchloc/loading/window_prefetch.h"

#include <system_error>

std::future<Loaded_Window> Prefetch_Window(const CMatchLoc& job, double t, const MatchLocParams& p, bool band_pass,
                                           double past_end, double before)
{
    auto load = [&job, t, p, band_pass, past_end, before] {
        Loaded_Window w;
        w.data = job.LoadContinuous(t, &p, w.log, past_end, before);
        // Data the filter cannot be designed for are left to the run to skip.
        if (band_pass && w.data && w.data->GetTraceCount() > 0 &&
            w.data->BandPassFault(p.filter_fl, p.filter_fh).empty()) {
            w.data->BandPass(p.filter_fl, p.filter_fh);
            w.band_passed = true;
        }
        return w;
    };
    try {
        return std::async(std::launch::async, load);
    } catch (const std::system_error&) {
        // No thread to be had (a memory or process limit): the window is
        // read when the run takes it, as without reading ahead.
        return std::async(std::launch::deferred, load);
    }
}
