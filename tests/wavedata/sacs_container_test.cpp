// The SACS container class: SACS files into traces and stations, the raw
// records, and damaged input.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "signal/date_time.h"
#include "tests/wavedata/sacs_test_support.h"
#include "tests/wavedata/wave_data_test_support.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_reader_ex.h"
#include "wavedata/trace_time.h"

namespace {

// The SACS image of real SAC files: the count, then each file's own bytes.
std::vector<unsigned char> Image_Of_Files(const std::vector<std::string>& names)
{
    std::vector<unsigned char> bytes = {static_cast<unsigned char>(names.size()), 0, 0, 0};
    for (const auto& n : names) {
        auto file = File_Bytes(Sac_Data(n));
        bytes.insert(bytes.end(), file.begin(), file.end());
    }
    return bytes;
}

SacRecord Raw_Record(ZQ_WaveDataSAC_Ex& data, int i)
{
    SacRecord r;
    r.header = *data.RawHeader(i);
    r.samples.assign(data.RawSamples(i), data.RawSamples(i) + r.header.npts);
    return r;
}

TEST(SacsContainer, RealSacFilesReadRawExactlyAndWriteBackByteForByte)
{
    Temp_Dir dir;
    const std::vector<std::string> names = {"test.sac", "seism.sac", "LMOW.BHE.SAC"};
    const auto image = Image_Of_Files(names);
    Write_Bytes(dir.Path() + "ev.sacs", image);

    ZQ_WaveDataSAC_Ex data;
    ASSERT_EQ(data.ReadSacsRaw(dir.Path() + "ev.sacs"), 3) << data.LastError();
    for (int i = 0; i < 3; ++i) Expect_Golden_Sac(Raw_Record(data, i), names[static_cast<std::size_t>(i)], false);

    ASSERT_EQ(data.WriteSacsRaw(dir.Path() + "back.sacs"), 0);
    EXPECT_EQ(File_Bytes(dir.Path() + "back.sacs"), image);
}

TEST(SacsContainer, RealSacFilesLoadIntoTracesAndStations)
{
    Temp_Dir dir;
    Write_Bytes(dir.Path() + "ev.sacs", Image_Of_Files({"seism.sac", "LMOW.BHE.SAC"}));
    ZQ_WaveDataSAC_Ex data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "ev.sacs", 1), 1) << data.LastError();
    ASSERT_EQ(data.GetTraceCount(), 2);
    ASSERT_EQ(data.GetStationList().size(), 2u);

    struct Expect {
        const char* file;
        const char* station;
        const char* unit;
        const char* line_id;
    } expect[] = {{"seism.sac", "CDV", "V", "-12345CDV:Q"}, {"LMOW.BHE.SAC", "LMOW", "mm/s", "-12345LMOW:BHE"}};
    for (int i = 0; i < 2; ++i) {
        const Expect& e = expect[i];
        SCOPED_TRACE(e.file);
        Flat_Json json(Sac_Data(e.file) + ".json");
        const ZQ_WaveTrace& t = *data.GetTrace(i);
        const ZQ_TraceHeader& th = t.GetTraceHeader();
        EXPECT_EQ(t.GetStation()->station, e.station);
        EXPECT_EQ(th.UNIT.View(), e.unit);
        EXPECT_EQ(th.LINE_ID.View(), e.line_id);
        EXPECT_EQ(th.channel_number, i);
        EXPECT_FLOAT_EQ(static_cast<float>(th.DELAY), static_cast<float>(json.Number("header_all.b")));
        EXPECT_EQ(static_cast<float>(th.SAMPLE_INTERVAL), static_cast<float>(json.Number("header_all.delta")));
        EXPECT_EQ(Sha256_F64le(Samples_Of(t)), json.At("traces[0].sha256_f64le"));
    }
    // Every trace carries its own record's reference time (LMOW.BHE.SAC:
    // 2001, day 100, 00:23:00.465), not the first record's.
    const double t1 = Julian_Day(2001, 4, 10, 0, 23, 0.465f, 0.0f);
    EXPECT_NEAR((data.GetTrace(1)->GetTraceHeader().TIME_BEGIN - t1) * 86400.0, 0.0, 1e-3);
    const ZQ_WaveHeader& g = data.GetWaveHeader();
    EXPECT_EQ(g.NOTE.View(), "SACex: ev.sacs");
    EXPECT_EQ(g.ACQUISITION_DATE.View(), "1981/03/29");
    EXPECT_EQ(g.ACQUISITION_TIME.View(), "10:38:14.000");
    EXPECT_EQ(g.COMMENTS.View(), "Created by Korvane");
}

// Each record is read in its own byte order straight into its trace: a
// big-endian record between little-endian ones gives what the independent
// reader gives for its file, through both readers.
TEST(SacsContainer, RecordsOfEitherByteOrderReadIntoTheirTraces)
{
    Temp_Dir dir;
    const std::vector<std::string> names = {"test.sac", "test_BIGENDIAN.sac", "test.sac"};
    Write_Bytes(dir.Path() + "mixed.sacs", Image_Of_Files(names));

    ZQ_WaveDataSAC_Ex raw;
    ASSERT_EQ(raw.ReadSacsRaw(dir.Path() + "mixed.sacs"), 3) << raw.LastError();
    for (int i = 0; i < 3; ++i) Expect_Golden_Sac(Raw_Record(raw, i), names[static_cast<std::size_t>(i)], false);

    ZQ_WaveDataSAC_Ex data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "mixed.sacs", 1), 1) << data.LastError();
    ASSERT_EQ(data.GetTraceCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        SCOPED_TRACE(name);
        EXPECT_EQ(Sha256_F64le(Samples_Of(*data.GetTrace(i))),
                  Flat_Json(Sac_Data(name) + ".json").At("traces[0].sha256_f64le"));
    }
}

TEST(SacsContainer, HeaderCorrectionsStationsAndPicks)
{
    Temp_Dir dir;
    SacRecord a = Sacs_Record("XX", "AAA", "BHZ", 0.01f, 50);
    a.header.stel = 12400;   // buried marker: 55 m, no burial
    a.header.stdp = 30;
    a.header.unused6 = 2.5f; // calibration words 63..65 counted from 0
    a.header.unused7 = -1;
    a.header.unused8 = 0;
    a.header.user7 = 2;      // P pick code and amplitude
    a.header.user1 = 5;
    a.header.user0 = 3.1f;
    std::memcpy(a.header.kuser0, "mag     ", 8);
    a.header.t1 = 0.205f;    // sample 20
    SacRecord b = Sacs_Record("xx", "aaa", "BHN", 0.01f, 50);  // same station, other case
    std::memcpy(b.header.kevnm, "EV1\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    b.header.user3 = 0.5f;
    SacRecord c = Sacs_Record("XX", "BBB", "BHZ", 0.01f, 50);
    c.header.idep = 5;  // velocity regardless of the channel
    Write_Sacs_File(dir.Path() + "ev_CC85.sacs", {a, b, c});

    ZQ_WaveDataSAC_Ex data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "ev_CC85.sacs", 1), 1) << data.LastError();
    ASSERT_EQ(data.GetTraceCount(), 3);
    ASSERT_EQ(data.GetStationList().size(), 2u);
    const ZQ_WaveTrace &ta = *data.GetTrace(0), &tb = *data.GetTrace(1), &tc = *data.GetTrace(2);
    const CStationObj& s = *ta.GetStation();
    EXPECT_EQ(tb.GetStation(), &s);
    EXPECT_FLOAT_EQ(s.elevation, 55.0f);
    EXPECT_EQ(ta.GetSacHeader()->stdp, 0.0f);
    EXPECT_EQ(s.calibration[0], 2.5f);
    EXPECT_EQ(s.calibration[1], 0.0f);
    EXPECT_EQ(s.calibration[2], 1.0f);
    EXPECT_EQ(ta.GetSacHeader()->unused8, 1.0f);
    EXPECT_EQ(s.comment, "from SACs file");

    const ZQ_TraceHeader& ha = ta.GetTraceHeader();
    // No quality stored: 10 times the file's correlation value 0.85.
    EXPECT_FLOAT_EQ(ta.GetSacHeader()->user3, 8.5f);
    EXPECT_FLOAT_EQ(ta.GetSacHeader()->user4, 8.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(ha.NSRATIO[PICK_P]), 8.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(ha.NSRATIO[PICK_S]), 8.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(tb.GetTraceHeader().NSRATIO[PICK_P]), 0.5f);
    EXPECT_EQ(ha.PICKUP[PICK_P], 20);
    EXPECT_EQ(ha.pick_code[PICK_P], 2);
    EXPECT_EQ(ha.AMPPICKUP, 5.0);
    EXPECT_EQ(s.p_amplitude, 5.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(ha.magnitude), 3.1f);
    EXPECT_EQ(tb.GetTraceHeader().magnitude, 0.0);
    EXPECT_EQ(ha.NOTE.View(), "XXAAA:BHZ");  // undefined event name
    EXPECT_EQ(tb.GetTraceHeader().NOTE.View(), "EV1");
    EXPECT_EQ(tc.GetSacHeader()->idep, 7);
    EXPECT_EQ(tc.GetTraceHeader().UNIT.View(), "mm/s");
    EXPECT_EQ(tc.GetDescalingFactor(), static_cast<double>(1e-6f));
}

TEST(SacsContainer, RecordsComeToTheHighestSampleRateOfTheFile)
{
    struct Case {
        float delta[2];
        int npts_in[2];
        int rate;
        int npts[2];
    } cases[] = {
        {{0.02f, 0.01f}, {100, 200}, 100, {200, 200}},  // 50 Hz first
        {{0.01f, 0.02f}, {200, 100}, 100, {200, 200}},  // 50 Hz last
        {{0.05f, 0.05f}, {100, 100}, 20, {100, 100}},   // 20 Hz stays 20 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta[0]);
        Temp_Dir dir;
        Write_Sacs_File(dir.Path() + "ev.sacs", {Sacs_Record("XX", "A", "BHZ", c.delta[0], c.npts_in[0]),
                                                 Sacs_Record("XX", "A", "BHN", c.delta[1], c.npts_in[1])});
        ZQ_WaveDataSAC_Ex data;
        ASSERT_EQ(data.LoadFile(dir.Path() + "ev.sacs", 1), 1);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(data.GetTrace(i)->GetSampleRate(), c.rate);
            EXPECT_EQ(data.GetTrace(i)->GetSampleCount(), c.npts[i]);
            EXPECT_EQ(data.RawHeader(i)->npts, c.npts[i]);
        }
        if (c.rate == 20) {
            EXPECT_EQ(data.GetTrace(0)->GetSacHeader()->delta, 0.05f);
        }
    }
}

TEST(SacsContainer, AppendingTouchesOnlyTheNewTraces)
{
    Temp_Dir dir;
    Write_Sacs_File(dir.Path() + "a.sacs", {Sacs_Record("XX", "A", "BHZ", 0.01f, 50)});
    Write_Sacs_File(dir.Path() + "b.sacs", {Sacs_Record("XX", "B", "BHZ", 0.02f, 50, 7),
                                            Sacs_Record("XX", "B", "BHN", 0.02f, 50)});
    ZQ_WaveDataSAC_Ex data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "a.sacs", 1), 1);
    data.GetTrace(0)->GetTraceHeader().maximum = 777;  // would be lost by a recomputation
    ASSERT_EQ(data.LoadFile(dir.Path() + "b.sacs", 0), 1);
    ASSERT_EQ(data.GetTraceCount(), 3);
    EXPECT_EQ(data.GetTrace(0)->GetMax(), 777);
    // The first file's rate does not pull the second one's traces up.
    EXPECT_EQ(data.GetTrace(1)->GetSampleRate(), 50);
    EXPECT_EQ(data.GetTrace(1)->GetTraceHeader().channel_number, 1);
    EXPECT_EQ(data.GetTrace(1)->GetData()[0], 7.0f);
    EXPECT_NEAR(data.GetTrace(1)->GetMax(), 54e-6, 1e-9);  // samples 2 .. npts-3
}

// Damaged files fail cleanly, naming the file, and leave the container as
// it was (the raw reader leaves no record).
TEST(SacsContainer, DamagedFilesFailNamingTheFile)
{
    const auto good = Sacs_Image({Sacs_Record("XX", "A", "BHZ", 0.01f, 20), Sacs_Record("XX", "A", "BHN", 0.01f, 20)});
    auto with_count = [&](std::int32_t n) {
        auto b = good;
        std::memcpy(b.data(), &n, 4);
        return b;
    };
    auto cut = [&](std::size_t size) { return std::vector<unsigned char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
    auto negative_npts = [&] {
        auto b = good;
        const std::int32_t npts = -5;
        std::memcpy(b.data() + 4 + 4 * (70 + 9), &npts, 4);  // int word 9 of record 1
        return b;
    };
    auto no_samples = [&] {
        std::vector<SacRecord> r = {Sacs_Record("XX", "A", "BHZ", 0.01f, 0)};
        return Sacs_Image(r);
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        bool raw_reads;  // a valid file for the raw reader
    } cases[] = {
        {"empty", {}, false},
        {"count 0", with_count(0), false},
        {"count only", cut(4), false},
        {"header cut", cut(4 + 300), false},
        {"samples cut", cut(good.size() - 6), false},
        {"count beyond the data", with_count(3), false},
        {"negative count", with_count(-1), false},
        {"huge count", with_count(0x7fffffff), false},
        {"negative npts", negative_npts(), false},
        {"first record without samples", no_samples(), true},
    };
    Temp_Dir dir;
    Write_Bytes(dir.Path() + "good.sacs", good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "bad.sacs";
        Write_Bytes(path, c.bytes);
        ZQ_WaveDataSAC_Ex data;
        ASSERT_EQ(data.LoadFile(dir.Path() + "good.sacs", 1), 1);
        EXPECT_EQ(data.LoadFile(path, 1), 0);
        EXPECT_NE(data.LastError().find(path), std::string::npos) << data.LastError();
        EXPECT_EQ(data.GetTraceCount(), 2);
        EXPECT_EQ(data.GetStationList().size(), 1u);

        const int raw = data.ReadSacsRaw(path);
        EXPECT_EQ(raw, c.raw_reads ? 1 : 0);
        EXPECT_EQ(data.RawCount(), raw);
        if (!c.raw_reads) {
            EXPECT_NE(data.LastError().find(path), std::string::npos) << data.LastError();
        }
    }
    ZQ_WaveDataSAC_Ex data;
    EXPECT_EQ(data.LoadFile(dir.Path() + "missing.sacs", 1), 0);
    EXPECT_NE(data.LastError().find("missing.sacs"), std::string::npos);
    EXPECT_EQ(data.ReadSacsRaw(dir.Path() + "missing.sacs"), 0);
}

// Raw record and trace are one: cutting, filtering and writing see the same
// samples and counts.
TEST(SacsContainer, RawRecordsStayInStepWithTheTraces)
{
    Temp_Dir dir;
    std::vector<SacRecord> records;
    for (const char* chn : {"BHZ", "BHN", "BHE"}) {
        SacRecord r = Sacs_Record("XX", "A", chn, 0.01f, 400);
        for (int k = 0; k < 400; ++k) r.samples[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(k * 0.7) + std::sin(k * 0.05));
        records.push_back(r);
    }
    Write_Sacs_File(dir.Path() + "ev.sacs", records);
    ZQ_WaveDataSAC_Ex raw, loaded;
    ASSERT_EQ(raw.ReadSacsRaw(dir.Path() + "ev.sacs"), 3);
    ASSERT_EQ(loaded.LoadFile(dir.Path() + "ev.sacs", 1), 1);

    raw.BandPassRaw(1.0f, 5.0f);
    loaded.BandPass(1.0f, 5.0f);
    EXPECT_EQ(raw.CutWindow(0.5f, 3.0f), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(raw.RawHeader(i)->npts, raw.GetTraceSampleCount(i));
        EXPECT_EQ(raw.RawHeader(i)->npts, 250);
        EXPECT_EQ(raw.RawSamples(i), raw.GetTraceData(i));
        // The same filter over the same samples; the cut dropped 50.
        EXPECT_EQ(raw.RawSamples(i)[0], loaded.GetTraceData(i)[50]);
        EXPECT_NE(raw.RawSamples(i)[100], records[static_cast<std::size_t>(i)].samples[150]);
    }
    ASSERT_EQ(raw.WriteSacsRaw(dir.Path() + "cut.sacs"), 0);
    ZQ_WaveDataSAC_Ex back;
    ASSERT_EQ(back.ReadSacsRaw(dir.Path() + "cut.sacs"), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::memcmp(back.RawHeader(i), raw.RawHeader(i), sizeof(SacHeader)), 0);
        EXPECT_EQ(std::memcmp(back.RawSamples(i), raw.RawSamples(i), 4 * 250), 0);
    }
}

TEST(SacsContainer, EmptyAndAllocatedRawArrays)
{
    ZQ_WaveDataSAC_Ex data;
    data.BandPassRaw(1, 5);  // nothing to filter, nothing to crash on
    EXPECT_EQ(data.RotateToEN(), 0);
    data.AllocRaw(3);
    ASSERT_EQ(data.RawCount(), 3);
    EXPECT_EQ(data.RawHeader(2)->npts, 0);
    EXPECT_EQ(data.RawHeader(2)->nvhdr, 6);
    EXPECT_EQ(data.RawSamples(2), nullptr);
    EXPECT_EQ(data.RawHeader(3), nullptr);
    data.BandPassRaw(1, 5);
    data.FreeRaw();
    EXPECT_EQ(data.RawCount(), 0);
}

TEST(SacsContainer, SingleFilesIntoRawRecordsAndRotation)
{
    Temp_Dir dir;
    std::vector<std::string> names;
    const char* channels[] = {"BHR", "BHT", "BHZ"};
    for (int i = 0; i < 3; ++i) {
        SacRecord r = Sacs_Record("XX", "A", channels[i], 0.01f, 4);
        r.header.az = 30;
        for (float& s : r.samples) s = i == 0 ? 2.0f : i == 1 ? 1.0f : 9.0f;
        names.push_back(dir.Path() + channels[i] + std::string(".sac"));
        ASSERT_EQ(Write_Sac(names.back(), r.header, r.samples.data(), 1.0f), 0);
        if (i == 1) names.push_back(dir.Path() + "missing.sac");
    }
    ZQ_WaveDataSAC_Ex data;
    ASSERT_EQ(data.ReadSacFilesRaw(names), 3);
    EXPECT_NE(data.LastError().find("missing.sac"), std::string::npos);
    EXPECT_EQ(std::string(data.RawHeader(2)->kcmpnm), "BHZ");

    ASSERT_EQ(data.RotateToEN(), 1);
    // E = R sin 30 + T cos 30, N = R cos 30 - T sin 30.
    EXPECT_FLOAT_EQ(data.RawSamples(0)[3], static_cast<float>(2 * 0.5 + std::sqrt(3.0) / 2));
    EXPECT_FLOAT_EQ(data.RawSamples(1)[3], static_cast<float>(2 * std::sqrt(3.0) / 2 - 0.5));
    EXPECT_EQ(data.RawSamples(2)[3], 9.0f);
    EXPECT_EQ(std::string(data.RawHeader(0)->kcmpnm), "BHE");
    EXPECT_EQ(data.GetTrace(1)->GetChannelName(), "BHN");
    EXPECT_EQ(data.RotateToEN(), 0);  // already E, N, Z
}

}  // namespace

namespace {

// Three records of 2000 samples (values 0, 1, 2 ... plus 1000 per record)
// at 0.05 s, of stations A, B and C, the second beginning 0.5 s and the
// third 30 s after the first; either each with its own reference time at its
// first sample (b 0), or all with the first's reference and b the offset.
std::vector<SacRecord> Staggered_Records(bool own_reference)
{
    const int late_ms[] = {0, 500, 30000};
    const char* stations[] = {"A", "B", "C"};
    std::vector<SacRecord> records;
    for (int r = 0; r < 3; ++r) {
        SacRecord rec = Sacs_Record("XX", stations[r], "BHZ", 0.05f, 2000, 1000.0f * static_cast<float>(r));
        if (own_reference) {
            // 04:05:06.250 plus the offset.
            const int ms = 250 + late_ms[r];
            rec.header.nzsec = 6 + ms / 1000;
            rec.header.nzmsec = ms % 1000;
        } else {
            rec.header.b = static_cast<float>(late_ms[r]) / 1000.0f;
        }
        rec.header.e = rec.header.b + 1999 * 0.05f;
        records.push_back(rec);
    }
    return records;
}

// 2021-03-02 04:05:06.250 as microseconds since 1970.
constexpr std::int64_t kStaggered_Us = (1614657906LL) * 1000000 + 250000;

}  // namespace

// Every record of a SACS file lies at its own start, its own reference time
// plus b, read whole or over a window: records whose reference times differ
// give the samples and times of records that share one and differ in b. A
// window reads of each record only the samples it holds, passes over the
// records it holds none of, and fails as a SAC window does when it holds
// none of the file's samples.
TEST(SacsContainer, RecordsLieAtTheirOwnStartsWholeAndInWindows)
{
    Temp_Dir dir;
    const int late_ms[] = {0, 500, 30000};
    const double t0 = Julian_Day(2021, 3, 2, 4, 5, 6.25f, 0);
    struct Case {
        const char* what;
        double from_s, length;  // s after the first record's start; length 0: whole file
        std::vector<int> first;  // per record: first sample read, -1 none
        int count;               // samples per record read
    } cases[] = {
        {"whole", 0, 0, {0, 0, 0}, 2000},
        {"window inside all", 40, 20, {800, 790, 200}, 400},
        {"window before the last record", 1, 10, {20, 10, -1}, 200},
        {"window past the first two", 110, 5, {-1, -1, 1600}, 100},
    };
    for (const bool own : {true, false}) {
        const std::string path = dir.Path() + (own ? "own.sacs" : "common.sacs");
        Write_Sacs_File(path, Staggered_Records(own));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (own ? ", own reference times" : ", one reference time"));
            ZQ_WaveDataSAC_Ex data;
            const int ok = c.length > 0 ? data.LoadTimeWindow(path, 1, t0 + c.from_s / 86400.0,
                                                              static_cast<float>(c.length))
                                        : data.LoadFile(path, 1);
            ASSERT_EQ(ok, 1) << data.LastError();
            int trace = 0;
            for (int r = 0; r < 3; ++r) {
                if (c.first[static_cast<std::size_t>(r)] < 0) continue;
                ASSERT_LT(trace, data.GetTraceCount());
                const ZQ_WaveTrace& t = *data.GetTrace(trace++);
                const int first = c.first[static_cast<std::size_t>(r)];
                EXPECT_EQ(std::string(Sac_Text(t.GetSacHeader()->kstnm)), std::string(1, static_cast<char>('A' + r)));
                ASSERT_EQ(t.GetSampleCount(), c.count) << r;
                EXPECT_EQ(t.GetData()[0], static_cast<float>(1000 * r + first)) << r;
                const std::int64_t start = kStaggered_Us + late_ms[r] * 1000LL + first * 50000LL;
                EXPECT_EQ(Trace_Start_Us(t), start) << r;
                std::int64_t sac = 0;
                ASSERT_TRUE(Sac_Start_Us(*t.GetSacHeader(), &sac));
                EXPECT_EQ(sac, start) << r;
            }
            EXPECT_EQ(data.GetTraceCount(), trace);
        }
        ZQ_WaveDataSAC_Ex none;
        EXPECT_EQ(none.LoadTimeWindow(path, 1, t0 + 200.0 / 86400.0, 60.0f), 0);
        EXPECT_TRUE(none.LastError().ends_with("the window holds none of the file's samples")) << none.LastError();
        EXPECT_EQ(none.GetTraceCount(), 0);
    }
}
