// Snapping a data set's start to a reference time before it is saved.
#pragma once

#include "wavedata/wave_data.h"

// Marks every station used (ZQ_WaveData::UpdateStations(1)). The start is
// the general header's date and time plus `zone` hours. When `reference`
// (Julian date) is positive and the start lies within 10 s of it, every
// trace is shifted by the difference in samples at `sps` samples per second
// (a later start puts samples in front, an earlier one drops samples) and
// the start becomes the reference. The general header takes the start
// ("%4d/%2d/%2d", "%2d:%2d:%2d" and microseconds), and every trace's SAC
// copy (made by Init_SacHeader when missing) its reference time, npts,
// delta, e, channel, station fields (traces without station keep theirs)
// and the data set's event when it has one. Returns the trace count; 0 for
// a null container.
int Align_StartTime(ZQ_WaveData* data, float zone, int sps, double reference);
