#include "matchloc/detect/scan_settings_from.h"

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

Continuous_Channel Scan_Channel_Of(const ZQ_WaveTrace& trace)
{
    Continuous_Channel c;
    c.samples = trace.GetData();
    c.count = trace.GetSampleCount();
    c.descale = static_cast<float>(trace.GetDescalingFactor());
    c.unrecorded = trace.Unrecorded();
    return c;
}
