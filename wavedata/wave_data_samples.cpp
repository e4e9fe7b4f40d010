// Container operations that change the samples of many traces at once.
#include "wavedata/component_order.h"
#include "wavedata/interval_ratio.h"
#include "wavedata/trunc_int.h"
#include "wavedata/wave_data.h"

#include "platform/format_text.h"
#include "signal/iir_apply.h"
#include "signal/iir_design.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

void ZQ_WaveData::ShiftSamples(int shift, int first, int last)
{
    if (shift == 0) return;
    first = std::max(first, 0);
    last = std::min(last, GetTraceCount() - 1);
    for (int i = first; i <= last; ++i) {
        ZQ_WaveTrace* t = GetTrace(i);
        if (shift < 0) {
            t->DropLeading(shift == INT_MIN ? INT_MAX : -shift);
            continue;
        }
        // The fill continues the level at the start of the data. Short traces
        // average at least their first sample.
        const int n = t->GetSampleCount();
        const int count = std::min(std::max(n / 20, 1), n);
        double sum = 0;
        for (int k = 0; k < count; ++k) sum += t->GetData()[k];
        const float fill = count > 0 ? static_cast<float>(sum / count) : 0.0f;
        t->Prepend(shift, fill);
    }
}

void ZQ_WaveData::BandPass(float fl, float fh)
{
    if (traces_.empty()) return;
    double sn[IIR_COEFFICIENTS], sd[IIR_COEFFICIENTS];
    int nsects = 0;
    double designed_for = 0;
    bool designed = false;
    for (auto& t : traces_) {
        const double dt = t->GetSampleInterval();
        if (!designed || dt != designed_for) {
            designed = true;
            designed_for = dt;
            IIR_Design(4, "BP", "BU", 1.0, 1.0, fl, fh, dt, sn, sd, &nsects);  // Band_Pass_Fault's filter
        }
        IIR_Apply(t->GetData(), t->GetSampleCount(), 0, sn, sd, nsects);
    }
}

std::string Band_Pass_Fault(float fl, float fh, double dt)
{
    return IIR_Design_Fault(4, "BP", "BU", 1.0, 1.0, fl, fh, dt);
}

std::string ZQ_WaveData::BandPassFault(float fl, float fh) const
{
    for (const auto& t : traces_) {
        const std::string fault = Band_Pass_Fault(fl, fh, t->GetSampleInterval());
        if (!fault.empty()) return Format_Text("%s at %g samples per second", fault.c_str(), 1.0 / t->GetSampleInterval());
    }
    return "";
}

void ZQ_WaveData::ResampleToFinest()
{
    std::vector<ZQ_WaveTrace*> all;
    for (const auto& t : traces_) all.push_back(t.get());
    ResampleToFinest(all);
}

void ZQ_WaveData::ResampleToFinest(std::span<ZQ_WaveTrace* const> traces)
{
    double finest = 0;
    for (const ZQ_WaveTrace* t : traces) {
        const double dt = t->GetSampleInterval();
        if (dt > 0 && (finest == 0 || dt < finest)) finest = dt;
    }
    if (finest > 0)
        for (ZQ_WaveTrace* t : traces) t->Resample(finest);
    ++modification_count;
}

void ZQ_WaveData::Resample(float interval)
{
    if (!(interval > 0) || !std::isfinite(interval)) return;
    for (auto& t : traces_) {
        const double old_interval = t->GetSampleInterval();
        if (!(old_interval > 0)) continue;
        if (std::fabs(interval - old_interval) < 0.01 * old_interval) continue;
        Interval_Ratio ratio;
        if (Interval_Ratio_Of(old_interval, interval, &ratio)) t->Resample_By(ratio);
    }
    SetDisplayDefaults();
}

int ZQ_WaveData::CutWindow(float t1, float t2)
{
    for (auto& t : traces_) {
        SacHeader* sac = t->GetSacHeader();
        if (!sac || !(sac->delta > 0)) continue;
        const double delta = sac->delta;
        if (t1 > sac->b) {
            const int k = Whole_Samples((static_cast<double>(t1) - sac->b) / delta);
            t->DropLeading(k);
            sac->b = t1;
            t->GetTraceHeader().DELAY = t1;
        }
        if (t2 < sac->e) {
            sac->e = t2;
            const int m = Whole_Samples((static_cast<double>(t2) - sac->b) / delta);
            t->SetSampleCount(std::clamp(m, 0, t->GetSampleCount()));
        }
    }
    return GetTraceCount();
}

void ZQ_WaveData::AlignTraceGroup(std::span<std::unique_ptr<ZQ_WaveTrace>> traces)
{
    const std::size_t n = traces.size();
    if (n < 2) return;
    for (const auto& t : traces)
        if (!t) return;
    Order_By_Component(traces[0], traces[1], n > 2 ? &traces[2] : nullptr);

    double latest = 0;
    for (const auto& t : traces) latest = std::max(latest, t->GetTraceHeader().TIME_BEGIN);
    double shortest = 1e10;
    for (auto& t : traces) {
        const double dt = t->GetSampleInterval();
        if (!(dt > 0)) continue;
        const int k = Whole_Samples((latest - t->GetTraceHeader().TIME_BEGIN) * 86400.0 / dt);
        if (k > 0) t->DropLeading(k);
        shortest = std::min(shortest, t->GetSampleCount() * dt);
    }
    for (auto& t : traces) {
        const double dt = t->GetSampleInterval();
        if (dt > 0) {
            const int m = Whole_Samples(shortest / dt);
            t->SetSampleCount(std::clamp(m, 0, t->GetSampleCount()));
        }
        t->GetTraceHeader().TIME_BEGIN = latest;
    }
}
