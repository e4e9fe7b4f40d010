// The samples of a channel's pieces put on one axis, and the judgement of
// the stretches none of them recorded: bridged (counted as data, drawn as
// the straight line between their edges) or fill. The same judgement serves
// the samples at the files' own rate and at the rate a window scans them.
#pragma once

#include <vector>

#include "wavedata/bridged_stretch.h"
#include "wavedata/wave_trace.h"

using Span = ZQ_WaveTrace::Sample_Span;
using Counted = ZQ_WaveTrace::Counted_Stretch;

// A piece of a channel as the axis sees it: its sample k lies at offset + k;
// with `x` its values (times `factor`), without only what it lacks.
struct Piece_Layout {
    long long offset = 0;
    int count = 0;
    const float* x = nullptr;
    float factor = 1.0f;
    std::vector<Span> fixed;  // lacked for good
    std::vector<Counted> open, bridged;
};

// `piece` at `offset`, its values scaled to `scale` (0: as they are).
Piece_Layout Layout_Of(const ZQ_WaveTrace& piece, long long offset, double scale);
// What the file samples of a piece brought to another rate lacked, at
// `offset` on an axis of the file's rate; no values.
Piece_Layout Native_Layout_Of(const ZQ_WaveTrace::Native_Samples& native, long long offset);

// A stretch a piece lacks, on the joined axis, and what the piece made of it.
struct Lack {
    enum class Kind { fixed, open, bridged };
    Span span;
    int missing = 0;  // the samples it stands for, in its file's samples
    Kind kind = Kind::fixed;
    bool inner = false;  // the piece holds samples on both sides
    int piece = 0;       // which of the pieces
};

// A channel's pieces on the joined axis: each sample's value (where the
// layouts give values), whether a piece recorded it, and for one that none
// recorded the lack of the earliest piece that holds it (-1: none holds it).
struct Joined_Samples {
    std::vector<float> x;
    std::vector<char> recorded;
    std::vector<int> lack;
    std::vector<Lack> lacks;
};

// `pieces` (earliest first) on an axis of `length` samples, with their
// values or only what they lack. Where pieces overlap, the earliest that
// recorded a sample gives it, so that neighbouring windows see the same
// samples; one that none recorded holds the earliest piece's fill or line.
Joined_Samples Place_Pieces(const std::vector<Piece_Layout>& pieces, long long length, bool values);

// A stretch no piece recorded, as it stays.
struct Judged_Run {
    Span span;
    int missing = 0;       // in the files' own samples
    bool bridged = false;  // else fill
    bool line = false;     // the line between its edges goes over it: no piece's own holds it
};

// The stretches no piece recorded in `j`, judged: one that a piece lacks
// for good is fill, one whose every sample a piece bridged is bridged (a
// piece judged them on its own samples, which reach far enough); any other
// (samples that no piece holds, or that a piece lacks at or near its end)
// as a reader judges one inside a file (Bridged_Stretch), on the joined
// samples, the samples a piece lacks counted as its file counted them, and
// gets the line between its edges, unless it is wholly one a piece lacks
// between samples of its own, which holds the piece's line. One that holds
// samples a piece lacks at its end, where the pieces abut or nearly (no
// more samples between them than could be bridged), gets that line whether
// bridged or not, as a file's missing samples do; a gap between pieces that
// is not bridged keeps its zeros otherwise.
std::vector<Judged_Run> Judge_Runs(const Joined_Samples& j);

// Draws the straight line between x[first - 1] and x[end] over x[first, end).
void Draw_Line(std::vector<float>& x, int first, int end);
