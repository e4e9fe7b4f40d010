// The job side of a window scan: pairing, the plain records the scan kernels
// work on, the run-log lines of the scan and the hand-over of each chunk's
// detections.
#include "matchloc/match_loc.h"
#include "matchloc/detect/scan_settings_from.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "matchloc/output/detection_catalogue.h"
#include "matchloc/detect/dither.h"
#include "matchloc/scan/recorded_lags.h"
#include "matchloc/scan/window_scan.h"
#include "matchloc/output/scan_event_log.h"
#include "matchloc/output/scan_outputs.h"
#include "matchloc/run/run_memory.h"
#include "matchloc/run/run_threads.h"
#include "matchloc/scan/scan_threads.h"
#include "signal/date_time.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/header_start.h"
#include "wavedata/sac_trace_build.h"

namespace {

// Intervals closer than this (s) are the same.
constexpr double kSame_Interval = 0.0001;

// Written in place of a magnitude that could not be measured (SAC's
// "undefined"), never a made-up number.

// Start of a data set as a Julian date (zone 0) from its general header:
// "%4d/%2d/%2d", "%2d:%2d:%f" and the microseconds. False when unreadable.
bool Data_Set_Start(const ZQ_WaveHeader& g, double* jd, DateTimeRec* when)
{
    DateTimeRec d;
    if (!Header_Start_Date(g, Start_Usec::Replace, &d)) return false;
    *jd = Date_To_JD(d, 0.0f);
    if (when) *when = d;
    return std::isfinite(*jd);
}

// The origin sample (from t0, at `delta` s) of the instant `jd`, rounded;
// infinities and instants beyond the int range at its ends.
int Origin_Sample(double jd, double t0, double delta)
{
    const double k = std::round((jd - t0) * 86400.0 / delta);
    if (!(k > INT_MIN)) return INT_MIN;
    return k < INT_MAX ? static_cast<int>(k) : INT_MAX;
}

float Pick_Of(const SacHeader& h, const MatchLocParams& p) { return p.phase == 1 ? h.t1 : h.t2; }

// Where a template trace's phase window lies: its first sample *first,
// floor((pick - b - t_before)/delta + 0.5) within the record, the window's
// start from the template origin, slownesses and azimuth (no samples).
Template_Channel Channel_Timing(const ZQ_WaveTrace& trace, const MatchLocParams& p, int* first)
{
    const SacHeader& h = *trace.GetSacHeader();
    Template_Channel c;
    const double delta = h.delta;
    const double k = std::floor((Pick_Of(h, p) - h.b - p.t_before) / delta + 0.5);
    *first = k > 0 ? static_cast<int>(std::min<double>(k, trace.GetSampleCount())) : 0;
    c.window_start = static_cast<float>(h.b + *first * delta);
    c.dtdr = p.phase == 1 ? h.t6 : h.t8;
    c.dtdz = p.phase == 1 ? h.t7 : h.t9;
    c.azimuth = h.az;
    return c;
}

// The kernel's record of one template: its pairs' phase windows (F samples
// from Channel_Timing's first sample, zeros past the record's end),
// slownesses, azimuths and peak amplitudes.
Scan_Template Scan_Template_Of(const ZQ_WaveData& templ, const std::vector<Channel_Pair>& pairs, int stations,
                               const MatchLocParams& p, int F)
{
    Scan_Template t;
    t.stations = stations;
    std::vector<const CStationObj*> seen;
    for (const Channel_Pair& pair : pairs) {
        const ZQ_WaveTrace& trace = *templ.GetTrace(pair.templ);
        int st = 0;
        Template_Channel c = Channel_Timing(trace, p, &st);
        c.window.assign(static_cast<std::size_t>(F), 0.0f);
        const int n = std::clamp(trace.GetSampleCount() - st, 0, F);
        if (n > 0) std::memcpy(c.window.data(), trace.GetData() + st, sizeof(float) * static_cast<std::size_t>(n));
        c.peak_amplitude = trace.GetSacHeader()->user9;
        c.continuous = pair.continuous;
        const CStationObj* st_obj = trace.GetStation();
        const auto at = std::find(seen.begin(), seen.end(), st_obj);
        c.station = static_cast<int>(at - seen.begin());
        if (at == seen.end()) seen.push_back(st_obj);
        t.channels.push_back(std::move(c));
    }
    if (!pairs.empty()) {
        const SacHeader& last = *templ.GetTrace(pairs.back().templ)->GetSacHeader();
        t.has_magnitude = Sac_Text(last.kuser0).find("mag") != std::string_view::npos;
        t.magnitude = last.user0;
    }
    return t;
}

// What the scan logs, and where each chunk's detections go.
class Job_Scan_Listener final : public Scan_Listener {
public:
    Job_Scan_Listener(CMatchLoc& job, ZQ_WaveData& cont, const Template_Array& templates, int count,
                      const MatchLocParams& p, const std::vector<std::vector<Channel_Pair>>& pairs,
                      const std::vector<Scan_Template>& scan_templates, const Chunk_Plan& plan, double t0,
                      double delta)
        : job_(job), cont_(cont), templates_(templates), count_(count), p_(p), pairs_(pairs),
          scan_templates_(scan_templates), plan_(plan), t0_(t0), delta_(delta),
          step_h_(p.R_H / static_cast<float>(p.Grid_num_H)), step_v_(p.R_V / static_cast<float>(p.Grid_num_V))
    {
    }

    void Template_Skipped(int t) override
    {
        Start(t);
        job_.Log("Numbers of common stations traces are less than 2\n");
    }

    void Correlated(int t, const Chunk_Span& span, const float* const* rows) override
    {
        Start(t);
        const auto& pairs = pairs_[static_cast<std::size_t>(t)];
        if (p_.out_flat > 4)
            for (std::size_t i = 0; i < pairs.size(); ++i) job_.Log("  %d, %s\n", static_cast<int>(i), pairs[i].key.c_str());
        // The kernel correlates a chunk's pairs in one go before it stacks.
        const std::string now = Now_Text(0);
        job_.Log("  Cross correlation: %s -- ", now.c_str());
        job_.Log("%s\n", Now_Text(0).c_str());
        job_.FlushLog();
        span_ = span;
        stacked_ = true;
        // The traces stay until Template_Done; the table of their pointers does not.
        rows_.assign(rows, rows + pairs.size());
        if (job_.IsLogOpen() && p_.out_flat > 5) Write_Mean_Correlation(t);
    }

    void Potential(const DetectedEvent& e, int records) override
    {
        if (p_.out_flat > 2) Log_Potential_Event(job_, "detected", e, records);
    }

    void Refined(const DetectedEvent& e, int records) override
    {
        if (p_.out_flat > 2) Log_Potential_Event(job_, "refined", e, records);
    }

    void Final(const DetectedEvent& e, int records) override
    {
        Log_Final_Event(job_, e, records);
        if (!rows_.empty() && Stack_File_Due(e.fCC, p_.out_flat, job_.cc_stack_files)) Write_Stack_File(e);
    }

    void Not_Owned(const DetectedEvent& e) override
    {
        DateTimeRec when;
        JD_To_Date(e.dOrigin, &when, 0.0f);
        job_.Log(" Event at %s, CC=%.4f, lies outside the origins of %s: not catalogued with it\n",
                 Date_Text(when, 0.0f).c_str(), static_cast<double>(e.fCC), cont_.file_name.c_str());
        left_.push_back(e.dOrigin);
    }

    void Kept_Before(const DetectedEvent& e) override
    {
        DateTimeRec when;
        JD_To_Date(e.dOrigin, &when, 0.0f);
        job_.Log(" Event at %s, CC=%.4f, was catalogued with the window before %s\n", Date_Text(when, 0.0f).c_str(),
                 static_cast<double>(e.fCC), cont_.file_name.c_str());
    }

    // Origins of the detections not catalogued here, as their windows' own.
    const std::vector<double>& Left() const { return left_; }
    // Whether some template was stacked: it is in every chunk, and the
    // chunks cover the origins the window owns.
    bool Stacked() const { return stacked_; }

    void Template_Done(int t, int pairs) override
    {
        job_.Log("End %s template: %d/%d numPairs=%d\n", Now_Text(0).c_str(), t + 1, count_, pairs);
        rows_.clear();
    }

    bool Chunk_Done(const Chunk_Span& span, double /*tc*/, const std::vector<DetectedEvent>& events,
                    int removed) override
    {
        span_ = span;
        const int records = static_cast<int>(events.size());
        if (removed > 0)
            job_.Log(" %d of %d events detected from multi templates was removed\n", removed, records);
        if (records > removed) Write_Detections(events);
        job_.FlushLog();
        ++chunk_;
        return true;  // a chunk whose detections could not be written does not end the scan
    }

    bool Written() const { return written_; }

private:
    void Start(int t)
    {
        const ZQ_WaveData& templ = *templates_[static_cast<std::size_t>(t)];
        job_.Log("\nStart scanning %s: (%d %d) with %s %s\n", cont_.file_name.c_str(), Chunk_At(plan_, chunk_).start,
                 plan_.length, templ.file_name.c_str(), Now_Text(0).c_str());
    }

    double Chunk_Start() const { return t0_ + span_.start * delta_ / 86400.0; }

    std::vector<std::string> Keys(int t) const
    {
        std::vector<std::string> keys;
        for (const Channel_Pair& pair : pairs_[static_cast<std::size_t>(t)]) keys.push_back(pair.key);
        return keys;
    }

    // The plain mean of the template's correlation traces, beside them.
    void Write_Mean_Correlation(int t)
    {
        const int P = static_cast<int>(pairs_[static_cast<std::size_t>(t)].size());
        if (P == 0 || span_.lags <= 0) return;
        std::vector<float> mean(static_cast<std::size_t>(span_.lags), 0.0f);
        for (int p = 0; p < P; ++p)
            for (int i = 0; i < span_.lags; ++i) mean[static_cast<std::size_t>(i)] += rows_[static_cast<std::size_t>(p)][i];
        for (float& v : mean) v /= static_cast<float>(P);
        const std::string path = Mean_CC_File_Name(p_.path_out, cont_.file_name);
        if (Write_Correlation_File(path, rows_.data(), Keys(t), P, mean.data(), span_.lags,
                                   static_cast<float>(delta_), Chunk_Start()) != 0)
            job_.Output_Lost(path);
    }

    // The pair traces and the stack at the detection's offset, both over the
    // chunk's lags: the stack value of an origin sits at the origin's sample.
    void Write_Stack_File(const DetectedEvent& e)
    {
        const int t = e.nTemplate;
        const Scan_Template& st = scan_templates_[static_cast<std::size_t>(t)];
        const int P = static_cast<int>(st.channels.size());
        if (P == 0 || span_.row_count <= 0) return;
        std::vector<float> stack(static_cast<std::size_t>(span_.row_count));
        Stack_Offset(st, rows_.data(), plan_, span_, Grid_Offset{e.fDX, e.fDY, e.fDZ}, delta_, stack.data());
        std::vector<float> placed(static_cast<std::size_t>(span_.lags), 0.0f);
        for (int q = 0; q < span_.row_count; ++q) {
            const int at = span_.row_first + q;
            if (at >= 0 && at < span_.lags) placed[static_cast<std::size_t>(at)] = stack[static_cast<std::size_t>(q)];
        }
        const std::string path = Stack_File_Name(p_.path_out, e.dOrigin, t);
        if (Write_Correlation_File(path, rows_.data(), Keys(t), P, placed.data(), span_.lags,
                                   static_cast<float>(delta_), Chunk_Start()) != 0)
            job_.Output_Lost(path);
        ++job_.cc_stack_files;
    }

    // The chunk's surviving records: one catalogue line each, appended as one
    // block, and the event waveforms of the strong ones. Lines that cannot be
    // appended are kept (Keep_Lost_Lines), so no detection is lost silently.
    void Write_Detections(const std::vector<DetectedEvent>& events)
    {
        std::string block, error;
        for (const DetectedEvent& e : events) {
            if (e.nTemplate < 0) continue;
            const Grid_Offset offset = Catalogue_Offset(e, step_h_, step_v_);
            job_.Log(" Final event detected at %.2fs, CC=%.4f, snr1=%.2f, snr2=%.2f, dX=%.2f, dY=%.2f, dZ=%.2f, "
                     "Template=%d\n",
                     static_cast<double>(e.fTime), static_cast<double>(e.fCC), static_cast<double>(e.fSNR1),
                     static_cast<double>(e.fSNR2), static_cast<double>(offset.dX), static_cast<double>(offset.dY),
                     static_cast<double>(offset.dZ), e.nTemplate);
            const ZQ_WaveData& templ = *templates_[static_cast<std::size_t>(e.nTemplate)];
            const SacHeader* h0 = templ.GetTrace(0) ? templ.GetTrace(0)->GetSacHeader() : nullptr;
            if (!h0) {  // cannot happen for a paired template; never dropped unsaid
                Detection_Lost(e, "template " + templ.file_name + " has no SAC header");
                continue;
            }
            const Catalogue_Entry entry = Catalogue_Entry_Of(e, *h0, offset, cont_.file_name, templ.file_name);
            std::string line;
            if (!Catalogue_Line(entry, &line, &error)) {
                Detection_Lost(e, error);
                continue;
            }
            block += line;

            const Event_Record record{e.dOrigin, e.fTime,          e.bMag,         e.fMag,     e.fCC,
                                      offset,    entry.latitude, entry.longitude, entry.depth};
            if (Event_Waveforms_Due(record, p_.out_flat, p_.out_mag_min, p_.out_cc_min)) {
                std::vector<std::pair<int, int>> matched;
                for (const Channel_Pair& pair : pairs_[static_cast<std::size_t>(e.nTemplate)])
                    matched.emplace_back(pair.continuous, pair.templ);
                const Event_Window window = Event_Samples(e.fTime, p_.sac_b, p_.sac_len, delta_, span_.start, plan_.total);
                if (Write_Event_Waveforms(p_.path_out, &cont_, templ, templ.file_name, matched, record, window) != 0)
                    job_.Output_Lost(Format_Text("event waveforms of the detection at %.2fs",
                                                 static_cast<double>(e.fTime)));
            }
        }
        if (block.empty()) return;
        const std::string path = Catalogue_Path(p_.path_out);
        if (Append_Catalogue_Lines(path, p_.time_zone, block, &error, job_.catalogue_retry)) {
            job_.Log(" Detected events saved in %s\n", path.c_str());
        } else {
            const std::string kept =
                job_.Keep_Lost_Lines(" Error: " + error + "; these detections are not in the catalogue:\n" + block);
            job_.Outcome().Raise(Run_Status::output_lost, error + "; the detections of " + cont_.file_name +
                                                              " are kept in " + kept);
            written_ = false;
        }
    }

    // A detection without a catalogue line: its log lines stand for it.
    void Detection_Lost(const DetectedEvent& e, const std::string& why)
    {
        const std::string what = Format_Text("detection at %.2fs not written: %s", static_cast<double>(e.fTime),
                                             why.c_str());
        job_.Log(" Error: %s\n", what.c_str());
        job_.Outcome().Raise(Run_Status::output_lost, cont_.file_name + ": " + what);
        written_ = false;
    }

    CMatchLoc& job_;
    ZQ_WaveData& cont_;
    const Template_Array& templates_;
    const int count_;
    const MatchLocParams& p_;
    const std::vector<std::vector<Channel_Pair>>& pairs_;
    const std::vector<Scan_Template>& scan_templates_;
    const Chunk_Plan& plan_;
    const double t0_, delta_;
    const float step_h_, step_v_;  // fine grid steps: the cell a written offset is spread over
    int chunk_ = 0;
    Chunk_Span span_;              // of the template being scanned
    std::vector<const float*> rows_;  // its correlation traces, until Template_Done
    bool written_ = true;
    bool stacked_ = false;
    std::vector<double> left_;     // origins of detections not its own
};

bool No_Pair(const std::vector<std::vector<Channel_Pair>>& pairs)
{
    return std::all_of(pairs.begin(), pairs.end(), [](const auto& list) { return list.empty(); });
}

// The continuous traces of the pairs.
std::vector<int> Paired_Traces(const std::vector<std::vector<Channel_Pair>>& pairs)
{
    std::vector<int> traces;
    for (const auto& list : pairs)
        for (const Channel_Pair& pair : list) traces.push_back(pair.continuous);
    return traces;
}

// Distinct template stations among `pairs`.
int Paired_Stations(const ZQ_WaveData& templ, const std::vector<Channel_Pair>& pairs)
{
    std::vector<const CStationObj*> seen;
    for (const Channel_Pair& pair : pairs) {
        const CStationObj* st = templ.GetTrace(pair.templ)->GetStation();
        if (std::find(seen.begin(), seen.end(), st) == seen.end()) seen.push_back(st);
    }
    return static_cast<int>(seen.size());
}

// Leaves out the pairs of a channel with no recorded sample in the samples
// [first, end) that the scan of the window's own origins reads: data read
// only for the band-pass to settle, or past what the window's detections
// need, is not the window's, and a station without any of its own is not
// paired there, nor counted for the threshold. A channel with samples under
// the origins near the window's borders is paired, as in the neighbouring
// window, so both stack the same there.
void Pair_Recorded_Only(CMatchLoc& job, ZQ_WaveData& cont, const Template_Array& templates, long long first,
                        long long end, std::vector<std::vector<Channel_Pair>>& pairs, std::vector<int>& stations)
{
    std::vector<signed char> recorded(static_cast<std::size_t>(cont.GetTraceCount()), -1);
    for (std::size_t t = 0; t < pairs.size(); ++t) {
        const auto stop = std::remove_if(pairs[t].begin(), pairs[t].end(), [&](const Channel_Pair& pair) {
            signed char& r = recorded[static_cast<std::size_t>(pair.continuous)];
            if (r < 0) {
                r = Recorded_Within(Scan_Channel_Of(*cont.GetTrace(pair.continuous)), first, end);
                if (!r) job.Log(" %s: no recorded sample in the window's own time, not paired\n", pair.key.c_str());
            }
            return r == 0;
        });
        if (stop == pairs[t].end()) continue;
        pairs[t].erase(stop, pairs[t].end());
        stations[t] = Paired_Stations(*templates[t], pairs[t]);
    }
}

// Brings every continuous trace to the interval of the first paired
// template trace (the run's rate) and leaves out, logged, the pairs of
// another interval; their templates' station counts follow. Returns the
// interval, or 0 (logged) when there is none.
double Common_Interval(CMatchLoc& job, ZQ_WaveData& cont, const Template_Array& templates,
                       std::vector<std::vector<Channel_Pair>>& pairs, std::vector<int>& stations)
{
    auto interval_of = [&](std::size_t t, const Channel_Pair& pair) -> double {
        return templates[t]->GetTrace(pair.templ)->GetSacHeader()->delta;
    };
    double delta = 0.0;
    for (std::size_t t = 0; t < pairs.size() && !(delta > 0.0); ++t)
        if (!pairs[t].empty()) delta = interval_of(t, pairs[t][0]);
    if (!(delta > 0.0)) delta = cont.GetTraceCount() > 0 ? cont.GetTraceSampleInterval(0) : 0.0;
    if (!(delta > 0.0) || !std::isfinite(delta)) {
        job.Step_Skipped("Scan of " + cont.file_name + ": no sample interval");
        return 0.0;
    }
    for (int i = 0; i < cont.GetTraceCount(); ++i) {
        ZQ_WaveTrace& trace = *cont.GetTrace(i);
        if (std::fabs(trace.GetSampleInterval() - delta) > kSame_Interval && !trace.Resample(static_cast<float>(delta)))
            job.Log(" %s: trace %d could not be resampled to %.6f s\n", cont.file_name.c_str(), i, delta);
    }
    for (std::size_t t = 0; t < pairs.size(); ++t) {
        const ZQ_WaveData& templ = *templates[t];
        const auto stop = std::remove_if(pairs[t].begin(), pairs[t].end(), [&](const Channel_Pair& pair) {
            const double td = interval_of(t, pair), cd = cont.GetTraceSampleInterval(pair.continuous);
            if (std::fabs(td - delta) <= kSame_Interval && std::fabs(cd - delta) <= kSame_Interval) return false;
            job.Log(" %s %s: sample interval %.6f s, not %.6f s; pair left out\n", templ.file_name.c_str(),
                    pair.key.c_str(), td, delta);
            return true;
        });
        if (stop == pairs[t].end()) continue;
        pairs[t].erase(stop, pairs[t].end());
        stations[t] = Paired_Stations(templ, pairs[t]);
    }
    if (No_Pair(pairs))
        job.Log(" %s: no template channel pairs with its traces, nothing scanned\n", cont.file_name.c_str());
    return delta;
}

bool Usable_Threshold(float x) { return std::isfinite(x) && x > 0.0f; }

bool Finite_Channel(const Template_Channel& c)
{
    return std::isfinite(c.window_start) && std::isfinite(c.dtdr) && std::isfinite(c.dtdz) && std::isfinite(c.azimuth);
}

// Seconds of data a window scan reads around an origin, by `samples`
// (Origin_Reach or Origin_Lead) of the timings of templates[0 .. count-1].
double Origin_Seconds(const Template_Array& templates, int count, const MatchLocParams& p,
                      long long (*samples)(const Scan_Settings&, const std::vector<Scan_Template>&))
{
    count = std::clamp(count, 0, static_cast<int>(templates.size()));
    // Every trace that may pair, as if each one did; the scan refuses a
    // channel whose times are not numbers, which asks nothing of the data.
    std::vector<Scan_Template> timings(static_cast<std::size_t>(count));
    double delta = 0.0;
    for (std::size_t t = 0; t < timings.size(); ++t) {
        const ZQ_WaveData& templ = *templates[t];
        for (int k = 0; k < templ.GetTraceCount(); ++k) {
            const ZQ_WaveTrace& trace = *templ.GetTrace(k);
            if (!Template_Trace_Pairs(trace, p)) continue;
            int first = 0;
            const Template_Channel c = Channel_Timing(trace, p, &first);
            if (!Finite_Channel(c)) continue;
            timings[t].channels.push_back(c);
            if (!(delta > 0.0)) delta = trace.GetSacHeader()->delta;
        }
    }
    if (!(delta > 0.0) || !std::isfinite(delta)) return -1.0;
    const Scan_Settings settings = Scan_Settings_From(p, delta);
    if (settings.window < 1) return -1.0;
    return static_cast<double>(samples(settings, timings)) * delta;
}

}  // namespace

double Scan_Reach_Seconds(const Template_Array& templates, int count, const MatchLocParams& p)
{
    return std::max(0.0, Origin_Seconds(templates, count, p, Origin_Reach));
}

double Scan_Lead_Seconds(const Template_Array& templates, int count, const MatchLocParams& p)
{
    const double lead = Origin_Seconds(templates, count, p, Origin_Lead);
    if (lead < 0.0) return 0.0;
    // Periods of the filter's low corner it takes to settle below the
    // rounding of the samples.
    constexpr double kSettle_Periods = 15.0, kMost_Settle = 600.0, kLeast_Lead = 10.0;
    const double fl = static_cast<double>(p.filter_fl);
    const double settle = (p.filt_flag & 1) && fl > 0.0 ? std::min(kSettle_Periods / fl, kMost_Settle) : 0.0;
    return std::max(kLeast_Lead, lead + settle);
}

int CMatchLoc::ScanWindow(ZQ_WaveData* cont, const Template_Array& templates, int count, MatchLocParams* p,
                          std::vector<DetectedEvent>* found, const Owned_Origins& own, double* scanned_to,
                          Border_Detections* after)
{
    if (after) *after = {};
    if (scanned_to) *scanned_to = own.first;
    if (!cont || !p) return 0;
    if (p->chn_flag < 1) p->chn_flag = 7;
    count = std::clamp(count, 0, static_cast<int>(templates.size()));

    std::vector<std::vector<Channel_Pair>> pairs(static_cast<std::size_t>(count));
    std::vector<int> stations(static_cast<std::size_t>(count), 0);
    int last_pairs = 0;
    for (int t = 0; t < count; ++t)
        last_pairs = MatchChannels(cont, templates[static_cast<std::size_t>(t)].get(), p,
                                   &pairs[static_cast<std::size_t>(t)], &stations[static_cast<std::size_t>(t)]);
    // Why the window's last pairs went, once they have, and the traces they
    // paired: what the run's line says when no window stacked anything. A
    // window that a step skipped is not counted.
    std::optional<Scan_Miss> gone;
    std::vector<int> named = Paired_Traces(pairs);
    auto went = [&](Scan_Miss why) {
        if (!gone && No_Pair(pairs)) gone = why;
        return gone == why;
    };
    went(Scan_Miss::keys);
    const double delta = Common_Interval(*this, *cont, templates, pairs, stations);
    if (!(delta > 0.0)) return 0;
    went(Scan_Miss::left_out);

    double t0 = 0.0;
    if (!Data_Set_Start(cont->GetWaveHeader(), &t0, nullptr)) {
        Step_Skipped(Format_Text("Scan of %s: start time \"%s %s\" unreadable", cont->file_name.c_str(),
                                 cont->GetWaveHeader().ACQUISITION_DATE.c_str(),
                                 cont->GetWaveHeader().ACQUISITION_TIME.c_str()));
        return 0;
    }
    Scan_Settings settings = Scan_Settings_From(*p, delta);
    settings.own_first = Origin_Sample(own.first, t0, delta);
    settings.own_end = Origin_Sample(own.end, t0, delta);
    for (const double o : own.before.kept) settings.kept_before.push_back(Origin_Sample(o, t0, delta));
    for (const double o : own.before.left) settings.left_before.push_back(Origin_Sample(o, t0, delta));
    if (!Usable_Threshold(settings.CCmi_1sta) || !Usable_Threshold(settings.CCmi_2sta) ||
        !Usable_Threshold(settings.CCmi_3sta)) {
        Step_Skipped(Format_Text("Scan of %s: CC thresholds %g %g %g, each must be above 0", cont->file_name.c_str(),
                                 static_cast<double>(settings.CCmi_3sta), static_cast<double>(settings.CCmi_2sta),
                                 static_cast<double>(settings.CCmi_1sta)));
        return 0;
    }

    std::vector<Scan_Template> scan_templates;
    for (std::size_t t = 0; t < static_cast<std::size_t>(count); ++t)
        scan_templates.push_back(Scan_Template_Of(*templates[t], pairs[t], stations[t], *p, settings.window));
    const long long read_first = static_cast<long long>(settings.own_first) - Origin_Lead(settings, scan_templates);
    const long long read_end = static_cast<long long>(settings.own_end) + Origin_Reach(settings, scan_templates);
    if (!gone) named = Paired_Traces(pairs);
    Pair_Recorded_Only(*this, *cont, templates, read_first, read_end, pairs, stations);
    if (went(Scan_Miss::unrecorded))
        Log(" %s: no paired channel has a recorded sample in the window's own time, nothing scanned\n",
            cont->file_name.c_str());
    if (!gone) named = Paired_Traces(pairs);
    // Where keys did not meet, the line names every channel of the data.
    auto count_miss = [&](Scan_Miss why) { pairing_.Missed(why, *cont, why == Scan_Miss::keys ? nullptr : &named); };

    scan_templates.clear();
    std::vector<char> paired(static_cast<std::size_t>(cont->GetTraceCount()), 0);
    for (std::size_t t = 0; t < static_cast<std::size_t>(count); ++t) {
        scan_templates.push_back(Scan_Template_Of(*templates[t], pairs[t], stations[t], *p, settings.window));
        for (const Channel_Pair& pair : pairs[t]) paired[static_cast<std::size_t>(pair.continuous)] = 1;
    }

    Dither_Samples(*cont);

    // Unpaired traces take no part: they neither lengthen the window nor get
    // correlated.
    std::vector<Continuous_Channel> channels(static_cast<std::size_t>(cont->GetTraceCount()));
    for (int i = 0; i < cont->GetTraceCount(); ++i) {
        if (paired[static_cast<std::size_t>(i)]) channels[static_cast<std::size_t>(i)] = Scan_Channel_Of(*cont->GetTrace(i));
    }

    Chunk_Plan plan;
    std::string error;
    if (!Plan_Chunks(settings, scan_templates, channels, plan, &error)) {
        Step_Skipped("Scan of " + cont->file_name + " refused: " + error);
        FlushLog();
        return 0;
    }
    if (plan.chunks == 0 && plan.origin_lo < plan.origin_hi) {
        Log(" %s: no origin of the window's own share has data, nothing scanned\n", cont->file_name.c_str());
        FlushLog();
        count_miss(gone.value_or(Scan_Miss::no_own_data));
        return 0;
    }
    if (plan.chunks == 0 && plan.shift_lo <= plan.shift_hi) {
        // Pairs there are, but no origin has every shifted window inside the data.
        Step_Skipped(Format_Text("Scan of %s: %d samples hold no template window of %d samples with its travel-time "
                                 "shifts (%d to %d samples)",
                                 cont->file_name.c_str(), plan.total, plan.window, plan.shift_lo, plan.shift_hi));
        FlushLog();
        return 0;
    }
    // Only as many threads as can start, with room left for the scan's
    // buffers: OpenMP would end the process for one it cannot start.
    const int wanted = Scan_Thread_Count(settings);
    const Run_Memory need = Estimate_Run_Memory(*p, Run_Shape::window_scan, plan.total * delta, p->len_fft, wanted);
    settings.threads = Start_Thread_Team(wanted, need.chunk_bytes + need.grid_bytes + kTeam_Working_Room);
    Job_Scan_Listener listener(*this, *cont, templates, count, *p, pairs, scan_templates, plan, t0, delta);
    std::vector<DetectedEvent> detections;
    if (!Scan_Window_Kernel(settings, scan_templates, channels, t0, &listener, detections, &error)) {
        Step_Skipped("Scan of " + cont->file_name + " failed: " + error);
        FlushLog();
        return 0;
    }
    if (listener.Stacked())
        pairing_.Scanned();
    else
        count_miss(gone.value_or(Scan_Miss::too_few));
    const double reached = plan.own_hi >= settings.own_end ? own.end : t0 + plan.own_hi * delta / 86400.0;
    if (scanned_to) *scanned_to = reached;
    if (after) {
        const double merge = static_cast<double>(kMerge_Seconds) / 86400.0;
        for (const DetectedEvent& e : detections)
            if (e.dOrigin >= reached - merge) after->kept.push_back(e.dOrigin);
        for (const double o : listener.Left())
            if (o >= reached && o < reached + merge) after->left.push_back(o);
    }
    if (found) found->insert(found->end(), detections.begin(), detections.end());
    return listener.Written() ? last_pairs : 0;
}
