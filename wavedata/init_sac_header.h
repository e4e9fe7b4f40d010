// The default SAC header of a new evenly sampled trace.
#pragma once

#include "wavedata/sac_header.h"

// Fills `*out`: delta, b, e = b + delta (npts - 1), o = 0, npts, nvhdr 6,
// iftype 1, iztype 11, leven 1, every other numeric word -12345; every 8-byte
// text "-12345" and two blanks, kevnm "-12345" and ten blanks, none
// terminated. Returns out.
SacHeader* Init_SacHeader(SacHeader* out, float delta, int npts, float b);
