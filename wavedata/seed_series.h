// Samples of one SEED channel gathered record by record, then placed by the
// records' own start times into one trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZQ_WaveTrace;

// Longest trace a SEED load builds: about 7.7 days at 100 samples/s.
inline constexpr std::int64_t SEED_MAX_TRACE_SAMPLES = std::int64_t{1} << 26;

// Network, station, location and channel: the identity of a channel.
struct Seed_Channel_Id {
    std::string network, station, location, channel;
    bool operator==(const Seed_Channel_Id&) const = default;
    // "NET.STA.LOC.CHA" for messages.
    std::string Text() const { return network + "." + station + "." + location + "." + channel; }
};

class Seed_Series {
public:
    struct Piece {
        std::int64_t start_us;  // first sample, microseconds since 1970
        double rate;            // samples per second
        std::size_t first;      // position in the sample pool
        int count;
    };

    // Room for `count` samples of a record starting at `start_us` at the end
    // of `pool` (shared by the series of one file, grown geometrically); the
    // caller decodes into the returned pointer, valid until the pool grows.
    float* Add_Piece(std::vector<float>* pool, std::int64_t start_us, double rate, int count);

    bool Empty() const { return pieces_.empty(); }

    // Sorts the pieces by start time and writes them into `trace` at the
    // positions their times give at the first piece's rate (nearest sample).
    // A gap is filled by the straight line between the samples on either
    // side; where pieces overlap, the later-starting one wins. The trace's
    // buffer is made once, of the exact length. Returns false with `*why`
    // when the pieces' rates differ by more than 0.01 %, or the trace would
    // exceed SEED_MAX_TRACE_SAMPLES or 64 times the samples present (at
    // least 2^22), or memory runs out. `*start_us` and `*rate` give the time
    // of sample 0 and the rate.
    bool Place(const std::vector<float>& pool, ZQ_WaveTrace* trace, std::int64_t* start_us, double* rate,
               std::string* why);

private:
    std::vector<Piece> pieces_;
    std::int64_t samples_ = 0;
};
