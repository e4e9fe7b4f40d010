// Entry points of the SEED container: file dispatch, station list, shared
// finishing of a load.
#include "wavedata/seed_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "platform/format_text.h"
#include "platform/input_source.h"
#include "signal/date_time.h"
#include "signal/line_reader.h"
#include "signal/paths.h"
#include "signal/text_fields.h"
#include "wavedata/seed_decode.h"
#include "wavedata/seed_record.h"
#include "wavedata/seed_series.h"
#include "wavedata/trace_time.h"

namespace {

// The whole input, read in growing chunks (its size may be unknown).
bool Read_All(const std::string& path, std::vector<std::uint8_t>* out, std::string* why)
{
    std::unique_ptr<platform::InputSource> in = platform::Open_Input(path, why);
    if (!in) return false;
    // A file that says its size is read into one block of that size (and a
    // byte to see its end), whatever the size: growing a block step by step
    // copies and clears it over again, and holds old and new at once.
    const std::int64_t size = in->Size();
    std::size_t chunk = size > 0 ? static_cast<std::size_t>(size) + 1 : std::size_t{1} << 16;
    for (;;) {
        const std::size_t have = out->size();
        out->resize(have + chunk);
        const std::size_t got = in->Read(out->data() + have, chunk);
        out->resize(have + got);
        if (got < chunk) break;
        chunk = std::min<std::size_t>(chunk * 2, std::size_t{1} << 28);
    }
    if (!in->Error().empty()) {
        *why = path + ": " + in->Error();
        return false;
    }
    return true;
}

// A load's own traces, told from the others by address.
class Own_Traces {
public:
    explicit Own_Traces(const std::vector<ZQ_WaveTrace*>& traces) : sorted_(traces.begin(), traces.end())
    {
        std::sort(sorted_.begin(), sorted_.end(), std::less<>());
    }
    bool Holds(const ZQ_WaveTrace* t) const { return std::binary_search(sorted_.begin(), sorted_.end(), t, std::less<>()); }

private:
    std::vector<const ZQ_WaveTrace*> sorted_;
};

}  // namespace

bool ZQ_WaveDataSeed::Fail(const std::string& path, const std::string& why)
{
    last_error_ = path + ": " + why;
    return false;
}

void ZQ_WaveDataSeed::Forget_Traces_From(int first_trace)
{
    while (GetTraceCount() > first_trace) RemoveTrace(GetTraceCount() - 1);
}

int ZQ_WaveDataSeed::LoadFile(const std::string& path, int clear)
{
    last_error_.clear();
    last_damage_.clear();
    lost_.clear();
    record_lost_ = false;
    lost_in_front_.clear();
    own_.clear();
    // The thread's block for a file's bytes, kept for its next file: a new
    // block for every file is new pages the system hands out and takes back
    // each time. One of a large file is let go once read.
    thread_local std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> bytes = std::move(block);
    bytes.clear();
    struct Keep {
        std::vector<std::uint8_t>& from;
        ~Keep()
        {
            constexpr std::size_t kKept = std::size_t{64} << 20;
            if (from.capacity() <= kKept) block = std::move(from);
        }
    } keep{bytes};
    std::string why;
    if (!Read_All(path, &bytes, &why)) {
        last_error_ = why.empty() ? path + ": cannot be read" : why;
        return 0;
    }
    if (bytes.empty()) {
        last_error_ = path + ": the file is empty";
        return 0;
    }
    // The bytes tell a volume from miniSEED, and from what is no SEED.
    const Seed_File_Kind kind = Seed_Kind_Of(bytes, &why);
    if (kind == Seed_File_Kind::unknown) {
        last_error_ = path + ": not SEED data: " + why;
        return 0;
    }
    if (clear > 0) Clear(false);
    int result;
    if (kind == Seed_File_Kind::mini) {
        station_list_loaded_ = false;
        LoadStationList(Path_Folder(path) + "wilber-stations.txt", false);
        result = ReadMiniSeed(bytes, path);
        if (result > 0) header_.NOTE = "miniSeed: " + Path_Title(path, 0);
    } else {
        result = ReadSeedVolume(bytes, path);
        if (result > 0) header_.NOTE = "Seed: " + Path_Title(path, 0);
    }
    return result > 0 ? 1 : 0;
}

int ZQ_WaveDataSeed::LoadTimeWindow(const std::string& path, int clear, double start, float length)
{
    if (!std::isfinite(start) || !std::isfinite(length) || !(length > 0)) {
        last_error_ = path + ": a window of " + std::to_string(length) + " s holds no samples";
        return 0;
    }
    const std::int64_t window = JD_To_Ms(start) * 1000;
    // Only what is lost within the window is damage to it.
    read_window_ = Seed_Time_Span{window, window + std::llround(static_cast<double>(length) * 1e6)};
    const int loaded = LoadFile(path, clear);
    read_window_.reset();
    if (!loaded) return 0;

    // The file's traces, where the load put them among the others.
    const Own_Traces own(own_);
    // A window that fails leaves the data set's start where a load without
    // one puts it: at the earliest trace, the file's as read.
    auto fail = [&](std::string why) {
        last_error_ = std::move(why);
        last_damage_.clear();
        Set_Header_Start_Ms(&header_, Floor_Ms(Earliest_Start_Us()));
        return 0;
    };
    bool any = false;
    for (int i = 0; i < GetTraceCount();) {
        ZQ_WaveTrace* t = GetTrace(i);
        if (!own.Holds(t)) {
            ++i;
            continue;
        }
        const double dt = t->GetSampleInterval();
        const std::int64_t first_us = Trace_Start_Us(*t);
        // In samples from the trace's first one.
        const double k = std::round(static_cast<double>(window - first_us) * 1e-6 / dt);
        const double m = std::round(length / dt);
        const double end = std::min(k + m, static_cast<double>(t->GetSampleCount()));
        const double first = std::max(k, 0.0);
        if (!(m >= 1) || !(end > first)) {
            RemoveTrace(i);
            continue;
        }
        t->DropLeading(static_cast<int>(first));
        t->SetSize(static_cast<int>(end - first));
        if (k < 0) {
            ShiftSamples(static_cast<int>(-k), i, i);
            // Samples the file lacks at its start, unless a damaged record
            // may have held them: the file before may have them, or go on
            // right up to them.
            if (!lost_in_front_.count(t)) t->Mark_Open({0, static_cast<int>(-k)}, static_cast<int>(-k));
        }
        if (t->GetSampleCount() != static_cast<int>(end - k))
            return fail(path + ": no memory for the window of " + t->GetTraceHeader().LINE_ID.Str());
        Set_Trace_Start_Us(t, first_us + std::llround(k * dt * 1e6));
        t->UpdateStats(false);
        any = true;
        ++i;
    }
    // What the window would have read lies in damaged records: that is
    // a fault, not a window the file does not reach (nor one past the
    // end of a file cut short, whose records may be still to come).
    if (!any) return fail(path + ": " + (record_lost_ ? lost_ : "the window holds none of the file's samples"));
    Set_Header_Start_Ms(&header_, window / 1000);
    return 1;
}

int ZQ_WaveDataSeed::LoadWindowSeries(const std::string& path, float* /*start*/, float* /*length*/)
{
    return LoadFile(path, 0);
}

int ZQ_WaveDataSeed::LoadStationList(const std::string& path, bool clear)
{
    ZQ_LineReader reader;
    Text_File* in = reader.Open(path);
    if (!in) return 0;
    std::string line;
    if (!in->Read_Line(line) || line.find("Station|Source") == std::string::npos) return 0;
    if (clear) {
        for (auto& t : traces_) t->SetStation(nullptr);
        stations_.clear();
        current_station_ = nullptr;
    }
    station_list_loaded_ = true;
    const std::string name = Path_Title(path, 0);
    while (in->Read_Line(line)) {
        if (line.find('|') == std::string::npos) continue;
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (;;) {
            const std::size_t bar = line.find('|', at);
            fields.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        auto station = std::make_unique<CStationObj>();
        station->station = fields[0];
        if (fields.size() > 2) station->network = fields[2];
        station->key = station->network + station->station;
        if (FindStation(station->key)) continue;
        auto number = [&](std::size_t i, float* out) {
            std::size_t pos = 0;
            if (i < fields.size()) Scan_Float(fields[i], &pos, out);
        };
        number(3, &station->latitude);
        number(4, &station->longitude);
        number(7, &station->elevation);
        station->sensor = "unknown";
        station->unit = "unkown";
        station->instrument = "unkown";
        station->comment = name;
        AddStation(std::move(station));
    }
    return static_cast<int>(stations_.size());
}

int ZQ_WaveDataSeed::DecodeSteim1(std::span<const std::uint8_t> frames, float* dest, int count) const
{
    std::string why;
    return Decode_Steim1(frames, word_order_ == 1, count, dest, &why);
}

int ZQ_WaveDataSeed::DecodeSteim2(std::span<const std::uint8_t> frames, float* dest, int count) const
{
    std::string why;
    return Decode_Steim2(frames, word_order_ == 1, count, dest, &why);
}

int ZQ_WaveDataSeed::DecodeInt32(std::span<const std::uint8_t> data, float* dest, int count) const
{
    std::string why;
    return Decode_Int32(data, word_order_ == 1, count, dest, &why);
}

int ZQ_WaveDataSeed::DecodeFloat32(std::span<const std::uint8_t> data, float* dest, int count) const
{
    std::string why;
    return Decode_Float32(data, word_order_ == 1, count, dest, &why);
}

std::string ZQ_WaveDataSeed::GetLocation(const ZQ_WaveTrace* trace) const
{
    auto it = locations_.find(trace);
    return it == locations_.end() ? std::string() : it->second;
}

void ZQ_WaveDataSeed::Damaged_Records::Add(std::string what, Seed_Time_Span lost, Loss loss)
{
    if (window && !lost.Overlaps(*window)) {
        outside = true;
        return;
    }
    if (loss != Loss::cut_off) record_within = true;
    // Bytes that form no record, or a record cut short, end the file's
    // records: there is one such loss at most. Either may have held samples
    // of any channel in the time it lost.
    if (loss != Loss::record) any_channel = lost;
    if (count++ < kNamed) named.push_back(std::move(what));
}

void ZQ_WaveDataSeed::Note_Lost_In_Front(const Seed_Series& series, const std::vector<Seed_Stretch>& stretches,
                                         const Damaged_Records& damaged)
{
    if (!read_window_) return;
    for (const Seed_Stretch& s : stretches) {
        const Seed_Time_Span front{read_window_->start_us, s.start_us};
        if (series.Lost_Within(front) || (damaged.any_channel && damaged.any_channel->Overlaps(front)))
            lost_in_front_.insert(s.trace);
    }
}

bool ZQ_WaveDataSeed::Finish_Load(int first_trace, bool volume, const std::string& path,
                                  const std::set<const ZQ_WaveTrace*>& pieces, const Damaged_Records& damaged)
{
    // Only the load's own traces are looked at, so that a load costs what
    // it reads, however many traces earlier loads left.
    std::vector<ZQ_WaveTrace*> added;
    for (int i = first_trace; i < GetTraceCount(); ++i) added.push_back(GetTrace(i));

    if (volume)
        GroupByStation(first_trace);
    else if (GetTraceCount() > 2)
        GroupByStation(0);

    // Channels too short to be worth a trace go; a short piece of a longer
    // channel is data. Traces of earlier loads are left as they are.
    std::set<const ZQ_WaveTrace*> too_short;
    for (const ZQ_WaveTrace* t : added)
        if (!pieces.count(t) && t->GetSampleCount() < SEED_MIN_CHANNEL_SAMPLES) too_short.insert(t);
    std::erase_if(added, [&](const ZQ_WaveTrace* t) { return too_short.count(t) > 0; });
    for (int i = GetTraceCount() - 1; i >= 0 && !too_short.empty(); --i)
        if (too_short.erase(GetTrace(i))) RemoveTrace(i);
    own_ = added;
    const std::size_t unnamed = damaged.count - damaged.named.size();
    const std::string more = std::to_string(unnamed) + " more damaged records";
    lost_.clear();
    for (const std::string& what : damaged.named) lost_ += (lost_.empty() ? "" : "; ") + what;
    if (unnamed > 0) lost_ += "; and " + more;
    record_lost_ = damaged.record_within;
    if (added.empty()) {
        if (damaged.count == 0)
            return Fail(path, damaged.outside ? "the window holds none of the file's samples"
                                              : "no waveform data of a selected channel");
        return Fail(path, lost_);
    }
    for (const std::string& what : damaged.named)
        last_damage_.push_back(path + ": " + what + "; its other records are read");
    if (unnamed > 0) last_damage_.push_back(path + ": " + more + " left out; its other records are read");

    if (!volume) {
        // One rate for the file's traces, unless that would multiply their
        // samples: then each keeps its own. Traces of earlier loads keep
        // theirs: a caller that brought them to its rate would take them to
        // a finer one and back at every load of another rate, each time
        // widening their unrecorded stretches, or moving their samples where
        // the rates are no whole multiples.
        const std::vector<ZQ_WaveTrace*>& own = added;
        double finest = 0, present = 0, resampled = 0;
        for (const ZQ_WaveTrace* t : own)
            if (t->GetSampleInterval() > 0 && (finest == 0 || t->GetSampleInterval() < finest))
                finest = t->GetSampleInterval();
        for (const ZQ_WaveTrace* t : own) {
            present += t->GetSampleCount();
            resampled += finest > 0 ? t->GetSampleCount() * (t->GetSampleInterval() / finest) : 0;
        }
        if (resampled <= 4 * present) ResampleToFinest(own);
    }
    // A window read (LoadTimeWindow) computes them on what it keeps.
    if (!read_window_)
        for (ZQ_WaveTrace* t : added) t->UpdateStats(false);

    // Every trace keeps its own start; the data set starts with the earliest.
    // A window read sets the window's start in the end: the file's traces
    // give the start their SAC copies are made with.
    own_earliest_us_ = Trace_Start_Us(*added.front());
    for (const ZQ_WaveTrace* t : added) own_earliest_us_ = std::min(own_earliest_us_, Trace_Start_Us(*t));
    Set_Header_Start_Ms(&header_, Floor_Ms(read_window_ ? own_earliest_us_ : Earliest_Start_Us()));
    BuildSacHeaders(added);
    for (ZQ_WaveTrace* t : added) {
        Set_Trace_Start_Us(t, Trace_Start_Us(*t));
        SacHeader* sac = t->GetSacHeader();
        auto it = locations_.find(t);
        if (!sac || it == locations_.end() || it->second.empty()) continue;
        std::snprintf(sac->khole, sizeof sac->khole, "%-7.7s", it->second.c_str());
    }
    return true;
}

std::int64_t ZQ_WaveDataSeed::Earliest_Start_Us() const
{
    const Own_Traces own(own_);
    std::int64_t earliest = own_earliest_us_;
    for (const auto& t : traces_)
        if (!own.Holds(t.get())) earliest = std::min(earliest, Trace_Start_Us(*t));
    return earliest;
}
