// Loading what a detection run reads per window: a SACS container of 12
// traces of one hour at 100 Hz (as the continuous data and as raw records),
// and one hour-long SAC file (whole and a ten-minute window), each in both
// byte orders. The files are written into a temporary folder first.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "signal/date_time.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_reader_ex.h"
#include "wavedata/sacs_raw.h"

namespace {

constexpr int kTraces = 12;
constexpr int kSamples = 360000;  // one hour at 100 Hz

void Put_Text(char (&field)[8], const char* text)
{
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 1);
}

// Trace `k`: noise with a burst, in nm/s, starting 2021-03-02 04:00.
SacRecord Make_Record(int k)
{
    static const char* const channels[3] = {"HHZ", "HHN", "HHE"};
    SacRecord r;
    Init_SacHeader(&r.header, 0.01f, kSamples, 0.0f);
    r.header.nzyear = 2021;
    r.header.nzjday = 61;
    r.header.nzhour = 4;
    r.header.nzmin = r.header.nzsec = r.header.nzmsec = 0;
    r.header.idep = 7;
    Put_Text(r.header.knetwk, "XX");
    Put_Text(r.header.kstnm, ("ST" + std::to_string(k / 3)).c_str());
    Put_Text(r.header.kcmpnm, channels[k % 3]);
    r.samples.resize(kSamples);
    std::uint32_t s = 12345u + static_cast<std::uint32_t>(k);
    double v = 0;
    for (int i = 0; i < kSamples; ++i) {
        s = s * 1664525u + 1013904223u;
        const double noise = static_cast<double>(s >> 8) / 16777216.0 - 0.5;
        v = 0.95 * v + noise * (i / 30000 == 5 ? 4000.0 : 60.0);
        r.samples[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return r;
}

// The big-endian image of a little-endian SAC or SACS file: every 4-byte
// word swapped but the header texts (bytes 440..631 of each header).
void Swap_Words(std::vector<char>& bytes, bool sacs)
{
    auto swap = [&](std::size_t at) {
        std::swap(bytes[at], bytes[at + 3]);
        std::swap(bytes[at + 1], bytes[at + 2]);
    };
    std::size_t at = 0;
    if (sacs) {
        swap(0);
        at = 4;
    }
    while (at + SAC_HEADER_BYTES <= bytes.size()) {
        for (std::size_t w = 0; w < 110; ++w) swap(at + 4 * w);
        at += SAC_HEADER_BYTES;
        for (int i = 0; i < kSamples; ++i, at += 4) swap(at);
    }
}

std::vector<char> Read_All(const std::string& path)
{
    std::vector<char> bytes(std::filesystem::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

void Write_All(const std::string& path, const std::vector<char>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

struct Files {
    std::filesystem::path dir;
    std::string sacs[2], sac[2];  // [0] little-endian, [1] big-endian

    Files()
    {
        dir = std::filesystem::temp_directory_path() / ("quorvel-sac-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::vector<SacRecord> records;
        for (int k = 0; k < kTraces; ++k) records.push_back(Make_Record(k));
        sacs[0] = (dir / "XX.2021061.04.SACS").string();
        sacs[1] = (dir / "XX.2021061.04_BIGENDIAN.SACS").string();
        sac[0] = (dir / "XX.ST0.HHZ.SAC").string();
        sac[1] = (dir / "XX.ST0.HHZ_BIGENDIAN.SAC").string();
        WriteSacsRaw(sacs[0], records);
        Write_Sac(sac[0], records[0].header, records[0].samples.data(), 1.0f);
        for (int b = 0; b < 2; ++b) {
            std::vector<char> bytes = Read_All(b == 0 ? sacs[0] : sac[0]);
            Swap_Words(bytes, b == 0);
            Write_All(b == 0 ? sacs[1] : sac[1], bytes);
        }
    }
    ~Files() { std::filesystem::remove_all(dir); }
};

const Files& The_Files()
{
    static const Files files;
    return files;
}

void Set_Bytes(benchmark::State& state, const std::string& path)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// A whole file through a container's LoadFile: the SACS container or a SAC file.
template <class Data, bool sacs>
void Load_File(benchmark::State& state)
{
    const std::string& path = (sacs ? The_Files().sacs : The_Files().sac)[state.range(0)];
    Data data;
    for (auto _ : state) {
        if (!data.LoadFile(path, 1)) state.SkipWithError(data.LastError().c_str());
        benchmark::DoNotOptimize(data.GetTraceData(data.GetTraceCount() - 1));
    }
    Set_Bytes(state, path);
}

void Read_Sacs_Raw(benchmark::State& state)
{
    const std::string& path = The_Files().sacs[state.range(0)];
    ZQ_WaveDataSAC_Ex data;
    for (auto _ : state) {
        if (data.ReadSacsRaw(path) != kTraces) state.SkipWithError(data.LastError().c_str());
        benchmark::DoNotOptimize(data.RawSamples(kTraces - 1));
    }
    Set_Bytes(state, path);
}

// Ten minutes from 04:20: what a scan window takes of an hour-long file.
void Load_Sac_Window(benchmark::State& state)
{
    const std::string& path = The_Files().sac[state.range(0)];
    const double start = Julian_Day(2021, 3, 2, 4, 20, 0.0f, 0.0f);
    ZQ_WaveDataSAC data;
    for (auto _ : state) {
        if (!data.LoadTimeWindow(path, 1, start, 600.0f)) state.SkipWithError(data.LastError().c_str());
        benchmark::DoNotOptimize(data.GetTraceData(0));
    }
}

// Both byte orders; a warm-up first, as the files were only just written.
void Orders(benchmark::internal::Benchmark* b)
{
    b->ArgName("big")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);
}

BENCHMARK(Load_File<ZQ_WaveDataSAC_Ex, true>)->Name("Load_Sacs")->Apply(Orders);
BENCHMARK(Read_Sacs_Raw)->Apply(Orders);
BENCHMARK(Load_File<ZQ_WaveDataSAC, false>)->Name("Load_Sac")->Apply(Orders);
BENCHMARK(Load_Sac_Window)->Apply(Orders);

}  // namespace

BENCHMARK_MAIN();
