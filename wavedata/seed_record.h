// SEED data records in memory: the 48-byte fixed header with its byte order
// detected, and the blockettes the readers use (100, 1000, 1001).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr std::size_t SEED_FIXED_HEADER_BYTES = 48;
// Record lengths a blockette 1000 may announce: 2^7 .. 2^16 bytes.
inline constexpr int SEED_MIN_LENGTH_EXPONENT = 7;
inline constexpr int SEED_MAX_LENGTH_EXPONENT = 16;

// Sample encodings of blockette 1000.
enum Seed_Encoding : std::uint8_t {
    SEED_ENC_ASCII = 0,
    SEED_ENC_INT16 = 1,
    SEED_ENC_INT32 = 3,
    SEED_ENC_FLOAT32 = 4,
    SEED_ENC_FLOAT64 = 5,
    SEED_ENC_STEIM1 = 10,
    SEED_ENC_STEIM2 = 11,
};

// The fixed header of a data record, numbers in host order, texts trimmed.
struct Seed_Record_Header {
    char type = ' ';  // 'D', 'R', 'Q' or 'M' for data records
    std::string station, location, channel, network;
    int year = 0, day_of_year = 0, hour = 0, minute = 0, second = 0;
    std::uint16_t ten_thousandths = 0;
    std::uint16_t sample_count = 0;
    std::int16_t rate_factor = 0;
    std::int16_t rate_multiplier = 0;
    std::uint8_t activity_flags = 0;
    std::uint8_t io_flags = 0;
    std::uint8_t quality_flags = 0;
    std::uint8_t blockette_count = 0;
    std::int32_t time_correction = 0;  // 0.0001 s
    std::uint16_t data_offset = 0;     // beginning of data
    std::uint16_t first_blockette = 0;
    bool big_endian = true;  // the header's byte order
};

// What the blockettes of one record say.
struct Seed_Blockettes {
    bool has_1000 = false;
    std::uint8_t encoding = 0;
    std::uint8_t word_order = 0;  // 1: big-endian samples, else little-endian
    std::uint8_t length_exponent = 0;
    bool has_100 = false;
    float actual_rate = 0;  // blockette 100, samples per second
    std::int8_t microseconds = 0;  // blockette 1001
};

// Record types of the sixth byte: control headers (volume, abbreviation,
// station, time span) and data records.
bool Is_Seed_Control_Type(char type);
bool Is_Seed_Data_Type(char type);

// What a file is by its first record: a SEED volume begins with a control
// header, a miniSEED file with a data record. Its first record looks like
// SEED when it begins with a sequence number (six digits, spaces or NULs,
// as SEED writers leave them) and a record type letter, then, as far as
// the bytes go, a control blockette's type and length, or a data record's
// fixed header (Parse_Seed_Fixed_Header). Unknown otherwise, with `*why`
// saying what is not SEED.
enum class Seed_File_Kind { volume, mini, unknown };
Seed_File_Kind Seed_Kind_Of(std::span<const std::uint8_t> bytes, std::string* why);

// Parses the fixed header at the start of `record` (at least 48 bytes). The
// byte order is the one in which year (1900..2100) and day (1..366) make
// sense, big-endian preferred. False with `*why` when the bytes are too few,
// the record type is not a data type, or neither order gives a date.
bool Parse_Seed_Fixed_Header(std::span<const std::uint8_t> record, Seed_Record_Header* out,
                             std::string* why);

// Walks the blockette chain of a record by its next-blockette offsets. Each
// blockette must lie inside `record` after the fixed header and every offset
// must lie beyond the previous one, so a chain cannot loop. Unknown types are
// passed over. False with `*why` for a chain that breaks those rules or a
// blockette 1000 whose length exponent lies outside 7..16.
bool Walk_Seed_Blockettes(std::span<const std::uint8_t> record, const Seed_Record_Header& header,
                          Seed_Blockettes* out, std::string* why);

// Microseconds since 1970-01-01 UTC, from `start_us` to before `end_us`.
struct Seed_Time_Span {
    std::int64_t start_us = 0;
    std::int64_t end_us = 0;
    bool Overlaps(const Seed_Time_Span& other) const
    {
        return start_us < other.end_us && other.start_us < end_us;
    }
};

// The time a data record's samples cover: from its start for its samples at
// its rate; just its start when it gives no rate.
Seed_Time_Span Seed_Record_Span(const Seed_Record_Header& header, const Seed_Blockettes& blockettes);

// Samples per second: the blockette 100 rate when given (positive), else
// factor and multiplier by their SEED sign rules (negative = period or
// divisor). 0 when they give no rate.
double Seed_Sample_Rate(const Seed_Record_Header& header, const Seed_Blockettes& blockettes);

// Start of the record's first sample in microseconds since 1970-01-01 UTC:
// header time, blockette 1001 microseconds, and the time correction unless
// activity flag bit 1 says it is already applied.
std::int64_t Seed_Start_Microseconds(const Seed_Record_Header& header,
                                     const Seed_Blockettes& blockettes);

// Days from 1970-01-01 to the first day of `year` (proleptic Gregorian).
std::int64_t Seed_Days_Before_Year(int year);

// Samples the data records of a file claim in all, read from the headers of
// the records that follow each other from the start (a volume's control
// records are stepped over by 4096 bytes), limited to 1.75 per byte (the
// densest Steim-2 packing) so a lying header cannot reserve much.
std::size_t Seed_Sample_Estimate(std::span<const std::uint8_t> bytes);
