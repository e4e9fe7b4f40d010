#include "matchloc/run/run_memory.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "matchloc/scan/scan_threads.h"
#include "platform/format_text.h"

namespace {

double D(float x) { return static_cast<double>(x); }

double GiB(double bytes) { return bytes / (1024.0 * 1024.0 * 1024.0); }

// The window scan's own rounding: a power of two from 4, at most twice the
// largest chunk (so a length beyond it shows).
long long Round_Up_Power_Of_Two(double n)
{
    long long p = 4;
    while (static_cast<double>(p) < n && p < 2 * RUN_MOST_CHUNK) p *= 2;
    return p;
}

// The chunk length the window scan lays out for windows of `total` samples,
// with no travel-time shifts (any shift only lengthens it).
long long Chunk_Length(double total, double F, double margin, int len_fft)
{
    long long N = Round_Up_Power_Of_Two(std::max<double>(len_fft, F));
    N = std::min(N, Round_Up_Power_Of_Two(std::max(total, F)));
    auto step_of = [&](long long n) { return static_cast<double>(n) - F + 1 - 2 * margin; };
    while (static_cast<double>(N) < total && step_of(N) < static_cast<double>(N) / 4 && N <= RUN_MOST_CHUNK) N *= 2;
    return N;
}

double Grid_Nodes(const MatchLocParams& p)
{
    const double side = 2.0 * p.Grid_num_H + 1.0;
    return side * side * (2.0 * p.Grid_num_V + 1.0);
}

// Seconds whose sample count at the run's rate must stay within `most`.
bool Seconds_Fit(const char* field, double seconds, int rate, double most, std::string* error)
{
    if (std::fabs(seconds) * rate <= most) return true;
    const std::string value = seconds == std::trunc(seconds) && std::fabs(seconds) < 1e15
                                  ? Format_Text("%.0f", seconds)
                                  : Format_Text("%g", seconds);
    return Scan_Fail(error, Format_Text("%s= %s s: %.0f samples at %d samples per second, more than %.0f", field,
                                        value.c_str(), std::fabs(seconds) * rate, rate, most));
}

}  // namespace

Run_Memory Estimate_Run_Memory(const MatchLocParams& p, Run_Shape shape, double window_seconds, int len_fft,
                               int threads)
{
    Run_Memory m;
    const double rate = std::max(p.sampl_rate, 0);
    const double traces = shape == Run_Shape::walk ? 1.0 : 2.0;
    const double pairs = 2.0;
    constexpr double f = sizeof(float), d = sizeof(double), i = sizeof(int);
    if (shape != Run_Shape::full_grid) {
        m.window_samples = std::max(window_seconds, 0.0) * rate;
        m.data_bytes = traces * m.window_samples * f;
    }
    if (shape == Run_Shape::window_scan) {
        const double F = (D(p.t_before) + D(p.t_after)) * rate;
        m.chunk = Chunk_Length(m.window_samples, F, 5.0 * rate, len_fft);
        const double N = static_cast<double>(m.chunk);
        const double spectra = p.use_fft ? 1.0 : 0.0;
        // Per trace its energies (and spectrum); per pair its correlation
        // trace (and template spectrum); the stack row; per thread a
        // template spectrum, the transform's work buffer and its twiddles;
        // the job's two FFT buffers.
        m.chunk_bytes = traces * N * (d + spectra * f) + pairs * N * f * (1.0 + spectra) + N * f +
                        std::max(threads, 1) * 3.0 * N * f + spectra * 2.0 * len_fft * f;
        // The fine grid, its lags per pair, its best value and place.
        if (std::max(p.Grid_num_H, p.Grid_num_V) > 1) {
            m.grid_nodes = Grid_Nodes(p) - 1.0;
            m.grid_bytes = m.grid_nodes * (3.0 * f + pairs * i + f + i);
        }
    } else if (shape == Run_Shape::full_grid) {
        // Every node, its group, the shifts and lags of its pairs, its entry
        // in the table of shift vectors and its hit flag.
        m.grid_nodes = Grid_Nodes(p);
        m.grid_bytes = m.grid_nodes * (3.0 * f + i + 2.0 * pairs * i + 48.0 + 1.0);
    }
    return m;
}

double Physical_Memory_Bytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0.0;
}

bool Check_Run_Size(const MatchLocParams& p, Run_Shape shape, double window_seconds, int len_fft, int threads,
                    double memory_limit, std::string* error)
{
    const int rate = p.sampl_rate;
    if (rate > RUN_MOST_SAMPLE_RATE)
        return Scan_Fail(error, Format_Text("sampl_rate= %d: above %d samples per second the intervals of the data "
                                            "cannot be told apart (they are compared to 0.0001 s)",
                                            rate, RUN_MOST_SAMPLE_RATE));
    const std::pair<const char*, float> zones[] = {{"time_zone", p.time_zone}, {"tz_seed_fn", p.tz_seed_fn}};
    for (const auto& [field, zone] : zones)
        if (!(std::fabs(zone) <= RUN_MOST_ZONE))
            return Scan_Fail(error, Format_Text("%s= %g: a time zone lies within %g hours of UTC", field, D(zone),
                                                D(RUN_MOST_ZONE)));
    const bool scanning = shape != Run_Shape::walk;
    // Templates are cut and detections saved over sac_b and sac_len seconds.
    if (scanning || p.run_flat > 2) {
        if (!Seconds_Fit("sac_b", p.sac_b, rate, INT_MAX / 2, error)) return false;
        if (!Seconds_Fit("sac_len", p.sac_len, rate, INT_MAX / 2, error)) return false;
    }
    if (scanning) {
        const double most = static_cast<double>(RUN_MOST_CHUNK);
        if (!Seconds_Fit("t_before", D(p.t_before), rate, most, error)) return false;
        if (!Seconds_Fit("t_after", D(p.t_after), rate, most, error)) return false;
        if (!(p.R_H <= RUN_MOST_R_H))
            return Scan_Fail(error, Format_Text("Search R_H= %g km: trial offsets beyond %g km (half the Earth's "
                                                "circumference) lie nowhere on the Earth",
                                                D(p.R_H), D(RUN_MOST_R_H)));
        if (!(p.R_V <= RUN_MOST_R_V))
            return Scan_Fail(error, Format_Text("Search R_V= %g km: trial depths beyond %g km (the Earth's radius) lie "
                                                "nowhere in the Earth",
                                                D(p.R_V), D(RUN_MOST_R_V)));
    }

    const Run_Memory m = Estimate_Run_Memory(p, shape, window_seconds, len_fft, threads);
    if (m.grid_nodes > static_cast<double>(RUN_MOST_GRID_NODES))
        return Scan_Fail(error, Format_Text("Grid_num_H %d, Grid_num_V %d: a grid of %.0f nodes, more than %lld",
                                            p.Grid_num_H, p.Grid_num_V, m.grid_nodes, RUN_MOST_GRID_NODES));
    if (m.window_samples > INT_MAX)
        return Scan_Fail(error, Format_Text("sampl_rate= %d with windows of %g s: %.0f samples per trace, more than %d",
                                            rate, window_seconds, m.window_samples, INT_MAX));
    if (m.chunk > RUN_MOST_CHUNK) {
        // Either the correlation length asks for it, or the template window
        // with its noise margins needs it.
        const std::string why =
            Round_Up_Power_Of_Two(len_fft) > RUN_MOST_CHUNK
                ? (p.t_load > 0.0f ? Format_Text("t_load= %g s", D(p.t_load)) : Format_Text("len_fft= %d", len_fft))
                : Format_Text("t_before + t_after= %g s", D(p.t_before) + D(p.t_after));
        return Scan_Fail(error, Format_Text("%s: chunks of %lld samples at %d samples per second, more than %lld",
                                            why.c_str(), m.chunk, rate, RUN_MOST_CHUNK));
    }
    if (memory_limit > 0.0 && m.Bytes() > memory_limit) {
        // Name the settings behind the largest part.
        std::string what;
        if (m.grid_bytes >= m.data_bytes && m.grid_bytes >= m.chunk_bytes)
            what = Format_Text("Grid_num_H %d, Grid_num_V %d: a grid of %.0f nodes", p.Grid_num_H, p.Grid_num_V,
                               m.grid_nodes);
        else if (m.data_bytes >= m.chunk_bytes)
            what = Format_Text("sampl_rate= %d with windows of %g s: %.0f samples per trace", rate, window_seconds,
                               m.window_samples);
        else
            what = Format_Text("len_fft= %d: chunks of %lld samples", len_fft, m.chunk);
        return Scan_Fail(error, Format_Text("%s: the run needs at least %.1f GiB, more than the %.1f GiB of memory",
                                            what.c_str(), GiB(m.Bytes()), GiB(memory_limit)));
    }
    return true;
}
