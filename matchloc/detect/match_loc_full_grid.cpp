// The full-grid scan job: the continuous data set and the templates turned
// into the kernel's records, its run log, correlation and event files, and
// its catalogue lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "matchloc/output/detection_catalogue.h"
#include "matchloc/detect/dither.h"
#include "matchloc/output/full_grid_catalogue.h"
#include "matchloc/match_loc.h"
#include "matchloc/scan/full_grid_scan.h"
#include "matchloc/scan/recorded_lags.h"
#include "matchloc/output/scan_event_log.h"
#include "matchloc/output/scan_outputs.h"
#include "matchloc/detect/scan_settings_from.h"
#include "matchloc/run/run_memory.h"
#include "matchloc/run/run_threads.h"
#include "matchloc/scan/scan_threads.h"
#include "matchloc/loading/window_pieces.h"
#include "signal/date_time.h"
#include "wavedata/file_name_part.h"
#include "wavedata/header_start.h"
#include "wavedata/sac_trace_build.h"

namespace {

// Julian date of sample 0: the data set's acquisition date and time, with
// the microseconds of its start when they are given.
double Data_Start(const ZQ_WaveHeader& h)
{
    DateTimeRec t;
    Header_Start_Date(h, Start_Usec::Replace, &t);
    return Date_To_JD(t, 0.0f);
}

// Whether chn_flag admits a trace of this component letter (E 1, N 2, Z 4;
// other letters always).
bool Component_Counted(char c, int chn_flag)
{
    if (c == 'E') return (chn_flag & 1) != 0;
    if (c == 'N') return (chn_flag & 2) != 0;
    if (c == 'Z') return (chn_flag & 4) != 0;
    return true;
}

bool Defined(float v)
{
    return v != -12345.0f && std::isfinite(v);
}

// A detection without a catalogue line: its log lines stand for it.
void Detection_Lost(CMatchLoc& job, const std::string& file, const std::string& why)
{
    job.Log(" %s\n", why.c_str());
    job.Outcome().Raise(Run_Status::output_lost, file + ": " + why);
}

// One template as the job pairs it: the kernel's record and what the outputs
// need beside it.
struct Paired_Template {
    Scan_Template scan;
    std::vector<Channel_Pair> pairs;  // the pairs kept, as in scan.channels
};

// Reports the kernel's progress in the run log and writes the correlation
// files, as the scan goes from template to template.
class Job_Listener : public Full_Grid_Listener {
public:
    Job_Listener(CMatchLoc& job, ZQ_WaveData& cont, const Template_Array& templates, int count,
                 const MatchLocParams& p, const std::vector<Paired_Template>& paired, double delta, double t0)
        : job_(job), cont_(cont), templates_(templates), count_(count), p_(p), paired_(paired), delta_(delta), t0_(t0)
    {
    }

    void Template_Skipped(int t) override
    {
        Start(t);
        job_.Log("Numbers of common stations traces are less than 2\n");
    }

    void Correlated(int t, const float* const* rows, int lags) override
    {
        Start(t);
        const Paired_Template& pt = paired_[static_cast<std::size_t>(t)];
        if (p_.out_flat > 4)
            for (std::size_t i = 0; i < pt.pairs.size(); ++i) job_.Log("  %d, %s\n", static_cast<int>(i), pt.pairs[i].key.c_str());
        job_.Log("  Cross correlation: %s -- ", Now_Text(0).c_str());
        job_.Log("%s\n", Now_Text(0).c_str());
        job_.FlushLog();
        rows_.assign(rows, rows + pt.pairs.size());
        lags_ = lags;
        stacked_ = stacked_ || lags > 0;
        keys_.clear();
        for (const Channel_Pair& c : pt.pairs) keys_.push_back(c.key);
        if (job_.IsLogOpen() && p_.out_flat > 5 && lags > 0) {
            const int P = static_cast<int>(pt.pairs.size());
            std::vector<float> mean(static_cast<std::size_t>(lags), 0.0f);
            for (int q = 0; q < lags; ++q) {
                float s = 0.0f;
                for (int i = 0; i < P; ++i) s += rows[i][q];
                mean[static_cast<std::size_t>(q)] = s / static_cast<float>(P);
            }
            const std::string path = p_.path_out + File_Name_Part(cont_.file_name) + ".sacs";
            if (Write_Correlation_File(path, rows, keys_, P, mean.data(), lags, static_cast<float>(delta_), t0_) != 0)
                job_.Output_Lost(path);
        }
    }

    void Potential(const DetectedEvent& e, int records) override
    {
        if (p_.out_flat > 2) Log_Potential_Event(job_, "detected", e, records);
    }

    void Final(const DetectedEvent& e, int records) override
    {
        Log_Final_Event(job_, e, records);
        if (!Stack_File_Due(e.fCC, p_.out_flat, job_.cc_stack_files) || lags_ <= 0) return;
        const Paired_Template& pt = paired_[static_cast<std::size_t>(e.nTemplate)];
        std::vector<float> stack(static_cast<std::size_t>(lags_));
        Full_Grid_Stack(pt.scan, rows_.data(), lags_, {e.fDX, e.fDY, e.fDZ}, delta_, 0, lags_, stack.data());
        const std::string path = Stack_File_Name(p_.path_out, e.dOrigin, e.nTemplate);
        if (Write_Correlation_File(path, rows_.data(), keys_, static_cast<int>(pt.pairs.size()), stack.data(), lags_,
                                   static_cast<float>(delta_), t0_) != 0)
            job_.Output_Lost(path);
        ++job_.cc_stack_files;
    }

    void Template_Done(int t, int) override
    {
        job_.Log("End %s template: %d / %d\n", Now_Text(0).c_str(), t + 1, count_);
    }

    // Whether some template was stacked at an origin.
    bool Stacked() const { return stacked_; }

private:
    void Start(int t)
    {
        job_.Log("\nStart scanning %s: (%d %d) with %s %s\n", cont_.file_name.c_str(), 0, Longest(),
                 templates_[static_cast<std::size_t>(t)]->file_name.c_str(), Now_Text(0).c_str());
    }
    int Longest() const
    {
        int n = 0;
        for (int i = 0; i < cont_.GetTraceCount(); ++i) n = std::max(n, cont_.GetTrace(i)->GetSampleCount());
        return n;
    }

    CMatchLoc& job_;
    ZQ_WaveData& cont_;
    const Template_Array& templates_;
    const int count_;
    const MatchLocParams& p_;
    const std::vector<Paired_Template>& paired_;
    const double delta_;
    const double t0_;
    std::vector<const float*> rows_;  // of the template being replayed
    int lags_ = 0;
    std::vector<std::string> keys_;
    bool stacked_ = false;
};

}  // namespace

int CMatchLoc::ScanWindowFullGrid(ZQ_WaveData* cont, const Template_Array& templates, int count, MatchLocParams* p)
{
    if (!cont || !p) return 0;
    count = std::clamp(count, 0, static_cast<int>(templates.size()));
    // Each channel at its own start, as a window's are, before its
    // correlations are stacked on the data set's time axis.
    if (std::string why; !Join_All_Pieces(*cont, &why)) {
        Step_Skipped("Full-grid scan of " + cont->file_name + ": " + why);
        FlushLog();
        return 0;
    }
    const std::string network = Renamed_Network(*p);
    if (!network.empty())
        for (int i = 0; i < cont->GetTraceCount(); ++i) Put_Sac_Field(Ensure_Sac_Header(*cont->GetTrace(i)).knetwk, network);
    if (p->chn_flag < 1) p->chn_flag = 7;

    int maxN = 0;
    for (int i = 0; i < cont->GetTraceCount(); ++i) {
        const ZQ_WaveTrace& tr = *cont->GetTrace(i);
        const SacHeader* h = tr.GetSacHeader();
        if (!h || Component_Counted(h->kcmpnm[2], p->chn_flag)) maxN = std::max(maxN, tr.GetSampleCount());
    }
    if (maxN == 0) {
        Step_Skipped("Full-grid scan of " + cont->file_name + ": no continuous samples");
        FlushLog();
        return 0;
    }
    const double t0 = Data_Start(cont->GetWaveHeader());
    Dither_Samples(*cont);

    // Pairing, template by template; a continuous trace takes its template
    // trace's interval and keeps it.
    std::vector<Paired_Template> paired(static_cast<std::size_t>(count));
    int last_pairs = 0;
    for (int t = 0; t < count; ++t) {
        Paired_Template& pt = paired[static_cast<std::size_t>(t)];
        int stations = 0;
        last_pairs = MatchChannels(cont, templates[static_cast<std::size_t>(t)].get(), p, &pt.pairs, &stations);
        pt.scan.stations = stations;
        for (const Channel_Pair& c : pt.pairs) {
            const SacHeader* T = templates[static_cast<std::size_t>(t)]->GetTrace(c.templ)->GetSacHeader();
            ZQ_WaveTrace& C = *cont->GetTrace(c.continuous);
            if (T && std::fabs(C.GetSampleInterval() - T->delta) > 0.0001) C.Resample(T->delta);
        }
    }
    // The traces of the pairs, for the run's line should nothing be stacked.
    auto paired_traces = [&] {
        std::vector<int> traces;
        for (const Paired_Template& pt : paired)
            for (const Channel_Pair& c : pt.pairs) traces.push_back(c.continuous);
        return traces;
    };
    std::vector<int> named = paired_traces();
    std::optional<Scan_Miss> gone;  // why the last pairs went, once they have
    if (named.empty()) {
        gone = Scan_Miss::keys;
        Log(" %s: no template channel pairs with its traces, nothing scanned\n", cont->file_name.c_str());
    }
    // The interval of the scan: that of the first paired trace, else of trace 0.
    double delta = cont->GetTrace(0)->GetSampleInterval();
    for (const Paired_Template& pt : paired)
        if (!pt.pairs.empty()) {
            delta = cont->GetTrace(pt.pairs[0].continuous)->GetSampleInterval();
            break;
        }
    Scan_Settings settings = Scan_Settings_From(*p, delta);
    settings.use_fft = false;
    settings.remove_mean = false;
    const int F = settings.window;

    for (int t = 0; t < count; ++t) {
        Paired_Template& pt = paired[static_cast<std::size_t>(t)];
        const ZQ_WaveData& templ = *templates[static_cast<std::size_t>(t)];
        std::vector<Channel_Pair> kept;
        std::set<std::string> stations;
        for (const Channel_Pair& c : pt.pairs) {
            const ZQ_WaveTrace& tr = *templ.GetTrace(c.templ);
            const SacHeader& T = *tr.GetSacHeader();
            const double cd = cont->GetTrace(c.continuous)->GetSampleInterval();
            if (std::fabs(cd - delta) > 0.0001) {
                Log(" Pair %s left out: sample interval %g s, the scan's %g s\n", c.key.c_str(), cd, delta);
                continue;
            }
            const float pick = p->phase == 1 ? T.t1 : T.t2;
            const float dtdr = p->phase == 1 ? T.t6 : T.t8, dtdz = p->phase == 1 ? T.t7 : T.t9;
            if (!Defined(pick) || !Defined(dtdr) || !Defined(dtdz) || !Defined(T.az) || !(T.delta > 0.0f)) {
                Log(" Pair %s left out: pick, travel-time derivatives or azimuth not set\n", c.key.c_str());
                continue;
            }
            // The window starts at the trace's time zero plus pick - t_before.
            const long long first = static_cast<long long>(-T.b / T.delta) +
                                    std::max(0LL, static_cast<long long>(std::floor((pick - p->t_before) / T.delta + 0.5)));
            if (first < 0 || first + F > tr.GetSampleCount()) {
                Log(" Pair %s left out: template window outside its trace\n", c.key.c_str());
                continue;
            }
            Template_Channel ch;
            ch.window.assign(tr.GetData() + first, tr.GetData() + first + F);
            ch.window_start = static_cast<float>(T.b + static_cast<double>(first) * T.delta);
            ch.dtdr = dtdr;
            ch.dtdz = dtdz;
            ch.azimuth = T.az;
            ch.peak_amplitude = T.user9;
            ch.continuous = c.continuous;
            pt.scan.channels.push_back(std::move(ch));
            pt.scan.has_magnitude = std::string(T.kuser0, strnlen(T.kuser0, sizeof T.kuser0)).find("mag") != std::string::npos;
            pt.scan.magnitude = T.user0;
            kept.push_back(c);
            stations.insert(std::string(T.knetwk, strnlen(T.knetwk, 8)) + "." + std::string(T.kstnm, strnlen(T.kstnm, 8)));
        }
        if (kept.size() < pt.pairs.size()) pt.scan.stations = static_cast<int>(stations.size());
        pt.pairs = std::move(kept);
    }

    std::vector<Scan_Template> scan_templates;
    for (const Paired_Template& pt : paired) scan_templates.push_back(pt.scan);
    std::vector<Continuous_Channel> channels;
    for (int i = 0; i < cont->GetTraceCount(); ++i) {
        channels.push_back(Scan_Channel_Of(*cont->GetTrace(i)));
    }
    if (!gone) {
        const std::vector<int> kept = paired_traces();
        if (kept.empty()) {
            gone = Scan_Miss::left_out;
        } else {
            named = kept;
            const auto recorded = [&](int i) {
                const Continuous_Channel& c = channels[static_cast<std::size_t>(i)];
                return Recorded_Within(c, 0, c.count);
            };
            if (std::none_of(kept.begin(), kept.end(), recorded)) {
                gone = Scan_Miss::unrecorded;
                Log(" %s: no paired channel has a recorded sample, nothing scanned\n", cont->file_name.c_str());
            }
        }
    }

    // Only as many threads as can start, with room left for the grid: OpenMP
    // would end the process for one it cannot start.
    const int wanted = Scan_Thread_Count(settings);
    settings.threads = Start_Thread_Team(
        wanted, Estimate_Run_Memory(*p, Run_Shape::full_grid, 0.0, p->len_fft, wanted).grid_bytes + kTeam_Working_Room);
    Job_Listener listener(*this, *cont, templates, count, *p, paired, delta, t0);
    std::vector<DetectedEvent> events;
    int removed = 0;
    std::string error;
    if (!Full_Grid_Scan_Kernel(settings, scan_templates, channels, t0, &listener, events, &removed, &error)) {
        Step_Skipped("Full-grid scan of " + cont->file_name + " not run: " + error);
        FlushLog();
        return 0;
    }
    if (!gone && listener.Stacked())
        pairing_.Scanned();
    else
        pairing_.Missed(gone.value_or(Scan_Miss::too_few), *cont, gone == Scan_Miss::keys ? nullptr : &named);
    const int records = static_cast<int>(events.size());
    bool catalogue_written = true;
    if (removed > 0) Log(" %d of %d events detected from multi templates was removed\n", removed, records);
    if (records > removed) {
        const float step_h = p->R_H / static_cast<float>(p->Grid_num_H), step_v = p->R_V / static_cast<float>(p->Grid_num_V);
        const std::string path = Catalogue_Path(p->path_out);
        std::string lines;
        std::vector<std::pair<const DetectedEvent*, Catalogue_Entry>> written;
        for (const DetectedEvent& e : events) {
            if (e.nTemplate < 0) continue;
            const ZQ_WaveData& templ = *templates[static_cast<std::size_t>(e.nTemplate)];
            const Grid_Offset off = Catalogue_Offset(e, step_h, step_v);
            Log(" Final event detected at %.2fs, m=%.2f, CC=%.4f, snr1=%.2f, snr2=%.2f, dX=%.2f, dY=%.2f, dZ=%.2f, "
                "Template=%d\n",
                static_cast<double>(e.fTime), static_cast<double>(e.bMag ? e.fMag : CATALOGUE_NO_MAGNITUDE),
                static_cast<double>(e.fCC), static_cast<double>(e.fSNR1), static_cast<double>(e.fSNR2),
                static_cast<double>(off.dX), static_cast<double>(off.dY), static_cast<double>(off.dZ), e.nTemplate);
            const SacHeader* h0 = templ.GetTraceCount() > 0 ? templ.GetTrace(0)->GetSacHeader() : nullptr;
            if (!h0) {
                Detection_Lost(*this, cont->file_name,
                               "Detection not written to the catalogue: template " + templ.file_name +
                                   " has no SAC header");
                continue;
            }
            const Catalogue_Entry entry = Catalogue_Entry_Of(e, *h0, off, cont->file_name, templ.file_name);
            std::string line;
            if (!Full_Grid_Catalogue_Line(entry, &line, &error)) {
                Detection_Lost(*this, cont->file_name, error);
                continue;
            }
            lines += line;
            written.emplace_back(&e, entry);
        }
        if (!lines.empty() && !Append_Catalogue_Lines(path, p->time_zone, lines, &error, catalogue_retry)) {
            const std::string kept =
                Keep_Lost_Lines(" " + error + "; these detections are not in the catalogue:\n" + lines);
            outcome_.Raise(Run_Status::output_lost,
                           error + "; the detections of " + cont->file_name + " are kept in " + kept);
            catalogue_written = false;
        }
        int files = 0;
        for (const auto& [e, entry] : written) {
            Event_Record rec;
            rec.origin = e->dOrigin;
            rec.time = e->fTime;
            rec.has_magnitude = e->bMag;
            rec.magnitude = e->fMag;
            rec.cc = e->fCC;
            rec.offset = entry.offset;
            rec.latitude = entry.latitude;
            rec.longitude = entry.longitude;
            rec.depth = entry.depth;
            if (!Event_Waveforms_Due(rec, p->out_flat, p->out_mag_min, p->out_cc_min)) continue;
            const ZQ_WaveData& templ = *templates[static_cast<std::size_t>(e->nTemplate)];
            std::vector<Channel_Pair> again;
            int stations = 0;
            MatchChannels(cont, &templ, p, &again, &stations);
            std::vector<std::pair<int, int>> pairs;
            for (const Channel_Pair& c : again) {
                pairs.emplace_back(c.continuous, c.templ);
                SacHeader& C = Ensure_Sac_Header(*cont->GetTrace(c.continuous));
                C.user3 = C.user4 = e->fCC;
            }
            const Event_Window window = Event_Samples(e->fTime, p->sac_b, p->sac_len, delta, 0, maxN);
            if (Write_Event_Waveforms(p->path_out, cont, templ, templ.file_name, pairs, rec, window) == 0)
                ++files;
            else
                Output_Lost(Format_Text("event waveforms of the detection at %.2fs", static_cast<double>(e->fTime)));
        }
        if (catalogue_written) Log(" %d(%d sacs) etected events saved in %s\n", records, files, path.c_str());
    }
    FlushLog();
    return catalogue_written ? last_pairs : 0;
}
