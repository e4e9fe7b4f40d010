// SACS files as plain arrays of SAC records (headers as stored, samples as
// floats), and SACS files of bare sample buffers such as correlation traces.
// Every writer builds the file beside the target and renames it into place
// only when complete, so a failure never leaves a half-written file.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "wavedata/sacs_codec.h"

// Replaces `*records` by the records of the local SACS file `path`, headers
// exactly as stored. Returns the record count (0 for a file of no records);
// on any failure `*records` is left empty and the result is 0, after "Error
// in opening file for reading %s\n", "Error in reading SAC header for
// reading %s\n" or "Error in reading SAC data for reading %s\n" and a line
// saying what is wrong on standard error. That line, naming the file, also
// goes to `*error` when given.
int ReadSacsRaw(const std::string& path, std::vector<SacRecord>* records,
                std::string* error = nullptr);

// ReadSacsRaw for readers that keep the records themselves: each record's
// header is handed to `place`, and its samples read where it says (see
// Read_Sacs_Into). Same result and messages; after a failure the records
// placed are to be dropped.
int ReadSacsRaw(const std::string& path, const Sacs_Place& place, std::string* error = nullptr);

// Writes `records` as the SACS file `path`: the count, then every header and
// header.npts of its samples, bit for bit (ReadSacsRaw of the file gives them
// back, and writing those again gives the same bytes). Returns 0 on success;
// -1 after "Error in opening file for writing %s\n" when the file cannot be
// created; the record count (nonzero; -1 for no records) after "Error in
// writing SAC header for writing %s\n" or "Error in writing SAC data for
// writing %s\n" (a write failed, or a record's npts is negative or exceeds its
// samples). The target is only replaced on success.
int WriteSacsRaw(const std::string& path, const std::vector<SacRecord>& records);

// A record held elsewhere: its header and `sample_count` samples.
struct SacRecordView {
    const SacHeader* header;
    const float* samples;
    std::size_t sample_count;
};

// WriteSacsRaw of records held elsewhere (null headers count as records
// whose npts exceeds their samples); same results.
int WriteSacsRaw(const std::string& path, std::span<const SacRecordView> records);

// Writes `n` buffers as the SACS file `path`: record i holds
// buffers[i][first .. first + npts - 1] times 1e6, sampled at `dt` from the
// Julian date `start` (UTC), with network, station and channel split from
// names[i] (2 characters, then 3 of an 8-character name, 4 of a
// 9-character name or else 5, then 3; shorter names give shorter texts; a
// null name gives empty ones). Each buffer must hold first + npts values.
// Returns 0 on success; otherwise n (-1 when n is 0) after one of "Error in
// allocating memory for writing %s\n" (negative first or npts, a missing
// buffer), "Error in writing SAC header for writing %s\n" (negative n,
// sample interval not positive, or a header write failed), "Error in opening
// file for writing %s\n" or "Error in writing SAC data for writing %s\n" on
// standard error. The target is only replaced on success.
int Write_SacsBuffers(const std::string& path, const float* const* buffers, const char* const* names,
                      int n, int first, int npts, float dt, double start);
