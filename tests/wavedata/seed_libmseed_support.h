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
};

inline void Keep_Record(char* record, int length, void* out)
{
    static_cast<std::vector<Record>*>(out)->emplace_back(record, record + length);
}

// Packs a series into records with libmseed; integers as int32 samples for
// the integer and Steim encodings, as floats for encoding 4. With
// `microseconds`, each record carries a blockette 1001 for the start's
// microseconds beyond the header's 0.1 ms.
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
    if (encoding == DE_FLOAT32) {
        msr->datasamples = floats.data();
        msr->sampletype = 'f';
    } else {
        msr->datasamples = ints.data();
        msr->sampletype = 'i';
    }
    msr->numsamples = static_cast<std::int64_t>(ints.size());
    if (microseconds) {
        blkt_1001_s b1001{};
        msr_addblockette(msr, reinterpret_cast<char*>(&b1001), sizeof b1001, 1001, 0);
    }
    std::int64_t packed = 0;
    msr_pack(msr, Keep_Record, &records, &packed, 1, 0);
    msr->datasamples = nullptr;
    msr_free(&msr);
    EXPECT_EQ(packed, static_cast<std::int64_t>(s.values.size()));
    return records;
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
