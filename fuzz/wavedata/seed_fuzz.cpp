// Reads arbitrary bytes as a SEED volume. A failure must name the file;
// a success must leave traces within the size bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wavedata/seed_reader.h"
#include "wavedata/seed_series.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZQ_WaveDataSeed seed;
    if (!seed.ReadSeedVolume({data, size}, "fuzz.seed")) {
        if (seed.LastError().find("fuzz.seed") == std::string::npos) std::abort();
        return 0;
    }
    // No header can make the load invent samples beyond the bound
    // (twice the samples present with gap fill, at most 1.75
    // samples per byte).
    std::size_t total = 0;
    for (int i = 0; i < seed.GetTraceCount(); ++i) {
        if (seed.GetTrace(i)->GetSampleCount() > SEED_MAX_TRACE_SAMPLES) std::abort();
        total += static_cast<std::size_t>(seed.GetTrace(i)->GetSampleCount());
    }
    if (total > 4 * size) std::abort();
    return 0;
}
