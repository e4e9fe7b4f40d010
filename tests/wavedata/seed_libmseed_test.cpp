// Files written by Debian's libmseed (an independent encoder) and converted by
// Debian's mseed2sac (an independent reader).
#if QUORVEL_LIBMSEED

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"
#include "tests/wavedata/seed_libmseed_support.h"
#include "tests/wavedata/seed_test_support.h"
#include "wavedata/sac_file.h"
#include "wavedata/trace_time.h"

namespace {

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
        Write_Records(dir.Path() + "x.mseed", records);
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadFile(dir.Path() + "x.mseed", 1), 1) << data.LastError();
        EXPECT_EQ(data.GetTraceCount(), 3);
        for (const Series* s : {&a, &b, &d1, &d2}) Expect_Series(data, *s);
        // The gap lies on the line between its edges; every trace starts at
        // its own first sample, and so does its SAC copy.
        const ZQ_WaveTrace* t = Find_Seed_Trace(data, "XX", "ABCD", "00", "BHZ");
        const float* x = t->GetData();
        const float last = x[999], next = x[1500];
        EXPECT_FLOAT_EQ(x[1000], last + (next - last) / 501.0f);
        EXPECT_EQ(t->GetSampleCount(), 1500 + 1000);
        EXPECT_EQ(t->GetSacHeader()->nzmsec, 625);
        EXPECT_EQ(Find_Seed_Trace(data, "XX", "ABC", "10", "BHZ")->GetSacHeader()->nzmsec, 125);
    }
}

TEST(SeedLibmseed, EverySampleKeepsItsTimeToTheMicrosecond)
{
    const double t1 = T0 + 0.012346;
    const std::vector<Series> series = {
        {"XX", "AAA", "", "HHZ", t1, 40.0, Values(2000, 11)},
        {"XX", "AAA", "", "HHN", t1 + 0.0101, 40.0, Values(2000, 12)},    // 0.4 samples later
        {"XX", "AAA", "", "HHE", t1 + 63072000.0, 40.0, Values(2000, 13)},  // two years later
        {"XX", "BBB", "", "HHZ", t1, 40.0, Values(500, 14)},
        {"XX", "BBB", "", "HHZ", t1 + 3600.0, 40.0, Values(500, 15)},  // gap far longer than the data
    };
    std::vector<Record> records;
    for (const Series& s : series) {
        auto r = Pack(s, DE_STEIM2, 1, 512, true);
        records.insert(records.end(), r.begin(), r.end());
    }
    Temp_Dir dir;
    Write_Records(dir.Path() + "times.mseed", records);
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "times.mseed", 1), 1) << data.LastError();
    EXPECT_EQ(data.GetTraceCount(), 5);
    std::int64_t decoded = 0;
    // Each record's samples sit in a trace of its channel at whole samples
    // from the trace's start, to 1 us, in the container and its SAC copy.
    const std::vector<Read_Record> read = Records_Of(dir.Path() + "times.mseed");
    ASSERT_FALSE(read.empty());
    EXPECT_NE(read[0].start_us % 100, 0) << "the fixture needs starts finer than the header's 0.1 ms";
    for (const Read_Record& r : read) {
        const auto n = static_cast<std::int64_t>(r.samples.size());
        decoded += n;
        bool found = false;
        for (int i = 0; i < data.GetTraceCount() && !found; ++i) {
            const ZQ_WaveTrace& t = *data.GetTrace(i);
            if (t.GetStation()->station != r.station || t.GetChannelName() != r.channel) continue;
            const std::int64_t start = Trace_Start_Us(t);
            std::int64_t sac = 0;
            ASSERT_TRUE(Sac_Start_Us(*t.GetSacHeader(), &sac));
            EXPECT_NEAR(static_cast<double>(sac), static_cast<double>(start), 1.0);
            const std::int64_t k = (r.start_us - start + 12500) / 25000;
            if (r.start_us < start || k + n > t.GetSampleCount()) continue;
            EXPECT_NEAR(static_cast<double>(start + k * 25000), static_cast<double>(r.start_us), 1.0)
                << r.station << "." << r.channel;
            for (std::int64_t j = 0; j < n; ++j)
                ASSERT_EQ(t.GetData()[k + j], static_cast<float>(r.samples[static_cast<std::size_t>(j)]));
            found = true;
        }
        EXPECT_TRUE(found) << r.station << "." << r.channel << " at " << r.start_us;
    }
    std::int64_t held = 0;
    for (int i = 0; i < data.GetTraceCount(); ++i) held += data.GetTrace(i)->GetSampleCount();
    EXPECT_EQ(held, decoded);
}

// A day of a 40 Hz channel beside two hours of a 200 Hz one: the load brings
// the 40 Hz trace to 200 Hz. Every native sample of every record, as libmseed
// reads it, stays on the sample five times its index, at its time to 1 us.
TEST(SeedLibmseed, DayLongTraceUpSampledInOneFile)
{
    const double day = 1262304000.0 + 0.012346;  // 2010-01-01 00:00:00.012346
    const Series slow{"XX", "DAY", "", "BHZ", day, 40.0, Values(3457440, 21)};
    const Series fast{"XX", "DAY", "", "HHZ", day + 3600.0, 200.0, Values(1440000, 22)};
    std::vector<Record> records = Pack(slow, DE_STEIM2, 1, 4096, true);
    const std::vector<Record> more = Pack(fast, DE_STEIM2, 1, 4096, true);
    records.insert(records.end(), more.begin(), more.end());
    Temp_Dir dir;
    Write_Records(dir.Path() + "day.mseed", records);
    records.clear();
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "day.mseed", 1), 1) << data.LastError();
    const ZQ_WaveTrace* t = Find_Seed_Trace(data, "XX", "DAY", "", "BHZ");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetSampleCount(), 5 * 3457440);
    EXPECT_NEAR(1.0 / t->GetSampleInterval(), 200.0, 1e-9);
    const std::int64_t start = Trace_Start_Us(*t);
    const double interval_us = t->GetSampleInterval() * 1e6;
    std::size_t checked = 0;
    for (const Read_Record& r : Records_Of(dir.Path() + "day.mseed")) {
        if (r.channel != "BHZ") continue;
        const std::int64_t k = (r.start_us - start + 2500) / 5000;  // at 200 Hz
        const auto n = static_cast<std::int64_t>(r.samples.size());
        ASSERT_LE(k + 5 * (n - 1), t->GetSampleCount());
        for (std::int64_t j = 0; j < n; ++j)
            ASSERT_EQ(t->GetData()[k + 5 * j], static_cast<float>(r.samples[static_cast<std::size_t>(j)]))
                << "record at " << r.start_us << ", sample " << j;
        const double last = static_cast<double>(start) + static_cast<double>(k + 5 * (n - 1)) * interval_us;
        ASSERT_NEAR(last, static_cast<double>(r.start_us + (n - 1) * 25000), 1.0) << r.start_us;
        checked += r.samples.size();
    }
    EXPECT_EQ(checked, slow.values.size());
    Expect_Series(data, fast);
}

// A short piece split off a channel at a gap is data and stays; only a whole
// channel of at most 9 samples is passed over.
TEST(SeedLibmseed, ShortPieceAfterAGapIsKept)
{
    struct Case {
        const char* what;
        std::vector<Series> series;
        int traces;  // of channel BHZ
        int held;    // its samples
    };
    const Case cases[] = {
        {"5 samples an hour after 2016",
         {{"XX", "GAP", "", "BHZ", T0, 40.0, Values(2016, 31)}, {"XX", "GAP", "", "BHZ", T0 + 3600.0, 40.0, Values(5, 32)}},
         2, 2021},
        {"5 samples an hour before 2016",
         {{"XX", "GAP", "", "BHZ", T0 - 3600.0, 40.0, Values(5, 33)}, {"XX", "GAP", "", "BHZ", T0, 40.0, Values(2016, 34)}},
         2, 2021},
        {"a whole channel of 5 samples",
         {{"XX", "GAP", "", "BHZ", T0, 40.0, Values(5, 35)}, {"XX", "GAP", "", "BHN", T0, 40.0, Values(2016, 36)}},
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Record> records;
        for (const Series& s : c.series) {
            auto r = Pack(s, DE_STEIM2, 1, 512);
            records.insert(records.end(), r.begin(), r.end());
        }
        Temp_Dir dir;
        Write_Records(dir.Path() + "gap.mseed", records);
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadFile(dir.Path() + "gap.mseed", 1), 1) << data.LastError();
        int traces = 0, held = 0;
        for (int i = 0; i < data.GetTraceCount(); ++i) {
            const ZQ_WaveTrace* t = data.GetTrace(i);
            if (t->GetChannelName() != "BHZ") continue;
            ++traces;
            held += t->GetSampleCount();
        }
        EXPECT_EQ(traces, c.traces);
        EXPECT_EQ(held, c.held);
        if (c.traces > 0) {
            // Each piece with its samples at its own start.
            const Series& shorter = c.series[0].values.size() < c.series[1].values.size() ? c.series[0] : c.series[1];
            bool found = false;
            for (int i = 0; i < data.GetTraceCount(); ++i) {
                const ZQ_WaveTrace* t = data.GetTrace(i);
                if (t->GetSampleCount() != 5) continue;
                found = true;
                EXPECT_NEAR(Trace_Start_Seconds(*t), shorter.start, 1e-4);
                for (int j = 0; j < 5; ++j)
                    EXPECT_EQ(t->GetData()[j], static_cast<float>(shorter.values[static_cast<std::size_t>(j)]));
            }
            EXPECT_TRUE(found);
        }
    }
}

// Gaps between records are filled by the straight line between their edges;
// a short one on its own is then data (not marked unrecorded), counted in
// the channel's own samples: one or three samples, far from others. Four
// samples, or short gaps close together, stay unrecorded.
TEST(SeedLibmseed, ShortGapOnItsOwnIsData)
{
    // Pieces of a 20 Hz channel, [first, end) in samples from T0.
    const std::vector<std::pair<int, int>> pieces = {{0, 300},     {301, 600},   {603, 900},  {904, 1200},
                                                     {1200, 1203}, {1205, 1208}, {1210, 1213}, {1215, 1500}};
    std::vector<Record> records;
    const std::vector<std::int32_t> values = Values(1500, 41);
    for (const auto& [first, end] : pieces) {
        const Series s{"XX", "GAP", "", "BHZ", T0 + first / 20.0, 20.0,
                       std::vector<std::int32_t>(values.begin() + first, values.begin() + end)};
        auto r = Pack(s, DE_STEIM2, 1, 512);
        records.insert(records.end(), r.begin(), r.end());
    }
    Temp_Dir dir;
    Write_Records(dir.Path() + "gaps.mseed", records);
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "gaps.mseed", 1), 1) << data.LastError();
    ASSERT_EQ(data.GetTraceCount(), 1);
    const ZQ_WaveTrace& t = *data.GetTrace(0);
    ASSERT_EQ(t.GetSampleCount(), 1500);
    const std::vector<std::pair<int, int>> fill{{900, 904}, {1203, 1205}, {1208, 1210}, {1213, 1215}};
    EXPECT_EQ(t.Unrecorded(), fill);
    const float* x = t.GetData();
    EXPECT_FLOAT_EQ(x[300], x[299] + (x[301] - x[299]) / 2.0f);
    for (int k = 600; k < 603; ++k) EXPECT_FLOAT_EQ(x[k], x[599] + static_cast<float>(k - 599) * (x[603] - x[599]) / 4.0f);
}

// A file loaded into a data set that holds traces of earlier files brings
// its own traces to its finest rate and leaves the others as they are: a
// caller that brought them to its rate (20 Hz here) would otherwise see them
// taken to 40 Hz and back at every such load, their unrecorded stretches a
// sample wider each time.
TEST(SeedLibmseed, ALoadLeavesEarlierTracesAtTheirRate)
{
    std::vector<std::int32_t> slow_values = Values(2000, 51);
    const Series slow_a{"XX", "SLO", "", "BHZ", T0, 20.0, std::vector<std::int32_t>(slow_values.begin(), slow_values.begin() + 1000)};
    const Series slow_b{"XX", "SLO", "", "BHZ", T0 + 1010 / 20.0, 20.0,
                        std::vector<std::int32_t>(slow_values.begin() + 1010, slow_values.end())};
    const Series fast{"XX", "FST", "", "HHZ", T0, 40.0, Values(4000, 52)};
    Temp_Dir dir;
    std::vector<Record> records = Pack(slow_a, DE_STEIM2, 1, 512);
    const std::vector<Record> more = Pack(slow_b, DE_STEIM2, 1, 512);
    records.insert(records.end(), more.begin(), more.end());
    Write_Records(dir.Path() + "slow.mseed", records);
    Write_Records(dir.Path() + "fast.mseed", Pack(fast, DE_STEIM2, 1, 512));
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "slow.mseed", 1), 1) << data.LastError();
    const ZQ_WaveTrace* slow = data.GetTrace(0);
    const std::vector<float> before(slow->GetData(), slow->GetData() + slow->GetSampleCount());
    const std::vector<std::pair<int, int>> fill{{1000, 1010}};
    ASSERT_EQ(slow->Unrecorded(), fill);
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        ASSERT_EQ(data.LoadFile(dir.Path() + "fast.mseed", 0), 1) << data.LastError();
        slow = Find_Seed_Trace(data, "XX", "SLO", "", "BHZ");
        ASSERT_NE(slow, nullptr);
        EXPECT_DOUBLE_EQ(slow->GetSampleInterval(), 0.05);
        EXPECT_EQ(std::vector<float>(slow->GetData(), slow->GetData() + slow->GetSampleCount()), before);
        EXPECT_EQ(slow->Unrecorded(), fill);
        const ZQ_WaveTrace* loaded = data.GetTrace(data.GetTraceCount() - 1);
        EXPECT_DOUBLE_EQ(loaded->GetSampleInterval(), 0.025);
        data.Resample(0.05f);  // as a detection run brings every load to its rate
    }
}

// Each load computes the statistics of its own traces only: those of a
// file's traces are of their samples after the load brought them to one
// rate, and those of earlier loads stay those of their samples.
TEST(SeedLibmseed, EveryTraceHoldsTheStatisticsOfItsSamples)
{
    const Series slow{"XX", "TWO", "", "BHZ", T0, 20.0, Values(1000, 61)};
    const Series fast{"XX", "TWO", "", "HHZ", T0, 40.0, Values(2000, 62)};
    const Series next{"XX", "NXT", "", "BHZ", T0, 40.0, Values(2000, 63)};
    Temp_Dir dir;
    std::vector<Record> records = Pack(slow, DE_STEIM2, 1, 512);
    const std::vector<Record> more = Pack(fast, DE_STEIM2, 1, 512);
    records.insert(records.end(), more.begin(), more.end());
    Write_Records(dir.Path() + "two.mseed", records);
    Write_Records(dir.Path() + "next.mseed", Pack(next, DE_STEIM2, 1, 512));
    ZQ_WaveDataSeed data;
    auto expect_own_statistics = [&](const char* after) {
        SCOPED_TRACE(after);
        ASSERT_GT(data.GetTraceCount(), 0);
        for (int i = 0; i < data.GetTraceCount(); ++i) {
            const ZQ_WaveTrace& t = *data.GetTrace(i);
            ZQ_WaveTrace copy(t.GetSampleCount());
            std::copy(t.GetData(), t.GetData() + t.GetSampleCount(), copy.GetData());
            copy.GetTraceHeader().DESCALING_FACTOR = t.GetDescalingFactor();
            copy.UpdateStats(false);
            EXPECT_EQ(t.GetMax(), copy.GetMax()) << t.GetTraceHeader().LINE_ID.Str() << " " << t.GetChannelName();
            EXPECT_EQ(t.GetMin(), copy.GetMin()) << t.GetChannelName();
            EXPECT_EQ(t.GetTraceHeader().mean, copy.GetTraceHeader().mean) << t.GetChannelName();
        }
    };
    ASSERT_EQ(data.LoadFile(dir.Path() + "two.mseed", 1), 1) << data.LastError();
    ASSERT_DOUBLE_EQ(data.GetTrace(0)->GetSampleInterval(), 0.025);  // the 20 Hz channel brought to 40 Hz
    expect_own_statistics("a file of two rates");
    ASSERT_EQ(data.LoadFile(dir.Path() + "next.mseed", 0), 1) << data.LastError();
    expect_own_statistics("a later load");
    ASSERT_EQ(data.LoadTimeWindow(dir.Path() + "next.mseed", 0, Ms_To_JD(std::llround((T0 - 2.0) * 1000.0)), 20.0f), 1)
        << data.LastError();
    expect_own_statistics("a later window");
}

TEST(SeedLibmseed, SamplesAndStartMatchMseed2sac)
{
    Temp_Dir dir;
    const Series s{"GE", "WLF", "", "HHZ", T0 + 0.003, 100.0, Values(5000, 7)};
    Write_Records(dir.Path() + "one.mseed", Pack(s, DE_STEIM2, 1, 4096));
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

// What libmseed says while it decodes one record: its warnings and errors,
// and "error" when it refuses the record.
std::string libmseed_said;

void Keep_Message(char* message) { libmseed_said += message; }

std::string Libmseed_Decoding(Record record)
{
    libmseed_said.clear();
    ms_loginit(Keep_Message, nullptr, Keep_Message, nullptr);
    MSRecord* msr = nullptr;
    const int rc = msr_parse(reinterpret_cast<char*>(record.data()), static_cast<int>(record.size()), &msr,
                             static_cast<int>(record.size()), 1, 0);
    msr_free(&msr);
    return libmseed_said + (rc != MS_NOERROR ? " error" : "");
}

// A Steim record damaged: one bit of a difference word or of the reverse
// integration constant Xn flipped, or a Steim-2 decode nibble that names no
// packing. libmseed flags the record; our reader leaves it out
// and names the file, the record's offset and the reason; every other
// record is read as libmseed reads the undamaged file, and the damaged
// record's time is the straight line between its neighbours, unrecorded.
TEST(SeedLibmseed, ADamagedSteimRecordIsLeftOutAsAGap)
{
    using enum Steim_Damage;
    struct Case {
        int encoding, big_endian, record_length;
        Steim_Damage damage;
        const char* libmseed;  // what libmseed says of the damaged record
        const char* reason;    // what our reader says
    };
    const Case cases[] = {
        {DE_STEIM1, 1, 512, difference, "integrity check for Steim1 failed", "Steim-1 integrity check failed"},
        {DE_STEIM1, 0, 1024, difference, "integrity check for Steim1 failed", "Steim-1 integrity check failed"},
        {DE_STEIM2, 1, 512, difference, "integrity check for Steim2 failed", "Steim-2 integrity check failed"},
        {DE_STEIM2, 0, 4096, difference, "integrity check for Steim2 failed", "Steim-2 integrity check failed"},
        {DE_STEIM1, 0, 512, xn, "integrity check for Steim1 failed", "Steim-1 integrity check failed"},
        {DE_STEIM2, 1, 1024, xn, "integrity check for Steim2 failed", "Steim-2 integrity check failed"},
        {DE_STEIM2, 0, 512, decode_nibble, "error", "with decode nibble"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("encoding " + std::to_string(c.encoding) + " big " + std::to_string(c.big_endian) + " length " +
                     std::to_string(c.record_length) + " damage " + std::to_string(static_cast<int>(c.damage)));
        const Series s{"XX", "DMG", "", "BHZ", T0, 100.0, Values(8000, 41)};
        std::vector<Record> records = Pack(s, c.encoding, c.big_endian, c.record_length);
        ASSERT_GE(records.size(), 4u);
        const std::size_t damaged = 2;
        Record& r = records[damaged];
        ASSERT_TRUE(Damage_Steim_Record(r, c.big_endian == 1, c.damage)) << "the record needs the word to damage";
        EXPECT_EQ(Libmseed_Decoding(records[damaged - 1]), "");
        EXPECT_NE(Libmseed_Decoding(r).find(c.libmseed), std::string::npos) << libmseed_said;

        Temp_Dir dir;
        Write_Records(dir.Path() + "whole.mseed", Pack(s, c.encoding, c.big_endian, c.record_length));
        const std::string path = dir.Path() + "damaged.mseed";
        Write_Records(path, records);
        ZQ_WaveDataSeed data_set;
        ASSERT_EQ(data_set.LoadFile(path, 1), 1) << data_set.LastError();
        EXPECT_EQ(data_set.LastError(), "");
        ASSERT_EQ(data_set.LastDamage().size(), 1u);
        const std::string damage = data_set.LastDamage()[0];
        EXPECT_EQ(damage.rfind(path + ": record at offset " + std::to_string(damaged * static_cast<std::size_t>(
                                                                                         c.record_length)) + ": ",
                               0),
                  0u)
            << damage;
        EXPECT_NE(damage.find(c.reason), std::string::npos) << damage;

        ASSERT_EQ(data_set.GetTraceCount(), 1);
        const ZQ_WaveTrace& t = *data_set.GetTrace(0);
        EXPECT_NEAR(Trace_Start_Seconds(t), s.start, 1e-6);
        const std::vector<Read_Record> read = Records_Of(dir.Path() + "whole.mseed");
        ASSERT_EQ(read.size(), records.size());
        std::int64_t gap_first = 0, gap_end = 0;
        for (std::size_t i = 0; i < read.size(); ++i) {
            const std::int64_t k = (read[i].start_us - read[0].start_us + 5000) / 10000;
            const auto n = static_cast<std::int64_t>(read[i].samples.size());
            if (i == damaged) {
                gap_first = k;
                gap_end = k + n;
                continue;
            }
            ASSERT_LE(k + n, t.GetSampleCount());
            for (std::int64_t j = 0; j < n; ++j)
                ASSERT_EQ(t.GetData()[k + j], static_cast<float>(read[i].samples[static_cast<std::size_t>(j)])) << i;
        }
        EXPECT_EQ(t.GetSampleCount(), static_cast<int>(s.values.size()));
        ASSERT_EQ(t.Unrecorded().size(), 1u);
        EXPECT_EQ(t.Unrecorded()[0], ZQ_WaveTrace::Sample_Span(static_cast<int>(gap_first), static_cast<int>(gap_end)));
        const float before = t.GetData()[gap_first - 1], after = t.GetData()[gap_end];
        const auto steps = static_cast<float>(gap_end - gap_first + 1);
        for (std::int64_t j = gap_first; j < gap_end; ++j)
            ASSERT_NEAR(t.GetData()[j], before + static_cast<float>(j - gap_first + 1) * (after - before) / steps,
                        1e-3f * std::fabs(after - before) + 1e-3f)
                << j;
    }
}

// The time of a damaged record is never bridged, however short: its
// samples stay unrecorded, also where it meets a record gap, so a line
// drawn there is never taken for data. (A short gap alone is bridged:
// ShortGapOnItsOwnIsData.)
TEST(SeedLibmseed, ADamagedRecordIsNeverBridged)
{
    struct Piece {
        int first, end;  // samples from T0 at 20 Hz
        bool damaged;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        ZQ_WaveTrace::Sample_Span unrecorded;
    };
    const Case cases[] = {
        {"a damaged record of one sample", {{0, 300, false}, {300, 301, true}, {301, 600, false}}, {300, 301}},
        {"of two samples", {{0, 300, false}, {300, 302, true}, {302, 600, false}}, {300, 302}},
        {"of three samples", {{0, 300, false}, {300, 303, true}, {303, 600, false}}, {300, 303}},
        {"a one-sample gap, then a damaged record of two",
         {{0, 300, false}, {301, 303, true}, {303, 600, false}},
         {300, 303}},
        {"a damaged record of two, then a one-sample gap",
         {{0, 300, false}, {300, 302, true}, {303, 600, false}},
         {300, 303}},
    };
    const std::vector<std::int32_t> values = Values(600, 71);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Record> records;
        for (const Piece& p : c.pieces) {
            const Series s{"XX", "SHT", "", "BHZ", T0 + p.first / 20.0, 20.0,
                           std::vector<std::int32_t>(values.begin() + p.first, values.begin() + p.end)};
            std::vector<Record> r = Pack(s, DE_STEIM2, 1, 512);
            if (p.damaged) {
                ASSERT_EQ(r.size(), 1u);
                ASSERT_TRUE(Damage_Steim_Record(r[0], true, Steim_Damage::xn));
                EXPECT_NE(Libmseed_Decoding(r[0]).find("integrity check for Steim2 failed"), std::string::npos);
            }
            records.insert(records.end(), r.begin(), r.end());
        }
        Temp_Dir dir;
        const std::string path = dir.Path() + "short.mseed";
        Write_Records(path, records);
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadFile(path, 1), 1) << data.LastError();
        ASSERT_EQ(data.LastDamage().size(), 1u);
        EXPECT_NE(data.LastDamage()[0].find("Steim-2 integrity check failed"), std::string::npos)
            << data.LastDamage()[0];
        ASSERT_EQ(data.GetTraceCount(), 1);
        const ZQ_WaveTrace& t = *data.GetTrace(0);
        ASSERT_EQ(t.GetSampleCount(), 600);
        EXPECT_EQ(t.Unrecorded(), std::vector<ZQ_WaveTrace::Sample_Span>{c.unrecorded});
        for (const Piece& p : c.pieces)
            for (int k = p.first; k < p.end && !p.damaged; ++k)
                ASSERT_EQ(t.GetData()[k], static_cast<float>(values[static_cast<std::size_t>(k)])) << k;
    }
}

// A window that starts before a channel's first record puts the level of
// its first samples in front, unrecorded; open (samples the file lacks at
// its start, which the file before may hold) with their count, unless a
// damaged record that may have held them lies there: its time is never
// bridged. A damaged record of another channel, or of its own elsewhere,
// could not have held them.
TEST(SeedLibmseed, SamplesPutInFrontOfALateFirstRecordAreOpen)
{
    enum class Damaged { none, before, other_channel, later, cut_in_order, cut_out_of_order };
    struct Case {
        const char* what;
        int first;        // the first record's first sample, from T0 at 20 Hz
        Damaged damaged;  // a damaged record of two samples
        std::vector<ZQ_WaveTrace::Open_Stretch> open;
    };
    const Case cases[] = {
        {"one sample late", 1, Damaged::none, {{{0, 1}, 1}}},
        {"three samples late", 3, Damaged::none, {{{0, 3}, 3}}},
        {"at the window's start", 0, Damaged::none, {}},
        {"after a damaged record", 2, Damaged::before, {}},
        {"a damaged record of another channel there", 2, Damaged::other_channel, {{{0, 2}, 2}}},
        {"a damaged record of its own later", 2, Damaged::later, {{{0, 2}, 2}}},
        // A record cut short costs what follows the whole ones in a file of
        // one channel in time order, any time in any other.
        {"a cut-off end after the records in order", 2, Damaged::cut_in_order, {{{0, 2}, 2}}},
        {"a cut-off end out of order", 2, Damaged::cut_out_of_order, {}},
    };
    constexpr int kLater = 100;  // where the later damaged record begins
    const std::vector<std::int32_t> values = Values(450, 73);  // 400 and a record cut off
    auto part = [&](const char* channel, int from, int to) {
        return Series{"XX", "LAT", "", channel, T0 + from / 20.0, 20.0,
                      std::vector<std::int32_t>(values.begin() + from, values.begin() + to)};
    };
    auto damaged = [](const Series& s) {
        std::vector<Record> records = Pack(s, DE_STEIM2, 1, 512);
        EXPECT_EQ(records.size(), 1u);
        EXPECT_TRUE(Damage_Steim_Record(records[0], true, Steim_Damage::xn));
        return records;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Record> records;
        if (c.damaged == Damaged::before) records = damaged(part("BHZ", 0, 2));
        if (c.damaged == Damaged::other_channel) records = damaged(part("BHN", 0, 2));
        const bool later = c.damaged == Damaged::later;
        for (const auto& [from, to] : later ? std::vector<std::pair<int, int>>{{c.first, kLater}, {kLater + 2, 400}}
                                            : std::vector<std::pair<int, int>>{{c.first, 400}}) {
            const std::vector<Record> good = Pack(part("BHZ", from, to), DE_STEIM2, 1, 512);
            records.insert(records.end(), good.begin(), good.end());
        }
        if (later) {
            const std::vector<Record> bad = damaged(part("BHZ", kLater, kLater + 2));
            records.insert(records.end(), bad.begin(), bad.end());
        }
        if (c.damaged == Damaged::cut_in_order || c.damaged == Damaged::cut_out_of_order) {
            const int from = c.damaged == Damaged::cut_in_order ? 400 : 0;
            records.push_back(Pack(part("BHZ", from, from + 50), DE_STEIM2, 1, 512)[0]);
            records.back().resize(100);
        }
        Temp_Dir dir;
        const std::string path = dir.Path() + "late.mseed";
        Write_Records(path, records);
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadTimeWindow(path, 1, Ms_To_JD(std::llround(T0 * 1000.0)), 10.0f), 1) << data.LastError();
        ASSERT_EQ(data.GetTraceCount(), 1);
        const ZQ_WaveTrace& t = *data.GetTrace(0);
        std::vector<ZQ_WaveTrace::Sample_Span> unrecorded;
        if (c.first > 0) unrecorded.emplace_back(0, c.first);
        if (later) unrecorded.emplace_back(kLater, kLater + 2);
        EXPECT_EQ(t.Unrecorded(), unrecorded);
        EXPECT_EQ(t.Open(), c.open);
    }
}

// The container holds one trace of 100 samples per second: the records as
// libmseed reads them, whole, from `start` (s since 1970), nothing else.
void Expect_Records(const ZQ_WaveDataSeed& data, const std::vector<Read_Record>& read, double start)
{
    ASSERT_EQ(data.GetTraceCount(), 1);
    const ZQ_WaveTrace& t = *data.GetTrace(0);
    EXPECT_TRUE(t.Unrecorded().empty());
    std::int64_t held = 0;
    for (const Read_Record& r : read) {
        const std::int64_t k = (r.start_us - read[0].start_us + 5000) / 10000;
        for (std::size_t j = 0; j < r.samples.size(); ++j)
            ASSERT_EQ(t.GetData()[k + static_cast<std::int64_t>(j)], static_cast<float>(r.samples[j]));
        held += static_cast<std::int64_t>(r.samples.size());
    }
    EXPECT_EQ(t.GetSampleCount(), held);
    EXPECT_NEAR(Trace_Start_Seconds(t), start, 1e-6);
}

// A file cut inside its last record (still being written, or copied in
// part) keeps every whole record, as libmseed reads them, and names the cut
// one; wherever the cut falls: in the fixed header, in the blockettes, in
// the data. A file cut inside its only record keeps nothing: a failure.
TEST(SeedLibmseed, AFileCutInsideItsLastRecordKeepsItsWholeRecords)
{
    const Series s{"XX", "CUT", "", "BHZ", T0, 100.0, Values(6000, 43)};
    const std::vector<Record> records = Pack(s, DE_STEIM2, 1, 512);
    ASSERT_GE(records.size(), 3u);
    std::vector<std::uint8_t> bytes;
    for (const Record& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    const std::size_t last = bytes.size() - 512;
    Temp_Dir dir;
    const std::string whole = dir.Path() + "whole.mseed";
    Write_Records(whole, {std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(last))});
    const std::vector<Read_Record> read = Records_Of(whole);
    ASSERT_EQ(read.size(), records.size() - 1);
    for (const std::size_t cut : {std::size_t{30}, std::size_t{52}, std::size_t{300}, std::size_t{511}}) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes of the last record");
        const std::string path = dir.Path() + "cut.mseed";
        Write_Records(path, {std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(last + cut))});
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadFile(path, 1), 1) << data.LastError();
        ASSERT_EQ(data.LastDamage().size(), 1u);
        const std::string damage = data.LastDamage()[0];
        EXPECT_EQ(damage.rfind(path + ": record at offset " + std::to_string(last) + ": cut off (", 0), 0u) << damage;
        Expect_Records(data, read, s.start);
    }
    // Whole records only: nothing lost, nothing said.
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(whole, 1), 1) << data.LastError();
    EXPECT_TRUE(data.LastDamage().empty());
    const std::string only = dir.Path() + "only.mseed";
    Write_Records(only, {std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 300)});
    EXPECT_EQ(data.LoadFile(only, 1), 0);
    EXPECT_EQ(data.LastError(), only + ": record at offset 0: cut off (512 bytes announced, 300 present)");
    EXPECT_EQ(data.GetTraceCount(), 0);
}

// The Steim frames after a record's last sample are padding: libmseed does
// not read them, nor do we. A flipped bit there (a padding frame's nibble
// word, a padding word with no packing, a word after the last sample in
// its frame) leaves the record whole, every sample as libmseed reads it.
TEST(SeedLibmseed, SteimPaddingAfterTheLastSampleIsNotRead)
{
    enum class Flip { padding_nibble_word, padding_word, word_after_last };
    struct Case {
        int encoding, big_endian;
        Flip flip;
    };
    const Case cases[] = {
        {DE_STEIM2, 1, Flip::padding_nibble_word}, {DE_STEIM1, 0, Flip::padding_nibble_word},
        {DE_STEIM2, 0, Flip::padding_word},        {DE_STEIM2, 1, Flip::word_after_last},
        {DE_STEIM2, 0, Flip::word_after_last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("encoding " + std::to_string(c.encoding) + " big " + std::to_string(c.big_endian) + " flip " +
                     std::to_string(static_cast<int>(c.flip)));
        // The last record holds 26 samples: a frame and a bit of the next.
        const Series s{"XX", "PAD", "", "BHZ", T0, 100.0, Values(1200, 53)};
        std::vector<Record> records = Pack(s, c.encoding, c.big_endian, 512);
        Temp_Dir dir;
        Write_Records(dir.Path() + "whole.mseed", records);
        const std::vector<Read_Record> read = Records_Of(dir.Path() + "whole.mseed");
        Record& r = records.back();
        const bool big = c.big_endian == 1;
        auto word = [&](std::size_t at) {
            std::uint32_t w = 0;
            for (std::size_t b = 0; b < 4; ++b) w |= std::uint32_t{r[at + (big ? b : 3 - b)]} << (24 - 8 * b);
            return w;
        };
        auto set_word = [&](std::size_t at, std::uint32_t w) {
            for (std::size_t b = 0; b < 4; ++b) r[at + (big ? b : 3 - b)] = static_cast<std::uint8_t>(w >> (24 - 8 * b));
        };
        // The last word with a code holds the last sample: libmseed writes
        // code 0 and zeros after it.
        const std::size_t data = big ? std::size_t{r[44]} << 8 | r[45] : std::size_t{r[45]} << 8 | r[44];
        std::size_t frame = 0, last = 0;
        for (std::size_t f = data; f + 64 <= r.size(); f += 64)
            for (std::size_t k = 1; k < 16; ++k)
                if ((word(f) >> (30 - 2 * k)) & 3u) frame = f, last = k;
        ASSERT_GT(frame, 0u);
        ASSERT_LE(frame + 128, r.size()) << "the record needs a padding frame";
        ASSERT_LT(last, 15u) << "the frame needs a word after the last sample";
        switch (c.flip) {
        case Flip::padding_nibble_word: set_word(frame + 64, 2u << 30); break;
        case Flip::padding_word: set_word(frame + 64, 2u << 16); break;  // word 7: code 2, decode nibble 0
        case Flip::word_after_last:
            set_word(frame, word(frame) | 3u << (28 - 2 * last));
            set_word(frame + 4 * (last + 1), 0xC0000000u);  // Steim-1: a 32-bit difference
            break;
        }
        EXPECT_EQ(Libmseed_Decoding(r), "");
        const std::string path = dir.Path() + "padded.mseed";
        Write_Records(path, records);
        ZQ_WaveDataSeed data_set;
        ASSERT_EQ(data_set.LoadFile(path, 1), 1) << data_set.LastError();
        EXPECT_TRUE(data_set.LastDamage().empty()) << data_set.LastDamage()[0];
        Expect_Records(data_set, read, s.start);
    }
}

// Bytes after the last whole record that form no record never refuse the
// file: zeros are padding (libmseed reads such a file clean, and so do
// we); anything else is a tail that held no whole record, named once, the
// whole records kept as libmseed reads them.
TEST(SeedLibmseed, BytesAfterTheLastWholeRecordNeverRefuseTheFile)
{
    const Series s{"XX", "TAIL", "", "BHZ", T0, 100.0, Values(3000, 47)};
    const std::vector<Record> records = Pack(s, DE_STEIM2, 0, 512);
    Temp_Dir dir;
    Write_Records(dir.Path() + "whole.mseed", records);
    const std::vector<Read_Record> read = Records_Of(dir.Path() + "whole.mseed");
    const std::size_t end = 512 * records.size();
    auto garbage = [](std::size_t n) {
        Record g(n);
        for (std::size_t i = 0; i < n; ++i) g[i] = static_cast<std::uint8_t>((i * 37 + 11) % 251 + 1);
        return g;
    };
    struct Case {
        Record tail;
        bool noted;
    };
    const Case cases[] = {{Record(7), false},   {Record(48), false},  {Record(511), false},
                          {Record(512), false}, {Record(600), false}, {Record(4096), false},
                          {garbage(100), true}, {garbage(512), true}, {garbage(2000), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tail.size()) + (c.noted ? " bytes of garbage" : " zeros"));
        std::vector<Record> file = records;
        file.push_back(c.tail);
        const std::string path = dir.Path() + "tail.mseed";
        Write_Records(path, file);
        if (!c.noted) {
            libmseed_said.clear();
            ms_loginit(Keep_Message, nullptr, Keep_Message, nullptr);
            EXPECT_EQ(Records_Of(path).size(), records.size());
            EXPECT_EQ(libmseed_said, "");
        }
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadFile(path, 1), 1) << data.LastError();
        if (c.noted) {
            ASSERT_EQ(data.LastDamage().size(), 1u);
            const std::string damage = data.LastDamage()[0];
            EXPECT_EQ(damage.rfind(path + ": record at offset " + std::to_string(end) + ": ", 0), 0u) << damage;
        } else {
            EXPECT_TRUE(data.LastDamage().empty()) << data.LastDamage()[0];
        }
        Expect_Records(data, read, s.start);
    }
}

// Every damaged record is named with its offset and reason, up to ten a
// file; the rest are counted.
TEST(SeedLibmseed, DamagedRecordsAreNamedUpToTenThenCounted)
{
    const Series s{"XX", "MANY", "", "BHZ", T0, 100.0, Values(20000, 59)};
    std::vector<Record> records = Pack(s, DE_STEIM2, 1, 512);
    ASSERT_GE(records.size(), 30u);
    for (std::size_t i = 2; i < 26; i += 2) ASSERT_TRUE(Damage_Steim_Record(records[i], true, Steim_Damage::xn));
    Temp_Dir dir;
    const std::string path = dir.Path() + "many.mseed";
    Write_Records(path, records);
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(path, 1), 1) << data.LastError();
    const std::vector<std::string>& damage = data.LastDamage();
    ASSERT_EQ(damage.size(), 11u);
    for (std::size_t k = 0; k < 10; ++k) {
        const std::string named = path + ": record at offset " + std::to_string(512 * (2 + 2 * k)) + ": ";
        EXPECT_EQ(damage[k].rfind(named, 0), 0u) << damage[k];
        EXPECT_NE(damage[k].find("Steim-2 integrity check failed"), std::string::npos) << damage[k];
    }
    EXPECT_EQ(damage[10], path + ": 2 more damaged records left out; its other records are read");
}

// A window is damaged only by what it loses: a damaged record where its
// time overlaps the window, a cut-off end where the window reaches past the
// last whole record. A whole-file load names both.
TEST(SeedLibmseed, AWindowIsDamagedOnlyByWhatItLoses)
{
    const Series s{"XX", "WIN", "", "BHZ", T0, 100.0, Values(8000, 61)};
    std::vector<Record> records = Pack(s, DE_STEIM2, 1, 512);
    ASSERT_GE(records.size(), 12u);
    Temp_Dir dir;
    Write_Records(dir.Path() + "whole.mseed", records);
    const std::vector<Read_Record> read = Records_Of(dir.Path() + "whole.mseed");
    const std::size_t damaged = 5, cut = records.size() - 1;
    ASSERT_TRUE(Damage_Steim_Record(records[damaged], true, Steim_Damage::xn));
    records[cut].resize(300);
    const std::string path = dir.Path() + "damaged.mseed";
    Write_Records(path, records);
    auto end_us = [&](std::size_t i) {
        return read[i].start_us + static_cast<std::int64_t>(read[i].samples.size()) * 10000;
    };
    const std::string record_lost = path + ": record at offset " + std::to_string(512 * damaged) + ": Steim-2";
    const std::string end_lost = path + ": record at offset " + std::to_string(512 * cut) + ": cut off";
    struct Case {
        const char* what;
        std::int64_t from_us, to_us;
        std::vector<std::string> lost;  // beginnings of the damage messages
    };
    const Case cases[] = {
        {"up to the damaged record", read[0].start_us, read[damaged].start_us, {}},
        {"its last sample", end_us(damaged) - 10000, end_us(damaged) + 1000000, {record_lost}},
        {"inside it", read[damaged].start_us + 100000, read[damaged].start_us + 200000, {record_lost}},
        // (to half a sample before: a window's length is a float)
        {"after it, to the last whole record's end", end_us(damaged), end_us(cut - 1) - 5000, {}},
        {"past the last whole record", end_us(cut - 1) - 1000000, end_us(cut - 1) + 60000000, {end_lost}},
        {"both", read[0].start_us, end_us(cut - 1) + 1000000, {record_lost, end_lost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadTimeWindow(path, 1, Ms_To_JD(c.from_us / 1000),
                                      static_cast<float>(static_cast<double>(c.to_us - c.from_us) * 1e-6)),
                  1)
            << data.LastError();
        ASSERT_EQ(data.LastDamage().size(), c.lost.size()) << (data.LastDamage().empty() ? "" : data.LastDamage()[0]);
        for (std::size_t k = 0; k < c.lost.size(); ++k)
            EXPECT_EQ(data.LastDamage()[k].rfind(c.lost[k], 0), 0u) << data.LastDamage()[k];
    }
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(path, 1), 1) << data.LastError();
    ASSERT_EQ(data.LastDamage().size(), 2u);
    EXPECT_EQ(data.LastDamage()[0].rfind(record_lost, 0), 0u) << data.LastDamage()[0];
    EXPECT_EQ(data.LastDamage()[1].rfind(end_lost, 0), 0u) << data.LastDamage()[1];

    // A window that would read only a damaged record (the file's first) is
    // refused with it, not taken for one the file does not reach; a window
    // wholly past the end of the cut file is one the file does not reach.
    ASSERT_TRUE(Damage_Steim_Record(records[0], true, Steim_Damage::difference));
    Write_Records(path, records);
    EXPECT_EQ(data.LoadTimeWindow(path, 1, Ms_To_JD(read[0].start_us / 1000), 1.0f), 0);
    EXPECT_EQ(data.LastError().rfind(path + ": record at offset 0: Steim-2", 0), 0u) << data.LastError();
    EXPECT_TRUE(data.LastDamage().empty());
    EXPECT_EQ(data.LoadTimeWindow(path, 1, Ms_To_JD((end_us(cut) + 1000000) / 1000), 1.0f), 0);
    EXPECT_EQ(data.LastError(), path + ": the window holds none of the file's samples");
}

// A file of more than one channel cut inside its last record may have
// held any channel at any time after the cut: one written a channel at a
// time (an hour of BHZ, then BHN, then BHE) cut inside a BHN record loses
// BHE wholly. So a window at the hour's start is told, though the cut
// record starts later; in a file of interleaved channels too. A file of one
// channel in time order (a file still being written) loses only what
// follows its whole records.
TEST(SeedLibmseed, ACutFileOfMoreThanOneChannelLosesEveryTime)
{
    const Series z{"XX", "SEQ", "", "BHZ", T0, 100.0, Values(6000, 83)};
    const Series n{"XX", "SEQ", "", "BHN", T0, 100.0, Values(6000, 89)};
    const Series e{"XX", "SEQ", "", "BHE", T0, 100.0, Values(6000, 97)};
    const std::vector<Record> zr = Pack(z, DE_STEIM2, 1, 512), nr = Pack(n, DE_STEIM2, 1, 512),
                              er = Pack(e, DE_STEIM2, 1, 512);
    ASSERT_GE(nr.size(), 6u);
    const std::size_t cut = nr.size() / 2;
    Temp_Dir dir;
    const auto early_window = [&](const std::string& path) {
        ZQ_WaveDataSeed data;
        EXPECT_EQ(data.LoadTimeWindow(path, 1, Ms_To_JD(static_cast<std::int64_t>(T0 * 1000)), 5.0f), 1) << data.LastError();
        return data.LastDamage();
    };
    std::vector<Record> sequential = zr;
    sequential.insert(sequential.end(), nr.begin(), nr.begin() + static_cast<long>(cut) + 1);
    sequential.back().resize(300);
    const std::string path = dir.Path() + "sequential.mseed";
    Write_Records(path, sequential);
    const std::vector<std::string> lost = early_window(path);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_NE(lost[0].find(": cut off ("), std::string::npos) << lost[0];

    // Interleaved, cut at the same BHN record.
    std::vector<Record> interleaved;
    for (std::size_t i = 0; i <= cut; ++i) {
        interleaved.push_back(zr[i]);
        interleaved.push_back(i < er.size() ? er[i] : zr[i]);
        interleaved.push_back(nr[i]);
    }
    interleaved.back().resize(300);
    const std::string mixed = dir.Path() + "interleaved.mseed";
    Write_Records(mixed, interleaved);
    EXPECT_EQ(early_window(mixed).size(), 1u);

    // BHZ alone, cut likewise: the early window loses nothing; but it is
    // told where the cut record is of another channel, or out of order.
    std::vector<Record> one(zr.begin(), zr.begin() + static_cast<long>(cut) + 1);
    one.back().resize(300);
    const std::string single = dir.Path() + "one.mseed";
    Write_Records(single, one);
    EXPECT_TRUE(early_window(single).empty());
    std::vector<Record> other_cut(zr.begin(), zr.begin() + static_cast<long>(cut));
    other_cut.push_back(nr[cut]);
    other_cut.back().resize(300);
    Write_Records(single, other_cut);
    EXPECT_EQ(early_window(single).size(), 1u);
    std::vector<Record> late_cut(zr.begin(), zr.begin() + static_cast<long>(cut));
    late_cut.push_back(zr[1]);
    late_cut.back().resize(300);
    Write_Records(single, late_cut);
    EXPECT_EQ(early_window(single).size(), 1u);
}

// A header that cannot be read ends the file's records there, and what
// followed it may be any channel at any time: a file of an hour of BHZ then
// an hour of BHN, a BHZ header overwritten halfway, loses BHN at every
// time. So every window that reads the file is told, the early ones that
// keep their BHZ as well, and one left with nothing names the damage
// rather than a window the file does not reach. A file cut inside the
// header of its last record is one too. The whole records before are kept,
// as libmseed reads them.
TEST(SeedLibmseed, AnUnreadableHeaderLosesEveryTimeOfTheFile)
{
    const Series z{"XX", "MUX", "", "BHZ", T0, 100.0, Values(6000, 73)};
    const Series n{"XX", "MUX", "", "BHN", T0, 100.0, Values(6000, 79)};
    const std::vector<Record> z_records = Pack(z, DE_STEIM2, 1, 512), n_records = Pack(n, DE_STEIM2, 1, 512);
    ASSERT_GE(z_records.size(), 6u);
    const std::size_t bad = z_records.size() / 2;
    Temp_Dir dir;
    Write_Records(dir.Path() + "before.mseed",
                  std::vector<Record>(z_records.begin(), z_records.begin() + static_cast<long>(bad)));
    const std::vector<Read_Record> before = Records_Of(dir.Path() + "before.mseed");
    const double bad_start =
        static_cast<double>(before.back().start_us) * 1e-6 + static_cast<double>(before.back().samples.size()) / 100.0;

    std::vector<Record> overwritten = z_records;
    std::fill(overwritten[bad].begin(), overwritten[bad].begin() + 48, std::uint8_t{'e'});
    overwritten.insert(overwritten.end(), n_records.begin(), n_records.end());
    std::vector<Record> cut = z_records;
    cut.insert(cut.end(), n_records.begin(), n_records.end());
    cut.back().resize(30);
    struct Case {
        const char* what;
        const std::vector<Record>& records;
        std::size_t offset;  // of the header
        const char* reason;
    };
    const Case cases[] = {
        {"a BHZ header overwritten", overwritten, 512 * bad, "not a data record (type 'e'), "},
        {"cut inside the last BHN header", cut, 512 * (z_records.size() + n_records.size() - 1),
         "cut off (30 bytes present): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Path() + "mux.mseed";
        Write_Records(path, c.records);
        const std::string lost = path + ": record at offset " + std::to_string(c.offset) + ": " + c.reason;
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadFile(path, 1), 1) << data.LastError();
        ASSERT_EQ(data.LastDamage().size(), 1u);
        EXPECT_EQ(data.LastDamage()[0].rfind(lost, 0), 0u) << data.LastDamage()[0];
        // Reading ended there: only the records before it are read.
        EXPECT_EQ(data.LastDamage()[0].find("the rest of the file is read"), std::string::npos)
            << data.LastDamage()[0];

        // The first ten seconds: BHZ whole, the damage told.
        ASSERT_EQ(data.LoadTimeWindow(path, 1, Ms_To_JD(std::llround(T0 * 1000)), 10.0f), 1) << data.LastError();
        ASSERT_EQ(data.LastDamage().size(), 1u);
        EXPECT_EQ(data.LastDamage()[0].rfind(lost, 0), 0u) << data.LastDamage()[0];
        // A minute past the file's end: nothing, and the damage says why.
        EXPECT_EQ(data.LoadTimeWindow(path, 1, Ms_To_JD(std::llround((T0 + 120.0) * 1000)), 10.0f), 0);
        EXPECT_EQ(data.LastError().rfind(lost, 0), 0u) << data.LastError();
    }
    // The overwritten header: the BHZ records before it, nothing after it.
    const std::string path = dir.Path() + "mux.mseed";
    Write_Records(path, overwritten);
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(path, 1), 1) << data.LastError();
    Expect_Records(data, before, z.start);
    EXPECT_EQ(data.LoadTimeWindow(path, 1, Ms_To_JD(std::llround((bad_start + 1.0) * 1000)), 10.0f), 0);
    EXPECT_EQ(data.LastError().rfind(path + ": record at offset " + std::to_string(512 * bad), 0), 0u)
        << data.LastError();
}

}  // namespace

#endif
