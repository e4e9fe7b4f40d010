// The one convention for a trace's source height (SOURCE_LOCATION z) and the
// SAC event fields: z is the height of the source above sea level in metres
// (a depth of 12 km is -12000), so z = evel - 1000 * evdp with evel in m and
// evdp in km, each counted as 0 when undefined. Every SAC reader and writer
// goes through these two functions, so a depth written is the depth read.
#pragma once

#include "wavedata/sac_header.h"

// The source height in metres of a header's evel and evdp.
double Sac_Source_Height(const SacHeader& h);

// Writes a trace's SOURCE_LOCATION (longitude, latitude, height in m) into
// evlo, evla and evel/evdp, but only where the header does not hold that
// position already: a header read from a file keeps its bytes when the
// position has not changed. A changed height is written as evdp = -z / 1000
// (km) with evel 0.
void Put_Sac_Source(SacHeader* h, const double location[3]);
