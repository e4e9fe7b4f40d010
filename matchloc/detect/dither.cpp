#include "matchloc/detect/dither.h"

#include <cmath>
#include <string>

#include "matchloc/match_loc.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/trace_time.h"

namespace {

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ull;
constexpr std::uint64_t kDither_Seed = 0x51a7c0de2d1e4b3full;

std::uint64_t Mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The channel a trace's samples belong to, its names kept apart (XX + ABC
// is not XXA + BC); a trace without a SAC copy is known by its line id.
std::uint64_t Channel_Seed(const ZQ_WaveTrace& trace)
{
    const SacHeader* h = trace.GetSacHeader();
    const std::string name = h ? std::string(Sac_Text(h->knetwk)) + "|" + std::string(Sac_Text(h->kstnm)) + "|" +
                                     std::string(Sac_Text(h->kcmpnm)) + "|" + Channel_Location(*h)
                               : "#" + trace.GetTraceHeader().LINE_ID.Str();
    return Text_Key(name) ^ kDither_Seed;
}

// A value in [a, b) from the top 24 of `bits`.
double Uniform_Of(std::uint64_t bits, double a, double b)
{
    constexpr double kUnit = 1.0 / 16777216.0;
    return a + static_cast<double>(bits >> 40) * kUnit * (b - a);
}

}  // namespace

std::uint64_t Keyed_Bits(std::uint64_t key, std::uint64_t counter) { return Mix(Mix(key) + counter * kGolden); }

double Keyed_Uniform(std::uint64_t key, std::uint64_t counter, double a, double b)
{
    return Uniform_Of(Keyed_Bits(key, counter), a, b);
}

std::uint64_t Text_Key(std::string_view text)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return Mix(h);
}

void Dither_Samples(ZQ_WaveData& data)
{
    std::int64_t data_start = 0;
    if (!Header_Start_Us(data.GetWaveHeader(), &data_start)) data_start = 0;
    for (int i = 0; i < data.GetTraceCount(); ++i) {
        ZQ_WaveTrace& trace = *data.GetTrace(i);
        // The index of the first sample on the grid of its interval: the
        // interval as the decimal number it stands for, so that windows
        // starting whole samples apart count alike.
        const double interval_us = Decimal_Interval(static_cast<float>(trace.GetSampleInterval())) * 1e6;
        const double start = static_cast<double>(Trace_Start_Us(trace, data_start));
        const std::int64_t first = interval_us > 0 && std::isfinite(interval_us) ? std::llround(start / interval_us) : 0;
        // Keyed_Uniform(key, first + k, -1e-8, 1e-8), the key mixed once.
        const std::uint64_t mixed = Mix(Channel_Seed(trace));
        float* x = trace.GetData();
        for (int k = 0; k < trace.GetSampleCount(); ++k) {
            const std::uint64_t counter = static_cast<std::uint64_t>(first + k);
            x[k] += static_cast<float>(Uniform_Of(Mix(mixed + counter * kGolden), -1e-8, 1e-8));
        }
    }
}
