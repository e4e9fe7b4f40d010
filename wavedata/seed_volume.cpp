// Full SEED volumes: control headers (volume, abbreviation, station and
// time-span records) and data records of the selected channels.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "wavedata/seed_control.h"
#include "wavedata/seed_decode.h"
#include "wavedata/seed_reader.h"
#include "wavedata/seed_record.h"
#include "wavedata/seed_series.h"
#include "wavedata/trace_time.h"

namespace {

// Channels of other band and instrument codes are kept near this site.
constexpr double Site_Latitude = 29.61;
constexpr double Site_Longitude = 102.03;

bool Selected(const SeedChannelRec& c)
{
    const char band = c.channel.size() > 0 ? c.channel[0] : ' ';
    const char instrument = c.channel.size() > 1 ? c.channel[1] : ' ';
    if ((band == 'E' || band == 'S' || band == 'B' || band == 'H') && (instrument == 'H' || instrument == 'L'))
        return true;
    return std::fabs(c.latitude - Site_Latitude) <= 1.0 && std::fabs(c.longitude - Site_Longitude) <= 1.0;
}

std::string_view Text(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Logical record length from a blockette 5, 8 or 10 of a first 'V' record;
// 4096 without one.
std::size_t Volume_Record_Length(std::span<const std::uint8_t> bytes)
{
    std::size_t length = 4096;
    if (bytes.size() < 15 || bytes[6] != 'V') return length;
    Walk_Seed_Control_Blockettes(Text(bytes.subspan(8, std::min<std::size_t>(bytes.size(), 256) - 8)),
                                 [&](int type, std::string_view body) {
                                     const int e = Seed_Volume_Length_Exponent(body);
                                     if ((type == 5 || type == 8 || type == 10) && e >= 8 && e <= 16)
                                         length = std::size_t{1} << e;
                                 });
    return length;
}

}  // namespace

int ZQ_WaveDataSeed::FindChannel(int first, const std::string& network, const std::string& station,
                                 const std::string& location, const std::string& channel) const
{
    for (int k = 0; k < volume_channel_count_; ++k) {
        const std::size_t i = static_cast<std::size_t>(first + k);
        if (i >= channels_.size()) break;
        const SeedChannelRec& c = channels_[i];
        if (c.network == network && c.station == station && c.location == location && c.channel == channel)
            return k;
    }
    return volume_channel_count_;
}

int ZQ_WaveDataSeed::BuildTraces()
{
    const int first_channel = static_cast<int>(channels_.size()) - volume_channel_count_;
    for (int k = 0; k < volume_channel_count_; ++k) {
        const SeedChannelRec& c = channels_[static_cast<std::size_t>(first_channel + k)];
        ZQ_WaveTrace* trace = AddTrace(std::make_unique<ZQ_WaveTrace>());
        trace->SetStation(FindStation(c.station_text));
        locations_[trace] = c.location;
        ZQ_TraceHeader& h = trace->GetTraceHeader();
        const int number = first_channel + k;
        h.channel_number = static_cast<std::int16_t>(number);
        auto unit = unit_names_.find(c.unit_code);
        std::string name = unit != unit_names_.end() && !unit->second.empty() ? unit->second : "M/S";
        h.UNIT = name;
        h.RECEIVER_LOCATION[0] = c.longitude;
        h.RECEIVER_LOCATION[1] = c.latitude;
        h.RECEIVER_LOCATION[2] = c.elevation;
        h.TIME_BEGIN = 0;
        h.SAMPLE_INTERVAL = 0;
        h.DELAY = 0;
        h.DESCALING_FACTOR = c.sensitivity != 0 ? 1.0 / c.sensitivity : 1.0;
        if (h.UNIT.View().find("M/S") != std::string_view::npos) {
            h.UNIT = "mm/s";
            h.DESCALING_FACTOR *= 1000.0;
        }
        if (h.DESCALING_FACTOR > 1) h.DESCALING_FACTOR = 1e-6;
        h.sample_format = 4;
        h.STACK = 1;
        h.LINE_ID = c.station_text;
        h.channel = c.channel;
        char note[80];
        std::snprintf(note, sizeof note, "chn#=%d, SEED(N,E,Z)->SG2(X(N), Y(E), Z(U))", number);
        h.NOTE = note;
    }
    return GetTraceCount();
}

int ZQ_WaveDataSeed::ReadSeedVolume(std::span<const std::uint8_t> bytes, const std::string& path)
{
    const int first_trace = GetTraceCount();
    const int first_channel = static_cast<int>(channels_.size());
    unit_names_.clear();
    header_.TRACE_SORT = "ASCHNNO";
    header_.TIMEUNITS = "time(sec)";
    header_.WAVEUNITS = "?/s";
    header_.COMMENTS = "from Seed";
    volume_channel_count_ = 0;
    const std::size_t logical = Volume_Record_Length(bytes);
    logical_record_length_ = static_cast<int>(logical);

    bool traces_built = false;
    auto build = [&] {
        if (!traces_built) BuildTraces();
        traces_built = true;
    };
    std::vector<Seed_Series> series;
    std::vector<float> pool;
    pool.reserve(Seed_Sample_Estimate(bytes));
    int current = -1;  // channel position of the last selected blockette 52
    std::string network, station;
    Damaged_Records damaged{read_window_};  // records left out
    bool any_record = false;  // a control header or data record was seen

    auto control = [&](char type, std::string_view stream) {
        Walk_Seed_Control_Blockettes(stream, [&](int b, std::string_view body) {
            if (type == 'A' && b == 34) {
                int code;
                std::string name;
                if (Parse_Seed_Unit(body, &code, &name)) unit_names_[code] = name;
            } else if (type == 'S' && b == 50) {
                Seed_Station_Fields f;
                Parse_Seed_Station(body, &f);
                network = f.network;
                station = f.station;
                current = -1;
                if (!FindStation(network + station)) {
                    auto made = std::make_unique<CStationObj>(network, station);
                    made->longitude = static_cast<float>(f.longitude);
                    made->latitude = static_cast<float>(f.latitude);
                    made->elevation = f.elevation;
                    made->sensor = "unknown";
                    made->unit = "unkown";
                    made->instrument = "unkown";
                    made->comment = "Extract from SEED file";
                    made->code = "99555";
                    made->calibration[0] = 0;
                    made->calibration[1] = 0;
                    made->calibration[2] = 1.0f;
                    AddStation(std::move(made));
                }
            } else if (type == 'S' && b == 52) {
                SeedChannelRec c;
                Parse_Seed_Channel(body, &c);
                current = -1;
                if (traces_built || !Selected(c)) return;
                c.network = network;
                c.station = station;
                c.station_text = network + station;
                channels_.push_back(std::move(c));
                current = volume_channel_count_++;
            } else if (type == 'S' && b == 58 && current >= 0) {
                int stage;
                double sensitivity;
                float frequency;
                Parse_Seed_Sensitivity(body, &stage, &sensitivity, &frequency);
                if (stage != 0) return;
                SeedChannelRec& c = channels_[static_cast<std::size_t>(first_channel + current)];
                c.sensitivity = sensitivity;
                c.sensitivity_frequency = frequency;
            } else if (type == 'T' && b == 74) {
                build();
                Seed_Span_Fields f;
                Parse_Seed_Time_Span(body, &f);
                const int k = FindChannel(first_channel, f.network, f.station, f.location, f.channel);
                if (ZQ_WaveTrace* t = k < volume_channel_count_ ? GetTrace(first_trace + k) : nullptr)
                    t->GetTraceHeader().series_span = static_cast<float>(f.span_seconds);
            }
        });
    };

    std::size_t pos = 0;
    while (pos + 8 <= bytes.size()) {
        record_start_ = pos;
        const char type = static_cast<char>(bytes[pos + 6]);
        any_record = any_record || Is_Seed_Control_Type(type) || Is_Seed_Data_Type(type);
        if (Is_Seed_Control_Type(type)) {
            // A control record and its continuation records form one stream,
            // so blockettes may cross any number of record boundaries.
            std::string stream;
            std::size_t next = pos;
            do {
                const std::size_t end = std::min(next + logical, bytes.size());
                stream.append(Text(bytes.subspan(next + 8, end - next - 8)));
                next += logical;
            } while (next + 8 <= bytes.size() && bytes[next + 6] == type && bytes[next + 7] == '*');
            record_end_ = next;
            control(type, stream);
            pos = next;
            continue;
        }
        if (!Is_Seed_Data_Type(type)) {
            pos += logical;
            continue;
        }
        build();
        const std::span<const std::uint8_t> rest = bytes.subspan(pos);
        const std::span<const std::uint8_t> window = rest.first(std::min<std::size_t>(rest.size(), 65536));
        Seed_Record_Header h;
        Seed_Blockettes b;
        std::string why;
        const std::string at = "record at offset " + std::to_string(pos) + ": ";
        if (!Parse_Seed_Fixed_Header(window, &h, &why) || !Walk_Seed_Blockettes(window, h, &b, &why)) {
            Forget_Traces_From(first_trace);
            return Fail(path, at + why);
        }
        const std::size_t length = b.has_1000 ? std::size_t{1} << b.length_exponent : logical;
        if (length > rest.size()) {
            Forget_Traces_From(first_trace);
            return Fail(path, at + "cut off (" + std::to_string(length) + " bytes announced, " +
                                  std::to_string(rest.size()) + " present)");
        }
        pos += length;
        record_end_ = pos;
        if (!b.has_1000 || h.sample_count == 0 || b.encoding == SEED_ENC_ASCII) continue;
        encoding_ = b.encoding;
        word_order_ = b.word_order;
        data_record_length_ = static_cast<int>(length);
        const int k = FindChannel(first_channel, h.network, h.station, h.location, h.channel);
        if (k >= volume_channel_count_) continue;
        const double rate = Seed_Sample_Rate(h, b);
        if (!(rate >= 1e-6 && rate <= 1e6) || h.data_offset < SEED_FIXED_HEADER_BYTES || h.data_offset >= length) {
            Forget_Traces_From(first_trace);
            return Fail(path, at + "sample rate or beginning of data makes no sense");
        }
        if (series.size() < static_cast<std::size_t>(volume_channel_count_))
            series.resize(static_cast<std::size_t>(volume_channel_count_));
        Seed_Series& s = series[static_cast<std::size_t>(k)];
        float* dest = s.Add_Piece(&pool, Seed_Start_Microseconds(h, b), rate, h.sample_count);
        if (Decode_Seed_Samples(b.encoding, rest.first(length).subspan(h.data_offset), b.word_order == 1,
                                h.sample_count, dest, &why) < 0) {
            // None of its samples is data: its time is a gap of the channel.
            s.Drop_Last_Piece(&pool);
            damaged.Add(at + why, Seed_Record_Span(h, b));
        }
    }
    if (!any_record) {
        Forget_Traces_From(first_trace);
        return Fail(path, "not SEED data: no control header or data record");
    }
    build();

    std::set<const ZQ_WaveTrace*> pieces;  // short traces that are parts of longer channels
    for (std::size_t k = 0; k < series.size(); ++k) {
        if (series[k].Empty()) continue;
        ZQ_WaveTrace* channel = GetTrace(first_trace + static_cast<int>(k));
        // The channel's own trace takes its first stretch; a copy of its
        // header each further one.
        int made = 0;
        auto next_trace = [&]() -> ZQ_WaveTrace* {
            if (made++ == 0) return channel;
            auto more = std::make_unique<ZQ_WaveTrace>();
            more->GetTraceHeader() = channel->GetTraceHeader();
            more->SetStation(channel->GetStation());
            ZQ_WaveTrace* added = AddTrace(std::move(more));
            locations_[added] = GetLocation(channel);
            return added;
        };
        const std::string name = channel->GetTraceHeader().LINE_ID.Str() + " " + channel->GetChannelName();
        std::vector<Seed_Stretch> stretches;
        std::string why;
        if (!series[k].Place(pool, next_trace, &stretches, &why)) {
            Forget_Traces_From(first_trace);
            return Fail(path, name + ": " + why);
        }
        for (const Seed_Stretch& s : stretches) {
            s.trace->SetSampleInterval(1.0 / s.rate);
            Set_Trace_Start_Us(s.trace, s.start_us);
        }
        Keep_Pieces(stretches, &pieces);
        Note_Lost_In_Front(series[k], stretches, damaged);
    }
    return Finish_Load(first_trace, true, path, pieces, damaged) ? 1 : 0;
}
