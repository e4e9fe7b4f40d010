// The drivers that walk a detection run's data: time windows (all of a
// range, or one), numbered files, and one chosen file scanned with one
// chosen template ("2 SACex").
#include <algorithm>
#include <climits>

#include "matchloc/match_loc.h"
#include "matchloc/loading/non_finite_samples.h"
#include "matchloc/run/hour_cut_window.h"
#include "matchloc/run/run_memory.h"
#include "matchloc/run/run_settings.h"
#include "matchloc/run/run_threads.h"
#include "matchloc/run/scan_range.h"
#include "matchloc/loading/window_prefetch.h"
#include "matchloc/run/window_scanner.h"
#include "matchloc/scan/scan_threads.h"
#include "platform/format_text.h"
#include "platform/list_files.h"
#include "signal/date_time.h"
#include "signal/paths.h"
#include "wavedata/align_start_time.h"
#include "wavedata/seed_reader.h"

namespace {

// Non-finite samples filled as missing before a filter spreads them.
void Log_Non_Finite(CMatchLoc& job, ZQ_WaveData& data, const std::string& name)
{
    if (const long long bad = Fill_Non_Finite(data, 0))
        job.Log("\t%s: %lld samples not finite, taken as missing\n", name.c_str(), bad);
}

void Log_Band_Pass(CMatchLoc& job, const MatchLocParams& p)
{
    job.Log("\nBandpass filtering [%f, %f]\n", static_cast<double>(p.filter_fl), static_cast<double>(p.filter_fh));
}

// Whether continuous data to be band-passed (filt_flag bit 1) can be at
// the rates of their traces; where not, the step is skipped and false: such
// data are not scanned unfiltered. Checked at a file's own rate before it
// is resampled as well: a record at a rate too low for filter_fh holds
// nothing in that band, even brought to sampl_rate.
bool Band_Pass_Possible(CMatchLoc& job, const ZQ_WaveData& data, const MatchLocParams& p)
{
    if (!(p.filt_flag & 1)) return true;
    const std::string fault = data.BandPassFault(p.filter_fl, p.filter_fh);
    if (fault.empty()) return true;
    job.Step_Skipped(Format_Text("%s not scanned: the band-pass [%f, %f] cannot be designed: %s", data.file_name.c_str(),
                                 static_cast<double>(p.filter_fl), static_cast<double>(p.filter_fh), fault.c_str()));
    return false;
}

// The band-pass of continuous data (filt_flag bit 1), unless `done` read
// ahead. False, with the step skipped, where a trace kept a rate near
// sampl_rate (resampling leaves those) at which the filter cannot be
// designed.
bool Band_Pass_Continuous(CMatchLoc& job, ZQ_WaveData& data, const MatchLocParams& p, bool done = false)
{
    if (!(p.filt_flag & 1)) return true;
    if (!Band_Pass_Possible(job, data, p)) return false;
    Log_Band_Pass(job, p);
    if (!done) data.BandPass(p.filter_fl, p.filter_fh);
    return true;
}

// A window taken for its step: the log so far written; false when it holds
// no trace, else named after its start (`start` when the data read begin
// before it) and the time logged.
bool Open_Window(CMatchLoc& job, ZQ_WaveData* data, double start = -HUGE_VAL)
{
    job.FlushLog();
    if (!data || data->GetTraceCount() == 0) return false;
    data->file_name = Window_Name(*data, start);
    job.Log("%s\n", Now_Text(0).c_str());
    return true;
}

// The offset-grid scan of an opened window: band-passed (filt_flag bit 1)
// unless it was read ahead so, logged either way, then scanned by `scanner`,
// or by the job's ScanWindow (detections into *found) when null, over the
// origins `own`; *scanned_to (when given) tells how far the scan got, and
// *after what the next window needs to know of its detections near there.
void Scan_Opened_Window(CMatchLoc& job, Loaded_Window& window, Window_Scanner* scanner,
                        const Template_Array& templates, int count, MatchLocParams* p,
                        std::vector<DetectedEvent>* found, const Owned_Origins& own = {},
                        double* scanned_to = nullptr, Border_Detections* after = nullptr)
{
    double reached = own.end;
    if (after) *after = {};
    if (!Band_Pass_Continuous(job, *window.data, *p, window.band_passed)) {
        if (scanned_to) *scanned_to = reached;
        return;
    }
    if (scanner)
        scanner->ScanWindowShare(job, window.data.get(), templates, count, p, own, &reached);
    else
        job.ScanWindow(window.data.get(), templates, count, p, found, own, &reached, after);
    if (scanned_to) *scanned_to = reached;
}

}  // namespace

int CMatchLoc::RunTimeWindows(const Template_Array& templates, int count, MatchLocParams* p)
{
    Scan_Steps steps;
    std::string error;
    bool ok = Plan_Scan_Steps(*p, &steps, &error);
    count = std::min(count, static_cast<int>(templates.size()));
    if (ok && p->run_flat == 3) ok = Check_Scan_Settings(steps, *p, count, &error);
    if (!ok) {
        Run_Stopped(Run_Status::not_started, error);
        return 0;
    }
    if (steps.load_sets_step) p->len_fft = steps.len_fft;

    // A scan reads past each window's end the data its last origins need
    // and before its start what its first ones need, and the run's memory
    // must hold the longest such window.
    const bool scanning = p->run_flat == 3;
    const double reach = scanning ? Scan_Reach_Seconds(templates, count, *p) : 0.0;
    const double lead = scanning ? Scan_Lead_Seconds(templates, count, *p) : 0.0;
    const double scan_end = Date_To_JD(p->scan_end, 0.0f);
    if (scanning && !Check_Run_Size(*p, Run_Shape::window_scan, Longest_Window_Read(steps, scan_end, reach, lead),
                                    steps.len_fft, Scan_Thread_Count(Scan_Settings{}), Physical_Memory_Bytes(),
                                    &error)) {
        Run_Stopped(Run_Status::not_started,
                    Format_Text("templates that reach %.1f s past their origin: %s", reach, error.c_str()));
        return 0;
    }
    // An hour piece reaches past its hour into the next one.
    const double piece_past_end = p->run_flat == 1 ? kHour_Piece_Overlap : 0.0;
    auto share_of = [&](int k) {
        return scanning ? Share_Of_Window(steps, k, scan_end, reach, lead)
                        : Window_Share{Window_Start(steps, k), 0.0, piece_past_end, 0.0};
    };

    // Read ahead, the next window is band-passed beside the scan as well.
    // Not under an address-space limit: the scan sizes its team of threads
    // to the room it finds, which a window read beside it would then take.
    const bool band_pass = scanning && (p->filt_flag & 1);
    std::future<Loaded_Window> next;
    if (prefetch_windows && steps.count > 0 && !Address_Space_Limited()) {
        const Window_Share first = share_of(0);
        next = Prefetch_Window(*this, first.start, *p, band_pass, first.past_end, first.before);
    }
    // Each window owns the origins from where the one before it stopped (its
    // start, unless data ran out sooner) to the next window's start.
    double owned_from = steps.first;
    Border_Detections border;  // of the window before, near owned_from
    int windows = 0;
    bool found_file = false;  // some window found a data file, loaded or not
    first_unlisted_.clear();
    Hour_Piece_Cover cover;  // of a cutting run
    pairing_.Reset();
    for (int k = 0; k < steps.count; ++k) {
        const Window_Share share = share_of(k);
        Loaded_Window window;
        if (next.valid()) {
            window = next.get();
            if (k + 1 < steps.count) {
                const Window_Share following = share_of(k + 1);
                next = Prefetch_Window(*this, following.start, *p, band_pass, following.past_end, following.before);
            }
            window.log.Write_To(*this);
        } else {
            window.data = LoadContinuous(share.start, p, share.past_end, share.before);
        }
        found_file = found_file || window.data;
        if (!Open_Window(*this, window.data.get(), share.start)) {
            border = {};
            continue;
        }
        const std::unique_ptr<ZQ_WaveData>& data = window.data;
        switch (p->run_flat) {
        case 1: Cut_Hour_Window(*this, *data, share.start, *p, &cover); break;
        case 2: Log("\n Detecting events [in construction]\n"); break;
        case 3:
            Scan_Opened_Window(*this, window, window_scanner, templates, count, p, nullptr,
                               Owned_Origins{owned_from, share.own_end, std::move(border)}, &owned_from, &border);
            break;
        default: break;
        }
        ++windows;
    }
    if (p->run_flat == 1) Log_Unheld_Time(*this, cover, *p);
    const std::string hours = Format_Text("over %04d%02d%02d%02d to %04d%02d%02d%02d", p->scan_start.year,
                                          p->scan_start.month, p->scan_start.day, p->scan_start.hour,
                                          p->scan_end.year, p->scan_end.month, p->scan_end.day, p->scan_end.hour);
    // Windows without files in a range with data elsewhere are gaps; a run
    // whose names match no file at all read nothing, and one whose data
    // folder, or a day folder the windows looked in, cannot be listed says
    // that.
    if (!found_file && steps.count > 0 && Looks_For_Files(*p)) {
        std::string unlisted;
        platform::List_Files(Continuous_Folder(0.0, p->path_cont, ""), "*", {}, &unlisted);
        if (unlisted.empty()) unlisted = first_unlisted_;
        const std::string why =
            !unlisted.empty()
                ? unlisted
                : Format_Text("no data file in %s matches %s %s", p->path_cont.c_str(), p->f_naming.c_str(),
                              hours.c_str());
        Run_Stopped(Run_Status::not_started, why);
    }
    // Nor did a run scan anything whose windows read data but stacked no
    // origin; a window among others that did is a log line.
    if (scanning && pairing_.Nothing_Scanned())
        Nothing_Scanned(
                    Unpaired_Reason(pairing_, templates, count, *p, "in " + p->path_cont + " " + hours));
    return windows;
}

int CMatchLoc::ScanTimeWindow(double t, const Template_Array& templates, MatchLocParams* p,
                              std::vector<DetectedEvent>* found)
{
    Loaded_Window window;
    window.data = LoadContinuous(t, p);
    if (!Open_Window(*this, window.data.get())) return 0;
    Scan_Opened_Window(*this, window, nullptr, templates, p->num_templ, p, found);
    return 1;
}

int CMatchLoc::RunFileList(const Template_Array& templates, int count, MatchLocParams* p)
{
    if (p->scan_start.year >= 1900) {
        // Only runs whose f_naming holds no date pattern come here, so no
        // file of a calendar range can be named.
        Run_Stopped(Run_Status::not_started,
                    Format_Text("f_naming \"%s\" names no date pattern for scan_start %04d %02d %02d %02d",
                                p->f_naming.c_str(), p->scan_start.year, p->scan_start.month, p->scan_start.day,
                                p->scan_start.hour));
        return 0;
    }
    count = std::min(count, static_cast<int>(templates.size()));
    if (count < 1) {
        // Cutting and reporting load no template and walk hours: numbered
        // files give them nothing to do.
        const bool walks_hours = p->run_flat == 1 || p->run_flat == 2;
        Run_Stopped(Run_Status::not_started,
                    walks_hours ? Format_Text("run_flat %d walks files named by date, f_naming \"%s\" names "
                                              "numbered files",
                                              p->run_flat, p->f_naming.c_str())
                                : std::string("no template to scan with"));
        return 0;
    }
    // Files numbered first to last, both included (numbers start at 1), so
    // n..n scans file n; "Go" hands out ranges that share no file.
    const int first = Packed_File_Number(p->scan_start);
    const int last = Packed_File_Number(p->scan_end);
    if (last < std::max(first, 1)) {
        Run_Stopped(Run_Status::not_started, Format_Text("numbered range %d to %d holds no file", first, last));
        return 0;
    }
    std::string error;
    const std::vector<std::string> names = Numbered_Files(p->path_cont, &error);
    if (error.empty() && names.empty())
        error = Format_Text("folder %s holds no numbered data file (names ending in .sacs or .seed)",
                            p->path_cont.c_str());
    if (!error.empty()) {
        Run_Stopped(Run_Status::not_started, error);
        return 0;
    }
    const float interval = p->sampl_rate > 0 ? 1.0f / static_cast<float>(p->sampl_rate) : 0.0f;
    const int held = static_cast<int>(std::min<std::size_t>(names.size(), INT_MAX));
    const int begin = std::clamp(first, 1, held + 1) - 1;
    const int end = std::min(last, held);
    // Numbers past the folder's files name none: a gap after files that
    // are there, a run that scans nothing when none is.
    const char* const counted = "numbered data files (names ending in .sacs or .seed, numbered from 1 in name order)";
    if (begin >= end) {
        Run_Stopped(Run_Status::not_started, Format_Text("no data file in %s matches %s over files %d to %d: it holds %d %s",
                                                         p->path_cont.c_str(), p->f_naming.c_str(), first, last, held,
                                                         counted));
        return end;
    }
    if (last > held)
        Log(" No data file numbered %d to %d in %s: it holds %d %s\n", held + 1, last, p->path_cont.c_str(), held,
            counted);
    pairing_.Reset();
    for (int i = begin; i < end; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        Log("  loading %s ", name.c_str());
        const bool seed = Ends_With_NoCase(name, "SEED") != 0;
        std::unique_ptr<ZQ_WaveData> data;
        if (seed)
            data = std::make_unique<ZQ_WaveDataSeed>();
        else
            data = std::make_unique<ZQ_WaveDataSAC_Ex>();
        if (!data->LoadFile(p->path_cont + name, 1)) {
            Log("failed!\n");
            if (!data->LastError().empty()) Log("\t%s\n", data->LastError().c_str());
            outcome_.Raise(Run_Status::stopped, Format_Text("numbered file %s not loaded", name.c_str()));
            continue;
        }
        Log("OK\n");
        // Part of the file is lost: the rest is scanned.
        for (const std::string& what : data->LastDamage()) Step_Skipped(what);
        data->file_name = name;
        Log_Non_Finite(*this, *data, name);
        if (seed) Align_StartTime(data.get(), 0.0f, 0, -1.0);
        if (!Band_Pass_Possible(*this, *data, *p)) continue;
        data->Resample(interval);
        if (!Band_Pass_Continuous(*this, *data, *p)) continue;
        if (window_scanner)
            window_scanner->ScanWindowFullGrid(*this, data.get(), templates, count, p);
        else
            ScanWindowFullGrid(data.get(), templates, count, p);
    }
    if (pairing_.Nothing_Scanned())
        Nothing_Scanned(
                    Unpaired_Reason(pairing_, templates, count, *p,
                                    Format_Text("in %s over files %d to %d", p->path_cont.c_str(), first, last)));
    return end;
}

int CMatchLoc::RunTemplateOnFile(const std::string& target, const std::string& templ, MatchLocParams* p)
{
    Template_Array templates;
    templates.push_back(std::make_unique<ZQ_WaveDataSAC_Ex>());
    ZQ_WaveDataSAC_Ex data;
    OpenLog(p->path_out + "ML.log");
    if (std::string error; !Check_Template_On_File_Settings(*p, &error)) {
        Log("Scan not started: %s\n", error.c_str());
        return 0;
    }
    Load_Velocity_Model(p->velmod_1D);
    ZQ_WaveDataSAC_Ex& t = *templates[0];
    for (auto [container, path] : {std::pair<ZQ_WaveData*, const std::string*>{&t, &templ}, {&data, &target}}) {
        if (container->LoadFile(*path, 1) && container->GetTraceCount() > 0) continue;
        Log("  loading %s failed!\n", path->c_str());
        if (!container->LastError().empty()) Log("\t%s\n", container->LastError().c_str());
        return 0;
    }
    Log_Non_Finite(*this, t, templ);
    Log_Non_Finite(*this, data, target);
    t.file_name = Path_Title(templ, 0);
    data.file_name = Path_Title(target, 0);
    for (auto [container, bit] : {std::pair<const ZQ_WaveData*, int>{&t, 2}, {&data, 1}}) {
        if (!(p->filt_flag & bit)) continue;
        if (const std::string fault = container->BandPassFault(p->filter_fl, p->filter_fh); !fault.empty()) {
            Log("Scan not started: %s: the band-pass [%f, %f] cannot be designed: %s\n",
                container->file_name.c_str(), static_cast<double>(p->filter_fl), static_cast<double>(p->filter_fh),
                fault.c_str());
            return 0;
        }
    }
    const double fl = static_cast<double>(p->filter_fl), fh = static_cast<double>(p->filter_fh);
    if (p->filt_flag & 2) {
        Log("\nStart bandpass filtering [%f, %f] to template waveforms %s\n", fl, fh, Now_Text(0).c_str());
        t.BandPass(p->filter_fl, p->filter_fh);
        t.UpdateStats(false);
    }
    if (p->filt_flag & 1) {
        Log("\nStart bandpass filtering [%f, %f] to target waveforms %s\n", fl, fh, Now_Text(0).c_str());
        data.BandPass(p->filter_fl, p->filter_fh);
        data.UpdateStats(false);
    }
    t.SortStations(2);
    if (PrepareTemplate(&t, p) < 1) {
        Log("  template %s keeps no trace to scan with\n", templ.c_str());
        return 0;
    }
    if (!model_replaced_.empty()) outcome_.Raise_Once(Run_Status::stopped, model_replaced_);
    pairing_.Reset();
    if (window_scanner)
        window_scanner->ScanWindowFullGrid(*this, &data, templates, 1, p);
    else
        ScanWindowFullGrid(&data, templates, 1, p);
    if (pairing_.Nothing_Scanned()) {
        Nothing_Scanned(Unpaired_Reason(pairing_, templates, 1, *p, "in " + target));
        return 0;
    }
    return 1;
}
