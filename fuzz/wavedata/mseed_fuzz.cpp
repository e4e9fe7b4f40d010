// Reads arbitrary bytes as a miniSEED file. A failure must name the file;
// a success must leave traces within the size bound.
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
    for (int i = 0; i < seed.GetTraceCount(); ++i)
        if (seed.GetTrace(i)->GetSampleCount() > SEED_MAX_TRACE_SAMPLES) std::abort();
    return 0;
}
