// Samples of one SEED channel gathered record by record, then placed by the
// records' own start times into traces.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "wavedata/seed_record.h"

class ZQ_WaveTrace;

// Longest trace a SEED load builds: about 7.7 days at 100 samples/s. Longer
// runs of a channel go on in a further trace.
inline constexpr std::int64_t SEED_MAX_TRACE_SAMPLES = std::int64_t{1} << 26;

// A channel with fewer samples than this in a load is passed over; pieces of
// a longer channel split at gaps are kept however short.
inline constexpr std::int64_t SEED_MIN_CHANNEL_SAMPLES = 10;

// Network, station, location and channel: the identity of a channel.
struct Seed_Channel_Id {
    std::string network, station, location, channel;
    bool operator==(const Seed_Channel_Id&) const = default;
    // "NET.STA.LOC.CHA" for messages.
    std::string Text() const { return network + "." + station + "." + location + "." + channel; }
};

// Where a trace made by Seed_Series::Place begins.
struct Seed_Stretch {
    ZQ_WaveTrace* trace;
    std::int64_t start_us;  // first sample, microseconds since 1970
    double rate;            // samples per second
};

// Traces of one channel's stretches go into `*pieces` when there are several
// and they hold at least SEED_MIN_CHANNEL_SAMPLES together.
void Keep_Pieces(const std::vector<Seed_Stretch>& stretches, std::set<const ZQ_WaveTrace*>* pieces);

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

    // Takes back the piece Add_Piece made last and its room in `pool`: a
    // record whose samples could not be decoded. Its time stays lost: a gap
    // there is never bridged.
    void Drop_Last_Piece(std::vector<float>* pool);

    bool Empty() const { return pieces_.empty(); }

    // Whether the time of a dropped piece overlaps `span`.
    bool Lost_Within(const Seed_Time_Span& span) const;

    // Writes the pieces, sorted by start time, into traces that
    // `next_trace()` hands out one by one. Pieces of one rate (within
    // 0.01 %) share traces; each goes to the sample its time gives at that
    // rate (nearest sample). A gap is filled by the straight line between
    // the samples on either side while the samples so filled, over the whole
    // channel, stay within the samples present; a longer gap, or a trace that
    // would exceed SEED_MAX_TRACE_SAMPLES, starts the next trace. A filled
    // gap is marked unrecorded unless it is bridged (Bridged_Stretch) and
    // holds no sample of a dropped piece, however short; marked bridged
    // where it is, and open where that depends on what lies past the
    // trace's ends (Judge_Stretch). Where
    // pieces overlap, the later-starting one wins. So every sample keeps its
    // time, and the traces hold at most twice the samples present. Each
    // buffer is made once, of the exact length. Appends one stretch per trace
    // to `*out`; false with `*why` when memory runs out.
    bool Place(const std::vector<float>& pool, const std::function<ZQ_WaveTrace*()>& next_trace,
               std::vector<Seed_Stretch>* out, std::string* why);

private:
    std::vector<Piece> pieces_;
    std::vector<Piece> dropped_;  // their samples are not in the pool
};
