#include "wavedata/sac_reader.h"

int ZQ_WaveDataSAC::LoadSacFiles(const std::vector<std::string>&) { return 0; }
