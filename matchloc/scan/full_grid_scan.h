// The kernel of a full-grid scan: one pass over the whole data set, plain
// time-domain correlation, one grid of trial offsets at the fine steps (the
// centre included) and no refinement; over plain records and without I/O.
//
// A stack position is an origin: origin j reads lag j + Travel_Shift of each
// pair, so the stack of the true offset peaks at the true origin. Only origins
// that every pair covers at every node are stacked. Fill is not data, as in
// the window scan: where a pair's window lies on unrecorded samples it adds
// nothing to the stack nor to the pairs that divide it, a detection there
// stands on the stations left, and its nPairs counts the pairs recorded.
//
// Speed without changing results: nodes whose shift vectors (one integer
// shift per pair) equal an earlier node's have the same stack, so each
// distinct vector is stacked once; a first pass over cache-sized blocks of
// positions finds which vectors cross the threshold at all (a block whose
// per-pair maxima cannot reach it is passed over); only those are stacked
// over the whole row and searched. Templates are processed by several threads
// at once and their candidates are replayed into the event table in template
// and node order, so the table is the same for any thread count.
#pragma once

#include <string>
#include <vector>

#include "matchloc/scan/offset_grid.h"
#include "matchloc/scan/scan_types.h"

// Every node of the full grid: ix·R_H/Grid_num_H, iy likewise,
// iz·R_V/Grid_num_V, ix and iy in −Grid_num_H..Grid_num_H, iz in
// −Grid_num_V..Grid_num_V, ix outermost, iz innermost, the centre included.
// Empty when a count is below 1.
std::vector<Grid_Offset> Full_Grid(float R_H, float R_V, int Grid_num_H, int Grid_num_V);

// Nodes grouped by their shift vectors: group g has the shifts
// shifts[g·pairs .. g·pairs + pairs − 1] (Travel_Shift of each pair) and was
// first met at node first_node[g]; node n belongs to group_of[n]. Groups are
// numbered in the order of their first nodes.
struct Shift_Groups {
    int pairs = 0;
    std::vector<int> group_of;
    std::vector<int> first_node;
    std::vector<int> shifts;
    int lowest = 0;   // smallest and largest shift over all groups and pairs
    int highest = 0;  // (lowest > highest when there is no pair or node)
    int Count() const { return static_cast<int>(first_node.size()); }
};
Shift_Groups Group_By_Shift(const Scan_Template& t, const std::vector<Grid_Offset>& nodes, double delta);

// One accepted peak of a stack row: position, value and signal-to-noise ratios.
// Threshold crossings of stack[0..count−1] as the full-grid scan reads them: a
// value above `threshold` climbs while the next value is not lower; a climb
// that reaches the last position ends the search. fSNR1 is the value over the
// mean |level| from k1 + kh to kh positions before (99.99 when that window
// starts before the row), fSNR2 over kh to k1 + kh after (99.99 when that
// window passes the row's end); a zero level gives 0. A peak whose ratios both
// reach snr_min is appended to `out` and the rest of its crossing is skipped;
// otherwise the search goes on at the next position.
void Find_Full_Grid_Peaks(const float* stack, int count, float threshold, float snr_min, int k1, int kh,
                          std::vector<Stack_Peak>& out);

// Ratio given when a noise window lies outside the row.
inline constexpr float FULL_GRID_SNR_UNJUDGED = 99.99f;

// What the kernel reports while it replays a template's results, in order:
// Correlated, Potential for each record changed, Final for each record of the
// template after its magnitude, Template_Done. Skipped templates report only
// Template_Skipped.
class Full_Grid_Listener {
public:
    virtual ~Full_Grid_Listener() = default;
    virtual void Template_Skipped(int /*template_index*/) {}
    // rows[p] holds `lags` correlation values of pair p (lag i aligns the
    // template window with continuous sample i); valid until Template_Done.
    virtual void Correlated(int /*template_index*/, const float* const* /*rows*/, int /*lags*/) {}
    virtual void Potential(const DetectedEvent& /*event*/, int /*records*/) {}
    virtual void Final(const DetectedEvent& /*event*/, int /*records*/) {}
    virtual void Template_Done(int /*template_index*/, int /*pairs*/) {}
};

// The stack of a template's correlation rows (`lags` values each) at one
// offset: stack[q] for origin first_origin + q, q = 0..count−1; positions whose
// lag lies outside a row take 0 for that pair. Where a channel holds fill its
// row is 0 there, and this divides by every pair where the scan divides by
// those counted.
void Full_Grid_Stack(const Scan_Template& t, const float* const* rows, int lags, const Grid_Offset& offset,
                     double delta, int first_origin, int count, float* stack);

// Work done, for benchmarks.
struct Full_Grid_Stats {
    double correlation_seconds = 0.0;
    double stacking_seconds = 0.0;    // both passes, detection and replay
    long long nodes = 0;              // grid nodes over all scanned templates
    long long distinct_nodes = 0;     // distinct shift vectors among them
    long long node_samples = 0;       // Σ nodes · stack positions
    long long stacked_rows = 0;       // vectors that cross, stacked around their crossings
    long long stacked_positions = 0;  // Σ positions summed over both passes (each P additions)
};

// Scans the data set: t0 is the Julian date of sample 0 of the channels.
// `events` receives the table of the call (records with nTemplate −1 were
// removed by the cross-template merge, whose count goes to *removed); fTime
// is the origin in s from sample 0, dOrigin t0 + fTime/86400. Returns false
// with *error set when the settings cannot be scanned (F < 1, delta not
// positive, a grid count below 1 or a grid beyond 2^24 nodes, a template
// window not of F samples, a channel index out of range, values that are not
// numbers) or memory is short; true otherwise.
bool Full_Grid_Scan_Kernel(const Scan_Settings& settings, const std::vector<Scan_Template>& templates,
                           const std::vector<Continuous_Channel>& channels, double t0, Full_Grid_Listener* listener,
                           std::vector<DetectedEvent>& events, int* removed, std::string* error,
                           Full_Grid_Stats* stats = nullptr);
