// Files written by Debian's libmseed (an independent encoder) and converted by
// Debian's mseed2sac (an independent reader).
#if QUORVEL_LIBMSEED

#include <gtest/gtest.h>
#include <libmseed.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"
#include "tests/wavedata/seed_test_support.h"
#include "wavedata/sac_file.h"

namespace {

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

void Keep_Record(char* record, int length, void* out)
{
    static_cast<std::vector<Record>*>(out)->emplace_back(record, record + length);
}

// Packs a series into records with libmseed; integers as int32 samples for
// the integer and Steim encodings, as floats for encoding 4.
std::vector<Record> Pack(const Series& s, int encoding, int big_endian, int record_length)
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
    std::int64_t packed = 0;
    msr_pack(msr, Keep_Record, &records, &packed, 1, 0);
    msr->datasamples = nullptr;
    msr_free(&msr);
    EXPECT_EQ(packed, static_cast<std::int64_t>(s.values.size()));
    return records;
}

// Samples of every width the encoders choose between, and beyond 2^24 where
// a float running sum would lose counts.
std::vector<std::int32_t> Values(int n, int seed)
{
    std::vector<std::int32_t> v(static_cast<std::size_t>(n));
    std::uint32_t state = static_cast<std::uint32_t>(seed);
    std::int32_t x = 0;
    for (int i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const int width = static_cast<int>((state >> 28) % 5);
        const std::int32_t step = static_cast<std::int32_t>((state >> 8) & ((1u << (width * 6 + 3)) - 1u)) -
                                  static_cast<std::int32_t>(1u << (width * 6 + 2));
        x = (i % 700 == 350) ? 20000001 + i : x / 2 + step;
        v[static_cast<std::size_t>(i)] = x;
    }
    return v;
}

void Write(const std::string& path, const std::vector<Record>& records)
{
    std::ofstream out(path, std::ios::binary);
    for (const Record& r : records)
        out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
}

// Our trace of the series holds its values from the sample its start gives.
void Expect_Series(const ZQ_WaveDataSeed& data, const Series& s, std::size_t from = 0)
{
    const ZQ_WaveTrace* t = Find_Seed_Trace(data, s.network, s.station, s.location, s.channel);
    ASSERT_NE(t, nullptr) << s.station << "." << s.location;
    EXPECT_NEAR(1.0 / t->GetSampleInterval(), s.rate, 1e-9 * s.rate);
    const double at = (s.start - Trace_Start_Seconds(*t)) * s.rate;
    const long first = std::lround(at);
    EXPECT_NEAR(at, static_cast<double>(first), 1e-3);
    ASSERT_LE(first + static_cast<long>(s.values.size()), t->GetSampleCount());
    for (std::size_t i = from; i < s.values.size(); ++i)
        ASSERT_EQ(t->GetData()[first + static_cast<long>(i)], static_cast<float>(s.values[i])) << i;
}

const double T0 = 1262304000.0 + 3600.0 * 7 + 0.125;  // 2010-01-01 07:00:00.125

TEST(SeedLibmseed, EncodingsByteOrdersChannelsGapsAndOrder)
{
    struct Case {
        int encoding, big_endian, record_length;
    };
    const Case cases[] = {
        {DE_STEIM1, 1, 512}, {DE_STEIM1, 0, 4096}, {DE_STEIM2, 1, 256}, {DE_STEIM2, 0, 1024},
        {DE_INT32, 1, 512},  {DE_INT32, 0, 512},   {DE_FLOAT32, 1, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("encoding " + std::to_string(c.encoding) + " big " + std::to_string(c.big_endian));
        // Two sensors of one station, and station ABCD beside ABC, which
        // starts 2.5 s later and has a 15 s gap.
        const Series a{"XX", "ABC", "00", "BHZ", T0, 100.0, Values(3000, 1)};
        const Series b{"XX", "ABC", "10", "BHZ", T0, 100.0, Values(3000, 2)};
        const Series d1{"XX", "ABCD", "00", "BHZ", T0 + 2.5, 100.0, Values(1000, 3)};
        const Series d2{"XX", "ABCD", "00", "BHZ", T0 + 17.5, 100.0, Values(1000, 4)};
        std::vector<Record> records;
        for (const Series* s : {&a, &b, &d1, &d2}) {
            auto r = Pack(*s, c.encoding, c.big_endian, c.record_length);
            records.insert(records.end(), r.begin(), r.end());
        }
        std::reverse(records.begin(), records.end());
        Temp_Dir dir;
        Write(dir.Path() + "x.mseed", records);
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadFile(dir.Path() + "x.mseed", 1), 1) << data.LastError();
        EXPECT_EQ(data.GetTraceCount(), 3);
        for (const Series* s : {&a, &b, &d1, &d2}) Expect_Series(data, *s);
        // The gap lies on the line between its edges; all traces share the
        // earliest start.
        const ZQ_WaveTrace* t = Find_Seed_Trace(data, "XX", "ABCD", "00", "BHZ");
        const float* x = t->GetData() + 250;
        const float last = x[999], next = x[1500];
        EXPECT_FLOAT_EQ(x[1000], last + (next - last) / 501.0f);
        EXPECT_EQ(t->GetSampleCount(), 250 + 1500 + 1000);
        EXPECT_EQ(t->GetTraceHeader().TIME_BEGIN, data.GetTrace(0)->GetTraceHeader().TIME_BEGIN);
        EXPECT_EQ(data.GetTrace(0)->GetSacHeader()->nzmsec, 125);
    }
}

TEST(SeedLibmseed, SamplesAndStartMatchMseed2sac)
{
    Temp_Dir dir;
    const Series s{"GE", "WLF", "", "HHZ", T0 + 0.003, 100.0, Values(5000, 7)};
    Write(dir.Path() + "one.mseed", Pack(s, DE_STEIM2, 1, 4096));
    const std::string command = "cd '" + dir.Path() + "' && mseed2sac -O -f 3 one.mseed > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string sac_path;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        if (e.path().extension() == ".SAC") sac_path = e.path().string();
    ASSERT_FALSE(sac_path.empty());
    std::string error;
    auto sac = Read_Sac(sac_path, &error);
    ASSERT_TRUE(sac) << error;

    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "one.mseed", 1), 1) << data.LastError();
    const ZQ_WaveTrace* t = data.GetTrace(0);
    ASSERT_EQ(t->GetSampleCount(), sac->header.npts);
    for (int i = 0; i < sac->header.npts; ++i) ASSERT_EQ(t->GetData()[i], sac->samples[static_cast<std::size_t>(i)]);
    EXPECT_FLOAT_EQ(static_cast<float>(t->GetSampleInterval()), sac->header.delta);
    const double sac_start = static_cast<double>(Seed_Days_Before_Year(sac->header.nzyear) + sac->header.nzjday - 1) *
                                 86400.0 +
                             sac->header.nzhour * 3600.0 + sac->header.nzmin * 60.0 + sac->header.nzsec +
                             sac->header.nzmsec * 1e-3 + sac->header.b;
    EXPECT_NEAR(Trace_Start_Seconds(*t), sac_start, 1e-4);
    EXPECT_EQ(std::string(sac->header.kstnm, 3), "WLF");
}

}  // namespace

#endif
