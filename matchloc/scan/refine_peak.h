// The refinement of one detection on the fine offset grid: every node's
// stack over a short stretch of origins around the detection, its highest
// value, and the record improvements in node order.
//
// Speed without changing results: the fine grid's shifts are built once per
// template without a sine per node; pairs whose template channels shift alike
// at every node (the components of one station) are summed once into one row;
// a node whose sum of per-block row maxima cannot reach the record is passed
// over, and the others take their highest value while they are stacked.
// Those sums add the pairs in another order than the scan's stacks, so they
// only pick the nodes that may beat the record (with a margin for rounding);
// each such node is stacked again in pair order, and only that stack decides.
#pragma once

#include <vector>

#include "matchloc/scan/offset_grid.h"
#include "matchloc/scan/scan_types.h"

// Shifts of a template's pairs at every node of a grid. Pairs fall into
// groups of equal window start, slownesses and azimuth (numbered by their
// first pair); a group shares one shift per node.
struct Fine_Shifts {
    int pairs = 0;
    int groups = 0;
    int nodes = 0;
    std::vector<int> group_of;  // by pair
    std::vector<int> first;     // nodes × groups: Travel_Shift − base
    std::vector<int> lowest;    // by group: extremes of its `first` over the nodes
    std::vector<int> highest;
    int First(int node, int pair) const
    {
        return first[static_cast<std::size_t>(node) * groups + group_of[static_cast<std::size_t>(pair)]];
    }
};

// Shifts of template t at `nodes`, less `base` (the lag of stack position 0
// is then the shift itself). Inside a scan's thread team the groups are
// worked out as tasks.
void Build_Fine_Shifts(const Scan_Template& t, const std::vector<Grid_Offset>& nodes, double delta, int base,
                       Fine_Shifts& out);

// A node that beats the record: its highest stack value over the stretch and
// the first position holding it.
struct Refine_Step {
    int node = 0;
    int position = 0;
    float value = 0.0f;
};

// The refinement over stack positions lo..hi−1 of rows[p] (pair p reads lag
// position + shifts.First(node, p)): for each node in order, its stack
// (Stack_Rows with weight 1/pairs) and the first position of its highest
// value; the node replaces the record when that value is above the record's,
// starting from `value`. The replacements are appended to `steps` in node
// order. The nodes are shared among the tasks of the caller's thread team,
// or among `threads` of a team of its own outside one; the steps do not
// depend on them. With `valid` (beside rows, 1 where a pair counts, 0 where
// its window lies on fill and its row is 0) a node's stack is
// Stack_Recorded_Rows instead.
void Refine_Peak(const float* const* rows, const Fine_Shifts& shifts, int lo, int hi, float value, int threads,
                 std::vector<Refine_Step>& steps, const float* const* valid = nullptr);
