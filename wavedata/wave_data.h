// The multi-trace seismogram container: owned lists of traces and stations,
// the general header and a few data-set attributes. Each waveform format is a
// subclass that fills it through LoadFile and its relatives.
//
// The general header's trace count follows the trace list after every
// operation (saturated at 32767); every trace's station pointer is null or
// points into the station list.
#pragma once

#include "wavedata/sac_header.h"
#include "wavedata/station.h"
#include "wavedata/view_layout.h"
#include "wavedata/wave_header.h"
#include "wavedata/wave_scratch.h"
#include "wavedata/wave_trace.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Why the fourth-order Butterworth band-pass fl..fh Hz of ZQ_WaveData::BandPass
// cannot be designed for sample interval `dt` (seconds), or "".
std::string Band_Pass_Fault(float fl, float fh, double dt);

class ZQ_WaveData {
public:
    using Trace_List = std::vector<std::unique_ptr<ZQ_WaveTrace>>;
    using Station_List = std::vector<std::unique_ptr<CStationObj>>;

    ZQ_WaveData();
    virtual ~ZQ_WaveData();
    ZQ_WaveData(const ZQ_WaveData&) = delete;
    ZQ_WaveData& operator=(const ZQ_WaveData&) = delete;

    // --- loaders: nonzero on success, 0 on failure; clear > 0 empties the
    // container first (Clear(false)), otherwise the traces are appended. The
    // base class reads no format and returns 0.
    virtual int LoadFile(const std::string& path, int clear);
    virtual int LoadTimeWindow(const std::string& path, int clear, double start, float length);
    virtual int LoadAroundTime(const std::string& path, int clear, double time, float before,
                               float after);
    virtual int LoadWindowSeries(const std::string& path, float* start, float* length);
    // "Waveform File".
    virtual std::string GetFileTypeName() const;

    // Why the last loader call failed, naming the file; empty after a success.
    const std::string& LastError() const { return last_error_; }
    // What the last successful loader call left out of what it was asked
    // to read in a damaged file: one message per damaged record or cut-off
    // end, each naming the file; empty when nothing it reads was lost. Only
    // the SEED readers keep a part of a damaged file.
    const std::vector<std::string>& LastDamage() const { return last_damage_; }

    // Saves the data set, the writer chosen by the last three characters of
    // `path` (any case): "TXT" keyword text (text_mode 1) or tab table, "GSE"
    // GSE2.1 with CM6 data, "SAC" one SAC file per trace in the path's
    // folder, "ACS" a SACS file; anything else SEG-2 under the path with its
    // last three characters replaced by "sg2", in seg2_format (1, 2, else 4).
    // Samples from `first` on, `count` each (count < 1: all). The
    // modification count becomes 0. Returns the writer's result (> 0 when
    // written; 0, or -1 for SACS, when not).
    virtual int SaveFile(const std::string& path, int text_mode, int first, int count);

    // --- lists
    // Removes and deletes every trace, then ResetHeader; the stations too
    // unless keep_stations.
    void Clear(bool keep_stations);
    // Zeroes the general header and writes "Time(sec)" into TIMEUNITS.
    void ResetHeader();

    // Appends a trace (null: nothing, returns null), numbers it with its
    // position and returns it.
    ZQ_WaveTrace* AddTrace(std::unique_ptr<ZQ_WaveTrace> trace);
    // Appends a station (null: nothing, returns null) and returns it.
    CStationObj* AddStation(std::unique_ptr<CStationObj> station);
    // The first station whose key is `key` (exact comparison), or null.
    CStationObj* FindStation(std::string_view key) const;

    // The number of traces.
    int GetTraceCount() const { return static_cast<int>(traces_.size()); }
    // Trace i, or null when i < 0 or i >= the trace count.
    ZQ_WaveTrace* GetTrace(int i) const;
    // Samples, npts and interval of trace i; null, 0 and 0 for an invalid i.
    float* GetTraceData(int i) const;
    int GetTraceSampleCount(int i) const;
    double GetTraceSampleInterval(int i) const;
    // GetDelaySamples of trace i; 0 for an invalid i.
    virtual int GetBeginSample(int i) const;

    // The trace list itself, for writers that walk it.
    Trace_List& GetTraceList() { return traces_; }
    const Trace_List& GetTraceList() const { return traces_; }
    Station_List& GetStationList() { return stations_; }
    const Station_List& GetStationList() const { return stations_; }
    ZQ_WaveHeader& GetWaveHeader() { return header_; }
    const ZQ_WaveHeader& GetWaveHeader() const { return header_; }
    // Set by SetCurrentStation: the station (null when none) and the
    // position of its first trace.
    CStationObj* GetCurrentStation() const { return current_station_; }
    int GetCurrentStationFirstTrace() const { return current_first_trace_; }

    // --- trace operations
    // Removes and deletes trace i; 0 when i is not a trace, else the new
    // trace count. Modification count + 1.
    int RemoveTrace(int i);
    // ZQ_WaveTrace::RemoveMean(first, last) on trace `trace`, or on every
    // trace when trace < 0 (an invalid index does nothing). Modification
    // count + 1. Returns 1.
    int RemoveMean(int first, int last, int trace);
    // ZQ_WaveTrace::UpdateStats on traces first.. (0: all). A reader that
    // appends one trace recomputes only that one.
    void UpdateStats(bool demean, int first = 0);
    // Traces first..last (clamped to the list): shift < 0 drops the first
    // -shift samples; shift > 0 puts shift samples before the first, each the
    // mean of the first npts/20 samples (at least the first sample; 0 for an
    // empty trace). Picks move with the samples; DELAY stays.
    void ShiftSamples(int shift, int first, int last);
    // Fourth-order Butterworth band-pass fl..fh Hz, one pass over every
    // trace. The filter is designed for trace 0's interval and designed again
    // for any trace whose interval differs. A design that fails (corners
    // outside the band) prints its reason and leaves those traces unfiltered:
    // check BandPassFault first where that would be a wrong result.
    void BandPass(float fl, float fh);
    // Why BandPass(fl, fh) cannot filter some trace ("" when it can filter
    // every one), naming the first such trace's interval.
    std::string BandPassFault(float fl, float fh) const;
    // ZQ_WaveTrace::Resample of every trace to the smallest positive interval
    // among them. Modification count + 1.
    void ResampleToFinest();
    // The same over `traces` only (traces of this container): a file's own,
    // those of earlier loads left as they are.
    void ResampleToFinest(std::span<ZQ_WaveTrace* const> traces);
    // Brings every trace whose interval differs by 1 % or more to `interval`
    // by index mapping in place, in the whole ratio of the rates as
    // ZQ_WaveTrace::Resample does (the interval is the one that ratio gives);
    // picks scale with the count, the SAC copy gets npts and delta. Then SetDisplayDefaults. Nothing for interval <= 0;
    // a trace whose buffer cannot grow is left as it was.
    void Resample(float interval);
    // Appends trace i of other to trace i of this container for every i.
    // 0 when other is null or the trace counts differ (nothing changes) or an
    // append runs out of memory; else 1. Modification count + 1.
    virtual int AppendData(const ZQ_WaveData* other);
    // For every trace with a SAC copy, on its SAC time axis: t1 > b drops the
    // samples before t1 (b and DELAY become t1); t2 < e ends the trace at t2
    // (e = t2, npts = (t2 - b) / delta truncated). Counts are kept within the
    // samples present; picks move with the samples. Returns the trace count.
    int CutWindow(float t1, float t2);
    // Aligns the traces of one station: the first two or three ordered by
    // component letter (the pointers are exchanged), leading samples before
    // the latest TIME_BEGIN dropped, all cut to the shortest span, and
    // TIME_BEGIN set to the latest. Nothing for fewer than 2.
    static void AlignTraceGroup(std::span<std::unique_ptr<ZQ_WaveTrace>> traces);
    // Exchanges the list positions of traces i and j (nothing when either is
    // not a trace).
    void SwapTraces(int i, int j);
    // Orders the traces at the first min(n, 3) listed positions by component
    // letter (third character of the channel code): E < N < Z, R < T < Z.
    // Positions that are not traces make it do nothing.
    void SortComponents(std::span<const int> positions);
    // Rebuilds the order of the traces from position first on: station by
    // station in list order (three-component groups sorted by component),
    // then the traces of no listed station in their old order. Those traces
    // are numbered first, first + 1, ...
    void GroupByStation(int first);
    // Marks every station with `used`, trims its key, takes its channel text
    // from its first trace and deletes stations no trace has; then keeps for
    // each three-component station the P and S picks of the highest quality
    // (SAC user3 / user4) in its pick and best-quality fields.
    void UpdateStations(std::uint8_t used);
    // Sorts the station list ascending by P time (key 1), distance (2) or
    // azimuth (anything else), with Quicksort_Index.
    void SortStations(int key);
    // The current station becomes station i (null when there is none) and
    // the first-trace position that of its first trace (the trace count when
    // none points to it; 0 without station).
    void SetCurrentStation(int i);

    // --- SAC headers
    // Writes a default SAC header (-12345 everywhere but delta, b, e, o = 0,
    // nvhdr 6, npts, iftype 1, iztype 11, leven 1; texts "-12345 ").
    // Returns out (null: nothing).
    static SacHeader* MakeSacHeader(SacHeader* out, float delta, int npts, float b);
    // Gives every trace without a SAC copy one made from the general header,
    // the trace and its station (a trace without station leaves the station
    // fields undefined). Returns 0.
    int BuildSacHeaders();
    // The same for `traces` only (traces of this container): a reader's own,
    // those of earlier loads having theirs.
    int BuildSacHeaders(std::span<ZQ_WaveTrace* const> traces);

    // --- rotation of E, N, Z groups to R, T, Z by the azimuth of the Z
    // trace's station, and back. Traces outside complete groups are removed
    // (a group cut off by the end of the list stays); a group whose Z trace
    // has no station stays unturned. Channel codes and SAC kcmpnm take the
    // new letters. Return the number of turned groups; 0 when trace 0 already
    // has the target letter R (E).
    virtual int RotateToRT();
    virtual int RotateToEN();

    // --- numbered event series
    // The event number when set (>= 0), else the number in the last five
    // characters of the file name without its extension.
    virtual int GetEventNumber() const;
    // Loads (LoadFile, clear) the next existing file of the numbered series
    // the file name belongs to: stem + "%06d" + suffix (suffix of 8
    // characters when the last 10 hold "_s" after their first, else 4), trying
    // number + step, + 2 step, ... up to 30000 names and asking the chooser
    // "event# %06d was not found, continue?" every 1000 misses. Once it has
    // loaded, the previous file is deleted (naming 1) or renamed in the found
    // file's folder to "S_" (2), "X_" (3) or "" (-1) + number + suffix, never
    // over an existing file; file name and event number become the found
    // ones. Returns the found number; -1 (nothing changed) when no file is
    // found, the user stops, a number would be negative, the name holds no
    // number or the load fails.
    virtual int LoadNextEvent(int step, int naming);

    // Display layout defaults from the traces, then SetCurrentStation(0).
    void SetDisplayDefaults();

    // --- data-set attributes
    std::string file_name;   // kept by LoadNextEvent, set by template loading
    float time_zone = 0;     // hours
    int event_number = -1;   // -1: none
    int seg2_format = 4;     // 1 int16, 2 int32, otherwise float32
    int modification_count = 0;
    std::unique_ptr<ZQ_EventInfo> event_info;  // made by the many-file SAC reader
    ZQ_ViewLayout layout;
    ZQ_WaveScratch scratch;

protected:
    void Sync_Count();

    ZQ_WaveHeader header_;
    Trace_List traces_;
    Station_List stations_;
    CStationObj* current_station_ = nullptr;
    int current_first_trace_ = 0;
    std::string last_error_;
    std::vector<std::string> last_damage_;
};
