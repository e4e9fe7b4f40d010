// Short stretches of unrecorded samples inside recorded data: a sample left
// out at a record boundary (a timing correction, an acquisition hiccup), a
// few samples that are not numbers. Archives are full of them. Drawn as the
// straight line between their neighbours they count as recorded, so a lone
// missing sample never costs a channel a detection; a record left out (tens
// of samples or more) stays unrecorded, and so does the time of a damaged
// record however short: it held samples, not the line. Only isolated
// stretches are bridged: where missing samples lie dense (three of every
// four, one of every two) a line would stand for much of the signal, and
// they stay unrecorded.
//
// Counted in the files' own samples, before any resampling: the readers
// decide where they mark a stretch (short gaps of a SEED file, samples that
// are not numbers); a bridged stretch is not unrecorded from then on. One
// whose judgement depends on samples past a file's end (within the reach of
// it) is judged where the file's samples are joined to the next file's,
// with what lies between them and what the next file lacks near its start,
// on the files' samples too: a file's end is no edge of the data when
// another file goes on.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// At most this many samples long...
inline constexpr int kBridged_Samples = 3;
// ...with at most kBridged_Samples unrecorded samples, its own included,
// from this many samples before it to this many after it. So lone missing
// samples six or more apart are bridged (one every 2 s at any rate from 3
// samples a second on), one of every five is not, nor a run of three with
// any other missing sample within ten samples of it.
inline constexpr int kBridged_Reach = 10;

// Whether stretch i of `spans` (the unrecorded stretches [first, end) of a
// trace of `count` samples, ascending and apart) is bridged: at most
// kBridged_Samples long, with recorded samples on both sides, and isolated
// as above.
bool Bridged_Stretch(const std::vector<std::pair<int, int>>& spans, std::size_t i, int count);

// The same where stretch k stands for missing[k] unrecorded samples, not
// for its length (a part of it within the reach for at most as many as the
// part is long): a stretch of samples files lack counts as they counted it.
bool Bridged_Stretch(const std::vector<std::pair<int, int>>& spans, const std::vector<int>& missing, std::size_t i,
                     int count);

// Stretch i of `spans` (as above, of a piece of `count` samples) judged
// where the samples past the piece's ends, and those of the stretches
// `open` marks (whose count a join decides), may be recorded or not: open
// where any of them lies within its reach (or it is open itself), for
// another file may hold them and those it lacks; else bridged or fill as
// Bridged_Stretch says.
enum class Stretch_Verdict { fill, bridged, open };
Stretch_Verdict Judge_Stretch(const std::vector<std::pair<int, int>>& spans, std::size_t i, int count,
                              const std::vector<bool>& open = {});
