// Reading and writing plain SAC files (one trace per file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/input_source.h"
#include "wavedata/sac_codec.h"

// Reads the header of an open SAC input from its start: byte order by the
// path rule and the nvhdr check, then Check_Sac_Header against the input's
// size. Returns true with `*out` (as stored, not prepared) and `*order`;
// false when the input is too short, its size unknown or the header makes no
// sense, with `*error` (when given) naming the input's path and the fault.
bool Read_Sac_Header(platform::InputSource& in, SacHeader* out, Sac_Byte_Order* order,
                     std::string* error);

// Reads up to `count` samples from sample `first` on (counted from byte
// 632) into `out`, decoded from `order`. Returns the number of whole samples
// read, fewer than `count` (possibly 0) where the input ends.
std::size_t Read_Sac_Samples(platform::InputSource& in, Sac_Byte_Order order, std::uint64_t first,
                             std::size_t count, float* out);

// Reads one local SAC file: header and its npts samples, in the byte order
// of the path rule and the nvhdr check. A blank fourth character of kcmpnm
// becomes a terminator and an undefined o (below -12340) becomes 0; nothing
// else of the header is changed. Returns the record, or nullopt when the file
// cannot be opened or read or its header makes no sense; the message naming
// the file goes to `*error`, or to standard error when `error` is null.
std::optional<SacRecord> Read_Sac(const std::string& path, std::string* error = nullptr);

// Writes `header` and header.npts samples, each times `factor`, little-endian
// to `path` (iftype 4: a data section of 2 npts values, the second half 0).
// `samples` must hold header.npts values. The save follows Replacing_File
// (links followed, owner, group, mode, ACL, attributes and hard links kept,
// nothing changed or left behind by a failed write); an existing FIFO or
// character device is written as it is (a FIFO's open waits for a reader),
// decided by what was opened. Returns 0 on success; -1 after one
// of the messages "Error in allocating memory for writing %s\n" (negative
// npts, or no samples), "Error in opening file for writing %s\n", "Error in
// writing SAC header for writing %s\n" or "Error in writing SAC data for
// writing %s\n" on standard error, or without the line end in `*error`
// when given.
int Write_Sac(const std::string& path, const SacHeader& header, const float* samples, float factor,
              std::string* error = nullptr);
