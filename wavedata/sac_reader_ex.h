// SACS files (many SAC records in one file) into a container, and the raw
// SAC arrays the event tools work on.
//
// The raw arrays are the traces themselves: raw record i is trace i, its
// header the trace's SAC copy and its samples the trace's samples. So they
// can never fall out of step: every trace operation that changes the
// samples (filtering, cutting, resampling) changes the raw record, and the
// header's npts and delta follow the trace. The raw readers keep the headers
// exactly as stored; LoadFile keeps the prepared headers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "wavedata/sac_reader.h"

class ZQ_WaveDataSAC_Ex : public ZQ_WaveDataSAC {
public:
    ZQ_WaveDataSAC_Ex() = default;
    ~ZQ_WaveDataSAC_Ex() override = default;

    // Reads the whole SACS file `path` into traces and stations. clear > 0
    // empties the container (FreeRaw) first; otherwise the records are
    // appended and only the new traces are processed. A record with npts < 1
    // or delta < 1e-6 ends the read. The new traces are brought to the
    // highest sample rate among them and get their statistics. Nonzero when
    // at least one record was read and appended; 0 when the file cannot be
    // opened, is damaged (truncated, a count or npts that does not fit the
    // bytes present) or holds no record: LastError() then names the file and
    // the fault, and the container is as it was. Every record's trace lies
    // at its own start: TIME_BEGIN its own reference time, DELAY its b.
    int LoadFile(const std::string& path, int clear) override;

    // LoadFile of the part of each record that the window of `length`
    // seconds from `start` (Julian date) holds, each record placed at its
    // own start: from its sample nearest to `start`, the nearest whole
    // number of samples to `length`, only samples it holds. A record's
    // reference time becomes the millisecond at or before its part's first
    // sample, b the rest, its time markers moved along. Records the window
    // holds nothing of are left out, their samples not read; when no record
    // is left, 0 with LastError() ending "the window holds none of the
    // file's samples", the container unchanged.
    int LoadTimeWindow(const std::string& path, int clear, double start, float length) override;

    // The window from `before` seconds ahead of `time` to `after` behind it.
    int LoadAroundTime(const std::string& path, int clear, double time, float before, float after) override;

    // --- raw arrays
    // Empties the container (traces, stations, raw records).
    void FreeRaw() { Clear(false); }
    // FreeRaw, then n raw records with Init_SacHeader(0, 0, 0) headers and no
    // samples. Nothing more for n <= 0.
    void AllocRaw(int n);
    // The number of raw records (the trace count).
    int RawCount() const { return GetTraceCount(); }
    // Header of raw record i (made by Init_SacHeader when the trace has no
    // SAC copy); null for an invalid i. Its npts and delta follow the trace:
    // change them only through trace operations.
    SacHeader* RawHeader(int i);
    // Samples of raw record i (RawHeader(i)->npts of them); null for an
    // invalid i or a record without samples.
    float* RawSamples(int i) { return GetTraceData(i); }

    // FreeRaw, then the records of the local SACS file `path` as raw
    // records, headers as stored. Returns the raw count; 0 when the file
    // holds none or on any failure (the messages of ::ReadSacsRaw on
    // standard error, LastError() naming the file), leaving no record.
    int ReadSacsRaw(const std::string& path);

    // FreeRaw, then the named single SAC files in order as raw records
    // (headers as Read_Sac gives them). Files that cannot be read are left
    // out and named in LastError(). Returns the number read.
    int ReadSacFilesRaw(std::span<const std::string> names);

    // Writes the raw records as the SACS file `path`, bit for bit. Returns
    // 0 on success; -1 when the file cannot be created; the raw count (-1
    // for none) when a write failed. A good file is only replaced by a
    // complete one.
    int WriteSacsRaw(const std::string& path) const;

    // Fourth-order Butterworth band-pass fl..fh Hz, one pass, over every raw
    // record, designed once for the first record's delta. Nothing without
    // records; a design that fails (corners outside the band) prints its
    // reason and changes nothing.
    void BandPassRaw(float fl, float fh);

    // Turns raw records taken three at a time (R, T, Z) into E, N, Z by the
    // first record's SAC az: E = R sin az + T cos az, N = R cos az - T sin az
    // over the shortest of the three; their component letters (SAC kcmpnm
    // and channel code) become E and N. A triple whose az is undefined stays
    // as it is. Returns the number of turned triples; 0 when the first
    // record's component letter is already E.
    int RotateToEN() override;

private:
    struct Sacs_Window {
        std::int64_t start_us;  // since 1970-01-01 UTC
        double length;          // s
    };
    // LoadFile, or with `window` LoadTimeWindow.
    int LoadRecords(const std::string& path, int clear, const Sacs_Window* window);
};
