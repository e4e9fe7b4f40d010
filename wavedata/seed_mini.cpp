// miniSEED files: data records back to back, each with its own length.
#include <algorithm>
#include <limits>
#include <optional>

#include "wavedata/sac_header.h"
#include "wavedata/seed_decode.h"
#include "wavedata/seed_reader.h"
#include "wavedata/seed_record.h"
#include "wavedata/seed_series.h"
#include "wavedata/trace_time.h"

namespace {

constexpr double Max_Sample_Rate = 1e6;
constexpr double Min_Sample_Rate = 1e-6;

std::string At(std::size_t offset) { return "record at offset " + std::to_string(offset) + ": "; }

}  // namespace

int ZQ_WaveDataSeed::ReadMiniSeed(std::span<const std::uint8_t> bytes, const std::string& path)
{
    const int first_trace = GetTraceCount();
    header_.TRACE_SORT = "ASCHNNO";
    header_.TIMEUNITS = "time(sec)";
    header_.WAVEUNITS = "?/s";
    header_.COMMENTS = "from MiniSeed, assuming 1e-6 counts/mm/s.";
    volume_channel_count_ = 0;
    logical_record_length_ = 4096;

    std::vector<Seed_Channel_Id> ids;
    std::vector<Seed_Series> series;
    std::vector<float> pool;
    pool.reserve(Seed_Sample_Estimate(bytes));
    std::size_t last_hit = 0;
    Damaged_Records damaged{read_window_};  // records left out, and a cut-off end
    // After a cut, what followed is lost from the end of the whole records
    // on only in a file of one channel whose records come in time order (a
    // file still being written); in any other, the records after the cut
    // may have been of any channel at any time.
    std::optional<Seed_Channel_Id> only_channel;
    bool one_channel_in_order = true;
    std::int64_t latest_start_us = std::numeric_limits<std::int64_t>::min();
    std::int64_t whole_end_us = std::numeric_limits<std::int64_t>::min();
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        record_start_ = offset;
        const std::span<const std::uint8_t> rest = bytes.subspan(offset);
        const std::span<const std::uint8_t> window = rest.first(std::min<std::size_t>(rest.size(), 65536));
        Seed_Record_Header h;
        Seed_Blockettes b;
        std::string why;
        if (!Parse_Seed_Fixed_Header(window, &h, &why) || !Walk_Seed_Blockettes(window, h, &b, &why)) {
            if (offset == 0) return Fail(path, At(offset) + why);
            // Zeros are padding, not data. Anything else ends the file's
            // records at a header that cannot be read: what followed it
            // may be of any channel at any time, so every time of the file
            // is lost, for every window that reads it.
            if (std::any_of(rest.begin(), rest.end(), [](std::uint8_t x) { return x != 0; })) {
                const std::string what =
                    rest.size() < static_cast<std::size_t>(data_record_length_)
                        ? "cut off (" + std::to_string(rest.size()) + " bytes present): " + why
                        : why + ", " + std::to_string(rest.size()) + " bytes to the end left out";
                damaged.Add(At(offset) + what,
                            Seed_Time_Span{std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::max()},
                            Damaged_Records::Loss::unread);
            }
            break;
        }
        if (!b.has_1000) return Fail(path, At(offset) + "no blockette 1000, record length unknown");
        const std::size_t length = std::size_t{1} << b.length_exponent;
        if (length > rest.size()) {
            // The last record, cut short (a file still being written, or
            // copied in part): what it and any records after it held is
            // lost from the end of the whole records on, or from its start
            // when earlier, in a file of one channel in time order; at
            // every time in any other.
            // The cut record too must be of that channel and in order.
            const std::int64_t cut_start_us = Seed_Start_Microseconds(h, b);
            const bool only_what_follows =
                one_channel_in_order && only_channel &&
                *only_channel == Seed_Channel_Id{h.network, h.station, h.location, h.channel} &&
                cut_start_us >= latest_start_us;
            const std::int64_t from = only_what_follows ? std::min(whole_end_us, cut_start_us)
                                                        : std::numeric_limits<std::int64_t>::min();
            damaged.Add(At(offset) + "cut off (" + std::to_string(length) + " bytes announced, " +
                            std::to_string(rest.size()) + " present)",
                        Seed_Time_Span{from, std::numeric_limits<std::int64_t>::max()}, Damaged_Records::Loss::cut_off);
            break;
        }
        const Seed_Time_Span span = Seed_Record_Span(h, b);
        const Seed_Channel_Id record_channel{h.network, h.station, h.location, h.channel};
        if (!only_channel) only_channel = record_channel;
        if (!(*only_channel == record_channel) || span.start_us < latest_start_us) one_channel_in_order = false;
        latest_start_us = std::max(latest_start_us, span.start_us);
        whole_end_us = std::max(whole_end_us, span.end_us);
        encoding_ = b.encoding;
        word_order_ = b.word_order;
        data_record_length_ = logical_record_length_ = static_cast<int>(length);
        record_end_ = offset + length;
        const std::span<const std::uint8_t> record = rest.first(length);
        offset += length;
        if (h.sample_count == 0 || b.encoding == SEED_ENC_ASCII) continue;

        const double rate = Seed_Sample_Rate(h, b);
        if (!(rate >= Min_Sample_Rate && rate <= Max_Sample_Rate))
            return Fail(path, At(record_start_) + "sample rate " + std::to_string(rate) + " makes no sense");
        if (h.data_offset < SEED_FIXED_HEADER_BYTES || h.data_offset >= length)
            return Fail(path, At(record_start_) + "beginning of data " + std::to_string(h.data_offset) +
                                  " outside the record");
        // With a station list, only its stations are read.
        if (station_list_loaded_ && !FindStation(h.network + h.station)) continue;

        const Seed_Channel_Id& id = record_channel;
        if (last_hit >= ids.size() || !(ids[last_hit] == id)) {
            last_hit = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
            if (last_hit == ids.size()) {
                ids.push_back(id);
                series.emplace_back();
            }
        }
        Seed_Series& s = series[last_hit];
        float* dest = s.Add_Piece(&pool, Seed_Start_Microseconds(h, b), rate, h.sample_count);
        if (Decode_Seed_Samples(b.encoding, record.subspan(h.data_offset), b.word_order == 1, h.sample_count,
                                dest, &why) < 0) {
            // None of its samples is data: its time is a gap of the channel.
            s.Drop_Last_Piece(&pool);
            damaged.Add(At(record_start_) + why, Seed_Record_Span(h, b));
        }
    }

    std::set<const ZQ_WaveTrace*> pieces;  // short traces that are parts of longer channels
    for (std::size_t c = 0; c < ids.size(); ++c) {
        if (series[c].Empty()) continue;  // every record of it damaged
        const Seed_Channel_Id& id = ids[c];
        const std::string key = id.network + id.station;
        CStationObj* station = FindStation(key);
        if (!station) {
            // miniSEED carries no position: SAC's undefined value, never a
            // made-up place.
            auto made = std::make_unique<CStationObj>(id.network, id.station);
            made->longitude = SAC_UNDEF_F;
            made->latitude = SAC_UNDEF_F;
            made->elevation = SAC_UNDEF_F;
            made->sensor = "unknown";
            made->unit = "unkown";
            made->instrument = "unkown";
            made->comment = "Extracted from wilber-stations.txt";
            station = AddStation(std::move(made));
        }
        auto next_trace = [&]() -> ZQ_WaveTrace* {
            ZQ_WaveTrace* trace = AddTrace(std::make_unique<ZQ_WaveTrace>());
            ZQ_TraceHeader& th = trace->GetTraceHeader();
            th.channel_number = 0;
            th.sample_format = 4;
            th.STACK = 1;
            th.UNIT = "mm/s";
            th.DESCALING_FACTOR = 1e-6;
            th.LINE_ID = key;
            th.channel = id.channel;
            th.NOTE = "miniSEED, assuming 1e-6 counts/mm/s.";
            trace->SetStation(station);
            locations_[trace] = id.location;
            return trace;
        };
        std::vector<Seed_Stretch> stretches;
        std::string why;
        if (!series[c].Place(pool, next_trace, &stretches, &why)) {
            Forget_Traces_From(first_trace);
            return Fail(path, id.Text() + ": " + why);
        }
        for (const Seed_Stretch& s : stretches) {
            s.trace->SetSampleInterval(1.0 / s.rate);
            Set_Trace_Start_Us(s.trace, s.start_us);
        }
        Keep_Pieces(stretches, &pieces);
        Note_Lost_In_Front(series[c], stretches, damaged);
    }
    return Finish_Load(first_trace, false, path, pieces, damaged) ? 1 : 0;
}
