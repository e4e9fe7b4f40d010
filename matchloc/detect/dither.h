// Random draws keyed by what they belong to rather than by the order they are
// made in: the dither that keeps a constant stretch of data from having
// exactly zero energy in a correlation's normalisation, and the spread of a
// catalogued offset over its grid cell. A run that starts elsewhere, is split
// into parts or uses other threads draws the same values for the same data.
#pragma once

#include <cstdint>
#include <string_view>

#include "wavedata/wave_data.h"

// 64 bits of a counter-based generator (SplitMix64's finaliser) keyed by
// `key`: each `counter` gives its own value, in any order.
std::uint64_t Keyed_Bits(std::uint64_t key, std::uint64_t counter);

// A value in [a, b) from Keyed_Bits(key, counter) (24 bits of it).
double Keyed_Uniform(std::uint64_t key, std::uint64_t counter, double a, double b);

// A key of a text (FNV-1a, then mixed).
std::uint64_t Text_Key(std::string_view text);

// Adds a value in [-1e-8, 1e-8) to every sample of every trace of `data`,
// drawn from the trace's channel (network, station, channel and location of
// its SAC copy) and the sample's absolute index on its channel's sample grid
// (its start time over the interval, plus its place in the trace), so a
// sample gets the same dither in every window and run that reads it.
void Dither_Samples(ZQ_WaveData& data);
