#include "wavedata/sac_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdint>
#include <functional>

#include "signal/date_time.h"
#include "tests/wavedata/sac_test_support.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_file.h"
#include "wavedata/trace_time.h"

namespace {

// Julian date of an ISO time "yyyy-mm-ddThh:mm:ss.ffffffZ" as the golden files give it.
double Iso_To_Jd(const std::string& iso)
{
    int y, mo, d, h, mi;
    float s;
    EXPECT_EQ(std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%fZ", &y, &mo, &d, &h, &mi, &s), 6) << iso;
    return Julian_Day(y, mo, d, h, mi, s, 0);
}

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::vector<float> Samples(const ZQ_WaveTrace& t)
{
    return std::vector<float>(t.GetData(), t.GetData() + t.GetSampleCount());
}

TEST(SacReader, GoldenFilesLoadWithStationHeaderAndSamples)
{
    struct Case {
        const char* file;
        const char* unit;  // by idep (and kcmpnm for idep <= 5)
    } cases[] = {{"test.sac", "?"}, {"test_BIGENDIAN.sac", "?"}, {"seism.sac", "V"}, {"LMOW.BHE.SAC", "mm/s"}};
    ZQ_WaveDataSAC data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(data.LoadFile(Sac_Data(c.file), 0), 1) << data.LastError();
        EXPECT_TRUE(data.LastError().empty());
        Flat_Json json(Sac_Data(c.file) + ".json");
        const ZQ_WaveTrace& t = *data.GetTrace(data.GetTraceCount() - 1);
        const ZQ_TraceHeader& th = t.GetTraceHeader();
        const double delta = json.Number("header_all.delta"), b = json.Number("header_all.b");
        const double t1 = json.Number("header_all.t1");

        EXPECT_EQ(t.GetSampleCount(), json.Number("traces[0].npts"));
        EXPECT_EQ(Sha256_F64le(Samples(t)), json.At("traces[0].sha256_f64le"));
        EXPECT_EQ(th.SAMPLE_INTERVAL, static_cast<float>(delta));
        EXPECT_EQ(th.DELAY, static_cast<float>(b));
        // The first sample's instant as the independent reader saw it.
        EXPECT_NEAR((th.TIME_BEGIN + th.DELAY / 86400.0 - Iso_To_Jd(json.At("traces[0].starttime"))) * 86400.0,
                    0.0, 2e-3);
        EXPECT_EQ(th.PICKUP[PICK_P], t1 > 0 ? static_cast<int>(std::lround((t1 - b) / delta)) : 0);
        EXPECT_EQ(th.NSRATIO[PICK_P], t1 > 0 ? 10.0 : 0.0);
        EXPECT_EQ(th.UNIT.Str(), c.unit);
        EXPECT_EQ(th.DESCALING_FACTOR, 1e-6f);
        EXPECT_EQ(th.channel.Str(), Trim(json.At("header_strings_raw.kcmpnm")));
        ASSERT_NE(t.GetSacHeader(), nullptr);
        EXPECT_EQ(t.GetSacHeader()->npts, t.GetSampleCount());

        const CStationObj* st = t.GetStation();
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->station, Trim(json.At("header_strings_raw.kstnm")));
        EXPECT_EQ(st->network, Trim(json.At("header_strings_raw.knetwk")));
        EXPECT_EQ(st->key, st->network + st->station);
        EXPECT_EQ(st->latitude, static_cast<float>(json.Number("header_all.stla")));
        EXPECT_EQ(st->longitude, static_cast<float>(json.Number("header_all.stlo")));
        EXPECT_EQ(st->used, 1);
        EXPECT_EQ(data.GetWaveHeader().NOTE.Str(), std::string("SAC: ") + c.file);
    }
    EXPECT_EQ(data.GetTraceCount(), 4);
    EXPECT_EQ(data.GetStationList().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(data.GetTrace(i)->GetTraceHeader().channel_number, i);
    // seism.sac: dist given in the file stays; general header of the last file.
    EXPECT_EQ(data.GetTrace(2)->GetStation()->distance, 4461.05224609375f);
    EXPECT_EQ(data.GetWaveHeader().ACQUISITION_DATE.Str(), "2001/04/10");
    EXPECT_EQ(data.GetWaveHeader().ACQUISITION_TIME.Str(), "00:23:00");
    EXPECT_EQ(data.GetWaveHeader().TIME_SEC_USEC.usec, 465000);
    EXPECT_EQ(data.GetWaveHeader().trace_count, 4);

    ASSERT_EQ(data.LoadFile(Sac_Data("seism.sac"), 1), 1);
    EXPECT_EQ(data.GetTraceCount(), 1);
    EXPECT_EQ(data.GetStationList().size(), 1u);
}

TEST(SacReader, AppendingComputesOnlyTheNewTracesStatistics)
{
    ZQ_WaveDataSAC data;
    ASSERT_EQ(data.LoadFile(Sac_Data("seism.sac"), 0), 1);
    ZQ_WaveTrace& first = *data.GetTrace(0);
    const double max_before = first.GetMax();
    EXPECT_NEAR(max_before, 1.5206400156021118e-6, 1e-12);  // golden maximum, descaled
    first.GetData()[500] = 1e6f;  // would change the maximum if recomputed
    ASSERT_EQ(data.LoadFile(Sac_Data("test.sac"), 0), 1);
    EXPECT_EQ(first.GetMax(), max_before);
    EXPECT_GT(data.GetTrace(1)->GetMax(), data.GetTrace(1)->GetMin());
}

void Set_Word(std::vector<unsigned char>& bytes, std::size_t offset, std::int32_t value)
{
    for (int k = 0; k < 4; ++k) bytes[offset + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * k));
}

TEST(SacReader, DamagedFilesFailNamingTheFileAndChangeNothing)
{
    const auto seism = File_Bytes(Sac_Data("seism.sac"));  // 1000 samples, little-endian
    struct Damage {
        const char* file_name;
        std::function<void(std::vector<unsigned char>&)> change;
    } cases[] = {
        {"empty.sac", [](auto& b) { b.clear(); }},
        {"short.sac", [](auto& b) { b.resize(300); }},
        {"cut.sac", [](auto& b) { b.resize(SAC_HEADER_BYTES + 4 * 999 + 3); }},
        {"neg.sac", [](auto& b) { Set_Word(b, offsetof(SacHeader, npts), -5); }},
        {"huge.sac", [](auto& b) { Set_Word(b, offsetof(SacHeader, npts), 0x7fffffff); }},
        {"wrong_BIGENDIAN.sac", [](auto& b) { Set_Word(b, offsetof(SacHeader, nvhdr), 0); }},
        {"missing.sac", nullptr},
    };
    Temp_Dir dir;
    ZQ_WaveDataSAC data;
    ASSERT_EQ(data.LoadFile(Sac_Data("test.sac"), 0), 1);
    const double start = Julian_Day(1978, 7, 18, 8, 0, 20.0f, 0);
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.file_name);
        const std::string path = dir.Path() + c.file_name;
        if (c.change) {
            auto bytes = seism;
            c.change(bytes);
            Write_Bytes(path, bytes);
        }
        const std::function<int()> loads[] = {
            [&] { return data.LoadFile(path, 1); },
            [&] { return data.LoadTimeWindow(path, 1, start, 5.0f); },
            [&] { return data.LoadAroundTime(path, 1, start, 1.0f, 1.0f); },
        };
        for (const auto& load : loads) {
            EXPECT_EQ(load(), 0);
            EXPECT_NE(data.LastError().find(path), std::string::npos) << data.LastError();
            EXPECT_EQ(data.GetTraceCount(), 1);
            EXPECT_EQ(data.GetStationList().size(), 1u);
        }
    }
}

// A synthetic continuous file at 20 Hz: sample i holds first_value + i, the
// reference time `ref`, b `b`, and a P pick at `t1`.
void Write_Day_File(const std::string& path, double ref, int npts, float b, float first_value, float t1)
{
    SacHeader h;
    Init_SacHeader(&h, 0.05f, npts, b);
    DateTimeRec t;
    JD_To_Date(ref, &t, 0);
    h.nzyear = t.year;
    h.nzjday = Day_Of_Year(t.year, t.month, t.day);
    h.nzhour = t.hour;
    h.nzmin = t.minute;
    h.nzsec = static_cast<int>(t.second);
    h.nzmsec = 0;
    h.t1 = t1;
    h.idep = 7;
    std::memcpy(h.kcmpnm, "HHZ\0\0\0\0", 8);
    std::vector<float> samples(static_cast<std::size_t>(npts));
    for (int i = 0; i < npts; ++i) samples[static_cast<std::size_t>(i)] = first_value + static_cast<float>(i);
    ASSERT_EQ(Write_Sac(path, h, samples.data(), 1.0f), 0);
}

TEST(SacReader, WindowsReturnTheFilesSamplesOfTheWindowOnly)
{
    Temp_Dir dir;
    const double day1 = Julian_Day(2026, 4, 10, 0, 0, 0, 0);
    const int day = 86400 * 20;
    const std::string file1 = dir.Path() + "day1.sac", shifted = dir.Path() + "b10.sac";
    Write_Day_File(file1, day1, day, 0.0f, 0.0f, 3610.5f);
    Write_Day_File(shifted, day1, 144000, 10.0f, 0.0f, -12345.0f);  // first sample at 00:00:10

    // Expected: index of the first sample, count, and the instant of the
    // first sample in seconds after day1. count 0: the load fails.
    struct Case {
        const char* what;
        const std::string* file;
        double start_s, length;
        int first, count;
        double begin_s;
        int pick;
    } cases[] = {
        {"inside", &file1, 3600, 60, 72000, 1200, 3600, 210},
        {"between two samples", &file1, 1.01, 1, 20, 20, 1.0, 72190},
        {"before the file", &file1, -30, 60, 0, 600, 0, 72210},
        {"after the file's end", &file1, 86400 - 30, 60, day - 600, 600, 86400 - 30, 0},
        {"wholly after", &file1, 86400 + 10, 60, 0, 0, 0, 0},
        {"wholly before", &file1, -100, 60, 0, 0, 0, 0},
        {"no length", &file1, 3600, -1, 0, 0, 0, 0},
        {"shorter than a sample", &file1, 3600, 0.01, 0, 0, 0, 0},
        {"b counts", &shifted, 3600, 60, 71800, 1200, 3600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveDataSAC data;
        const int ok = data.LoadTimeWindow(*c.file, 1, day1 + c.start_s / 86400.0, static_cast<float>(c.length));
        if (c.count == 0) {
            EXPECT_EQ(ok, 0);
            EXPECT_NE(data.LastError().find(*c.file), std::string::npos);
            EXPECT_EQ(data.GetTraceCount(), 0);
            continue;
        }
        ASSERT_EQ(ok, 1) << data.LastError();
        const ZQ_WaveTrace& t = *data.GetTrace(0);
        ASSERT_EQ(t.GetSampleCount(), c.count);
        EXPECT_EQ(t.GetData()[0], static_cast<float>(c.first));
        EXPECT_EQ(t.GetData()[c.count - 1], static_cast<float>(c.first + c.count - 1));
        const ZQ_TraceHeader& th = t.GetTraceHeader();
        EXPECT_NEAR((th.TIME_BEGIN - day1) * 86400.0, c.begin_s, 1e-3);
        EXPECT_EQ(th.DELAY, 0.0);
        EXPECT_EQ(th.PICKUP[PICK_P], c.pick);
        const SacHeader& sac = *t.GetSacHeader();
        EXPECT_EQ(sac.npts, c.count);
        EXPECT_EQ(sac.b, 0.0f);
        EXPECT_FLOAT_EQ(sac.e, static_cast<float>((c.count - 1) * 0.05));
        const double sac_ref = Julian_Day(sac.nzyear, 1, sac.nzjday, sac.nzhour, sac.nzmin,
                                          static_cast<float>(sac.nzsec + sac.nzmsec * 0.001), 0);
        EXPECT_NEAR((sac_ref - th.TIME_BEGIN) * 86400.0, 0.0, 1e-3);
    }
    // The pick follows the moved reference in the SAC copy.
    ZQ_WaveDataSAC data;
    ASSERT_EQ(data.LoadTimeWindow(file1, 0, day1 + 3600 / 86400.0, 60.0f), 1);
    EXPECT_NEAR(data.GetTrace(0)->GetSacHeader()->t1, 10.5f, 1e-3);
}

// A file whose first sample lies a part of a millisecond after its
// reference: a window's piece starts at its first sample's instant to the
// microsecond (reference the millisecond before it, b the rest), and its
// pick stays on its instant.
TEST(SacReader, WindowsKeepTheFirstSamplesTimeToTheMicrosecond)
{
    Temp_Dir dir;
    const double day1 = Julian_Day(2026, 4, 10, 0, 0, 0, 0);
    const std::string path = dir.Path() + "lag.sac";
    const float b = 0.0123456f;
    Write_Day_File(path, day1, 144000, b, 0.0f, 3610.5f);
    const std::int64_t reference_us = std::llround((day1 - UNIX_EPOCH_JD) * 86400.0) * 1000000;
    struct Case {
        double start_s;
        int first;  // the piece's first sample
    } cases[] = {{3600, 72000}, {1.01, 20}, {3599.99, 72000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start_s);
        ZQ_WaveDataSAC data;
        ASSERT_EQ(data.LoadTimeWindow(path, 1, day1 + c.start_s / 86400.0, 60.0f), 1) << data.LastError();
        const ZQ_WaveTrace& t = *data.GetTrace(0);
        EXPECT_EQ(t.GetData()[0], static_cast<float>(c.first));
        const std::int64_t first_us =
            reference_us + std::llround(static_cast<double>(b) * 1e6) + std::int64_t{c.first} * 50000;
        EXPECT_EQ(Trace_Start_Us(t), first_us);
        std::int64_t sac_us = 0;
        ASSERT_TRUE(Sac_Start_Us(*t.GetSacHeader(), &sac_us));
        EXPECT_EQ(sac_us, first_us);
        const SacHeader& h = *t.GetSacHeader();
        EXPECT_EQ(h.nzmsec % 1000, static_cast<int>((first_us / 1000) % 1000));
        const double pick_us = static_cast<double>(sac_us) + (h.t1 - h.b) * 1e6;
        // A float marker of an hour resolves about 250 us.
        EXPECT_NEAR(pick_us, static_cast<double>(reference_us) + 3610.5e6, 500.0);
    }
}

TEST(SacReader, WindowAcrossTwoFilesComesFromTwoCalls)
{
    Temp_Dir dir;
    const double day1 = Julian_Day(2026, 4, 10, 0, 0, 0, 0);
    const int day = 86400 * 20;
    Write_Day_File(dir.Path() + "day1.sac", day1, day, 0.0f, 0.0f, -12345.0f);
    Write_Day_File(dir.Path() + "day2.sac", day1 + 1, day, 0.0f, static_cast<float>(day), -12345.0f);

    ZQ_WaveDataSAC data;
    const double start = day1 + (86400 - 30) / 86400.0;
    ASSERT_EQ(data.LoadTimeWindow(dir.Path() + "day1.sac", 1, start, 60.0f), 1);
    ASSERT_EQ(data.LoadTimeWindow(dir.Path() + "day2.sac", 0, start, 60.0f), 1);
    ASSERT_EQ(data.GetTraceCount(), 2);
    const ZQ_WaveTrace &a = *data.GetTrace(0), &b = *data.GetTrace(1);
    ASSERT_EQ(a.GetSampleCount() + b.GetSampleCount(), 1200);
    // The second piece starts where the first one ends, and together they
    // hold samples day - 600 .. day + 599 of the continuous record.
    EXPECT_NEAR((b.GetTraceHeader().TIME_BEGIN - a.GetTraceHeader().TIME_BEGIN) * 86400.0,
                a.GetSampleCount() * 0.05, 1e-3);
    std::vector<float> joined = Samples(a), tail = Samples(b);
    joined.insert(joined.end(), tail.begin(), tail.end());
    for (int i = 0; i < 1200; ++i) ASSERT_EQ(joined[static_cast<std::size_t>(i)], static_cast<float>(day - 600 + i)) << i;
    EXPECT_EQ(b.GetTraceHeader().channel_number, 1);
}

TEST(SacReader, AroundTimeReadsBeforeAndAfterTheInstant)
{
    Temp_Dir dir;
    const double day1 = Julian_Day(2026, 4, 10, 0, 0, 0, 0);
    const std::string file = dir.Path() + "hour.sac";
    Write_Day_File(file, day1, 72000, 0.0f, 0.0f, -12345.0f);
    struct Case {
        double time_s;
        float before, after;
        int first, count;
    } cases[] = {{100, 5, 10, 1900, 300}, {2, 5, 10, 0, 240}, {3590, 5, 20, 71700, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time_s);
        ZQ_WaveDataSAC data;
        ASSERT_EQ(data.LoadAroundTime(file, 1, day1 + c.time_s / 86400.0, c.before, c.after), 1) << data.LastError();
        const ZQ_WaveTrace& t = *data.GetTrace(0);
        ASSERT_EQ(t.GetSampleCount(), c.count);
        EXPECT_EQ(t.GetData()[0], static_cast<float>(c.first));
        EXPECT_NEAR((t.GetTraceHeader().TIME_BEGIN - day1) * 86400.0, c.first * 0.05, 1e-3);
    }
}

}  // namespace

namespace {

// A small 20 Hz file of one event: samples first_value + i.
void Write_Event_File(const std::string& path, const char* station, const char* channel, float ref_second,
                      float b, float t1, float first_value)
{
    SacHeader h;
    Init_SacHeader(&h, 0.05f, 100, b);
    h.nzyear = 2020;
    h.nzjday = 60;  // 29 February
    h.nzhour = 12;
    h.nzmin = 30;
    h.nzsec = static_cast<int>(ref_second);
    h.nzmsec = static_cast<int>(std::lround((ref_second - static_cast<float>(h.nzsec)) * 1000));
    h.t1 = t1;
    h.idep = 7;
    h.evdp = 8.0f;  // km
    h.user0 = 2.5f;
    std::memcpy(h.knetwk, "XX\0\0\0\0\0", 8);
    std::memset(h.kstnm, 0, 8);
    std::memcpy(h.kstnm, station, std::strlen(station));
    if (channel) {
        std::memset(h.kcmpnm, 0, 8);
        std::memcpy(h.kcmpnm, channel, std::strlen(channel));
    }
    std::vector<float> samples(100);
    for (int i = 0; i < 100; ++i) samples[static_cast<std::size_t>(i)] = first_value + static_cast<float>(i);
    ASSERT_EQ(Write_Sac(path, h, samples.data(), 1.0f), 0);
}

TEST(SacReader, ManyFilesBecomeOneDataSetOnACommonTimeAxis)
{
    Temp_Dir dir;
    const std::string d = dir.Path();
    // Station A: Z, N, and E whose reference lies 1 s later. Station B: b
    // 0.5 s, channels "BH1", "BH2" and one taken from the file name.
    Write_Event_File(d + "a_z", "A", "BHZ", 10.0f, 0.0f, 2.0f, 100);
    Write_Event_File(d + "a_n", "A", "BHN", 10.0f, 0.0f, -12345.0f, 200);
    Write_Event_File(d + "a_e", "A", "BHE", 11.0f, 0.0f, 2.0f, 300);
    Write_Event_File(d + "b_1", "B", "BH1", 10.0f, 0.5f, -12345.0f, 400);
    Write_Event_File(d + "b_2", "B", "BH2", 10.0f, 0.5f, -12345.0f, 500);
    Write_Event_File(d + "b.z", "B", nullptr, 10.0f, 0.5f, -12345.0f, 600);
    Write_Bytes(d + "broken", std::vector<unsigned char>(100, 0));

    ZQ_WaveDataSAC data;
    ASSERT_EQ(data.LoadFile(Sac_Data("test.sac"), 0), 1);  // emptied by the many-file read
    const std::vector<std::string> names = {d + "a_z", d + "a_n", d + "broken", d + "a_e", d + "missing",
                                            d + "b_1", d + "b_2", d + "b.z", "", d + "a_z"};
    ASSERT_EQ(data.LoadSacFiles(names), 6);
    EXPECT_NE(data.LastError().find(d + "broken"), std::string::npos);
    EXPECT_NE(data.LastError().find(d + "missing"), std::string::npos);
    ASSERT_EQ(data.GetStationList().size(), 2u);

    // Expected per trace: channel, station, samples added in front, first own sample.
    struct Expect {
        const char* channel;
        const char* station;
        int front;
        float first_value;
        int pick;
    } expect[] = {{"BHE", "A", 20, 300, 60}, {"BHN", "A", 0, 200, 0}, {"BHZ", "A", 0, 100, 40},
                  {"BHE", "B", 10, 400, 0},  {"BHN", "B", 10, 500, 0}, {"BHZ", "B", 10, 600, 0}};
    const double t0 = Julian_Day(2020, 2, 29, 12, 30, 10.0f, 0);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const ZQ_WaveTrace& t = *data.GetTrace(i);
        const ZQ_TraceHeader& th = t.GetTraceHeader();
        EXPECT_EQ(th.channel.Str(), expect[i].channel);
        EXPECT_EQ(t.GetStation()->station, expect[i].station);
        EXPECT_EQ(th.channel_number, i);
        ASSERT_EQ(t.GetSampleCount(), 100 + expect[i].front);
        EXPECT_EQ(t.GetData()[expect[i].front], expect[i].first_value);
        EXPECT_EQ(th.PICKUP[PICK_P], expect[i].pick);
        // Every trace now starts at T0, the first file's first sample.
        const SacHeader& sac = *t.GetSacHeader();
        EXPECT_EQ(sac.b, 0.0f);
        EXPECT_NEAR(th.DELAY, 0.0, 1e-4);
        EXPECT_NEAR((th.TIME_BEGIN - t0) * 86400.0, 0.0, 1e-3);
        EXPECT_EQ(sac.nzsec, 10);
        EXPECT_NEAR(th.SOURCE_LOCATION[2], -8000.0, 1e-3);
        if (expect[i].pick > 0) {
            EXPECT_NEAR(sac.t1, expect[i].pick * 0.05, 1e-4);
        }
    }
    EXPECT_EQ(data.GetWaveHeader().ACQUISITION_TIME.Str(), "12:30:10");
    ASSERT_TRUE(data.event_info);
    EXPECT_EQ(data.event_info->magnitude, 2.5f);
    EXPECT_NEAR(data.event_info->depth, 8.0, 1e-4);
    EXPECT_EQ(data.event_info->day, 29);
}

}  // namespace
