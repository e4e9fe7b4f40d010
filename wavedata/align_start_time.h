// Snapping a data set's start to a reference time before it is saved.
#pragma once

#include "wavedata/wave_data.h"

// Marks every station used (ZQ_WaveData::UpdateStations(1)). Each trace's
// first sample lies at the time its SAC copy gives (nz fields plus b), or
// without one at TIME_BEGIN plus DELAY (the general header's start when
// TIME_BEGIN is unset). A trace starting whole samples after the general
// header's start gets that many samples in front (the level of its first
// samples) when they are no more than the samples it holds; one starting
// before drops the samples ahead of it. The start is the general header's
// plus `zone` hours. When `reference` (Julian date) is positive and the
// start lies within 10 s of it, every trace is shifted by the difference in
// samples at `sps` samples per second (a later start puts samples in front,
// an earlier one drops samples) and the start becomes the reference. The
// general header takes the start ("%4d/%2d/%2d", "%2d:%2d:%2d" and
// microseconds), every trace's TIME_BEGIN the start and DELAY the time of
// its first sample after it (a part of a sample, or what could not be
// aligned), and every trace's SAC copy (made by Init_SacHeader when missing)
// the same as reference time and b, npts, delta, e, channel, station fields
// (traces without station keep theirs) and the data set's event when it has
// one. Returns the trace count; 0 for a null container.
int Align_StartTime(ZQ_WaveData* data, float zone, int sps, double reference);
