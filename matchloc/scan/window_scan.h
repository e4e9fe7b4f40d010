// The kernel of a window scan: chunking, correlation traces, coarse-grid
// stacking with detection, refinement, magnitudes and the cross-template
// merge, over plain records and without I/O. The job reports through a
// Scan_Listener (log lines, catalogue).
//
// Chunks: every chunk correlates N samples at its N − F + 1 lags. A stack
// position is an origin; origin j reads lag j + Travel_Shift of each pair, so a
// chunk's stack row holds exactly the origins every trace covers at every grid
// node. Consecutive chunks overlap so that each origin of the window that the
// data cover completely is owned by exactly one chunk, with a margin on both
// sides of the owned origins for the noise windows and the refinement; only
// peaks at owned origins are filed in the chunk's event table. The table
// goes on from chunk to chunk: detections within the merge distance of a
// chunk's end wait in it, so peaks of the next chunk merge with them as
// with any detection of their own chunk.
//
// Windows of a run share the origins of the range: a window owns the
// origins [own_first, own_end) of its settings. It files the peaks of a
// margin beyond them too (Decision_Margin_Samples), merges and refines as
// everywhere, and keeps the detections whose final origin it owns. Its
// neighbour, which reads the same data around their border, finds the same
// detections there and keeps the others, so an event is kept once wherever
// its peaks and its refined origin fall.
#pragma once

#include <string>
#include <vector>

#include "matchloc/scan/offset_grid.h"
#include "matchloc/scan/scan_types.h"

// Chunk layout of one window.
struct Chunk_Plan {
    int length = 0;        // N, samples correlated per chunk (power of two)
    int window = 0;        // F
    int k1 = 0, k2 = 0;    // one and two seconds in samples
    int shift_lo = 0;      // extremes of Travel_Shift over templates and grids
    int shift_hi = 0;
    int margin = 0;        // origins kept on each side of the owned ones
    int step = 0;          // chunk start k = k·step
    int total = 0;         // samples of the longest continuous channel
    int origin_lo = 0;     // origins covered completely, samples from the
    int origin_hi = 0;     // window start: [origin_lo, origin_hi)
    int own_lo = 0;        // those of them the scan owns (Scan_Settings
    int own_hi = 0;        // own_first, own_end): [own_lo, own_hi); detections
                           // whose final origin lies there are kept
    int peaks_lo = 0;      // covered origins whose peaks are filed: the owned
    int peaks_hi = 0;      // ones and the decision margin on both sides
    int chunks = 0;
    int tail_length = 0;   // transform length of the last chunk: the power of two
                           // that holds its samples, at most `length`
};

// One chunk: origins are samples from the chunk start.
struct Chunk_Span {
    int start = 0;         // first continuous sample
    int lags = 0;          // valid lags (0..lags−1)
    int row_first = 0;     // origin of stack position 0 (−shift_lo)
    int row_count = 0;     // stack positions
    int own_first = 0;     // origins whose peaks the chunk files [own_first, own_end)
    int own_end = 0;
    int transform = 0;     // transform length (FFT path): plan length, or the tail's
};

// Lays out the chunks. The chunk length starts from settings.chunk_length
// rounded up to a power of two, is cut to the data (the smallest power of two
// holding `total` samples) and doubled while the owned part of a chunk would
// be below a quarter of it. Chunks cover the origins whose peaks are filed
// only (the owned ones and the decision margin); the last one, which often
// holds only a few samples, is transformed at the smallest power of two that
// holds them. Returns
// false with *error set when the settings cannot be scanned (F < 1, delta not
// positive, grid counts below 1, a template window not of F samples, a
// channel index out of range, or a chunk beyond 2^26 samples). A window too
// short for any complete origin, or owning none it covers, gives true with
// no chunks.
bool Plan_Chunks(const Scan_Settings& settings, const std::vector<Scan_Template>& templates,
                 const std::vector<Continuous_Channel>& channels, Chunk_Plan& plan, std::string* error);

// Origins filed beyond a window's own on each side, in samples: twice the
// merge distance, so the detections near a border and those they merge with
// come out of both windows alike. settings.delta must be positive.
int Decision_Margin_Samples(double delta);

// Samples from an origin on that scanning it reads when it is scanned as
// any origin inside a window is: the decision margin, then its template
// windows at the largest travel-time shift over both grids and the margin of
// origins kept past it for the noise windows and the refinement. A window
// that owns the origins up to some instant reads this much past it. 0 when
// no template has a channel. settings.delta must be positive.
long long Origin_Reach(const Scan_Settings& settings, const std::vector<Scan_Template>& templates);
// The same before an origin: samples before the first origin a window owns
// that its scan reads (the decision margin and the noise windows before it,
// less the smallest travel-time shift), at least 0.
long long Origin_Lead(const Scan_Settings& settings, const std::vector<Scan_Template>& templates);

// Chunk k of the plan (0 <= k < chunks).
Chunk_Span Chunk_At(const Chunk_Plan& plan, int k);

// Receives what the job logs and writes. Records passed in are those of the
// chunk's table; `records` is the number of records in use.
class Scan_Listener {
public:
    virtual ~Scan_Listener() = default;
    virtual void Template_Skipped(int /*template_index*/) {}
    // The template's correlation traces in this chunk, rows[p] for pair p with
    // span.lags values each; they stay valid until Template_Done (for the
    // mean-correlation and stack files, see Stack_Offset).
    virtual void Correlated(int /*template_index*/, const Chunk_Span& /*span*/, const float* const* /*rows*/) {}
    virtual void Potential(const DetectedEvent& /*event*/, int /*records*/) {}
    virtual void Refined(const DetectedEvent& /*event*/, int /*records*/) {}
    virtual void Final(const DetectedEvent& /*event*/, int /*records*/) {}
    // A detection whose final origin lies outside the window's own origins:
    // its neighbour keeps it.
    virtual void Not_Owned(const DetectedEvent& /*event*/) {}
    // One within the merge distance of a detection the window before kept
    // (Scan_Settings::kept_before): that event, catalogued there.
    virtual void Kept_Before(const DetectedEvent& /*event*/) {}
    virtual void Template_Done(int /*template_index*/, int /*pairs*/) {}
    // After the cross-template merge (removed records have nTemplate −1):
    // the chunk's records to write, those waiting for the next chunk and
    // those not owned left out; their fTime counts from this chunk's start.
    // tc is the chunk start as a Julian date. Returning false ends the scan.
    virtual bool Chunk_Done(const Chunk_Span& /*span*/, double /*tc*/, const std::vector<DetectedEvent>& /*events*/,
                            int /*removed*/)
    {
        return true;
    }
};

// The stack row of a template's traces at one offset, as the scan stacks
// it: stack[q] (q = 0..span.row_count−1) for the origin span.row_first + q.
// Where a channel holds fill in the chunk its trace is 0 there, and this
// divides by every pair where the scan divides by those counted.
void Stack_Offset(const Scan_Template& t, const float* const* rows, const Chunk_Plan& plan, const Chunk_Span& span,
                  const Grid_Offset& offset, double delta, float* stack);

// Time spent, for benchmarks. With several threads the chunks' stages
// overlap and these add up the time of each.
struct Scan_Stats {
    double correlation_seconds = 0.0;  // spectra, energies and correlation traces
    double detection_seconds = 0.0;    // stacking, detection, refinement, magnitudes, merge
    long long traces = 0;              // correlation traces computed
    long long recomputed_lags = 0;     // lags summed directly after the transform
};

// Scans the window: t0 is the Julian date of sample 0 of the channels. The
// surviving detections of every chunk are appended to `detections` in chunk
// and table order. Returns false with *error set when Plan_Chunks refuses or
// memory is short; true otherwise (also when the listener ends the scan).
bool Scan_Window_Kernel(const Scan_Settings& settings, const std::vector<Scan_Template>& templates,
                        const std::vector<Continuous_Channel>& channels, double t0, Scan_Listener* listener,
                        std::vector<DetectedEvent>& detections, std::string* error, Scan_Stats* stats = nullptr);
