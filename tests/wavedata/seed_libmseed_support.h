// Test files written by Debian's libmseed (an independent encoder) and read
// back by it (an independent reader of record times and samples).
#pragma once

#if QUORVEL_LIBMSEED

#include <gtest/gtest.h>
#include <libmseed.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using Record = std::vector<std::uint8_t>;

struct Series {
    const char* network;
    const char* station;
    const char* location;
    const char* channel;
    double start;  // seconds since 1970
    double rate;
    std::vector<std::int32_t> values;
    std::vector<float> floats = {};  // for encoding 4, in place of values: samples as they are, NaN too
};

inline void Keep_Record(char* record, int length, void* out)
{
    static_cast<std::vector<Record>*>(out)->emplace_back(record, record + length);
}

// Packs a series into records with libmseed; integers as int32 samples for
// the integer and Steim encodings, as floats (or the series' floats) for
// encoding 4. With `microseconds`, each record carries a blockette 1001 for
// the start's microseconds beyond the header's 0.1 ms.
inline std::vector<Record> Pack(const Series& s, int encoding, int big_endian, int record_length,
                                bool microseconds = false)
{
    std::vector<Record> records;
    MSRecord* msr = msr_init(nullptr);
    std::snprintf(msr->network, sizeof msr->network, "%s", s.network);
    std::snprintf(msr->station, sizeof msr->station, "%s", s.station);
    std::snprintf(msr->location, sizeof msr->location, "%s", s.location);
    std::snprintf(msr->channel, sizeof msr->channel, "%s", s.channel);
    msr->dataquality = 'D';
    msr->starttime = static_cast<hptime_t>(std::llround(s.start * HPTMODULUS));
    msr->samprate = s.rate;
    msr->encoding = static_cast<std::int8_t>(encoding);
    msr->byteorder = static_cast<std::int8_t>(big_endian);
    msr->reclen = record_length;
    std::vector<std::int32_t> ints = s.values;
    std::vector<float> floats(ints.begin(), ints.end());
    if (!s.floats.empty()) floats = s.floats;
    if (encoding == DE_FLOAT32) {
        msr->datasamples = floats.data();
        msr->sampletype = 'f';
    } else {
        msr->datasamples = ints.data();
        msr->sampletype = 'i';
    }
    const std::size_t count = encoding == DE_FLOAT32 ? floats.size() : ints.size();
    msr->numsamples = static_cast<std::int64_t>(count);
    if (microseconds) {
        blkt_1001_s b1001{};
        msr_addblockette(msr, reinterpret_cast<char*>(&b1001), sizeof b1001, 1001, 0);
    }
    std::int64_t packed = 0;
    msr_pack(msr, Keep_Record, &records, &packed, 1, 0);
    msr->datasamples = nullptr;
    msr_free(&msr);
    EXPECT_EQ(packed, static_cast<std::int64_t>(count));
    return records;
}

// One bit of a Steim record flipped: the lowest of a difference word (frame
// 1, word 5), the lowest of the reverse integration constant Xn, or the
// decode nibble of the first Steim-2 word of code 2 or 3 after frame 0 made
// one that names no packing (0 for code 2, 3 for code 3).
// The header and words in big-endian order when `big`, as Pack writes them.
// False when the record has no such word.
enum class Steim_Damage { difference, xn, decode_nibble };

inline bool Damage_Steim_Record(Record& r, bool big, Steim_Damage damage)
{
    auto word_at = [&](std::size_t at) {
        std::uint32_t w = 0;
        for (std::size_t b = 0; b < 4; ++b) w |= std::uint32_t{r[at + (big ? b : 3 - b)]} << (24 - 8 * b);
        return w;
    };
    auto code = [&](std::size_t frame, std::size_t k) { return (word_at(frame) >> (30 - 2 * k)) & 3u; };
    const std::size_t data = big ? std::size_t{r[44]} << 8 | r[45] : std::size_t{r[45]} << 8 | r[44];
    const std::size_t lowest = big ? 3 : 0, highest = big ? 0 : 3;
    switch (damage) {
    case Steim_Damage::xn: r[data + 8 + lowest] ^= 1; return true;
    case Steim_Damage::difference:
        if (r.size() < data + 128 || code(data + 64, 5) == 0) return false;
        r[data + 64 + 4 * 5 + lowest] ^= 1;
        return true;
    case Steim_Damage::decode_nibble:
        for (std::size_t f = data + 64; f + 64 <= r.size(); f += 64)
            for (std::size_t k = 1; k < 16; ++k) {
                if (code(f, k) == 2) r[f + 4 * k + highest] &= 0x3F;
                if (code(f, k) == 3) r[f + 4 * k + highest] |= 0xC0;
                if (code(f, k) >= 2) return true;
            }
        return false;
    }
    return false;
}

inline void Write_Records(const std::string& path, const std::vector<Record>& records)
{
    std::ofstream out(path, std::ios::binary);
    for (const Record& r : records)
        out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
}

// Start (microseconds), identity and samples of every data record of a
// file, as libmseed reads them.
struct Read_Record {
    std::string network, station, location, channel;
    std::int64_t start_us;
    std::vector<std::int32_t> samples;
};

inline std::vector<Read_Record> Records_Of(const std::string& path)
{
    std::vector<Read_Record> out;
    MSRecord* msr = nullptr;
    while (ms_readmsr(&msr, path.c_str(), 0, nullptr, nullptr, 1, 1, 0) == MS_NOERROR) {
        const auto* x = static_cast<const std::int32_t*>(msr->datasamples);
        out.push_back({msr->network, msr->station, msr->location, msr->channel,
                       static_cast<std::int64_t>(msr->starttime) * (1000000 / HPTMODULUS),
                       std::vector<std::int32_t>(x, x + msr->numsamples)});
    }
    ms_readmsr(&msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
    return out;
}

#endif
