// Loading day-long miniSEED files of 100 Hz Steim-2 data: one day and four
// days. The load time must grow linearly with the file; after the table the
// program prints MB/s per file and the ratio of the two times (4 = linear).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "wavedata/seed_reader.h"

namespace {

void Put16(std::uint8_t* p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

bool Fits(std::int64_t d, int bits) { return d >= -(std::int64_t{1} << (bits - 1)) && d < (std::int64_t{1} << (bits - 1)); }

// A small Steim-2 writer: 4096-byte big-endian records, blockette 1000 at 48,
// frames from 64; each word takes four 8-bit, two 15-bit or one 30-bit
// difference(s), whichever fits.
class Steim2_Writer {
public:
    explicit Steim2_Writer(std::ofstream* out) : out_(out) {}

    // Writes x[0..n) starting at `start_us` (microseconds since 1970).
    void Write(const std::vector<std::int32_t>& x, std::int64_t start_us)
    {
        std::size_t at = 0;
        int sequence = 1;
        while (at < x.size()) {
            std::uint8_t rec[4096] = {};
            const std::size_t used = Frames(x, at, rec + 64);
            Header(rec, sequence++, start_us + static_cast<std::int64_t>(at) * 10000, used);
            out_->write(reinterpret_cast<const char*>(rec), sizeof rec);
            at += used;
        }
    }

private:
    static void Header(std::uint8_t* rec, int sequence, std::int64_t start_us, std::size_t count)
    {
        char text[21];
        std::snprintf(text, sizeof text, "%06dD BENCH00HHZXX", sequence % 1000000);
        std::copy(text, text + 20, rec);
        const std::int64_t tenk = start_us / 100;
        std::int64_t day = tenk / 864000000;
        const std::int64_t in_day = tenk % 864000000;
        int year = 1970;
        for (;;) {
            const int len = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 366 : 365;
            if (day < len) break;
            day -= len;
            ++year;
        }
        Put16(rec + 20, static_cast<unsigned>(year));
        Put16(rec + 22, static_cast<unsigned>(day + 1));
        rec[24] = static_cast<std::uint8_t>(in_day / 36000000);
        rec[25] = static_cast<std::uint8_t>(in_day / 600000 % 60);
        rec[26] = static_cast<std::uint8_t>(in_day / 10000 % 60);
        Put16(rec + 28, static_cast<unsigned>(in_day % 10000));
        Put16(rec + 30, static_cast<unsigned>(count));
        Put16(rec + 32, 100);
        Put16(rec + 34, 1);
        rec[39] = 1;
        Put16(rec + 44, 64);
        Put16(rec + 46, 48);
        Put16(rec + 48, 1000);
        rec[52] = 11;
        rec[53] = 1;
        rec[54] = 12;
    }

    // Fills the 63 frames of a record from x[at..); returns the samples used.
    static std::size_t Frames(const std::vector<std::int32_t>& x, std::size_t at, std::uint8_t* frames)
    {
        const std::size_t n = x.size();
        std::size_t i = at;  // next sample whose difference is still to be written
        auto diff = [&](std::size_t k) -> std::int64_t { return k == at ? 0 : std::int64_t{x[k]} - x[k - 1]; };
        for (int f = 0; f < 63 && i < n; ++f) {
            std::uint8_t* frame = frames + 64 * f;
            std::uint32_t codes = 0;
            for (int w = (f == 0 ? 3 : 1); w < 16 && i < n; ++w) {
                std::uint8_t* word = frame + 4 * w;
                if (i + 4 <= n && Fits(diff(i), 8) && Fits(diff(i + 1), 8) && Fits(diff(i + 2), 8) &&
                    Fits(diff(i + 3), 8)) {
                    for (int k = 0; k < 4; ++k) word[k] = static_cast<std::uint8_t>(diff(i + static_cast<std::size_t>(k)));
                    codes |= 1u << (30 - 2 * w);
                    i += 4;
                } else if (i + 2 <= n && Fits(diff(i), 15) && Fits(diff(i + 1), 15)) {
                    const std::uint32_t v = 2u << 30 | (static_cast<std::uint32_t>(diff(i)) & 0x7FFFu) << 15 |
                                            (static_cast<std::uint32_t>(diff(i + 1)) & 0x7FFFu);
                    Put32(word, v);
                    codes |= 2u << (30 - 2 * w);
                    i += 2;
                } else {
                    Put32(word, 1u << 30 | (static_cast<std::uint32_t>(diff(i)) & 0x3FFFFFFFu));
                    codes |= 2u << (30 - 2 * w);
                    i += 1;
                }
            }
            Put32(frame, codes);
        }
        Put32(frames + 4, static_cast<std::uint32_t>(x[at]));
        Put32(frames + 8, static_cast<std::uint32_t>(x[i - 1]));
        return i - at;
    }

    std::ofstream* out_;
};

// A day-long file per size: a smooth signal with bursts, 100 samples/s.
std::string Make_File(int days)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(days) + "d.mseed")).string();
    std::vector<std::int32_t> x(static_cast<std::size_t>(days) * 8640000);
    std::uint32_t s = 12345;
    double v = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        const double noise = static_cast<double>(s >> 8) / 16777216.0 - 0.5;
        v = 0.98 * v + noise * ((i / 30000) % 7 == 0 ? 4000.0 : 60.0);
        x[i] = static_cast<std::int32_t>(std::lround(v + 1000.0 * std::sin(static_cast<double>(i) * 1e-4)));
    }
    std::ofstream out(path, std::ios::binary);
    Steim2_Writer(&out).Write(x, std::int64_t{1262304000} * 1000000);
    return path;
}

std::map<int, std::string> files;

void Load_Mseed(benchmark::State& state)
{
    const int days = static_cast<int>(state.range(0));
    if (!files.count(days)) files[days] = Make_File(days);
    const std::string& path = files[days];
    for (auto _ : state) {
        ZQ_WaveDataSeed data;
        if (!data.LoadFile(path, 1)) state.SkipWithError(data.LastError().c_str());
        benchmark::DoNotOptimize(data.GetTraceData(0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

BENCHMARK(Load_Mseed)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

class Time_Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Time_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double one = reporter.times["Load_Mseed/1"], four = reporter.times["Load_Mseed/4"];
    for (const auto& [days, path] : files) {
        const double ms = reporter.times["Load_Mseed/" + std::to_string(days)];
        const double bytes = static_cast<double>(std::filesystem::file_size(path));
        if (ms > 0) std::printf("%d day(s): %.1f MB, %.1f MB/s\n", days, bytes / 1e6, bytes / 1e3 / ms);
        std::filesystem::remove(path);
    }
    if (one > 0) std::printf("time 4 days / 1 day: %.2f (linear: 4)\n", four / one);
    benchmark::Shutdown();
    return 0;
}
