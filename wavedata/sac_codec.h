// SAC file bytes <-> SacHeader and samples, with an explicit byte order. The
// header's 110 numeric words are 4-byte values in the file's order; its text
// fields are plain bytes and never swapped. Files are written little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wavedata/sac_header.h"

enum class Sac_Byte_Order { little, big };

// One SAC file in memory: the header as stored and its npts samples.
struct SacRecord {
    SacHeader header{};
    std::vector<float> samples;
};

// Big-endian when the path contains "BIGENDIAN" (case-sensitive, anywhere),
// otherwise little-endian.
Sac_Byte_Order Sac_Path_Byte_Order(std::string_view path);

// The order in which the 632 header `bytes` are to be read: `assumed`, unless
// nvhdr is not 6 in that order but is 6 in the other one.
Sac_Byte_Order Detect_Sac_Byte_Order(const unsigned char* bytes, Sac_Byte_Order assumed);

// Decodes the 632 header `bytes` in `order` into `*out`.
void Decode_Sac_Header(const unsigned char* bytes, Sac_Byte_Order order, SacHeader* out);

// Encodes `header` little-endian into 632 `bytes`.
void Encode_Sac_Header(const SacHeader& header, unsigned char* bytes);

// Decodes `count` 4-byte samples in `order`. `out` may be the very memory of
// `bytes` (decoding in place).
void Decode_Sac_Samples(const unsigned char* bytes, std::size_t count, Sac_Byte_Order order,
                        float* out);

// Encodes `count` samples, each multiplied by `factor`, little-endian into
// 4 * count `bytes`.
void Encode_Sac_Samples(const float* samples, std::size_t count, float factor,
                        unsigned char* bytes);

// Empty when the header fits a file of `file_size` bytes: npts not negative,
// npts samples present after the header, delta positive and finite.
// Otherwise what is wrong (without the file name).
std::string Check_Sac_Header(const SacHeader& header, std::uint64_t file_size);

// The header of a file of `file_size` bytes whose first bytes are `bytes`
// (632 of them when file_size >= 632): byte order by the path rule on `name`
// and the nvhdr check, then decoded and checked. Returns true with `*out` and
// `*order` set; false when the file is shorter than a header or the header
// makes no sense, with `*error` (when given) naming `name` and the fault.
bool Decode_Sac_Header_Checked(const unsigned char* bytes, std::uint64_t file_size,
                               std::string_view name, SacHeader* out, Sac_Byte_Order* order,
                               std::string* error);

// A whole SAC file held in memory (`name` gives the path rule and the
// messages): Decode_Sac_Header_Checked, then the npts samples. Returns true
// with `*out` filled (header as stored, no preparation); false as above.
bool Decode_Sac(const unsigned char* data, std::size_t size, std::string_view name, SacRecord* out,
                std::string* error);
