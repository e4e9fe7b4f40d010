// Sample decoders of SEED data records, working on the record's data bytes in
// memory. Every decoder writes exactly `count` floats into `dest` on success.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Steim-1 / Steim-2 difference frames (64 bytes each; words in big-endian
// order when `big`). The first sample is the forward integration constant;
// values are integrated in 32-bit integers and converted when stored. The
// words are read up to the one that holds sample `count`; what follows is
// padding. Returns the number of differences read (it may exceed `count`,
// by the rest of that word: only the first `count` samples are stored).
// Returns -1 with `*why` when the frames hold fewer than `count`
// differences, or `count` > 0 with no whole frame, and when the record fails
// its own check: a nibble word or integration constant of a frame read
// marked as holding differences, a Steim-2 word read whose decode nibble
// names no packing, or a last sample (of `count`) other than the reverse
// integration constant Xn.
int Decode_Steim1(std::span<const std::uint8_t> frames, bool big, int count, float* dest,
                  std::string* why);
int Decode_Steim2(std::span<const std::uint8_t> frames, bool big, int count, float* dest,
                  std::string* why);

// Fixed-size samples: 16- and 32-bit signed integers, 32- and 64-bit IEEE
// floats. Returns `count`, or -1 with `*why` when `data` holds fewer.
int Decode_Int16(std::span<const std::uint8_t> data, bool big, int count, float* dest, std::string* why);
int Decode_Int32(std::span<const std::uint8_t> data, bool big, int count, float* dest, std::string* why);
int Decode_Float32(std::span<const std::uint8_t> data, bool big, int count, float* dest, std::string* why);
int Decode_Float64(std::span<const std::uint8_t> data, bool big, int count, float* dest, std::string* why);

// Dispatch by the blockette 1000 encoding (1, 3, 4, 5, 10, 11): the decoder's
// result, or -1 with `*why` for any other encoding.
int Decode_Seed_Samples(std::uint8_t encoding, std::span<const std::uint8_t> data, bool big, int count,
                        float* dest, std::string* why);
