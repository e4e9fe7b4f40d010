// One channel of samples: header, float32 samples, an optional copy of the
// SAC header it came from, and a pointer to its station (not owned).
//
// The sample count (npts) never exceeds the buffer size (capacity); without a
// buffer both are 0. Whenever an operation changes npts it writes the SAC
// copy's npts, and whenever it changes the sample interval the copy's delta.
#pragma once

#include "wavedata/interval_ratio.h"
#include "wavedata/sac_header.h"
#include "wavedata/station.h"
#include "wavedata/trace_header.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ZQ_WaveTrace {
public:
    // Header defaults; for npts > 0 a zeroed buffer whose capacity is the
    // smallest multiple of 256 >= npts. npts <= 0, or an allocation that
    // fails, gives no buffer and npts = capacity = 0.
    explicit ZQ_WaveTrace(int npts = 0);
    // For readers that overwrite every sample right away: as ZQ_WaveTrace(npts),
    // but samples 0 .. npts-1 are left unset (only the buffer beyond them is
    // zeroed), so the memory is not written twice.
    struct Unfilled {};
    ZQ_WaveTrace(int npts, Unfilled);
    ~ZQ_WaveTrace();
    ZQ_WaveTrace(const ZQ_WaveTrace&) = delete;
    ZQ_WaveTrace& operator=(const ZQ_WaveTrace&) = delete;

    void SetChannelNumber(std::int16_t n) { header_.channel_number = n; }
    // The channel code ("BHZ").
    std::string GetChannelName() const { return header_.channel.Str(); }

    ZQ_TraceHeader& GetTraceHeader() { return header_; }
    const ZQ_TraceHeader& GetTraceHeader() const { return header_; }

    // The samples (null without a buffer); npts of them are valid.
    float* GetData() { return data_; }
    const float* GetData() const { return data_; }

    double GetMax() const { return header_.maximum; }
    double GetMin() const { return header_.minimum; }
    int GetSampleCount() const { return npts_; }
    int GetCapacity() const { return capacity_; }
    double GetSampleInterval() const { return header_.SAMPLE_INTERVAL; }
    double GetDescalingFactor() const { return header_.DESCALING_FACTOR; }
    // 1 / interval rounded half up; 0 when the interval is not positive.
    int GetSampleRate() const;
    // DELAY / interval truncated toward zero; 0 when the interval is not
    // positive.
    int GetDelaySamples() const;

    CStationObj* GetStation() const { return station_; }
    void SetStation(CStationObj* station) { station_ = station; }

    // Makes the buffer exactly n samples (0 releases it); samples beyond the
    // old count are 0. On success npts = capacity = n and the SAC copy's npts
    // = n; returns true. n < 0 or no memory: false, the trace is untouched.
    bool SetSize(int n);
    // The same for a reader that writes every sample right away: those
    // beyond the old count are left unset, so the memory is not written twice.
    bool SetSize(int n, Unfilled);

    // Without a buffer: allocates n > 0 zeroed samples, capacity n, npts stays
    // 0 (npts = capacity = 0 when that fails). With a buffer smaller than n:
    // SetSize(n), so npts becomes n. Then SAC npts = npts. Returns the
    // capacity.
    int Reserve(int n);

    // Grows by the other trace's samples, placed behind the own ones; minimum
    // and maximum become those of both. False (trace untouched) when other is
    // null, the count would exceed the int range, or memory runs out.
    bool Append(const ZQ_WaveTrace* other);

    // Sets npts to n within the buffer (0 <= n <= capacity), SAC npts too;
    // false, changing nothing, otherwise.
    bool SetSampleCount(int n);

    // Drops the first k samples (all of them when k >= npts), moving the rest
    // to the front; npts and SAC npts decrease accordingly and the picks move
    // with their samples. DELAY and SAC b stay. Nothing for k <= 0.
    void DropLeading(int k);

    // Puts k samples of `value` before the first one (the buffer grows to
    // exactly npts + k); the picks move with their samples, SAC npts follows.
    // DELAY and SAC b stay. True for k <= 0 (nothing to do); false, the trace
    // untouched, when memory runs out or the count would exceed the int range.
    bool Prepend(int k, float value);

    // Sets the sample interval and the SAC copy's delta.
    void SetSampleInterval(double interval);

    // Physical minimum, maximum and mean from samples 2 .. npts-3, the sum
    // divided by the full npts; with `demean` the unscaled mean is removed
    // from every sample and mean becomes 0. With 4 samples or fewer nothing is
    // summed: mean 0, extremes -1e10 and 1e10 scaled. Extremes closer than
    // 1e-20 become -1e-20 and 1e-20.
    void UpdateStats(bool demean);

    // Sets the npts valid samples to 0.
    void ZeroData();

    // Stretches of samples [first, end) that hold no recorded data (the fill
    // of a gap, a late start, a level put in front), ascending and apart;
    // empty when every sample is recorded. Operations that drop, pad, cut or
    // rescale the samples keep them in step (a rescaled stretch widens to
    // every sample it touches); samples a trace grows by otherwise count as
    // recorded.
    using Sample_Span = std::pair<int, int>;
    const std::vector<Sample_Span>& Unrecorded() const { return unrecorded_; }
    // Takes `spans` in any order, overlapping or not, clipped to the samples;
    // none of them open, and no stretch bridged.
    void SetUnrecorded(std::vector<Sample_Span> spans);

    // A stretch of samples a file lacks and the count of them in the file's
    // own samples, which resampling spreads over more or fewer.
    struct Counted_Stretch {
        Sample_Span span;
        int missing = 0;
        bool operator==(const Counted_Stretch&) const = default;
    };
    // Of the unrecorded stretches, the open ones: samples missing where
    // whether they are bridged (Bridged_Stretch) depends on samples past an
    // end of what a file gave (not numbers, a gap between records, a first
    // record that begins late, at or near the end), in a file the trace does
    // not hold: joining a window's pieces judges them on the joined samples;
    // until then, and anywhere else, they are unrecorded like any other.
    // Ascending and apart; they follow their samples as the other stretches
    // do.
    using Open_Stretch = Counted_Stretch;
    const std::vector<Open_Stretch>& Open() const { return open_; }
    // The unrecorded stretches less the open ones: no sample past an end
    // bridges them.
    std::vector<Sample_Span> Unrecorded_For_Good() const;
    // `stretches` sorted, empty ones dropped, those that meet or overlap
    // merged with their counts added.
    static std::vector<Counted_Stretch> Merged_Counted(std::vector<Counted_Stretch> stretches);
    // Marks `span` unrecorded and open, `missing` samples of the file; one
    // it meets or overlaps merges with it, their counts added.
    void Mark_Open(Sample_Span span, int missing);
    // The samples a reader bridged: missing, their line counted as recorded
    // (not among the unrecorded stretches). A join still counts them near
    // the open stretches it judges, and takes them from another file that
    // recorded them. Ascending and apart; they follow their samples.
    const std::vector<Counted_Stretch>& Bridged() const { return bridged_; }
    // Marks `span` bridged, `missing` samples of the file; merged as above.
    void Mark_Bridged(Sample_Span span, int missing);

    // What the samples of a trace brought to another rate were at their
    // own: their interval and count, where the first of them lay (`lead`
    // seconds before the trace's first sample) and the stretches they
    // lacked, in those samples. Joining a channel's pieces judges missing
    // samples on these, as the files recorded them. Kept from the first
    // change of rate on; moved with the samples a trace drops or is padded
    // with in front; gone when the stretches are set anew or samples are
    // appended.
    struct Native_Samples {
        double interval = 0.0;
        double lead = 0.0;
        int count = 0;
        std::vector<Sample_Span> fixed;  // unrecorded for good
        std::vector<Counted_Stretch> open, bridged;
    };
    // Null for a trace at its own rate.
    const Native_Samples* Native() const { return native_ ? &*native_ : nullptr; }
    void Set_Native(const Native_Samples* native);

    // Copies the 632-byte header into the trace's own copy (made on first
    // use). Nothing for null.
    void SetSacHeader(const SacHeader* sac);
    // The trace's copy, null when it has none.
    SacHeader* GetSacHeader() { return sac_.get(); }
    const SacHeader* GetSacHeader() const { return sac_.get(); }

    // Brings the trace to a new sample interval by index mapping in the whole
    // ratio of the two rates (wavedata/interval_ratio.h): npts and the pick
    // indices are multiplied by up / down (floor); native sample i lands on
    // sample i * up / down whenever that is whole, so an integer up-sampling
    // keeps every native value. The interval becomes old * down / up, which
    // is the new one to within a float's rounding; capacity = npts; the SAC
    // copy gets npts and delta. Nothing when the new interval lies within
    // 0.0001 s of the current one. An empty trace only takes the new
    // interval. Returns false, the trace untouched, when either interval is
    // not positive, the rates are more than 2^31 apart, the count would
    // exceed the int range or memory runs out.
    bool Resample(double new_interval);

    // Brings the samples to `ratio` times their rate, output j taken at
    // native position (j + phase) * down / up (Resample_Ratio): Ratio_Count
    // samples (Ratio_Count_Within with `within`), the picks at index * up / down, the stretches as
    // Map_From_Native carries them; the interval becomes old * down / up
    // and the SAC copy follows. The samples' own rate is kept (Native()).
    // False, the trace untouched, when the count would exceed the int range
    // or memory runs out.
    bool Resample_By(Interval_Ratio ratio, Ratio_Phase phase = {}, bool within = false);

    // a > 0: keeps every a-th sample starting at a/2 (no anti-alias filter);
    // interval *= a, npts and picks /= a. a < 0: up-samples by -a through the
    // spectrum (FFT_Resample), npts and picks *= -a, interval /= -a; the
    // buffer grows as needed. SAC npts and delta follow. An empty trace only
    // takes the new interval. Returns false, samples, count and interval
    // untouched, for a = 0, an up-sampling the FFT refuses (more than 2^26
    // samples) or no memory.
    bool Decimate(int a);

    // Subtracts the mean of samples first..last (clamped to the trace) from
    // every sample, then UpdateStats(false). The mean is taken in double.
    // Without samples only the statistics are updated.
    void RemoveMean(int first, int last);

private:
    bool Resize(int n, bool zero);
    void Sync_Sac_Npts();
    void Move_Picks(int by);
    void Sync_Sac_Delta();
    // Moves the unrecorded stretches (open and bridged ones too) by `shift` samples, or
    // maps their ends through `first_of` and `end_of`, and clips them to the
    // samples.
    void Shift_Unrecorded(long long shift);
    template <class First, class End>
    void Map_Unrecorded(First first_of, End end_of);
    // The stretches, open and bridged ones too, from the native ones at
    // 1 / `ratio` times the current rate: each to the samples that stand
    // for one of its own (Ratio_Span), clipped to the samples.
    void Map_From_Native(Interval_Ratio ratio, Ratio_Phase phase);
    // Sets the unrecorded stretches, the open ones left as they are.
    void Merge_Unrecorded(std::vector<Sample_Span> spans);
    // `stretches` clipped to the samples and merged where they meet.
    std::vector<Counted_Stretch> Clipped(std::vector<Counted_Stretch> stretches) const;

    ZQ_TraceHeader header_;
    float* data_ = nullptr;  // calloc/realloc/free
    int npts_ = 0;
    int capacity_ = 0;
    std::unique_ptr<SacHeader> sac_;
    CStationObj* station_ = nullptr;
    std::vector<Sample_Span> unrecorded_;
    std::vector<Open_Stretch> open_;  // within unrecorded_
    std::vector<Counted_Stretch> bridged_;
    std::optional<Native_Samples> native_;
};
