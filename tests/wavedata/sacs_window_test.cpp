// A window read of a SACS container gives of every record what the whole read
// of the same file gives within the window: the same samples at the same
// times, whatever its records' reference times, b, rates and values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/wavedata/sacs_test_support.h"
#include "tests/wavedata/wave_data_test_support.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_reader_ex.h"
#include "wavedata/trace_time.h"

namespace {

constexpr std::int64_t kHour_Us = 1546304400LL * 1000000;  // 2019-01-01 01:00 UTC

// How a record of the container is written: its first sample `start_s` s
// after 01:00, its reference time `reference_s` s after 01:00 (b the rest),
// `npts` samples at `rate` per second, values k + 1000 r.
struct Record_Spec {
    const char* station;
    double rate;
    int npts;
    double start_s;
    double reference_s;
    bool undefined = false;  // reference time undefined
};

SacRecord Record_Of(const Record_Spec& s, int r)
{
    SacRecord rec = Sacs_Record("XX", s.station, "BHZ", static_cast<float>(1.0 / s.rate), s.npts);
    const std::int64_t reference_ms = (kHour_Us / 1000) + std::llround(s.reference_s * 1000.0);
    Set_Sac_Reference_Ms(&rec.header, reference_ms);
    rec.header.b = static_cast<float>(s.start_s - s.reference_s);
    rec.header.e = static_cast<float>(rec.header.b + (s.npts - 1) / s.rate);
    if (s.undefined) rec.header.nzyear = rec.header.nzjday = rec.header.nzhour = rec.header.nzmin = rec.header.nzsec =
        rec.header.nzmsec = SAC_UNDEF_I;
    for (int k = 0; k < s.npts; ++k)
        rec.samples[static_cast<std::size_t>(k)] = static_cast<float>(k) + 1000.0f * static_cast<float>(r);
    return rec;
}

std::string Station_Of(const ZQ_WaveTrace& t) { return std::string(Sac_Text(t.GetSacHeader()->kstnm)); }

// Compares the window read of `path` over [from_s, from_s + length) s after
// 01:00 with the whole read cut there.
void Expect_Window_As_Whole(const std::string& path, double from_s, double length)
{
    ZQ_WaveDataSAC_Ex whole;
    ASSERT_EQ(whole.LoadFile(path, 1), 1) << whole.LastError();
    const std::int64_t window_us = kHour_Us + std::llround(from_s * 1e6);
    std::map<std::string, const ZQ_WaveTrace*> expected;  // by station, the traces with samples in the window
    std::map<std::string, std::pair<int, int>> parts;     // their samples [first, end)
    for (int i = 0; i < whole.GetTraceCount(); ++i) {
        const ZQ_WaveTrace& t = *whole.GetTrace(i);
        const double interval_us = Decimal_Interval(static_cast<float>(t.GetSampleInterval())) * 1e6;
        const double k = std::round(static_cast<double>(window_us - Trace_Start_Us(t)) / interval_us);
        const double m = std::round(length * 1e6 / interval_us);
        const double first = std::max(k, 0.0), end = std::min(k + m, static_cast<double>(t.GetSampleCount()));
        if (end <= first) continue;
        expected[Station_Of(t)] = &t;
        parts[Station_Of(t)] = {static_cast<int>(first), static_cast<int>(end)};
    }
    ZQ_WaveDataSAC_Ex window;
    const int ok = window.LoadTimeWindow(path, 1, Ms_To_JD(window_us / 1000), static_cast<float>(length));
    if (expected.empty()) {
        EXPECT_EQ(ok, 0);
        return;
    }
    ASSERT_EQ(ok, 1) << window.LastError();
    ASSERT_EQ(window.GetTraceCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < window.GetTraceCount(); ++i) {
        const ZQ_WaveTrace& t = *window.GetTrace(i);
        const std::string station = Station_Of(t);
        SCOPED_TRACE(station);
        ASSERT_TRUE(expected.count(station));
        const ZQ_WaveTrace& w = *expected[station];
        const auto [first, end] = parts[station];
        ASSERT_EQ(t.GetSampleCount(), end - first);
        const double interval_us = Decimal_Interval(static_cast<float>(w.GetSampleInterval())) * 1e6;
        EXPECT_EQ(Trace_Start_Us(t), Trace_Start_Us(w) + std::llround(first * interval_us));
        for (int k = 0; k < end - first; ++k) ASSERT_EQ(t.GetData()[k], w.GetData()[first + k]) << k;
    }
}

}  // namespace

TEST(SacsWindow, AWindowReadGivesWhatTheWholeReadHoldsInTheWindow)
{
    const struct Case {
        const char* what;
        std::vector<Record_Spec> records;
    } cases[] = {
        {"b offsets from one reference",
         {{"A", 20, 2000, 0, 0}, {"B", 20, 2000, 0.5, 0}, {"C", 20, 2000, 30, 0}}},
        {"negative b", {{"A", 20, 2000, 0, 10}, {"B", 20, 2000, 0.5, 60}}},
        {"own reference times, sub-millisecond b",
         {{"A", 100, 10000, 0.0003, 0}, {"B", 100, 10000, 0.5003, 0.5}}},
        {"1 Hz", {{"A", 1, 100, 0, 0}}},
        {"12.5 Hz", {{"B", 12.5, 1250, 0.04, 0}}},
        {"20 Hz, a reference time an hour before", {{"C", 20, 2000, 0, -3600}, {"D", 20, 10000, 1, 1}}},
        {"reference times years apart",
         {{"A", 20, 2000, 0, 0}, {"B", 20, 2000, -2 * 365 * 86400.0, -2 * 365 * 86400.0}, {"C", 20, 2000, 10, 10}}},
        {"a record far longer than the others", {{"A", 20, 72000, -1800, 0}, {"B", 20, 200, 30, 30}}},
        {"a record without a reference time", {{"A", 20, 2000, 0, 0}, {"B", 20, 2000, 0, 0, true}}},
    };
    const double windows[][2] = {{0, 100}, {20, 30}, {0.52, 10}, {-5, 10}, {95, 60}, {-1000, 20}};
    Temp_Dir dir;
    for (const Case& c : cases) {
        std::vector<SacRecord> records;
        for (std::size_t r = 0; r < c.records.size(); ++r)
            records.push_back(Record_Of(c.records[r], static_cast<int>(r)));
        const std::string path = dir.Path() + "hour.sacs";
        Write_Sacs_File(path, records);
        for (const auto& w : windows) {
            SCOPED_TRACE(std::string(c.what) + ", window from " + std::to_string(w[0]) + " s");
            Expect_Window_As_Whole(path, w[0], w[1]);
        }
    }
}

// A record whose own reference time is undefined counts its b from the first
// record's reference time, in whole and in window reads, as containers were
// read before every record had its own start: its samples are not lost.
TEST(SacsWindow, ARecordWithoutAReferenceTimeCountsFromTheFirstRecords)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "hour.sacs";
    Write_Sacs_File(path, {Record_Of({"A", 20, 2000, 0, 0}, 0), Record_Of({"B", 20, 2000, 0.5, 0, true}, 1)});
    ZQ_WaveDataSAC_Ex whole;
    ASSERT_EQ(whole.LoadFile(path, 1), 1) << whole.LastError();
    ASSERT_EQ(whole.GetTraceCount(), 2);
    EXPECT_EQ(Trace_Start_Us(*whole.GetTrace(1)), kHour_Us + 500000);
    ZQ_WaveDataSAC_Ex window;
    ASSERT_EQ(window.LoadTimeWindow(path, 1, Ms_To_JD(kHour_Us / 1000 + 10000), 10.0f), 1) << window.LastError();
    ASSERT_EQ(window.GetTraceCount(), 2);
    const ZQ_WaveTrace& b = *window.GetTrace(1);
    EXPECT_EQ(Station_Of(b), "B");
    EXPECT_EQ(Trace_Start_Us(b), kHour_Us + 10000000);
    ASSERT_EQ(b.GetSampleCount(), 200);
    EXPECT_EQ(b.GetData()[0], 1000.0f + 190.0f);
    Expect_Window_As_Whole(path, 10, 10);
}

// A damaged container fails a window read as it fails the whole read, with
// the same message naming the file, wherever it is cut or its counts lie:
// every record is checked, also those the window holds nothing of.
TEST(SacsWindow, ADamagedContainerFailsAWindowReadAsItFailsTheWholeRead)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "hour.sacs";
    const std::vector<unsigned char> image = Sacs_Image(
        {Record_Of({"A", 20, 10, 0, 0}, 0), Record_Of({"B", 20, 10, 100, 0}, 1), Record_Of({"C", 20, 10, 0.2, 0}, 2)});
    std::vector<std::vector<unsigned char>> damaged;
    // Cut in every field of the count and the first header, then every 29 bytes.
    for (std::size_t cut = 0; cut < image.size(); cut += cut < 4 + 632 ? 1 : 29)
        damaged.emplace_back(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
    // npts (int word 9 of each header) too large or negative, and the count.
    for (std::size_t header : {4u, 4u + 632u + 40u, 4u + 2 * (632u + 40u)}) {
        for (const std::int32_t npts : {11, -1, 0x7fffffff}) {
            auto bytes = image;
            std::memcpy(bytes.data() + header + 4 * (70 + 9), &npts, 4);
            damaged.push_back(bytes);
        }
    }
    for (const std::int32_t count : {4, -1, 1000000}) {
        auto bytes = image;
        std::memcpy(bytes.data(), &count, 4);
        damaged.push_back(bytes);
    }
    for (std::size_t d = 0; d < damaged.size(); ++d) {
        SCOPED_TRACE("damaged image " + std::to_string(d));
        Write_Bytes(path, damaged[d]);
        ZQ_WaveDataSAC_Ex whole, window;
        const int whole_ok = whole.LoadFile(path, 1);
        // A window that holds samples of the first and last records only.
        const int window_ok = window.LoadTimeWindow(path, 1, Ms_To_JD(kHour_Us / 1000), 1.0f);
        ASSERT_EQ(window_ok, whole_ok) << whole.LastError() << " | " << window.LastError();
        if (!whole_ok) {
            EXPECT_EQ(window.LastError(), whole.LastError());
            EXPECT_NE(window.LastError().find(path), std::string::npos) << window.LastError();
        }
    }
}
