// The matched-filter job: what the methods of one computing command share
// (run log, run outcome, template stations, velocity model), plus the
// template and continuous-data loading of a detection run.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "earth/earth_layehs.h"
#include "matchloc/output/detection_catalogue.h"
#include "matchloc/match_loc_params.h"
#include "matchloc/run/pairing_tally.h"
#include "matchloc/run/run_outcome.h"
#include "matchloc/scan/scan_types.h"
#include "matchloc/similarity/cluster_options.h"
#include "matchloc/similarity/dt_cc_options.h"
#include "matchloc/similarity/dt_event_list.h"
#include "matchloc/similarity/event_cc.h"
#include "wavedata/sac_reader_ex.h"
#include "wavedata/station.h"
#include "wavedata/wave_data.h"

// A detection run's templates: one SACS container per loaded template, its
// data-set file name the template's file name.
using Template_Array = std::vector<std::unique_ptr<ZQ_WaveDataSAC_Ex>>;

class Log_Sink;
class Window_Scanner;

// Origins (Julian dates) a window of a run catalogues: [first, end).
// Windows split the range between them and each keeps the detections whose
// final origin it owns, so an event near a window's edge, or in the overlap
// of two, is found once.
// Detections near the border of two windows of a run, as the first one
// found them (Julian dates): those it kept, and those past its end it left
// to the next. The next window reads the same data there, but may see them
// a little differently (files of two hours, the filter's start) and date an
// event a little apart: it keeps none within the merge distance of one kept
// here, and takes one left to it though dated just before its share.
struct Border_Detections {
    std::vector<double> kept, left;
};

struct Owned_Origins {
    double first = -HUGE_VAL;
    double end = HUGE_VAL;
    Border_Detections before;  // of the window before, near `first`
};

// One template channel paired with a continuous trace by MatchChannels.
struct Channel_Pair {
    std::int16_t continuous = 0;  // trace index in the continuous container
    std::int16_t templ = 0;       // trace index in the template
    std::string key;              // network + station + "_" + channel
};

class CMatchLoc {
public:
    // Empty station list, the model with the Lamé constants 320000, no log.
    CMatchLoc();
    // Closes the log; stations and model go with the job.
    ~CMatchLoc();
    CMatchLoc(const CMatchLoc&) = delete;
    CMatchLoc& operator=(const CMatchLoc&) = delete;

    // --- run log
    // Closes an open log and opens `path` for writing, replacing an old
    // file (Log_Start::append: adding to its end, on a line of its own), and
    // holds a lock on it until the log is closed. A log another live job
    // holds (a concurrent run of the same range) is left alone: the job takes
    // "<name>.2.log", "<name>.3.log", ... instead. The path taken is kept
    // even when the open fails. Returns 1 when the log is open, 0 when it
    // could not be created (the job then stays silent; LogError says why).
    enum class Log_Start { replace, append };
    int OpenLog(const std::string& path, Log_Start start = Log_Start::replace);
    // Closes an open log and reopens the kept path for appending, so every
    // line written so far is on the disk. A path that cannot be reopened
    // leaves the log closed. Returns true when the log was open and every
    // line reached the file; a log that was open and lost lines or could
    // not be reopened raises output_lost.
    bool FlushLog();
    // printf-style line(s) into the log; nothing while no log is open.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool IsLogOpen() const { return log_ != nullptr; }
    const std::string& LogPath() const { return log_path_; }
    // Why the last OpenLog failed.
    const std::string& LogError() const { return log_error_; }

    // --- run outcome
    // What the stages of the command met; Run resets it.
    Run_Outcome& Outcome() { return outcome_; }
    const Run_Outcome& Outcome() const { return outcome_; }
    // " Run stopped: <why>" into the log, raised with `status` (Raise_Graver:
    // a part a window could not read, now why the run stops, counts once).
    void Run_Stopped(Run_Status status, const std::string& why);
    // " <why>" into the log, raised as stopped: a window, file or template
    // that could not be scanned.
    void Step_Skipped(const std::string& why);
    // A run that scanned nothing (`why`, Unpaired_Reason) was not started,
    // unless a file, window or template was left out on the way: then it
    // may have scanned nothing for their sake, and it stopped, the first of
    // them its line, so that what to mend is not hidden behind the pairing.
    void Nothing_Scanned(const std::string& why);
    // " Error: <what> not written" into the log, raised as output_lost.
    void Output_Lost(const std::string& what);
    // A folder a window looked in could not be listed (`why`, "cannot list
    // folder <path>: <reason>"): the first since RunTimeWindows began is its
    // reason when no window found a data file.
    void Folder_Unlisted(const std::string& why)
    {
        if (first_unlisted_.empty()) first_unlisted_ = why;
    }
    // Output lines that could not go where they belong: into the log and onto
    // the disk at once, or onto standard error when the log cannot take
    // them, so they are never dropped. Returns where they went: the log path
    // or "standard error".
    std::string Keep_Lost_Lines(const std::string& text);

    // --- parameters
    // ::ReadMatchLocInp: 1 with *p filled; 0 with *p untouched and *error
    // (when given) naming the file and the fault.
    int ReadMatchLocInp(const std::string& path, MatchLocParams* p, std::string* error = nullptr);

    // --- templates
    // Reads the "*.sacs" files of path_templ in sorted name order and keeps
    // those that pass the depth, magnitude and polygon windows, resampled to
    // sampl_rate and prepared, until num_templ are kept. Empties the
    // template-station list first. Sets p->num_templ to the number kept and
    // returns them; a num_templ below 1 loads nothing (logged). A folder that
    // cannot be listed raises not_started, a file that cannot be read is
    // skipped and raises stopped.
    Template_Array LoadTemplates(MatchLocParams* p);
    // Distance, azimuth, travel times, ray parameters and peak amplitude of
    // every trace of `templ`; removes traces beyond Rmx, traces whose
    // positions are unset and traces without a ray; renames the network when
    // renam_net is set; adds the template's stations to the station list.
    // Returns the number of traces left.
    int PrepareTemplate(ZQ_WaveData* templ, const MatchLocParams* p);

    // --- continuous data
    // Loads the continuous data of the window starting at `t` (Julian date)
    // for the template stations: each file matching a station's pattern in
    // the folder of every name period (hour or day) the window overlaps
    // once, each file cut to the window of t_load seconds from `t` (an hour
    // or a day by the names when t_load <= 0; SEED times are UTC, the
    // window tz_seed_fn hours ahead); samples that are not finite filled as missing (logged),
    // resampled to sampl_rate, each channel's pieces joined by their times
    // (Join_Window_Pieces), aligned to the first instant read, networks renamed. Stations are
    // visited one by one when f_naming holds ".sta", once per network with
    // ".nt" alone, once otherwise. A positive `past_end` reads that many
    // seconds more past the window's end, what the scan of its last origins
    // needs: from the window's files where they hold them (a file cut at the
    // hour plus 100 s), and for a visit with a channel that ends sooner from
    // the files of the following periods, from their start. A positive
    // `before` reads that many seconds before the window's start, what the
    // scan of its first origins needs: from the window's own files where
    // they hold them (day files), and for a visit with a channel that begins
    // later from the files of the periods before, up to the window's start;
    // the data set then starts that much earlier. A file of another period
    // than the window's first that holds none of the samples the window
    // reads (it begins late or ends early) is a gap, logged, not a fault.
    // A file whose own rate is too low for the band-pass of a scan that
    // filters its data (run_flat 3, filt_flag bit 1) is left out before it
    // is resampled, named in the log and raised as stopped.
    // A window reads at most kWindow_Channel_Limit (600) channels (network,
    // station, location and channel; the pieces of a channel split at gaps
    // are one): a file that would take it past them is read in part, the
    // channels of template stations first (window_channels.h), or left
    // unread when none of its channels fits, and named in the log with the
    // channels it left out, while files of channels it holds are still
    // read; a window that left channels out says so in one log line, raised
    // as stopped.
    // Returns null when no file of the window's own periods matched, after
    // a log line naming the window and the patterns looked for (none when
    // nothing was looked for); a container without traces when every
    // matching file failed.
    std::unique_ptr<ZQ_WaveData> LoadContinuous(double t, const MatchLocParams* p, double past_end = 0.0,
                                                double before = 0.0);
    // Whether LoadContinuous reads every file of a window's periods,
    // whatever its station: a run that cuts or reports, which has no
    // template station.
    bool Reads_Every_File(const MatchLocParams& p) const
    {
        return stations_.empty() && (p.run_flat == 1 || p.run_flat == 2);
    }
    // Whether LoadContinuous looks for any file: for the template stations,
    // or every file.
    bool Looks_For_Files(const MatchLocParams& p) const { return !stations_.empty() || Reads_Every_File(p); }
    // The same with its log lines into `log`. It reads only the template
    // stations of the job, so it may run on another thread beside a scan
    // while nothing changes them.
    std::unique_ptr<ZQ_WaveData> LoadContinuous(double t, const MatchLocParams* p, Log_Sink& log,
                                                double past_end = 0.0, double before = 0.0) const;
    // Pairs the template's channels, station by station in trace order, with
    // continuous traces. A template trace pairs when Template_Trace_Pairs
    // takes it and a continuous trace has its channel key and no other
    // location; the first such trace is taken.
    // Replaces *pairs; *station_count gets the number of template stations
    // with at least one pair. Returns the pair count.
    int MatchChannels(const ZQ_WaveData* cont, const ZQ_WaveData* templ, const MatchLocParams* p,
                      std::vector<Channel_Pair>* pairs, int* station_count) const;

    // --- window scan
    // Scans the loaded window `cont` against templates[0 .. count-1]: pairs
    // each template's channels (MatchChannels), brings the continuous traces
    // to the templates' sample interval (pairs of another interval are left
    // out, logged), dithers every continuous sample once (Dither_Samples,
    // keyed by channel and time), then correlates, stacks over the offset
    // grids and detects chunk by chunk (Scan_Window_Kernel), logging as it
    // goes. Each chunk's surviving detections are appended to the catalogue
    // in path_out as one block; by out_flat and the thresholds it also writes
    // the mean-correlation, stack and event-waveform files. chn_flag below 1
    // becomes 7 in *p. Detections are also appended to *found when given.
    // Returns the pair count of the last template's pairing; 0 when the scan
    // cannot run (no interval, no start time, a CC threshold not above 0, a
    // grid the kernel refuses, no memory: logged, raised as stopped) or when
    // some chunk's detections could not be appended (their lines are kept by
    // Keep_Lost_Lines, raised as output_lost; the rest of the window is still
    // scanned). A correlation or event file not written raises output_lost.
    // Only detections whose final origin (merged and refined) lies within
    // `own` are catalogued: peaks of the decision margin on either side are
    // scanned too, so that a neighbouring window, which reads the same data
    // there, finds the same detections and keeps the others (logged as not
    // catalogued here). *scanned_to (when given) gets the instant before
    // which the scan covered the owned origins: own.end when the data reach
    // it, earlier when they end sooner, own.first when nothing was scanned.
    // *after (when given) gets the detections near the end of the share for
    // the window that follows. Counts in the run's Pairing_Tally whether
    // some template was stacked at origins of `own`, and if none was, why
    // (a window skipped as above is not counted).
    int ScanWindow(ZQ_WaveData* cont, const Template_Array& templates, int count, MatchLocParams* p,
                   std::vector<DetectedEvent>* found = nullptr, const Owned_Origins& own = {},
                   double* scanned_to = nullptr, Border_Detections* after = nullptr);
    // One window of a detection run: loads the continuous data starting at
    // `t` (Julian date, LoadContinuous), names the container after its start
    // (Window_Name), band-passes it when bit 1 of filt_flag is set and scans
    // it with ScanWindow, as RunTimeWindows does each window of run_flat 3.
    // Returns 1 when the window had data and was scanned, 0 when it had none
    // (no file, no trace).
    int ScanTimeWindow(double t, const Template_Array& templates, MatchLocParams* p,
                       std::vector<DetectedEvent>* found = nullptr);

    // --- shared state
    ZQ_Earth_LayEHS& Model() { return model_; }
    // Loads the velocity model `path` (1D_velmod) into Model(). One that
    // cannot be read is replaced by IASPEI91 and logged ("faile to load
    // <path>, IASPEI91 is used" and why); a run whose output the model
    // shapes (Uses_Velocity_Model, "2 SACex") then raises it as stopped
    // (once): it scans or exports with another model than it was given,
    // and may find other events, while one that only cuts, reports hours or
    // walks them has no use for a model.
    void Load_Velocity_Model(const std::string& path);
    const std::vector<std::unique_ptr<CStationObj>>& TemplateStations() const { return stations_; }
    std::int16_t cc_stack_files = 0;  // correlation-stack files written this run
    Catalogue_Retry catalogue_retry;  // attempts at the catalogue per chunk, and the wait between them

    // --- run modes and export
    // Steps through scan_start .. scan_end (Plan_Scan_Steps; a t_load that
    // shortens the step also sets p->len_fft), loads each window
    // (LoadContinuous), names it after its start (Window_Name) and, by
    // run_flat: 1 writes hour pieces into path_out (Cut_Hour_Window: a
    // window that writes none is logged, and so is time of the range that
    // no piece holds), 2 logs
    // "\n Detecting events [in construction]\n", 3 band-passes (filt_flag
    // bit 1) and scans it; 4 to 10 nothing. The scan's windows split the
    // range: window k owns the origins from its start to the next window's,
    // the last one to scan_end (Share_Of_Window), catalogues the detections
    // whose final origin it owns, and reads past its end and before its start
    // the data they and its decision margins need (Scan_Reach_Seconds,
    // Scan_Lead_Seconds), so a run catalogues exactly the events whose origin
    // lies in [scan_start, scan_end) and two runs that meet agree on the
    // events near their border; a window whose data stopped short of its
    // share leaves the rest to the next one. The longest such window
    // must fit the memory (Check_Run_Size), else nothing is scanned. With
    // prefetch_windows the next window is loaded (and band-passed) on another
    // thread meanwhile, unless the address space is limited.
    // Returns the number of windows that had data; 0 after one log line when
    // the range or the settings cannot be scanned (raised as not_started:
    // nothing was scanned). A scan whose windows read data but none of
    // which stacked an origin (ScanWindow counts why in the run's
    // Pairing_Tally) scanned nothing either: raised as not_started
    // (Unpaired_Reason); one such window among others is a log line.
    int RunTimeWindows(const Template_Array& templates, int count, MatchLocParams* p);
    // Numbered-file mode (scan_start year below 1900): the files of path_cont
    // ending in SACS or SEED, numbered 1, 2, ... in sorted order; those
    // numbered from the packed scan_start to the packed scan_end, both
    // included, are loaded, resampled, band-passed (bit 1) and scanned on the
    // full grid one at a time. Returns the number of files counted (up to the last
    // one scanned); 0 after one log line when there is no template, the
    // range is empty, the folder unreadable or scan_start a calendar date
    // (raised as not_started). Files whose scan stacked nothing are raised
    // as not_started when no file stacked anything (Unpaired_Reason), else
    // logged.
    int RunFileList(const Template_Array& templates, int count, MatchLocParams* p);
    // "2 SACex": opens "<path_out>ML.log", loads the model
    // (Load_Velocity_Model), the template and the target SACS files, filters
    // them by filt_flag (bit 2 template, bit 1 target), prepares the
    // template and scans the target with it on the full grid. Returns 1 when
    // scanned; 0 after a log line when a file cannot be loaded, the
    // template keeps no trace or the scan stacked nothing (raised as
    // not_started, Unpaired_Reason). A velocity model that could not be
    // read is raised as stopped.
    int RunTemplateOnFile(const std::string& target, const std::string& templ, MatchLocParams* p);
    // Export mode (run_flat >= 11): folders "Template/" and "Continue/" and
    // the list "Template.eqt" in path_out (with run_flat 11 every template's
    // traces as SAC files and its line in the list; otherwise the list stays
    // empty), then for every window of the range the continuous traces that
    // pair with each template as SAC files, logging each pair's file names
    // and the template's travel-time derivatives. Returns 1; 0 after one log
    // line when a folder or the list cannot be created or the range cannot
    // be stepped (raised as not_started).
    int ExportPairs(const Template_Array& templates, int count, MatchLocParams* p);
    // The scans the run modes hand their data to instead of the job's own;
    // null (the default) takes ScanWindow, and logs that a file was not
    // scanned where the full-grid scan is needed. Not owned.
    Window_Scanner* window_scanner = nullptr;
    // RunTimeWindows reads and decodes the next window while the current one
    // is scanned; off, one window after the other. The log and every output
    // are the same either way.
    bool prefetch_windows = true;

    // --- run sequence
    // One detection run over the parameter file `inp`: reads it, takes the
    // start and end hour from `from` and `to` when they can be read ("YYYY
    // MM DD HH" when the fifth character is a blank, else "YYYYMMDDHH"; null
    // or empty keeps the file's), opens the log "<path_out>ML_<start>_<end>.log"
    // with the parameter echo (a second run of the same range running at the
    // same time takes "....2.log"; a later run adds to the end of the log,
    // so that of a run that was killed stays) and the OMP_NUM_THREADS that
    // OpenMP was kept from (platform/omp_thread_variable.h), fixes the correlation length (an
    // exponent below 40 becomes 2^n with FFT correlation), derives
    // f_naming_code, loads the velocity model (Load_Velocity_Model: IASPEI91
    // when the file cannot be read), loads and prepares the templates
    // (run_flat above 2), band-passes and cuts them (bit 2 of filt_flag;
    // saved as SACS when out_flat > 3) and hands them to the run mode;
    // "Started:" and "Ended:" lines with the local time. An output folder
    // (or catalogue) that cannot be written, or a log that cannot be created
    // or written, refuses the run before anything is loaded. Outcome() then
    // tells how the run ended; unless it completed, its line is on standard
    // error (and the refusal in the log once it is open). Returns 1 when the
    // run went through, 0 when it did not start.
    int Run(const std::string& inp, const char* from, const char* to);
    // Closes the log and gives up its lock, keeping its path; nothing when
    // none is open.
    void CloseLog();

    // --- full-grid scan
    // Scans the whole continuous data set `cont` in one pass against the
    // first `count` templates (time-domain correlation, every node of the
    // grid at the fine steps, no refinement) and appends the detections to
    // path_out's "ML_detect.eqt" in the full-grid line layout, with the run
    // log, correlation and event files of params->out_flat. Each channel is
    // first put at its own start on one time axis (Join_All_Pieces; a data
    // set whose traces spread too far is not scanned); one that no template
    // channel pairs with, or whose paired channels hold no recorded sample,
    // is logged as scanning nothing. Counts in the run's Pairing_Tally
    // whether the scan stacked an origin, and if not why. Sets chn_flag
    // below 1 to 7; renames every continuous network to renam_net when set;
    // dithers and may resample the continuous samples. Returns the pair
    // count of the last template paired; 0 when the scan cannot run (logged,
    // raised as stopped) or the catalogue could not be written (its lines
    // kept by Keep_Lost_Lines, raised as output_lost).
    int ScanWindowFullGrid(ZQ_WaveData* cont, const Template_Array& templates, int count, MatchLocParams* params);

    // --- differential times
    // Options of MakeDtCC, set to their defaults with the job.
    DtCCOptions dtcc_options;
    // Writes the cross-correlation differential times of the event files
    // folder + names[i] (i in order; pairs i < j with i in the 1-based range
    // nFirstEvent..nLastEvent, every i when either is below 1) into `output`
    // for HypoDD and output + ".growclust.txt" for GrowClust, identifiers
    // from the HypoDD list `event_list`, the run log in output + ".log".
    // Pairs are correlated in parallel and written in pair order, so the
    // files do not depend on the thread count. Both files are replaced only
    // when complete. Returns names.size() on success (*status empty when
    // nothing was left out; else it names the first unreadable event file,
    // counts the event files without an entry in the list and names the
    // first, and says when no pair was written; each also logged); 0 when
    // the event list cannot be read, has a bad line or no entry, or there
    // is no event file; -1 when the range lies outside the
    // files or an output cannot be written. Failures write nothing and say
    // why in *status (when given).
    int MakeDtCC(const std::string& folder, const std::vector<std::string>& names, const std::string& event_list,
                 const std::string& output, const DtCCOptions* options, std::string* status = nullptr);
    // Correlates the event files path1 and path2 (Correlate_Dt_Events) and
    // appends the pair's lines to `dt` and `growclust` (null: not written)
    // and its text to the run log. Sets *p_lines and *s_lines to the P and
    // S lines written. Returns -1 when event 1 has no identifier in `table`,
    // -2 when only event 2 has none, 0 when the pair is skipped (a file
    // cannot be read, a distance limit, no common channel), else twice the
    // number of common channels.
    int CorrelatePairDt(const std::string& path1, const std::string& path2, const std::vector<Dt_Event_Entry>& table,
                        const DtCCOptions* options, std::FILE* dt, int* p_lines, int* s_lines, std::FILE* growclust);

    // --- clustering
    // Options of "Clusterize", at their defaults.
    ClusterOptions cluster_options;
    // Clusters the events of the event-similarity report at `report`
    // (Read_Cluster_Report) by the distance 1 - CC_mean_h (complete linkage),
    // cuts the tree at Cluster_Separation_Distance(options->fCCRepEvt) and
    // writes the cluster listing to `listing` (Write_Cluster_Listing), which
    // replaces an older file only once complete. Null options take the job's
    // own. Returns the event count n; 0 when the report cannot be read or
    // counts no event (or too many for the memory), the threshold is not a
    // number, the clustering fails or the listing cannot be written: then
    // nothing is written and *status (when given) holds one line naming the
    // file and the fault.
    int ClusterEvents(const std::string& report, const std::string& listing, const ClusterOptions* options,
                      std::string* status = nullptr);

    // --- event similarity
    // The job's similarity options, at their defaults (Init_EventCCOptions)
    // until the dialog fills them; Full Run and Test Run use them.
    EventCCOptions event_cc_options;
    // Threads of the pair loop of CorrelateAllEvents: 0 all OpenMP offers.
    // The report does not depend on it.
    int event_cc_threads = 0;
    // Compare_Events of the two events' raw records (null counts as empty),
    // after setting options->nCompFlags below 1 to 7. With a report stream
    // writes the pair's station and summary lines (Format_Event_Pair).
    // Returns CC_mean_h; -1 when the events share no channel.
    float CorrelateEvents(ZQ_WaveDataSAC_Ex* event1, ZQ_WaveDataSAC_Ex* event2, EventCCOptions* options,
                          std::FILE* report);
    // Reads both SACS files (ReadSacsRaw), band-passes them unless fIIRfL
    // and fIIRfH are both 0 and compares them (CorrelateEvents; null
    // options: the job's). A band that cannot be designed (fL not above 0,
    // fL not below fH, fH not below an event's Nyquist frequency) is refused:
    // nothing is compared, the result is -1. A file that cannot be read
    // counts as an event without channels, so the result is -1. *status
    // (when given) gets the pair's lines, or the refused band, or what could
    // not be read, or that the files share no channel.
    float CorrelateEventFiles(const std::string& file1, const std::string& file2, EventCCOptions* options,
                              std::FILE* report, std::string* status = nullptr);
    // Correlates every pair of the events folder + names[i] into the report
    // "report_path" (header, names, one block "Events[i, j]" per pair i < j,
    // pairs computed in parallel and written in order), then writes the
    // binary matrix beside it (CC_Matrix_Path). An unreadable event file
    // keeps its index, its pairs get the no-common-channel block, and it is
    // named in *status. Returns the number of events loaded; -1 when the
    // band cannot be designed or the report or matrix cannot be written
    // (nothing is then written: the matrix is put in place only once the
    // report is complete, and the report right after it; should the report
    // then fail, the matrix is made again from the report kept there).
    // *status (when given) says what was written and what went wrong.
    int CorrelateAllEvents(const std::string& folder, const std::vector<std::string>& names,
                           const std::string& report_path, EventCCOptions* options, std::string* status = nullptr);
    // Write_CC_Matrix: the ".lm3" matrix of a similarity report.
    int WriteCCMatrix(const std::string& report_path, const char* matrix_path, std::string* error = nullptr);
    // "Test Run": CorrelateEventFiles of the two files with the job's
    // options, no report. Returns the status text: the pair's station and
    // summary lines, or why there are none. *cc (when given) gets the result.
    std::string TestRunEventCC(const std::string& file1, const std::string& file2, float* cc = nullptr);
    // "Full Run..": takes range_to - range_from + 1 event files of
    // templ_folder by Select_Event_Files (the job's magnitude window) and
    // correlates them into out_folder's "CC_templates.txt" and
    // "CC_templates.lm3". Returns the status text (a range asking for more
    // files than pass is said there; an empty range, a magnitude window
    // ending below its start, a band that cannot be designed, an unreadable
    // folder or a selection of no file writes nothing). *loaded (when given)
    // gets CorrelateAllEvents' result, or -1 when it did not run.
    std::string FullRunEventCC(const std::string& templ_folder, const std::string& out_folder, long long range_from,
                               long long range_to, int* loaded = nullptr);

    // --- file tools
    // "9: Test somethings": 2016-05-15 23:00:00 UTC to a Julian and a
    // modified Julian date and back (zone 0). Returns 1 when both give back
    // the date, 0 when either does not; *report (when given) gets both dates
    // and the verdict. Writes nothing.
    int TestDateConversion(std::string* report = nullptr);

private:
    std::FILE* log_ = nullptr;
    std::string log_path_;
    // Closes the log's stream; false (raised) when lines were lost in it,
    // or when none was open.
    bool Close_Log_Stream();
    void Log_Not_Written(int err);

    std::string log_error_;
    int log_lock_ = -1;      // descriptor holding the lock on the log's name
    bool log_lost_ = false;  // a lost log line was raised since the log was opened
    Run_Outcome outcome_;
    std::string first_unlisted_;  // Folder_Unlisted
    Pairing_Tally pairing_;       // of the scans since the run mode began
    std::string model_replaced_;  // why Model() is IASPEI91, not the model given (Load_Velocity_Model)
    std::vector<std::unique_ptr<CStationObj>> stations_;
    ZQ_Earth_LayEHS model_;
};

// Winding-angle test of (x, y) against the polygon: 1 inside (and for fewer
// than 3 vertices), 0 on an edge, -1 outside.
int Point_In_Polygon(const std::vector<Polygon_Vertex>& vertices, double x, double y);

// File-name date pattern of window start `t` (Julian date, zone 0, plus 5 s)
// for naming code 1..5; "" for another code.
std::string Continuous_Date_Pattern(double t, int f_naming_code);
// Wildcard of one station's files: the date pattern followed by network and
// station (f_naming holds ".sta"), the network (".nt") or nothing; the
// names are cleaned for use in file names.
std::string Continuous_File_Pattern(const std::string& date_pattern, const std::string& f_naming,
                                    const std::string& network, const std::string& station);
// Folder of a window's files: path_cont, plus "yyyymmdd/" of `t` when
// path_cont holds "byday" and f_naming a folder separator.
std::string Continuous_Folder(double t, const std::string& path_cont, const std::string& f_naming);
// True when a prepared template trace takes part in pairing: it has a SAC
// header, is not flat (max - min >= 1e-9), chn_flag allows its component
// letter (third of kcmpnm: E/R bit 1, N/T bit 2, Z bit 4, other letters
// always; below 1 counts as 7), its dist is at most Rmx, its record lasts
// t_after past the pick (t1 for phase 1, else t2) and its user9 is positive.
bool Template_Trace_Pairs(const ZQ_WaveTrace& trace, const MatchLocParams& p);
// Why Template_Trace_Pairs refuses a trace: the first of its checks the
// trace fails, in the order above; none when it pairs.
enum class Trace_Fault { none, no_header, flat, component, distance, short_record, no_amplitude };
Trace_Fault Template_Trace_Fault(const ZQ_WaveTrace& trace, const MatchLocParams& p);
// Seconds of data past an origin that the window scan reads to scan it
// (Origin_Reach) with templates[0 .. count-1], every trace that may pair
// (Template_Trace_Pairs) counted; a window that owns the origins up to an
// instant reads this much past it. 0 when no trace may pair.
double Scan_Reach_Seconds(const Template_Array& templates, int count, const MatchLocParams& p);
// Seconds of data before the first origin a window owns that it reads to
// scan it as any other: the decision margin and noise windows before it
// less the smallest travel-time shift (Origin_Lead), and time for the
// band-pass filter (filt_flag bit 1), which starts where the data start, to
// settle (15 periods of filter_fl, at most 600 s). At least 10 s, so data that
// begin at the window's own start are never padded to an earlier one
// (Align_StartTime). 0 when no trace may pair.
double Scan_Lead_Seconds(const Template_Array& templates, int count, const MatchLocParams& p);
// Channel key of a SAC header: knetwk + kstnm + "_" + kcmpnm.
std::string Channel_Key(const SacHeader& h);
// SEED location code of a SAC header (khole trimmed); "" when not set.
std::string Channel_Location(const SacHeader& h);
// The network code renam_net writes over every trace's: the first 7
// characters, what the 8-byte knetwk holds with its terminator.
std::string Renamed_Network(const MatchLocParams& p);
