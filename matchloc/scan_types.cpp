#include "matchloc/scan_types.h"

#include "matchloc/match_loc_params.h"

int Samples_In(double seconds, double delta)
{
    // An interval read from a float header is off by up to 6e-8 of itself:
    // 4 s at 0.05 s must give 80 samples, not 79.
    const double x = seconds / delta;
    return static_cast<int>(x + 1e-7 * x + 1e-6);
}

Scan_Settings Scan_Settings_From(const MatchLocParams& params, double delta)
{
    Scan_Settings s;
    s.delta = delta;
    s.window = Samples_In(static_cast<double>(params.t_before) + params.t_after, delta);
    s.chunk_length = params.len_fft;
    s.use_fft = params.use_fft != 0;
    s.remove_mean = params.remove_mean != 0;
    s.R_H = params.R_H;
    s.R_V = params.R_V;
    s.Grid_num_H = params.Grid_num_H;
    s.Grid_num_V = params.Grid_num_V;
    s.CCmi_1sta = params.CCmi_1sta;
    s.CCmi_2sta = params.CCmi_2sta;
    s.CCmi_3sta = params.CCmi_3sta;
    s.SNRmi = params.SNRmi;
    return s;
}
