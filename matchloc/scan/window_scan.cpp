#include "matchloc/scan/window_scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <span>
#include <utility>

#include "matchloc/scan/correlation_trace.h"
#include "matchloc/scan/detection_magnitude.h"
#include "matchloc/scan/offset_grid.h"
#include "matchloc/scan/recorded_lags.h"
#include "matchloc/scan/refine_peak.h"
#include "matchloc/scan/scan_threads.h"

namespace {

// Largest chunk a scan correlates.
constexpr int kMax_Chunk = 1 << 26;

// Template spectra are kept for the whole window up to this many bytes;
// beyond it they are recomputed in every chunk.
constexpr double kSpectrum_Budget = 256.0 * 1024 * 1024;

// Fine-grid shifts are kept for the whole window up to this many bytes;
// beyond it they are rebuilt as templates take turns.
constexpr double kShift_Budget = 128.0 * 1024 * 1024;

// Stack positions per block of the coarse pass (the pair segments of a block
// stay in cache while all nodes are stacked).
constexpr int kStack_Block = 512;

// Correlation traces of the templates scanned together stay below this.
constexpr double kRow_Budget = 256.0 * 1024 * 1024;

// One template's work in a chunk between its correlation and its replay.
struct Template_Pass {
    int t = 0;
    int pairs = 0;
    std::vector<std::vector<float>> rows;        // by pair: N correlation values
    std::vector<char> hit;                       // blocks × coarse nodes: a value above the threshold
    std::vector<int> crossing;                   // nodes with a hit, ascending
    std::vector<std::vector<Stack_Peak>> peaks;  // by index into crossing
    std::vector<const float*> pointers;          // row of each pair
    // Where a pair's channel holds fill in the chunk, the stacks count the
    // pairs at each lag: valid[p] is 1 where pair p's window is recorded
    // (a row of ones for a pair without fill there).
    bool counted = false;
    std::vector<const float*> valid;
    double correlation_seconds = 0.0, coarse_seconds = 0.0;  // its task's time in each
};

// A piece of the scan: templates [first, end) of one chunk, scanned together.
struct Scan_Unit {
    int chunk = 0;
    int first = 0, end = 0;
    bool chunk_start = false, chunk_end = false;
};

// What a unit's computation leaves for its replay: the chunk's spectra and
// energies, the templates' traces and coarse-grid peaks, and time spent.
struct Slot {
    Chunk_Span span;
    std::vector<std::vector<float>> channel_spectra;  // by continuous channel (FFT path)
    std::vector<std::vector<double>> energies;        // by continuous channel
    std::vector<double> chunk_energy;                 // by continuous channel
    std::vector<std::vector<float>> valid;            // by continuous channel: its recorded lags
    std::vector<char> gappy;                          // by continuous channel: valid is in use
    std::vector<Template_Pass> batch;
    std::size_t used = 0;                             // passes of batch in use
    double correlation_seconds = 0.0, detection_seconds = 0.0;
};

// Units computed at once with several threads: while one is replayed in
// order, the next is computed, so no thread waits for the slowest task of a
// stage. Two keep the traces in flight small enough to stay in cache between
// their correlation and their coarse pass. One thread takes one unit at a
// time (fewer pages to touch).
constexpr int kSlots = 2;

// The large buffers of a scan. Windows are scanned one after another, and
// blocks this big come from the kernel anew on every allocation, so they are
// kept for the next scan instead of being faulted in again.
struct Scan_Buffers {
    std::vector<Chunk_Correlator> correlators;  // prepared for chunks of correlator_length
    int correlator_length = 0;
    std::vector<Slot> slots;
    std::vector<std::vector<std::vector<float>>> template_spectra;
    std::vector<std::vector<float>> scratch;
};

template <class T>
std::size_t Held_Bytes(const std::vector<T>& v, bool in_use)
{
    return (in_use ? v.size() : v.capacity()) * sizeof(T);
}

template <class T>
std::size_t Held_Bytes(const std::vector<std::vector<T>>& v, bool in_use)
{
    std::size_t n = 0;
    for (const std::vector<T>& x : v) n += Held_Bytes(x, in_use);
    return n;
}

// Bytes of the float and double buffers: held, or filled by the scan.
std::size_t Held_Bytes(const Scan_Buffers& b, bool in_use)
{
    std::size_t n = Held_Bytes(b.scratch, in_use);
    for (const auto& t : b.template_spectra) n += Held_Bytes(t, in_use);
    for (const Slot& slot : b.slots) {
        n += Held_Bytes(slot.channel_spectra, in_use) + Held_Bytes(slot.energies, in_use);
        for (const Template_Pass& w : slot.batch) n += Held_Bytes(w.rows, in_use);
    }
    return n;
}

// Empties every buffer but keeps its memory, so a scan starts as it would
// with new buffers (values it fills are zero first).
void Empty_Keeping_Memory(Scan_Buffers& b)
{
    for (std::vector<float>& x : b.scratch) x.clear();
    for (auto& t : b.template_spectra)
        for (std::vector<float>& x : t) x.clear();
    for (Slot& slot : b.slots) {
        slot.span = Chunk_Span{};
        for (std::vector<float>& x : slot.channel_spectra) x.clear();
        for (std::vector<double>& x : slot.energies) x.clear();
        slot.chunk_energy.clear();
        slot.gappy.clear();
        for (Template_Pass& w : slot.batch) {
            for (std::vector<float>& x : w.rows) x.clear();
            w.t = w.pairs = 0;
            w.hit.clear();
            w.crossing.clear();
            w.peaks.clear();
            w.pointers.clear();
            w.valid.clear();
            w.counted = false;
            w.correlation_seconds = w.coarse_seconds = 0.0;
        }
        slot.used = 0;
        slot.correlation_seconds = slot.detection_seconds = 0.0;
    }
}

// One set of buffers kept between scans. A scan takes it whole (a scan
// running at the same time starts with none) and gives it back unless it
// held more than twice what the scan filled, so memory follows the last
// scan's needs rather than the largest one's.
class Buffer_Cache {
public:
    Scan_Buffers Take()
    {
        Scan_Buffers b;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            b = std::move(kept_);
            kept_ = Scan_Buffers{};
        }
        Empty_Keeping_Memory(b);
        return b;
    }
    void Give_Back(Scan_Buffers&& b)
    {
        if (Held_Bytes(b, false) > 2 * Held_Bytes(b, true)) return;  // freed here, outside the lock
        Scan_Buffers old;
        const std::lock_guard<std::mutex> lock(mutex_);
        old = std::move(kept_);
        kept_ = std::move(b);
    }

private:
    std::mutex mutex_;
    Scan_Buffers kept_;
};

Buffer_Cache& Kept_Buffers()
{
    static Buffer_Cache cache;
    return cache;
}

// Coarse-grid lags of one template: first[node·P + p] is the lag of stack
// position 0; lowest/highest their extremes by pair.
struct Coarse_Lags {
    std::vector<int> first, lowest, highest;
};

// The work of one window scan, in units of a chunk's templates. A unit's
// computation (spectra, correlation traces, coarse-grid peaks) hands its
// independent pieces out as tasks that write results of their own; its
// replay (event table, refinement, magnitudes, listener) runs after the
// previous unit's, in template and node order. Several units are computed
// while one is replayed, so results do not depend on the threads and no
// thread waits for the slowest task of one stage.
class Chunk_Scanner {
public:
    Chunk_Scanner(const Scan_Settings& settings, const std::vector<Scan_Template>& templates,
                   const std::vector<Continuous_Channel>& channels, const Chunk_Plan& plan, Scan_Buffers&& buffers)
        : s_(settings), templates_(templates), channels_(channels), plan_(plan), threads_(Scan_Thread_Count(settings)),
          scratch_(std::move(buffers.scratch)), template_spectra_(std::move(buffers.template_spectra)),
          slots_(std::move(buffers.slots))
    {
        // Transforms of another length are freed rather than kept unused.
        if (buffers.correlator_length == plan.length) correlators_ = std::move(buffers.correlators);
    }

    // The large buffers, for the next scan.
    Scan_Buffers Release()
    {
        Scan_Buffers b;
        b.correlators = std::move(correlators_);
        b.correlator_length = plan_.length;
        b.scratch = std::move(scratch_);
        b.template_spectra = std::move(template_spectra_);
        b.slots = std::move(slots_);
        return b;
    }

    bool Prepare(std::string* error);
    // The template spectra kept for the window (inside the team).
    void Template_Spectra();
    long long Recomputed() const
    {
        long long n = 0;
        for (const Chunk_Correlator& c : correlators_) n += c.Recomputed();
        for (const Chunk_Correlator& c : tail_correlators_) n += c.Recomputed();
        return n;
    }
    int Threads() const { return threads_; }
    // Scans every chunk (inside the team).
    void Run(double t0, Scan_Listener* listener, std::vector<DetectedEvent>& detections, Scan_Stats& stats);

private:
    void Compute(const Scan_Unit& u, Slot& slot);
    // Returns false when the listener ends the scan.
    bool Replay(const Scan_Unit& u, Slot& slot, double t0, Scan_Listener* listener,
                std::vector<DetectedEvent>& detections, Scan_Stats& stats);
    void Channel_Spectra(Slot& slot);
    // The calling thread's correlator for the chunk's transform length.
    Chunk_Correlator& Correlator_For(const Chunk_Span& span, int thread)
    {
        const bool tail = span.transform != plan_.length && !tail_correlators_.empty();
        std::vector<Chunk_Correlator>& set = tail ? tail_correlators_ : correlators_;
        return set[static_cast<std::size_t>(thread)];
    }
    void Correlate_Pair(const Slot& slot, Template_Pass& w, int p);
    // The pass's row pointers and, where its channels hold fill, their recorded lags.
    void Point_Rows(const Slot& slot, Template_Pass& w) const;
    void Stack_Pass(const Template_Pass& w, const int* first, int count, float* stack,
                    std::vector<float>& counts) const;
    void Clear_Coarse(const Chunk_Span& span, Template_Pass& w) const;
    void Crossing_Blocks(const Chunk_Span& span, Template_Pass& w, int from_block, int to_block);
    void Coarse_Peaks(const Chunk_Span& span, std::span<Template_Pass> batch);
    void Coarse_Replay(const Template_Pass& w, const Chunk_Span& span, double tc, Scan_Listener* listener,
                       std::vector<int>& appended);
    // Where a record's final origin puts it: this window's, or the window
    // before's (kept there, or its own), or the next one's. An origin the
    // window before kept stands for the record of this window nearest to
    // it within the merge distance, that event; others near it are events
    // of their own.
    enum class Owner { here, kept_before, elsewhere };
    long long Origin_Of(const Chunk_Span& span, int record) const
    {
        return static_cast<long long>(span.start) + origins_[static_cast<std::size_t>(record)];
    }
    bool Near(long long a, long long b) const { return Within_Merge_Distance(a - b, s_.delta); }
    bool Near_Any(const std::vector<long long>& origins, long long origin) const
    {
        return std::any_of(origins.begin(), origins.end(), [&](long long o) { return Near(o, origin); });
    }
    bool Kept_Before(const Chunk_Span& span, int record) const
    {
        const long long origin = Origin_Of(span, record);
        for (const long long kept : s_.kept_before) {
            if (!Near(kept, origin)) continue;
            const long long d = std::llabs(kept - origin);
            bool nearest = true;
            for (int j = 0; j < static_cast<int>(events_.size()) && nearest; ++j) {
                if (j == record || events_[static_cast<std::size_t>(j)].nTemplate == -1) continue;
                const long long dj = std::llabs(kept - Origin_Of(span, j));
                nearest = dj > d || (dj == d && j > record);
            }
            if (nearest) return true;
        }
        return false;
    }
    Owner Owner_Of(const Chunk_Span& span, int record) const
    {
        const long long origin = Origin_Of(span, record);
        if (origin >= plan_.own_hi) return Owner::elsewhere;
        if (Kept_Before(span, record)) return Owner::kept_before;
        if (origin >= plan_.own_lo || Near_Any(s_.left_before, origin)) return Owner::here;
        return Owner::elsewhere;
    }
    bool Owned(const Chunk_Span& span, int record) const { return Owner_Of(span, record) == Owner::here; }
    // Whether the record may be kept once the table is merged: its
    // magnitude is measured then.
    bool May_Own(const Chunk_Span& span, int record) const
    {
        const long long origin = Origin_Of(span, record);
        return origin < plan_.own_hi && (origin >= plan_.own_lo || Near_Any(s_.left_before, origin));
    }
    // The chunk's table once merged: the records near its end wait for the
    // next chunk, the others go to `detections` and the listener.
    bool Hand_On(const Scan_Unit& u, const Chunk_Span& span, double tc, int removed, Scan_Listener* listener,
                 std::vector<DetectedEvent>& detections);
    const Fine_Shifts& Shifts_Of(int t);
    void Refine(const Template_Pass& w, const Chunk_Span& span, double tc, int record, Scan_Listener* listener);
    void Measure(int t, const Chunk_Span& span, int record);
    void Fill_Event(DetectedEvent& e, int t, const Chunk_Span& span, int origin, const Grid_Offset& o, float value,
                    float snr1, float snr2, double tc) const;

    const Scan_Settings& s_;
    const std::vector<Scan_Template>& templates_;
    const std::vector<Continuous_Channel>& channels_;
    const Chunk_Plan& plan_;
    const int threads_;

    std::vector<Chunk_Correlator> correlators_;        // one per thread
    std::vector<Chunk_Correlator> tail_correlators_;   // one per thread, for a shorter last chunk
    std::vector<std::vector<float>> scratch_;          // one template spectrum per thread
    std::vector<int> used_;                            // continuous channels some template pairs with
    std::vector<float> ones_;                          // lags of a pair without fill: all count
    std::vector<std::vector<std::vector<float>>> template_spectra_;  // kept when within budget
    std::vector<double> template_energy_;              // by template, pair-major offsets below
    std::vector<std::size_t> pair_base_;               // first pair of template t in template_energy_
    std::vector<Slot> slots_;                          // units in flight
    std::size_t batch_capacity_ = 1;                   // templates scanned together (rows within budget)
    std::vector<Grid_Offset> coarse_, fine_;
    std::vector<Coarse_Lags> coarse_lags_;             // by template
    std::vector<Fine_Shifts> fine_shifts_;             // by template, built at its first refinement
    double shift_bytes_ = 0.0;                         // held by fine_shifts_
    std::vector<DetectedEvent> events_;                // the chunk's table
    std::vector<int> origins_;                         // origin sample of each record
    std::vector<char> fresh_;                          // filed or changed in this chunk
    std::vector<int> carried_template_;                // by record taken over from the chunk before
};

bool Chunk_Scanner::Prepare(std::string* error)
{
    try {
        const int N = plan_.length;
        correlators_.resize(static_cast<std::size_t>(threads_));
        scratch_.resize(static_cast<std::size_t>(threads_));
        for (Chunk_Correlator& c : correlators_)
            if (!c.Prepare(N, plan_.window)) return Scan_Fail(error, "not enough memory for the correlation transforms");
        if (s_.use_fft && plan_.tail_length < N) {
            tail_correlators_.resize(static_cast<std::size_t>(threads_));
            for (Chunk_Correlator& c : tail_correlators_)
                if (!c.Prepare(plan_.tail_length, plan_.window))
                    return Scan_Fail(error, "not enough memory for the correlation transforms");
        }
        std::vector<char> used(channels_.size(), 0);
        std::size_t pairs = 0, most = 0;
        for (const Scan_Template& t : templates_) {
            pair_base_.push_back(pairs);
            pairs += t.channels.size();
            most = std::max(most, t.channels.size());
            for (const Template_Channel& c : t.channels) used[static_cast<std::size_t>(c.continuous)] = 1;
        }
        for (std::size_t i = 0; i < used.size(); ++i)
            if (used[i]) used_.push_back(static_cast<int>(i));
        // Large buffers are sized by the tasks that first fill them, so
        // their pages are touched by many threads at once.
        slots_.resize(threads_ > 1 ? kSlots : 1);
        for (Slot& slot : slots_) {
            slot.energies.resize(channels_.size());
            slot.chunk_energy.resize(channels_.size());
            slot.valid.resize(channels_.size());
            slot.gappy.assign(channels_.size(), 0);
            slot.channel_spectra.resize(s_.use_fft ? channels_.size() : 0);
        }
        ones_.assign(static_cast<std::size_t>(N), 1.0f);
        template_energy_.resize(pairs);
        for (std::size_t t = 0; t < templates_.size(); ++t)
            for (std::size_t p = 0; p < templates_[t].channels.size(); ++p) {
                const std::vector<float>& w = templates_[t].channels[p].window;
                double e = 0.0;
                for (float v : w) e += static_cast<double>(v) * v;
                template_energy_[pair_base_[t] + p] = e;
            }
        if (s_.use_fft && static_cast<double>(pairs) * N * sizeof(float) <= kSpectrum_Budget) {
            template_spectra_.resize(templates_.size());
            for (std::size_t t = 0; t < templates_.size(); ++t) template_spectra_[t].resize(templates_[t].channels.size());
        } else {
            template_spectra_.clear();
        }
        const double per_template = static_cast<double>(std::max<std::size_t>(most, 1)) * N * sizeof(float);
        const double fit = std::clamp(kRow_Budget / static_cast<double>(slots_.size()) / per_template, 1.0,
                                      static_cast<double>(std::max<std::size_t>(templates_.size(), 1)));
        batch_capacity_ = static_cast<std::size_t>(fit);
        for (Slot& slot : slots_) slot.batch.resize(batch_capacity_);
        coarse_ = Coarse_Grid(s_.R_H, s_.R_V);
        const int nodes = static_cast<int>(coarse_.size());
        for (const Scan_Template& tp : templates_) {
            const int P = static_cast<int>(tp.channels.size());
            Coarse_Lags c;
            c.first.resize(static_cast<std::size_t>(nodes) * P);
            for (int p = 0; p < P; ++p)
                Travel_Shifts(tp.channels[static_cast<std::size_t>(p)], coarse_.data(), nodes, s_.delta, plan_.shift_lo,
                              c.first.data() + p, P);
            c.lowest.assign(static_cast<std::size_t>(P), std::numeric_limits<int>::max());
            c.highest.assign(static_cast<std::size_t>(P), std::numeric_limits<int>::min());
            for (int n = 0; n < nodes; ++n)
                for (int p = 0; p < P; ++p) {
                    const int f = c.first[static_cast<std::size_t>(n) * P + p];
                    c.lowest[static_cast<std::size_t>(p)] = std::min(c.lowest[static_cast<std::size_t>(p)], f);
                    c.highest[static_cast<std::size_t>(p)] = std::max(c.highest[static_cast<std::size_t>(p)], f);
                }
            coarse_lags_.push_back(std::move(c));
        }
        if (std::max(s_.Grid_num_H, s_.Grid_num_V) > 1) fine_ = Fine_Grid(s_.R_H, s_.R_V, s_.Grid_num_H, s_.Grid_num_V);
        fine_shifts_.resize(templates_.size());
    } catch (const std::bad_alloc&) {
        return Scan_Fail(error, "not enough memory for the scan");
    }
    return true;
}

void Chunk_Scanner::Template_Spectra()
{
    if (template_spectra_.empty()) return;
    std::vector<std::pair<int, int>> items;
    for (std::size_t t = 0; t < templates_.size(); ++t)
        for (std::size_t p = 0; p < templates_[t].channels.size(); ++p) items.emplace_back(static_cast<int>(t), static_cast<int>(p));
    Scan_For_Each(static_cast<int>(items.size()), 1, [&](int i) {
        const auto [t, p] = items[static_cast<std::size_t>(i)];
        std::vector<float>& sp = template_spectra_[static_cast<std::size_t>(t)][static_cast<std::size_t>(p)];
        sp.resize(static_cast<std::size_t>(plan_.length));
        correlators_[static_cast<std::size_t>(Scan_Thread_Index())].Template_Spectrum(
            templates_[static_cast<std::size_t>(t)].channels[static_cast<std::size_t>(p)].window.data(), sp.data());
    });
}

void Chunk_Scanner::Channel_Spectra(Slot& slot)
{
    const Chunk_Span& span = slot.span;
    Scan_For_Each(static_cast<int>(used_.size()), 1, [&](int u) {
        const std::size_t c = static_cast<std::size_t>(used_[static_cast<std::size_t>(u)]);
        const Continuous_Channel& ch = channels_[c];
        const int n = std::clamp(ch.count - span.start, 0, plan_.length);
        const float* x = n > 0 ? ch.samples + span.start : nullptr;
        slot.energies[c].resize(static_cast<std::size_t>(plan_.length));
        if (s_.use_fft) slot.channel_spectra[c].resize(static_cast<std::size_t>(plan_.length));
        if (n >= plan_.window) Sliding_Energy(x, n, plan_.window, slot.energies[c].data());
        slot.chunk_energy[c] = Sum_Of_Squares(x, n);
        slot.gappy[c] = !All_Lags_Recorded(ch, span.start, span.lags, plan_.window, slot.valid[c]);
        if (s_.use_fft)
            Correlator_For(span, Scan_Thread_Index()).Chunk_Spectrum(n > 0 ? x : nullptr, n, slot.channel_spectra[c].data());
    });
}

void Chunk_Scanner::Correlate_Pair(const Slot& slot, Template_Pass& w, int p)
{
    const Chunk_Span& span = slot.span;
    const Scan_Template& tp = templates_[static_cast<std::size_t>(w.t)];
    const int F = plan_.window;
    const Template_Channel& tc = tp.channels[static_cast<std::size_t>(p)];
    const std::size_t c = static_cast<std::size_t>(tc.continuous);
    const Continuous_Channel& ch = channels_[c];
    const int n = std::clamp(ch.count - span.start, 0, plan_.length);
    const float* x = n > 0 ? ch.samples + span.start : nullptr;
    const double et = template_energy_[pair_base_[static_cast<std::size_t>(w.t)] + static_cast<std::size_t>(p)];
    std::vector<float>& row = w.rows[static_cast<std::size_t>(p)];
    row.resize(static_cast<std::size_t>(plan_.length));
    float* cc = row.data();
    const int th = Scan_Thread_Index();
    if (s_.use_fft) {
        Chunk_Correlator& corr = Correlator_For(span, th);
        const float* tsp;
        if (!template_spectra_.empty() && corr.Length() == plan_.length) {
            tsp = template_spectra_[static_cast<std::size_t>(w.t)][static_cast<std::size_t>(p)].data();
        } else {
            std::vector<float>& scratch = scratch_[static_cast<std::size_t>(th)];
            scratch.resize(static_cast<std::size_t>(plan_.length));
            corr.Template_Spectrum(tc.window.data(), scratch.data());
            tsp = scratch.data();
        }
        corr.Correlate(slot.channel_spectra[c].data(), x, n, slot.energies[c].data(), slot.chunk_energy[c], tsp,
                       tc.window.data(), et, cc);
    } else {
        const int valid = std::clamp(n - F + 1, 0, span.lags);
        if (s_.remove_mean)
            Correlate_Demeaned(x, tc.window.data(), F, valid, cc);
        else
            Correlate_Plain(x, tc.window.data(), F, valid, slot.energies[c].data(), cc);
        std::fill(cc + valid, cc + std::max(span.lags, valid), 0.0f);
    }
    // Fill adds nothing to a stack.
    if (slot.gappy[c]) {
        const float* recorded = slot.valid[c].data();
        for (int i = 0; i < span.lags; ++i)
            if (recorded[i] == 0.0f) cc[i] = 0.0f;
    }
}

void Chunk_Scanner::Point_Rows(const Slot& slot, Template_Pass& w) const
{
    w.pointers.clear();
    for (const std::vector<float>& r : w.rows) w.pointers.push_back(r.data());
    w.valid.clear();
    w.counted = false;
    for (const Template_Channel& c : templates_[static_cast<std::size_t>(w.t)].channels) {
        const std::size_t k = static_cast<std::size_t>(c.continuous);
        w.counted = w.counted || slot.gappy[k];
        w.valid.push_back(slot.gappy[k] ? slot.valid[k].data() : ones_.data());
    }
}

// The stack of a pass's rows at one node: `first` by pair, count positions.
void Chunk_Scanner::Stack_Pass(const Template_Pass& w, const int* first, int count, float* stack,
                               std::vector<float>& counts) const
{
    if (!w.counted) {
        Stack_Rows(w.pointers.data(), first, w.pairs, count, 1.0f / static_cast<float>(w.pairs), stack);
        return;
    }
    counts.resize(static_cast<std::size_t>(count));
    Stack_Recorded_Rows(w.pointers.data(), w.valid.data(), first, w.pairs, count, stack, counts.data());
}

void Chunk_Scanner::Fill_Event(DetectedEvent& e, int t, const Chunk_Span& span, int origin, const Grid_Offset& o,
                               float value, float snr1, float snr2, double tc) const
{
    e.fDX = o.dX;
    e.fDY = o.dY;
    e.fDZ = o.dZ;
    e.nTemplate = t;
    e.nPairs = Recorded_Pairs(templates_[static_cast<std::size_t>(t)], channels_,
                              static_cast<long long>(span.start) + origin, o, plan_.window, s_.delta);
    e.fCC = value;
    e.fSNR1 = snr1;
    e.fSNR2 = snr2;
    const double seconds = origin * s_.delta;
    e.fTime = static_cast<float>(seconds);
    e.dOrigin = tc + seconds / 86400.0;
}

// Blocks of kStack_Block positions that cover a chunk's stack rows.
int Stack_Blocks(const Chunk_Span& span)
{
    return span.row_count > 0 ? (span.row_count + kStack_Block - 1) / kStack_Block : 0;
}

void Chunk_Scanner::Clear_Coarse(const Chunk_Span& span, Template_Pass& w) const
{
    w.hit.assign(static_cast<std::size_t>(Stack_Blocks(span)) * coarse_.size(), 0);
    w.crossing.clear();
    w.peaks.clear();
}

// Pass 1 of one template over blocks [from_block, to_block): which nodes cross the
// threshold anywhere. A block where even the sum of each pair's largest value
// over every shift of the grid stays below the threshold (less the float
// rounding of a stack of P values) cannot cross at any node and is passed over.
void Chunk_Scanner::Crossing_Blocks(const Chunk_Span& span, Template_Pass& w, int from_block, int to_block)
{
    const int nodes = static_cast<int>(coarse_.size());
    const int count = span.row_count;
    const int P = w.pairs;
    if (P == 0) return;
    const Coarse_Lags& lags = coarse_lags_[static_cast<std::size_t>(w.t)];
    const float threshold = Detection_Threshold(s_, templates_[static_cast<std::size_t>(w.t)].stations);
    const float weight = 1.0f / static_cast<float>(P);
    const double rounding = 1e-6 + 2.4e-7 * P;
    std::vector<float> buf(kStack_Block), counts;
    std::vector<int> at(static_cast<std::size_t>(P));
    for (int b = from_block; b < to_block; ++b) {
        const int q0 = b * kStack_Block, len = std::min(kStack_Block, count - q0);
        double bound = 0.0;
        int fewest = P;  // pairs that count at every lag of the block
        for (int p = 0; p < P; ++p) {
            const float* r = w.pointers[static_cast<std::size_t>(p)];
            float m = -1.0f;
            const int from = q0 + lags.lowest[static_cast<std::size_t>(p)], to = q0 + len + lags.highest[static_cast<std::size_t>(p)];
            for (int i = from; i < to; ++i) m = r[i] > m ? r[i] : m;
            bound += m;
            if (w.counted) {
                const float* v = w.valid[static_cast<std::size_t>(p)];
                fewest -= std::any_of(v + from, v + to, [](float x) { return x == 0.0f; });
            }
        }
        // Fewer pairs divide the sum where some do not count.
        const double scale = bound > 0.0 && fewest < P ? 1.0 / std::max(fewest, 1) : weight;
        if (bound * scale + rounding <= threshold) continue;
        for (int n = 0; n < nodes; ++n) {
            for (int p = 0; p < P; ++p) at[static_cast<std::size_t>(p)] = lags.first[static_cast<std::size_t>(n) * P + p] + q0;
            Stack_Pass(w, at.data(), len, buf.data(), counts);
            bool over = false;
            for (int q = 0; q < len; ++q) over |= buf[static_cast<std::size_t>(q)] > threshold;
            w.hit[static_cast<std::size_t>(b) * nodes + n] = over;
        }
    }
}

void Chunk_Scanner::Coarse_Peaks(const Chunk_Span& span, std::span<Template_Pass> batch)
{
    const int nodes = static_cast<int>(coarse_.size());
    const int count = span.row_count;
    const int blocks = Stack_Blocks(span);

    // Pass 2: the full row of every node that crosses, and its peaks.
    std::vector<std::pair<int, int>> rows;  // (template in batch, index into crossing)
    for (std::size_t i = 0; i < batch.size(); ++i) {
        Template_Pass& w = batch[i];
        for (int n = 0; n < nodes; ++n) {
            bool any = false;
            for (int b = 0; b < blocks && !any; ++b) any = w.hit[static_cast<std::size_t>(b) * nodes + n] != 0;
            if (any) w.crossing.push_back(n);
        }
        w.peaks.resize(w.crossing.size());
        for (std::size_t k = 0; k < w.crossing.size(); ++k) rows.emplace_back(static_cast<int>(i), static_cast<int>(k));
    }
    Scan_For_Each(static_cast<int>(rows.size()), 1, [&](int item) {
        Template_Pass& w = batch[static_cast<std::size_t>(rows[static_cast<std::size_t>(item)].first)];
        const int k = rows[static_cast<std::size_t>(item)].second, P = w.pairs;
        const int n = w.crossing[static_cast<std::size_t>(k)];
        std::vector<float> stack(static_cast<std::size_t>(count)), counts;
        Stack_Pass(w, coarse_lags_[static_cast<std::size_t>(w.t)].first.data() + static_cast<std::size_t>(n) * P, count,
                   stack.data(), counts);
        Find_Stack_Peaks(stack.data(), count, Detection_Threshold(s_, templates_[static_cast<std::size_t>(w.t)].stations),
                         s_.SNRmi, plan_.k1, plan_.k2, w.peaks[static_cast<std::size_t>(k)]);
    });
}

// The peaks of the crossing nodes in node order, filed in the event table.
void Chunk_Scanner::Coarse_Replay(const Template_Pass& w, const Chunk_Span& span, double tc, Scan_Listener* listener,
                                  std::vector<int>& appended)
{
    for (std::size_t k = 0; k < w.crossing.size(); ++k) {
        const int n = w.crossing[k];
        for (const Stack_Peak& pk : w.peaks[k]) {
            const int origin = span.row_first + pk.position;
            if (origin < span.own_first || origin >= span.own_end) continue;
            // Fill is not data: the stations left there decide, as if the
            // others had no files.
            if (w.counted && !Stands_On_Recorded(templates_[static_cast<std::size_t>(w.t)], channels_,
                                                 static_cast<long long>(span.start) + origin,
                                                 coarse_[static_cast<std::size_t>(n)], s_, pk.value))
                continue;
            DetectedEvent cand;
            Fill_Event(cand, w.t, span, origin, coarse_[static_cast<std::size_t>(n)], pk.value, pk.snr1, pk.snr2, tc);
            const std::size_t before = events_.size();
            bool changed = false;
            const int idx = Record_Detection(events_, cand, &changed, &origins_, origin, s_.delta);
            const std::size_t i = static_cast<std::size_t>(idx);
            if (events_.size() > before) {
                origins_.push_back(origin);
                fresh_.push_back(1);
                appended.push_back(idx);
            } else if (changed) {
                origins_[i] = origin;
                fresh_[i] = 1;
                // A detection of the chunk before that this template's peaks
                // beat is refined as if they had been filed together.
                if (i < carried_template_.size() && carried_template_[i] == w.t &&
                    std::find(appended.begin(), appended.end(), idx) == appended.end())
                    appended.push_back(idx);
            }
            if (changed && listener) listener->Potential(events_[static_cast<std::size_t>(idx)], static_cast<int>(events_.size()));
        }
    }
}

const Fine_Shifts& Chunk_Scanner::Shifts_Of(int t)
{
    Fine_Shifts& f = fine_shifts_[static_cast<std::size_t>(t)];
    if (f.nodes > 0) return f;
    const double bytes = static_cast<double>(fine_.size() * templates_[static_cast<std::size_t>(t)].channels.size() * sizeof(int));
    if (shift_bytes_ + bytes > kShift_Budget) {
        for (Fine_Shifts& other : fine_shifts_) other = Fine_Shifts{};
        shift_bytes_ = 0.0;
    }
    Build_Fine_Shifts(templates_[static_cast<std::size_t>(t)], fine_, s_.delta, plan_.shift_lo, f);
    shift_bytes_ += bytes;
    return f;
}

void Chunk_Scanner::Refine(const Template_Pass& w, const Chunk_Span& span, double tc, int record, Scan_Listener* listener)
{
    const int P = w.pairs;
    const int k1 = plan_.k1, k2 = plan_.k2;
    const int q0 = origins_[static_cast<std::size_t>(record)] - span.row_first;
    const int lo = std::max(0, q0 - k1), hi = std::min(span.row_count, q0 + k1 + 1);
    if (hi <= lo || fine_.empty() || P == 0) return;
    const Fine_Shifts& shifts = Shifts_Of(w.t);
    std::vector<Refine_Step> steps;
    Refine_Peak(w.pointers.data(), shifts, lo, hi, events_[static_cast<std::size_t>(record)].fCC, threads_, steps,
                w.counted ? w.valid.data() : nullptr);

    // A node that beats the record takes its peak time too (an off-node
    // event's coarse peak lies away from its origin) and ratios from that
    // node's own stack.
    std::vector<int> at(static_cast<std::size_t>(P));
    std::vector<float> seg, counts;
    for (const Refine_Step& step : steps) {
        DetectedEvent& e = events_[static_cast<std::size_t>(record)];
        const int q = step.position;
        const int a = std::max(0, q - k2 - k1), b = std::min(span.row_count, q + k2 + k1 + 1);
        for (int p = 0; p < P; ++p) at[static_cast<std::size_t>(p)] = shifts.First(step.node, p) + a;
        seg.resize(static_cast<std::size_t>(b - a));
        Stack_Pass(w, at.data(), b - a, seg.data(), counts);
        float snr1, snr2;
        Stack_SNR(seg.data(), b - a, q - a, k1, k2, s_.SNRmi, snr1, snr2);
        const int origin = span.row_first + q;
        Fill_Event(e, w.t, span, origin, fine_[static_cast<std::size_t>(step.node)], step.value, snr1, snr2, tc);
        origins_[static_cast<std::size_t>(record)] = origin;
        if (listener) listener->Refined(e, static_cast<int>(events_.size()));
    }
}

void Chunk_Scanner::Measure(int t, const Chunk_Span& span, int record)
{
    const long long origin = static_cast<long long>(span.start) + origins_[static_cast<std::size_t>(record)];
    Measure_Magnitude(templates_[static_cast<std::size_t>(t)], channels_, origin, plan_.window, s_.delta,
                      events_[static_cast<std::size_t>(record)]);
}

void Chunk_Scanner::Compute(const Scan_Unit& u, Slot& slot)
{
    auto clock = std::chrono::steady_clock::now();
    slot.span = Chunk_At(plan_, u.chunk);
    Channel_Spectra(slot);
    slot.used = 0;
    for (int t = u.first; t < u.end; ++t) {
        const Scan_Template& tp = templates_[static_cast<std::size_t>(t)];
        if (!Template_Scannable(tp)) continue;
        Template_Pass& w = slot.batch[slot.used++];
        w.t = t;
        w.pairs = static_cast<int>(tp.channels.size());
        w.rows.resize(static_cast<std::size_t>(w.pairs));
    }
    const std::span<Template_Pass> batch(slot.batch.data(), slot.used);
    const int blocks = Stack_Blocks(slot.span);
    for (Template_Pass& w : batch) Clear_Coarse(slot.span, w);
    double first_pass = 0.0;
    if (batch.size() * slots_.size() >= static_cast<std::size_t>(threads_)) {
        // Enough templates for every thread: one task per template correlates
        // its pairs and then runs its first coarse pass, so the rows are
        // stacked on the core that wrote them.
        const auto tasks = std::chrono::steady_clock::now();
        Scan_For_Each(static_cast<int>(batch.size()), 1, [&](int i) {
            Template_Pass& w = batch[static_cast<std::size_t>(i)];
            const auto start = std::chrono::steady_clock::now();
            for (int p = 0; p < w.pairs; ++p) Correlate_Pair(slot, w, p);
            Point_Rows(slot, w);
            w.correlation_seconds = Seconds_Since(start);
            const auto correlated = std::chrono::steady_clock::now();
            Crossing_Blocks(slot.span, w, 0, blocks);
            w.coarse_seconds = Seconds_Since(correlated);
        });
        // The tasks' time is split between the two stages in their proportion.
        double correlating = 0.0, coarse = 0.0;
        for (const Template_Pass& w : batch) {
            correlating += w.correlation_seconds;
            coarse += w.coarse_seconds;
        }
        first_pass = coarse > 0.0 ? Seconds_Since(tasks) * coarse / (correlating + coarse) : 0.0;
        slot.correlation_seconds = Seconds_Since(clock) - first_pass;
    } else {
        std::vector<std::pair<int, int>> pairs;
        for (std::size_t i = 0; i < batch.size(); ++i)
            for (int p = 0; p < batch[i].pairs; ++p) pairs.emplace_back(static_cast<int>(i), p);
        Scan_For_Each(static_cast<int>(pairs.size()), 1, [&](int i) {
            Correlate_Pair(slot, batch[static_cast<std::size_t>(pairs[static_cast<std::size_t>(i)].first)],
                           pairs[static_cast<std::size_t>(i)].second);
        });
        for (Template_Pass& w : batch) Point_Rows(slot, w);
        slot.correlation_seconds = Seconds_Since(clock);
        const auto passing = std::chrono::steady_clock::now();
        Scan_For_Each(static_cast<int>(batch.size()) * blocks, 1, [&](int item) {
            Crossing_Blocks(slot.span, batch[static_cast<std::size_t>(item / blocks)], item % blocks, item % blocks + 1);
        });
        first_pass = Seconds_Since(passing);
    }
    clock = std::chrono::steady_clock::now();
    Coarse_Peaks(slot.span, batch);
    slot.detection_seconds = first_pass + Seconds_Since(clock);
}

bool Chunk_Scanner::Replay(const Scan_Unit& u, Slot& slot, double t0, Scan_Listener* listener,
                           std::vector<DetectedEvent>& detections, Scan_Stats& stats)
{
    const auto clock = std::chrono::steady_clock::now();
    const Chunk_Span& span = slot.span;
    const double tc = t0 + span.start * s_.delta / 86400.0;
    if (u.chunk_start && u.chunk == 0) {
        events_.clear();
        origins_.clear();
        fresh_.clear();
        carried_template_.clear();
    }
    std::size_t b = 0;
    for (int t = u.first; t < u.end; ++t) {
        if (b == slot.used || slot.batch[b].t != t) {
            if (listener) listener->Template_Skipped(t);
            continue;
        }
        const Template_Pass& w = slot.batch[b++];
        stats.traces += w.pairs;
        if (listener) listener->Correlated(t, span, w.pointers.data());
        std::vector<int> appended;
        Coarse_Replay(w, span, tc, listener, appended);
        for (int r : appended) Refine(w, span, tc, r, listener);
        // Detections filed or changed in this chunk get their magnitude,
        // when the window keeps them.
        for (int r = 0; r < static_cast<int>(events_.size()); ++r) {
            const std::size_t i = static_cast<std::size_t>(r);
            if (events_[i].nTemplate != t || !fresh_[i] || !May_Own(span, r)) continue;
            Measure(t, span, r);
            if (listener) listener->Final(events_[i], static_cast<int>(events_.size()));
        }
        if (listener) listener->Template_Done(t, w.pairs);
    }
    bool go_on = true;
    if (u.chunk_end) go_on = Hand_On(u, span, tc, Merge_Across_Templates(events_, &origins_, s_.delta), listener, detections);
    stats.correlation_seconds += slot.correlation_seconds;
    stats.detection_seconds += slot.detection_seconds + Seconds_Since(clock);
    return go_on;
}

bool Chunk_Scanner::Hand_On(const Scan_Unit& u, const Chunk_Span& span, double tc, int removed,
                            Scan_Listener* listener, std::vector<DetectedEvent>& detections)
{
    // Peaks of the next chunk lie at its own origins or later; refined, a
    // detection moves up to a second. Those within the merge distance of
    // that, and a sample more, may merge with them.
    const bool last = u.chunk == plan_.chunks - 1;
    const int wait_from = span.own_end - Samples_In(kMerge_Seconds + 1.0, s_.delta) - 1;
    std::vector<DetectedEvent> done, waiting;
    std::vector<int> waiting_origins;
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const DetectedEvent& e = events_[i];
        if (e.nTemplate != -1 && !last && origins_[i] >= wait_from) {
            waiting.push_back(e);
            waiting_origins.push_back(origins_[i]);
        } else if (e.nTemplate != -1 && !Owned(span, static_cast<int>(i))) {
            if (!listener) continue;
            if (Owner_Of(span, static_cast<int>(i)) == Owner::kept_before)
                listener->Kept_Before(e);
            else
                listener->Not_Owned(e);
        } else {
            done.push_back(e);
            if (e.nTemplate != -1) detections.push_back(e);
        }
    }
    // They wait in the next chunk's table, its times counted from its start.
    events_ = std::move(waiting);
    origins_ = std::move(waiting_origins);
    fresh_.assign(events_.size(), 0);
    carried_template_.clear();
    for (std::size_t i = 0; i < events_.size(); ++i) {
        origins_[i] -= plan_.step;
        events_[i].fTime = static_cast<float>(origins_[i] * s_.delta);
        carried_template_.push_back(events_[i].nTemplate);
    }
    return !listener || listener->Chunk_Done(span, tc, done, removed);
}

void Chunk_Scanner::Run(double t0, Scan_Listener* listener, std::vector<DetectedEvent>& detections, Scan_Stats& stats)
{
    // Units in chunk order, each chunk's templates in batches.
    std::vector<Scan_Unit> units;
    const int T = static_cast<int>(templates_.size());
    for (int k = 0; k < plan_.chunks; ++k) {
        const std::size_t first_unit = units.size();
        int t = 0;
        do {
            Scan_Unit u;
            u.chunk = k;
            u.first = t;
            std::size_t scanned = 0;
            while (t < T && scanned < batch_capacity_) scanned += Template_Scannable(templates_[static_cast<std::size_t>(t++)]);
            u.end = t;
            units.push_back(u);
        } while (t < T);
        units[first_unit].chunk_start = true;
        units.back().chunk_end = true;
    }

    // A unit's computation waits for the replay that last used its slot; its
    // replay waits for the computation and for the replay before it. Tasks
    // reach what they share through `run` only.
    struct Shared_Run {
        Chunk_Scanner* scanner = nullptr;
        double t0 = 0.0;
        Scan_Listener* listener = nullptr;
        std::vector<DetectedEvent>* detections = nullptr;
        Scan_Stats* stats = nullptr;
        std::atomic<bool> stop{false};
        std::exception_ptr failure;
        void Guarded(const std::function<void()>& work)
        {
            if (stop.load()) return;
            try {
                work();
            } catch (...) {
#pragma omp critical(window_scan_failure)
                if (!failure) failure = std::current_exception();
                stop.store(true);
            }
        }
    } shared_run;
    shared_run.scanner = this;
    shared_run.t0 = t0;
    shared_run.listener = listener;
    shared_run.detections = &detections;
    shared_run.stats = &stats;
    Shared_Run* run = &shared_run;
    char slot_token[kSlots] = {};
    char table_token = 0;
    static_cast<void>(slot_token);  // used in the clauses only, which GCC does not count
    static_cast<void>(table_token);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::size_t k = i % slots_.size();
        Slot* slot = &slots_[k];
        const Scan_Unit* u = &units[i];
#pragma omp task default(none) shared(slot_token) depend(inout : slot_token[k]) firstprivate(run, slot, u)
        run->Guarded([=] { run->scanner->Compute(*u, *slot); });
#pragma omp task default(none) shared(slot_token, table_token) depend(inout : slot_token[k], table_token) \
    firstprivate(run, slot, u)
        run->Guarded([=] {
            if (!run->scanner->Replay(*u, *slot, run->t0, run->listener, *run->detections, *run->stats)) run->stop.store(true);
        });
    }
#pragma omp taskwait
    if (shared_run.failure) std::rethrow_exception(shared_run.failure);
}

// Origins kept on each side of the owned ones, for the noise windows and
// the refinement around a peak.
int Margin_Samples(double delta) { return Samples_In(2.0, delta) + 3 * Samples_In(1.0, delta); }

int Round_Up_Power_Of_Two(long long n)
{
    long long p = 4;
    while (p < n && p < kMax_Chunk * 2LL) p *= 2;
    return static_cast<int>(std::min<long long>(p, kMax_Chunk * 2LL));
}

}  // namespace

bool Plan_Chunks(const Scan_Settings& settings, const std::vector<Scan_Template>& templates,
                 const std::vector<Continuous_Channel>& channels, Chunk_Plan& plan, std::string* error)
{
    plan = Chunk_Plan{};
    if (!Check_Scan_Inputs(settings, templates, channels, error)) return false;
    const int F = settings.window;

    plan.window = F;
    plan.k1 = Samples_In(1.0, settings.delta);
    plan.k2 = Samples_In(2.0, settings.delta);
    plan.margin = Margin_Samples(settings.delta);
    for (const Continuous_Channel& c : channels) plan.total = std::max(plan.total, c.count);
    Shift_Range(templates, settings, plan.shift_lo, plan.shift_hi);
    if (plan.shift_lo > plan.shift_hi) return true;  // nothing paired
    const long long span = static_cast<long long>(plan.shift_hi) - plan.shift_lo;
    if (span > kMax_Chunk) return Scan_Fail(error, "travel-time shifts span more than a chunk can hold");

    long long N = Round_Up_Power_Of_Two(std::max<long long>(settings.chunk_length, F));
    N = std::min<long long>(N, Round_Up_Power_Of_Two(std::max(plan.total, F)));
    auto step_of = [&](long long n) { return n - F + 1 - span - 2LL * plan.margin; };
    while (N < plan.total && step_of(N) < N / 4) N *= 2;
    if (N > kMax_Chunk) return Scan_Fail(error, "chunk length beyond 2^26 samples");
    plan.length = static_cast<int>(N);
    plan.step = static_cast<int>(std::max<long long>(step_of(N), 0));
    plan.origin_lo = -plan.shift_lo;
    plan.origin_hi = static_cast<int>(static_cast<long long>(plan.total) - F + 1 - plan.shift_hi);
    plan.own_lo = std::max(plan.origin_lo, settings.own_first);
    plan.own_hi = std::min(plan.origin_hi, settings.own_end);
    if (plan.own_hi <= plan.own_lo) return true;
    const long long decide = Decision_Margin_Samples(settings.delta);
    plan.peaks_lo = static_cast<int>(std::max<long long>(plan.origin_lo, settings.own_first - decide));
    plan.peaks_hi = static_cast<int>(std::min<long long>(plan.origin_hi, settings.own_end + decide));
    // Without a step (the template window, shifts and margins fill the
    // chunk) the chunk holds all the data: one chunk.
    int k = 0;
    while (plan.step > 0 && static_cast<long long>(k) * plan.step + N - plan.margin < plan.total) ++k;
    // Chunks after the one whose origins reach peaks_hi file no peak.
    const long long own_reach = N - F + 1 - plan.shift_hi - plan.margin;  // end of chunk 0's origins when not last
    if (plan.step > 0 && plan.peaks_hi > own_reach) {
        const long long needed = (plan.peaks_hi - own_reach + plan.step - 1) / plan.step;
        k = static_cast<int>(std::min<long long>(k, needed));
    } else if (plan.peaks_hi <= own_reach) {
        k = 0;
    }
    plan.chunks = k + 1;
    // Where data lie past the origins filed (a window's reach into the next
    // hour), the chunks before the last read none of them if the last can
    // take them all: a loud event there would make every quiet lag of a
    // whole chunk need a direct sum (Chunk_Correlator::Correlate).
    if (k >= 2 && plan.peaks_hi < plan.origin_hi) {
        const long long step = std::min<long long>(plan.step, (plan.peaks_hi - N) / (k - 1));
        if (step > 0 && plan.total - k * step <= N) plan.step = static_cast<int>(step);
    }
    const long long tail = static_cast<long long>(plan.total) - static_cast<long long>(k) * plan.step;
    plan.tail_length = std::min(plan.length, Round_Up_Power_Of_Two(std::max<long long>(tail, F)));
    return true;
}

int Decision_Margin_Samples(double delta) { return Samples_In(2.0 * kMerge_Seconds, delta); }

long long Origin_Reach(const Scan_Settings& settings, const std::vector<Scan_Template>& templates)
{
    int lo = 0, hi = 0;
    Shift_Range(templates, settings, lo, hi);
    if (lo > hi) return 0;
    return std::max(0LL, static_cast<long long>(hi) + settings.window + Margin_Samples(settings.delta) +
                             Decision_Margin_Samples(settings.delta));
}

long long Origin_Lead(const Scan_Settings& settings, const std::vector<Scan_Template>& templates)
{
    int lo = 0, hi = 0;
    Shift_Range(templates, settings, lo, hi);
    if (lo > hi) return 0;
    return std::max(0LL, static_cast<long long>(Margin_Samples(settings.delta)) +
                             Decision_Margin_Samples(settings.delta) - lo);
}

Chunk_Span Chunk_At(const Chunk_Plan& plan, int k)
{
    Chunk_Span c;
    c.start = k * plan.step;
    const int F = plan.window;
    c.lags = std::max(0, std::min(plan.length, plan.total - c.start) - F + 1);
    c.row_first = -plan.shift_lo;
    c.row_count = std::max(0, c.lags - (plan.shift_hi - plan.shift_lo));
    const bool last = k == plan.chunks - 1;
    c.own_first = k == 0 ? c.row_first : c.row_first + plan.margin;
    // Up to where the next chunk's own begin.
    c.own_end = last ? c.row_first + c.row_count : plan.step + c.row_first + plan.margin;
    c.own_first = std::max(c.own_first, plan.peaks_lo - c.start);
    c.own_end = std::min(c.own_end, plan.peaks_hi - c.start);
    c.own_end = std::max(c.own_end, c.own_first);
    c.transform = last ? plan.tail_length : plan.length;
    return c;
}

void Stack_Offset(const Scan_Template& t, const float* const* rows, const Chunk_Plan& plan, const Chunk_Span& span,
                  const Grid_Offset& offset, double delta, float* stack)
{
    const int P = static_cast<int>(t.channels.size());
    if (P == 0 || span.row_count <= 0) return;
    std::vector<int> first(static_cast<std::size_t>(P));
    for (int p = 0; p < P; ++p)
        first[static_cast<std::size_t>(p)] = Travel_Shift(t.channels[static_cast<std::size_t>(p)], offset, delta) - plan.shift_lo;
    Stack_Rows(rows, first.data(), P, span.row_count, 1.0f / static_cast<float>(P), stack);
}

bool Scan_Window_Kernel(const Scan_Settings& settings, const std::vector<Scan_Template>& templates,
                        const std::vector<Continuous_Channel>& channels, double t0, Scan_Listener* listener,
                        std::vector<DetectedEvent>& detections, std::string* error, Scan_Stats* stats)
{
    Chunk_Plan plan;
    if (!Plan_Chunks(settings, templates, channels, plan, error)) return false;
    if (plan.chunks == 0) return true;
    Chunk_Scanner scanner(settings, templates, channels, plan, Kept_Buffers().Take());
    if (!scanner.Prepare(error)) return false;
    Scan_Stats local;
    try {
        Scan_Team(scanner.Threads(), [&] {
            scanner.Template_Spectra();
            scanner.Run(t0, listener, detections, local);
        });
    } catch (const std::bad_alloc&) {
        return Scan_Fail(error, "not enough memory for the scan");
    }
    local.recomputed_lags = scanner.Recomputed();
    if (stats) *stats = local;
    Kept_Buffers().Give_Back(scanner.Release());
    return true;
}

bool Check_Scan_Inputs(const Scan_Settings& s, const std::vector<Scan_Template>& templates,
                       const std::vector<Continuous_Channel>& channels, std::string* error)
{
    const int F = s.window;
    if (F < 1) return Scan_Fail(error, "template window below one sample");
    if (!(s.delta > 0.0) || !std::isfinite(s.delta)) return Scan_Fail(error, "sample interval not positive");
    if (s.Grid_num_H < 1 || s.Grid_num_V < 1) return Scan_Fail(error, "grid count below 1");
    if (!(s.R_H >= 0.0f) || !(s.R_V >= 0.0f) || !std::isfinite(s.R_H) || !std::isfinite(s.R_V))
        return Scan_Fail(error, "grid half-width not a finite value of 0 or more");
    for (const Scan_Template& t : templates)
        for (const Template_Channel& c : t.channels) {
            if (static_cast<int>(c.window.size()) != F) return Scan_Fail(error, "template window not of F samples");
            if (c.continuous < 0 || c.continuous >= static_cast<int>(channels.size()))
                return Scan_Fail(error, "template channel paired with no continuous channel");
            if (!std::isfinite(c.window_start) || !std::isfinite(c.dtdr) || !std::isfinite(c.dtdz) ||
                !std::isfinite(c.azimuth))
                return Scan_Fail(error, "template channel with a time or slowness that is not a number");
        }
    for (const Continuous_Channel& c : channels)
        if (c.count < 0 || (c.count > 0 && !c.samples)) return Scan_Fail(error, "continuous channel without samples");
    return true;
}
