// The traces one file's load added to a window's data, told from those the
// data held by identity: a reader may move the traces it finds (the miniSEED
// reader groups them all by station), so what a file added is not what lies
// past the count it found, and steps meant for the file's traces (filling
// what is not a number, the channel limit, the band-pass check) would act on
// other stations' traces.
#pragma once

#include <set>
#include <span>
#include <vector>

#include "wavedata/wave_data.h"

// The traces `data` holds (none for null) in their order, taken before a
// load. Readers never delete the traces they find, so none of these
// addresses is reused by a trace the load adds.
std::vector<const ZQ_WaveTrace*> Held_Traces(const ZQ_WaveData* data);

// The traces of `data` not in `held`, in their order in `data`: those past
// the held ones where the load only appended, else found by address.
std::vector<ZQ_WaveTrace*> Added_Traces(const ZQ_WaveData& data, const std::vector<const ZQ_WaveTrace*>& held);

// Removes and deletes `traces` (traces of `data`); the others keep their
// order.
void Remove_Traces(ZQ_WaveData& data, std::span<ZQ_WaveTrace* const> traces);
