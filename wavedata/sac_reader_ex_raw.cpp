// The raw SAC arrays of ZQ_WaveDataSAC_Ex: records read and written bit for
// bit, kept as traces without stations so that raw record and trace are one.
#include "wavedata/sac_reader_ex.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "signal/iir_apply.h"
#include "signal/iir_design.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sacs_raw.h"

namespace {

// A trace holding `header` as stored and room for its npts samples, left
// unset for the caller to fill; its buffer is null when memory runs out.
std::unique_ptr<ZQ_WaveTrace> Raw_Trace(const SacHeader& header)
{
    auto trace = std::make_unique<ZQ_WaveTrace>(header.npts, ZQ_WaveTrace::Unfilled{});
    trace->SetSacHeader(&header);
    ZQ_TraceHeader& th = trace->GetTraceHeader();
    th.SAMPLE_INTERVAL = header.delta;
    th.DELAY = header.b;
    // Raw samples are in nm, as in a SAC file.
    th.DESCALING_FACTOR = 1e-6;
    th.sample_format = 4;
    th.channel = Sac_Text(header.kcmpnm);
    return trace;
}

}  // namespace

void ZQ_WaveDataSAC_Ex::AllocRaw(int n)
{
    FreeRaw();
    SacHeader h;
    Init_SacHeader(&h, 0.0f, 0, 0.0f);
    for (int i = 0; i < n; ++i) AddTrace(Raw_Trace(h));
}

SacHeader* ZQ_WaveDataSAC_Ex::RawHeader(int i)
{
    ZQ_WaveTrace* t = GetTrace(i);
    return t ? &Ensure_Sac_Header(*t) : nullptr;
}

int ZQ_WaveDataSAC_Ex::ReadSacsRaw(const std::string& path)
{
    FreeRaw();
    // Each record's samples are read straight into its trace.
    std::vector<std::unique_ptr<ZQ_WaveTrace>> traces;
    auto place = [&traces](const SacHeader& header) { return traces.emplace_back(Raw_Trace(header))->GetData(); };
    if (::ReadSacsRaw(path, place, &last_error_) <= 0) return 0;
    for (auto& trace : traces) AddTrace(std::move(trace));
    last_error_.clear();
    return RawCount();
}

int ZQ_WaveDataSAC_Ex::ReadSacFilesRaw(std::span<const std::string> names)
{
    FreeRaw();
    std::string failed;
    for (const std::string& name : names) {
        std::string why;
        std::optional<SacRecord> r = Read_Sac(name, &why);
        std::unique_ptr<ZQ_WaveTrace> trace;
        if (r) trace = Raw_Trace(r->header);
        if (trace && trace->GetSampleCount() == r->header.npts)
            std::copy(r->samples.begin(), r->samples.end(), trace->GetData());
        else
            trace.reset();
        if (!trace) {
            if (why.empty()) why = name + ": no memory for its samples";
            failed += (failed.empty() ? "" : "; ") + why;
            continue;
        }
        AddTrace(std::move(trace));
    }
    last_error_ = failed;
    return RawCount();
}

int ZQ_WaveDataSAC_Ex::WriteSacsRaw(const std::string& path) const
{
    std::vector<SacHeader> made;  // headers of traces without a SAC copy
    made.reserve(traces_.size());
    std::vector<SacRecordView> views;
    views.reserve(traces_.size());
    for (const auto& t : traces_) {
        const SacHeader* h = t->GetSacHeader();
        if (!h) {
            made.emplace_back();
            Init_SacHeader(&made.back(), static_cast<float>(t->GetSampleInterval()), t->GetSampleCount(),
                           static_cast<float>(t->GetTraceHeader().DELAY));
            h = &made.back();
        }
        views.push_back({h, t->GetData(), static_cast<std::size_t>(t->GetSampleCount())});
    }
    return ::WriteSacsRaw(path, std::span<const SacRecordView>(views));
}

void ZQ_WaveDataSAC_Ex::BandPassRaw(float fl, float fh)
{
    if (RawCount() == 0) return;
    double sn[30], sd[30];
    int nsects = 0;
    if (!IIR_Design(4, "BP", "BU", 1.0, 1.0, fl, fh, RawHeader(0)->delta, sn, sd, &nsects)) return;
    for (const auto& t : traces_) IIR_Apply(t->GetData(), t->GetSampleCount(), 0, sn, sd, nsects);
}

int ZQ_WaveDataSAC_Ex::RotateToEN()
{
    if (RawCount() == 0 || RawHeader(0)->kcmpnm[2] == 'E') return 0;
    int turned = 0;
    for (int i = 0; i + 2 < RawCount(); i += 3) {
        const float az = RawHeader(i)->az;
        if (az < -12344.0f || !std::isfinite(az)) continue;
        ZQ_WaveTrace& r = *GetTrace(i);
        ZQ_WaveTrace& t = *GetTrace(i + 1);
        const int n = std::min({r.GetSampleCount(), t.GetSampleCount(), GetTrace(i + 2)->GetSampleCount()});
        const double theta = az * 3.14159265358979323846 / 180.0;
        const double s = std::sin(theta), c = std::cos(theta);
        float* rd = r.GetData();
        float* td = t.GetData();
        for (int k = 0; k < n; ++k) {
            const double rv = rd[k], tv = td[k];
            rd[k] = static_cast<float>(rv * s + tv * c);
            td[k] = static_cast<float>(rv * c - tv * s);
        }
        for (auto [trace, letter] : {std::pair{&r, 'E'}, std::pair{&t, 'N'}}) {
            RawHeader(trace == &r ? i : i + 1)->kcmpnm[2] = letter;
            ZQ_TraceHeader& th = trace->GetTraceHeader();
            std::string channel = th.channel.Str();
            if (channel.size() >= 3) {
                channel[2] = letter;
                th.channel = channel;
            }
        }
        ++turned;
    }
    return turned;
}
