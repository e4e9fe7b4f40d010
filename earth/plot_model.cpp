// Model plots need the plotting variables, which are not built yet: every
// producer reports that it made no plot.
#include "earth/earth_ehs.h"
#include "earth/earth_layehs.h"

int ZQ_Earth_EHS::PlotModel(ZQ_PlotData* /*plot*/) { return 0; }
int ZQ_Earth_LayEHS::PlotModel(ZQ_PlotData* /*plot*/) { return 0; }
int ZQ_Earth_LayEHS::PlotModelRefined(ZQ_PlotData* /*plot*/, int /*a*/, int /*b*/) { return 0; }
