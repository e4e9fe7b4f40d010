// SACS images: many SAC records in one file. An int32 record count, then per
// record a 632-byte SAC header and its npts float32 samples, back to back,
// with no index and no trailer. We write little-endian; a record whose nvhdr
// reads 6 only as big-endian is read big-endian (and the count with the first
// record's order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_source.h"
#include "wavedata/sac_codec.h"

// Bytes of the record count at the start of an image.
constexpr int SACS_COUNT_BYTES = 4;

// Where a damaged image failed: in its count or a record's header, or in a
// record's samples.
enum class Sacs_Fault { none, header, data };

// Decodes the whole image of `size` bytes at `data`; `name` is used in
// messages only. Every count and npts is checked against the bytes present
// before anything is allocated, and every header by Check_Sac_Header. Bytes
// after the last record are ignored. Returns Sacs_Fault::none with `*out`
// replaced by the records (headers as stored, nothing prepared); otherwise
// leaves `*out` untouched and puts a message naming `name` and the fault
// into `*error` when given.
Sacs_Fault Decode_Sacs(const unsigned char* data, std::size_t size, std::string_view name,
                       std::vector<SacRecord>* out, std::string* error);

// Decode_Sacs of everything an input holds from its start (its Path() names
// it in messages). An input of unknown size, or one that fails to read, gives
// Sacs_Fault::header or ::data as well.
Sacs_Fault Read_Sacs(platform::InputSource& in, std::vector<SacRecord>* out, std::string* error);

// Where a reader keeps a record's samples: called with each header once it
// is checked (in file order), it returns room for header.npts floats, into
// which they are read and decoded in place; null for npts > 0 means no
// memory (Sacs_Fault::data).
using Sacs_Place = std::function<float*(const SacHeader& header)>;

// Read_Sacs for readers that keep the records themselves: the same checks,
// faults and messages, but each record's samples go straight where `place`
// says. After a fault the rooms already given may hold partial samples and
// are to be dropped.
Sacs_Fault Read_Sacs_Into(platform::InputSource& in, const Sacs_Place& place, std::string* error);

// The part of a record's samples a reader keeps: `count` samples from
// sample `first` on, read into `samples` (room for count floats).
struct Sacs_Room {
    float* samples = nullptr;
    std::uint64_t first = 0;
    std::size_t count = 0;
};

// Where a reader keeps a part of each record (see Read_Sacs_Parts_Into);
// a room whose first and count reach past the record's npts is cut to it.
using Sacs_Place_Part = std::function<Sacs_Room(const SacHeader& header)>;

// Read_Sacs_Into for readers that keep a part of each record: the same
// checks, faults and messages (every header is read and checked, the samples
// outside the parts are passed over unread where the input can seek).
Sacs_Fault Read_Sacs_Parts_Into(platform::InputSource& in, const Sacs_Place_Part& place, std::string* error);

// The little-endian image of `records`: headers and samples bit for bit as
// held (no scaling, so the bytes a record was decoded from come back). Each
// record writes header.npts samples. Returns false, `*out` untouched, when a
// record's npts is negative or exceeds its samples, or the count does not fit
// an int32.
bool Encode_Sacs(const std::vector<SacRecord>& records, std::vector<unsigned char>* out);

// Pieces of Encode_Sacs for writers that stream: the count, and the samples
// bit for bit into 4 * count bytes.
void Encode_Sacs_Count(std::int32_t count, unsigned char* bytes);
void Encode_Sacs_Samples(const float* samples, std::size_t count, unsigned char* bytes);
