// The single-file SAC readers: a whole file, a time window, a window around
// an instant. Each reads into locals and changes the container only once the
// file has been read completely, so a failure leaves it as it was.
#include "wavedata/sac_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "signal/date_time.h"
#include "signal/line_reader.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_reader_window.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/trace_time.h"

namespace {

// Opens `path` and reads its checked header (as stored) and byte order.
bool Open_Sac(const std::string& path, ZQ_LineReader& reader, SacHeader* h, Sac_Byte_Order* order,
              std::string* error)
{
    platform::InputSource* in = reader.Open(path);
    if (!in) {
        *error = reader.Error().empty() ? "cannot open " + path : reader.Error();
        return false;
    }
    return Read_Sac_Header(*in, h, order, error);
}

// `count` samples from sample `first` on into a new trace; null with
// `*error` when they cannot all be read (the header was checked against the
// file's size, so this is an input error or lack of memory).
std::unique_ptr<ZQ_WaveTrace> Read_Trace_Samples(ZQ_LineReader& reader, Sac_Byte_Order order,
                                                 std::uint64_t first, int count,
                                                 const std::string& path, std::string* error)
{
    auto trace = std::make_unique<ZQ_WaveTrace>(count, ZQ_WaveTrace::Unfilled{});
    if (count > 0 && trace->GetSampleCount() != count) {
        *error = path + ": no memory for " + std::to_string(count) + " samples";
        return nullptr;
    }
    auto n = static_cast<std::size_t>(count);
    if (count > 0 && Read_Sac_Samples(*reader.File(), order, first, n, trace->GetData()) != n) {
        const std::string& why = reader.File()->Error();
        *error = path + ": cannot read the SAC samples" + (why.empty() ? "" : " (" + why + ")");
        return nullptr;
    }
    return trace;
}

// Appends the read trace with its own station; the general header takes the
// file's texts. Only the new trace's statistics are computed.
void Append_Single(ZQ_WaveData& data, int clear, const std::string& path, const SacHeader& h,
                   const SacPrepared& p, std::unique_ptr<ZQ_WaveTrace> trace)
{
    if (clear > 0) data.Clear(false);
    Set_Sac_General_Header(&data.GetWaveHeader(), path, h, p);
    CStationObj* station = data.AddStation(Make_Sac_Station(h, p));
    Fill_Sac_Trace(trace.get(), h, p, station, p.reference_jd);
    data.AddTrace(std::move(trace))->UpdateStats(false);
}

// The samples of `path` from the instant `start` (Julian date) over `length`
// seconds, limited to those the file holds: nothing is invented before its
// first or after its last sample. The trace's reference time (SAC nz fields,
// TIME_BEGIN) is the millisecond at or before its first sample, b and DELAY
// the rest, and the time markers of its SAC copy are moved with the
// reference. 0 with `*error` when the window holds no sample of the file.
int Read_Window(ZQ_WaveData& data, const std::string& path, int clear, double start, double length,
                std::string* error)
{
    if (!std::isfinite(start) || !std::isfinite(length) || !(length > 0)) {
        *error = path + ": a window of " + std::to_string(length) + " s holds no samples";
        return 0;
    }
    ZQ_LineReader reader;
    SacHeader h;
    Sac_Byte_Order order;
    if (!Open_Sac(path, reader, &h, &order, error)) return 0;
    SacPrepared p = Prepare_Sac_Header(&h);

    const double delta = Decimal_Interval(h.delta);
    std::int64_t record_us = 0;
    Sac_Part part;
    if (!Sac_Start_Us(h, &record_us) ||
        !Window_Part(record_us, delta, h.npts, Window_Start_Us(start), length, &part)) {
        *error = path + ": the window holds none of the file's samples";
        return 0;
    }
    const int count = static_cast<int>(part.end - part.first);
    auto trace = Read_Trace_Samples(reader, order, static_cast<std::uint64_t>(part.first), count, path, error);
    if (!trace) return 0;
    Cut_Sac_Header(&h, &p, record_us, delta, part);
    Append_Single(data, clear, path, h, p, std::move(trace));
    return 1;
}

}  // namespace

int ZQ_WaveDataSAC::LoadFile(const std::string& path, int clear)
{
    ZQ_LineReader reader;
    SacHeader h;
    Sac_Byte_Order order;
    if (!Open_Sac(path, reader, &h, &order, &last_error_)) return 0;
    const SacPrepared p = Prepare_Sac_Header(&h);
    auto trace = Read_Trace_Samples(reader, order, 0, h.npts, path, &last_error_);
    if (!trace) return 0;
    Append_Single(*this, clear, path, h, p, std::move(trace));
    last_error_.clear();
    return 1;
}

int ZQ_WaveDataSAC::LoadTimeWindow(const std::string& path, int clear, double start, float length)
{
    if (!Read_Window(*this, path, clear, start, length, &last_error_)) return 0;
    last_error_.clear();
    return 1;
}

int ZQ_WaveDataSAC::LoadAroundTime(const std::string& path, int clear, double time, float before,
                                   float after)
{
    const double length = static_cast<double>(before) + after;
    if (!Read_Window(*this, path, clear, time - before / 86400.0, length, &last_error_)) return 0;
    last_error_.clear();
    return 1;
}
