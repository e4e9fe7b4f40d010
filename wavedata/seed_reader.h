// SEED data into a seismogram container: full SEED volumes (control headers
// and data records) and miniSEED files (data records only).
//
// Channels are told apart by network, station, location and channel. Records
// are placed by their own start times, whatever their order in the file, into
// traces that each keep their own start (see wavedata/trace_time.h): a gap
// between records of one channel is filled by the straight line between the
// samples on either side as long as the filled samples stay within the
// samples present; a longer gap, or another sample rate, starts a further
// trace of the channel (see Seed_Series::Place). So every sample keeps its
// true time and no header can make a load invent more samples than it
// holds. The byte order of every record is detected from its header.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wavedata/seed_record.h"
#include "wavedata/wave_data.h"

class Seed_Series;
struct Seed_Stretch;

// One selected channel header (blockette 52) of a volume.
struct SeedChannelRec {
    std::string location, channel, comment;
    std::int16_t unit_code = 0, calibration_unit_code = 0;
    double latitude = 0, longitude = 0;
    float elevation = 0, local_depth = 0, azimuth = 0, dip = 0;
    std::int16_t data_format_code = 0, record_length_exponent = 0;
    float sample_rate = 0, clock_drift = 0;
    std::int16_t comment_count = 0;
    std::string network, station;  // of the station header before it, trimmed
    std::string station_text;      // network + station: the station key
    double sensitivity = 1.0;      // stage-0 blockette 58
    float sensitivity_frequency = 1.0f;
};

class ZQ_WaveDataSeed : public ZQ_WaveData {
public:
    ZQ_WaveDataSeed() = default;
    ~ZQ_WaveDataSeed() override = default;

    // Reads `path`: as a SEED volume when its first record is a control
    // header, as miniSEED (after the station list "wilber-stations.txt" of
    // its folder) when it is a data record, whatever the name; not SEED data
    // when the first record is neither (Seed_Kind_Of). clear > 0 empties the
    // container first (stations too; the channel list stays). Nonzero on
    // success; 0 when the file cannot be read, is empty, is not SEED data,
    // is damaged where its records cannot be told apart, or yields no
    // trace: LastError() then names the file and the fault, and the traces
    // of this file are gone. A volume's traces are appended grouped by
    // station; a miniSEED file's are grouped by station with every trace
    // the container held (GroupByStation(0)), which moves those: a caller
    // that loads into a container holding traces tells the file's own by
    // identity, not by position. Statistics, SAC headers and the start are
    // set for the file's own traces alone: traces the container held before
    // are left as they were (a caller that changed their samples calls
    // UpdateStats itself).
    // A record whose samples fail their decoding (a Steim frame whose last
    // sample is not Xn, for one) is left out, its time a gap of the channel
    // marked unrecorded however short; a miniSEED file cut short, or ending
    // in bytes that form no record, keeps its whole records (zeros there are
    // padding). Both load the rest and say so in LastDamage(). A header that
    // cannot be read ends the records there: what followed may be of any
    // channel and time, so every window of the file counts it as lost.
    int LoadFile(const std::string& path, int clear) override;

    // Reads `path` as LoadFile, then keeps of each of its traces the window
    // of `length` seconds from `start` (Julian date in the data's zone, taken
    // to the millisecond): from the sample nearest to `start`, the nearest
    // whole number of samples to `length`. A trace beginning later gets
    // samples in front (the level of its first samples) back to the window's
    // start, so every trace starts within half a sample of it (DELAY holds
    // the difference), those samples marked open (ZQ_WaveTrace::Open) unless
    // a damaged record that may have held them (of its channel, or one whose
    // channel is unknown) lies there; a trace with no sample in the window
    // is removed. The
    // data set starts at `start`. Result as LoadFile; 0 too when no trace
    // of the file reaches into the window.
    int LoadTimeWindow(const std::string& path, int clear, double start, float length) override;

    // Reads the volume once, as LoadFile without clearing; the window is not
    // used to select records. Result as LoadFile.
    int LoadWindowSeries(const std::string& path, float* start, float* length) override;

    // Appends the stations of a "wilber-stations.txt" list (first line holding
    // "Station|Source"; then station|-|network|latitude|longitude|-|-|elevation)
    // whose key is not in the container yet. With clear, all stations are
    // deleted first. Returns the container's station count; 0 when the file
    // cannot be opened or its first line is wrong (stations then stay).
    int LoadStationList(const std::string& path, bool clear);

    // Read the bytes of a whole file into the container; `path` names it in
    // messages. 1 on success; 0 with LastError() on a damaged file.
    int ReadMiniSeed(std::span<const std::uint8_t> bytes, const std::string& path);
    int ReadSeedVolume(std::span<const std::uint8_t> bytes, const std::string& path);

    // Creates one trace per channel record of the current volume; returns the
    // container's trace count.
    int BuildTraces();
    // Position (from 0) among the current volume's channel records, starting
    // at list position `first`, of the one with exactly this network,
    // station, location and channel; the volume channel count when none.
    int FindChannel(int first, const std::string& network, const std::string& station,
                    const std::string& location, const std::string& channel) const;

    // Decoders with the word order of the last blockette 1000 (1: big-endian):
    // see wavedata/seed_decode.h; -1 on a damaged record.
    int DecodeSteim1(std::span<const std::uint8_t> frames, float* dest, int count) const;
    int DecodeSteim2(std::span<const std::uint8_t> frames, float* dest, int count) const;
    int DecodeInt32(std::span<const std::uint8_t> data, float* dest, int count) const;
    int DecodeFloat32(std::span<const std::uint8_t> data, float* dest, int count) const;

    const std::vector<SeedChannelRec>& GetChannelList() const { return channels_; }
    int GetVolumeChannelCount() const { return volume_channel_count_; }
    // SEED location code of a trace of this container ("" when unknown).
    std::string GetLocation(const ZQ_WaveTrace* trace) const;

private:
    // What a load left out, kept for LastDamage() while the file is read:
    // a damaged record (its time from its header; all time when its header
    // cannot be read) or a cut-off end (from the end of the last whole
    // record on). With a window (LoadTimeWindow) only what was lost within
    // it counts.
    // The first kNamed say where and why, the rest are counted, so a file
    // of damaged records costs no more memory than a few.
    struct Damaged_Records {
        static constexpr std::size_t kNamed = 10;
        explicit Damaged_Records(std::optional<Seed_Time_Span> read) : window(read) {}
        std::optional<Seed_Time_Span> window;
        std::vector<std::string> named;  // "record at offset N: why"
        std::size_t count = 0;           // within the window
        bool outside = false;            // something was lost outside it
        bool record_within = false;      // a damaged record (not a cut-off end) within it
        // Time lost within it that may have held samples of any channel
        // (bytes that form no record, an end cut off).
        std::optional<Seed_Time_Span> any_channel;
        // A damaged record of a channel the series knows; bytes that form no
        // record, whose channels are unknown; or an end cut off from `lost`'s
        // start.
        enum class Loss { record, unread, cut_off };
        void Add(std::string what, Seed_Time_Span lost, Loss loss = Loss::record);
    };

    bool Fail(const std::string& path, const std::string& why);
    // `pieces`: traces split off a channel at a gap whose traces together
    // hold enough samples; they are kept however short. `damaged`: for
    // LastDamage(), or for the failure when nothing else was read.
    bool Finish_Load(int first_trace, bool volume, const std::string& path,
                     const std::set<const ZQ_WaveTrace*>& pieces, const Damaged_Records& damaged);
    void Forget_Traces_From(int first_trace);
    // The first sample of the earliest trace, the last load's as that load
    // finished with them (own_earliest_us_), microseconds since 1970.
    std::int64_t Earliest_Start_Us() const;
    // Notes the traces of `stretches`, a channel's, whose window's start
    // lies before their first sample with time between that a damaged
    // record of the channel (`series`'s), or of any, may have held.
    void Note_Lost_In_Front(const Seed_Series& series, const std::vector<Seed_Stretch>& stretches,
                            const Damaged_Records& damaged);

    int volume_channel_count_ = 0;
    std::vector<SeedChannelRec> channels_;
    std::uint8_t encoding_ = 0;
    std::uint8_t word_order_ = 1;
    int data_record_length_ = 4096;
    std::map<int, std::string> unit_names_;  // blockette 34, by lookup code
    int logical_record_length_ = 4096;
    std::uint64_t record_start_ = 0, record_end_ = 0;
    bool station_list_loaded_ = false;
    std::optional<Seed_Time_Span> read_window_;  // of LoadTimeWindow while it loads
    // The last load's damage, "record at offset N: why; ...", and whether a
    // damaged record (not only a cut-off end) was within its window.
    std::string lost_;
    bool record_lost_ = false;
    // The traces whose samples put in front (LoadTimeWindow) a damaged
    // record may have held.
    std::set<const ZQ_WaveTrace*> lost_in_front_;
    // The traces the last load added and kept, and the first sample of the
    // earliest of them as the load finished.
    std::vector<ZQ_WaveTrace*> own_;
    std::int64_t own_earliest_us_ = 0;
    std::map<const ZQ_WaveTrace*, std::string> locations_;
};
