// The dither that keeps a constant stretch of data from having exactly zero
// energy in a correlation's normalisation.
#pragma once

#include "signal/random_uniform.h"
#include "wavedata/wave_data.h"

// Adds random.Uniform(-1e-8, 1e-8) to every sample of every trace of `data`,
// trace by trace, in sample order.
void Dither_Samples(ZQ_WaveData& data, Random_Stream& random);
