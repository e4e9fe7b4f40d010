// Reads arbitrary bytes as a miniSEED file. A failure must name the file,
// so must a success that left damaged records out; a success must leave
// traces within the size bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wavedata/seed_reader.h"
#include "wavedata/seed_series.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZQ_WaveDataSeed seed;
    if (!seed.ReadMiniSeed({data, size}, "fuzz.mseed")) {
        if (seed.LastError().find("fuzz.mseed") == std::string::npos) std::abort();
        return 0;
    }
    for (const std::string& what : seed.LastDamage())
        if (what.find("fuzz.mseed") == std::string::npos) std::abort();
    // No header can make the load invent samples beyond the bound
    // (twice the samples present with gap fill, four times that at
    // one rate; at most 1.75 samples per byte).
    std::size_t total = 0;
    for (int i = 0; i < seed.GetTraceCount(); ++i) {
        if (seed.GetTrace(i)->GetSampleCount() > SEED_MAX_TRACE_SAMPLES) std::abort();
        total += static_cast<std::size_t>(seed.GetTrace(i)->GetSampleCount());
    }
    if (total > 14 * size) std::abort();
    return 0;
}
