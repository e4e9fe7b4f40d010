#include "earth/earth_ehs.h"
int ZQ_Earth_EHS::PlotModel(ZQ_PlotData*) { return 0; }
