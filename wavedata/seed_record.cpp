#include "wavedata/seed_record.h"

#include <cctype>
#include <cmath>
#include <algorithm>
#include <cstring>

#include "wavedata/seed_bytes.h"
#include "wavedata/seed_control.h"

namespace {

std::string Trimmed(const std::uint8_t* p, std::size_t n)
{
    std::size_t a = 0, b = n;
    while (a < b && (p[a] == ' ' || p[a] == '\0')) ++a;
    while (b > a && (p[b - 1] == ' ' || p[b - 1] == '\0')) --b;
    return std::string(reinterpret_cast<const char*>(p + a), b - a);
}

bool Plausible_Date(int year, int day) { return year >= 1900 && year <= 2100 && day >= 1 && day <= 366; }

}  // namespace

bool Parse_Seed_Fixed_Header(std::span<const std::uint8_t> record, Seed_Record_Header* out,
                             std::string* why)
{
    if (record.size() < SEED_FIXED_HEADER_BYTES) {
        *why = "record shorter than its 48-byte header";
        return false;
    }
    const std::uint8_t* p = record.data();
    const char type = static_cast<char>(p[6]);
    if (type != 'D' && type != 'R' && type != 'Q' && type != 'M') {
        *why = "not a data record (type '" + std::string(1, std::isprint(type) ? type : '?') + "')";
        return false;
    }
    bool big = true;
    if (!Plausible_Date(Seed_U16(p + 20, true), Seed_U16(p + 22, true))) {
        big = false;
        if (!Plausible_Date(Seed_U16(p + 20, false), Seed_U16(p + 22, false))) {
            *why = "record start date makes no sense in either byte order";
            return false;
        }
    }
    Seed_Record_Header& h = *out;
    h.type = type;
    h.station = Trimmed(p + 8, 5);
    h.location = Trimmed(p + 13, 2);
    h.channel = Trimmed(p + 15, 3);
    h.network = Trimmed(p + 18, 2);
    h.year = Seed_U16(p + 20, big);
    h.day_of_year = Seed_U16(p + 22, big);
    h.hour = p[24];
    h.minute = p[25];
    h.second = p[26];
    h.ten_thousandths = Seed_U16(p + 28, big);
    h.sample_count = Seed_U16(p + 30, big);
    h.rate_factor = static_cast<std::int16_t>(Seed_U16(p + 32, big));
    h.rate_multiplier = static_cast<std::int16_t>(Seed_U16(p + 34, big));
    h.activity_flags = p[36];
    h.io_flags = p[37];
    h.quality_flags = p[38];
    h.blockette_count = p[39];
    h.time_correction = static_cast<std::int32_t>(Seed_U32(p + 40, big));
    h.data_offset = Seed_U16(p + 44, big);
    h.first_blockette = Seed_U16(p + 46, big);
    h.big_endian = big;
    if (h.hour > 23 || h.minute > 59 || h.second > 60 || h.ten_thousandths > 9999) {
        *why = "record start time makes no sense";
        return false;
    }
    return true;
}

bool Walk_Seed_Blockettes(std::span<const std::uint8_t> record, const Seed_Record_Header& header,
                          Seed_Blockettes* out, std::string* why)
{
    *out = Seed_Blockettes{};
    const bool big = header.big_endian;
    std::size_t at = header.first_blockette;
    std::size_t previous = 0;
    while (at != 0) {
        if (at < SEED_FIXED_HEADER_BYTES || at <= previous || at + 4 > record.size()) {
            *why = "blockette chain points to offset " + std::to_string(at) + ", outside the record or backwards";
            return false;
        }
        const std::uint8_t* b = record.data() + at;
        const int type = Seed_U16(b, big);
        const std::size_t next = Seed_U16(b + 2, big);
        if (type == 1000) {
            if (at + 8 > record.size()) {
                *why = "blockette 1000 cut off";
                return false;
            }
            out->has_1000 = true;
            out->encoding = b[4];
            out->word_order = b[5];
            out->length_exponent = b[6];
            if (b[6] < SEED_MIN_LENGTH_EXPONENT || b[6] > SEED_MAX_LENGTH_EXPONENT) {
                *why = "blockette 1000 record length exponent " + std::to_string(b[6]) + " outside 7..16";
                return false;
            }
        } else if (type == 100) {
            if (at + 8 > record.size()) {
                *why = "blockette 100 cut off";
                return false;
            }
            std::uint32_t bits = Seed_U32(b + 4, big);
            float rate;
            std::memcpy(&rate, &bits, 4);
            out->has_100 = true;
            out->actual_rate = rate;
        } else if (type == 1001) {
            if (at + 8 > record.size()) {
                *why = "blockette 1001 cut off";
                return false;
            }
            out->microseconds = static_cast<std::int8_t>(b[5]);
        }
        previous = at;
        at = next;
    }
    return true;
}

Seed_Time_Span Seed_Record_Span(const Seed_Record_Header& header, const Seed_Blockettes& blockettes)
{
    const std::int64_t start = Seed_Start_Microseconds(header, blockettes);
    const double rate = Seed_Sample_Rate(header, blockettes);
    // A rate below 1e-6 per second is no rate: the span would pass the
    // range of the microseconds.
    if (!(rate >= 1e-6)) return {start, start};
    return {start, start + std::llround(header.sample_count * 1e6 / rate)};
}

double Seed_Sample_Rate(const Seed_Record_Header& header, const Seed_Blockettes& blockettes)
{
    if (blockettes.has_100 && std::isfinite(blockettes.actual_rate) && blockettes.actual_rate > 0)
        return blockettes.actual_rate;
    const double f = header.rate_factor, m = header.rate_multiplier;
    if (f == 0 || m == 0) return 0;
    if (f > 0 && m > 0) return f * m;
    if (f > 0 && m < 0) return -f / m;
    if (f < 0 && m > 0) return -m / f;
    return 1.0 / (f * m);
}

std::int64_t Seed_Days_Before_Year(int year)
{
    // Days from civil for 1 January (Hinnant's algorithm, March-based years).
    const std::int64_t y = static_cast<std::int64_t>(year) - 1;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = 306;  // 1 January counted from 1 March of the year before
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::int64_t Seed_Start_Microseconds(const Seed_Record_Header& h, const Seed_Blockettes& b)
{
    const std::int64_t days = Seed_Days_Before_Year(h.year) + h.day_of_year - 1;
    std::int64_t tenk = ((days * 24 + h.hour) * 60 + h.minute) * 60 + h.second;
    tenk = tenk * 10000 + h.ten_thousandths;
    if ((h.activity_flags & 0x02) == 0) tenk += h.time_correction;
    return tenk * 100 + b.microseconds;
}

std::size_t Seed_Sample_Estimate(std::span<const std::uint8_t> bytes)
{
    std::size_t total = 0;
    std::size_t offset = 0;
    while (offset + SEED_FIXED_HEADER_BYTES <= bytes.size()) {
        const std::span<const std::uint8_t> rest = bytes.subspan(offset);
        const std::span<const std::uint8_t> window = rest.first(std::min<std::size_t>(rest.size(), 65536));
        Seed_Record_Header h;
        Seed_Blockettes b;
        std::string why;
        if (Parse_Seed_Fixed_Header(window, &h, &why) && Walk_Seed_Blockettes(window, h, &b, &why) && b.has_1000) {
            total += h.sample_count;
            offset += std::size_t{1} << b.length_exponent;
        } else {
            offset += 4096;
        }
    }
    return std::min(total, bytes.size() / 4 * 7 + 1);
}

bool Is_Seed_Control_Type(char type) { return type == 'V' || type == 'A' || type == 'S' || type == 'T'; }

bool Is_Seed_Data_Type(char type) { return type == 'D' || type == 'R' || type == 'Q' || type == 'M'; }

Seed_File_Kind Seed_Kind_Of(std::span<const std::uint8_t> bytes, std::string* why)
{
    if (bytes.size() < 8) {
        *why = "fewer than the 8 bytes a record begins with";
        return Seed_File_Kind::unknown;
    }
    for (std::size_t i = 0; i < 6; ++i)
        if (!std::isdigit(bytes[i]) && bytes[i] != ' ' && bytes[i] != 0) {
            *why = "its first 6 bytes are no sequence number";
            return Seed_File_Kind::unknown;
        }
    const char type = static_cast<char>(bytes[6]);
    if (Is_Seed_Control_Type(type)) {
        // Blockettes begin behind the 8-byte record start.
        const std::string_view head(reinterpret_cast<const char*>(bytes.data()) + 8,
                                    std::min<std::size_t>(bytes.size() - 8, 7));
        int blockette, length;
        if (head.size() == 7 && !Seed_Control_Blockette_Head(head, &blockette, &length)) {
            *why = "its first record, a control header, holds no blockette";
            return Seed_File_Kind::unknown;
        }
        return Seed_File_Kind::volume;
    }
    if (!Is_Seed_Data_Type(type)) {
        *why = "its first record is not a data record or control header (type '" +
               std::string(1, std::isprint(static_cast<unsigned char>(type)) ? type : '?') + "')";
        return Seed_File_Kind::unknown;
    }
    Seed_Record_Header h;
    std::string bad;
    if (bytes.size() >= SEED_FIXED_HEADER_BYTES && !Parse_Seed_Fixed_Header(bytes, &h, &bad)) {
        *why = "its first record's header: " + bad;
        return Seed_File_Kind::unknown;
    }
    return Seed_File_Kind::mini;
}
