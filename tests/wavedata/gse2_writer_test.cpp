#include "wavedata/cm6.h"
#include "wavedata/gse2_writer.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/text_file.h"

namespace {

std::string Pack(std::vector<int> v)
{
    std::string out;
    EXPECT_TRUE(Pack_Cm6(v.data(), static_cast<int>(v.size()), &out, 2));
    return out;
}

// Independent CM6 decoder following the GSE2.1 description: 6-bit
// characters, continuation bit 32, sign bit 16 in the first character.
std::vector<std::int64_t> Decode_Cm6(const std::string& text)
{
    const std::string alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::vector<std::int64_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') { ++i; continue; }
        int c = static_cast<int>(alphabet.find(text[i++]));
        const bool neg = c & 16;
        std::int64_t m = c & 15;
        while (c & 32) {
            while (text[i] == '\n') ++i;
            c = static_cast<int>(alphabet.find(text[i++]));
            m = (m << 5) | (c & 31);
        }
        out.push_back(neg ? -m : m);
    }
    // two integration passes
    for (int p = 0; p < 2; ++p)
        for (std::size_t k = 1; k < out.size(); ++k) out[k] += out[k - 1];
    return out;
}

}  // namespace

TEST(Cm6, WorkedExampleAndCharacterCounts)
{
    EXPECT_EQ(Pack({0, 1, -1, 16, -16, 600}), "+-HUHlFUo6");
    // one value, so the differences are the value itself
    struct { int v; std::size_t chars; } cases[] = {{15, 1}, {16, 2}, {511, 2}, {512, 3}, {-512, 3},
                                                     {(1 << 29) - 1, 6}};
    for (auto c : cases) EXPECT_EQ(Pack({c.v}).size(), c.chars) << c.v;
    // a second difference beyond 29 bits cannot be carried
    std::string out = "x";
    std::vector<int> big = {1 << 29};
    EXPECT_FALSE(Pack_Cm6(big.data(), 1, &out, 2));
    EXPECT_EQ(out, "x");
}

TEST(Cm6, DifferenceAndIntegrateAreInverse)
{
    std::vector<int> v = {5, -7, 2147483647, -2147483647 - 1, 3};
    const auto orig = v;
    Difference_Ints(v.data(), 5);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], -12);
    Integrate_Ints(v.data(), 5);
    EXPECT_EQ(v, orig);
}

TEST(Cm6, WriteSplitsLinesAndRoundTrips)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "/cm6.txt";
    std::vector<float> s(300);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>((i * 7919) % 13) - 6.0f;  // small: 1 char each
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    EXPECT_EQ(Write_Cm6(f, s.data(), 300), 300);
    std::fclose(f);
    const auto lines = Lines(Read_All(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 132u);
    EXPECT_EQ(lines[1].size(), 132u);
    EXPECT_EQ(lines[2].size(), 36u);

    std::vector<float> wide = {1.9f, -2.9f, 100000.5f, -3e6f, 123456.0f, 0.0f, 7.0f};
    f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    Write_Cm6(f, wide.data(), 7);
    std::fclose(f);
    EXPECT_EQ(Decode_Cm6(Read_All(path)), (std::vector<std::int64_t>{1, -2, 100000, -3000000, 123456, 0, 7}));
}

TEST(Gse2, ChecksumFollowsTheModuloRule)
{
    // Straight from the definition: reduce each sample and the running sum
    // modulo 10^8 (sign of the dividend), absolute value at the end.
    auto reference = [](const std::vector<int>& v) {
        long long cs = 0;
        for (int x : v) {
            long long s = x;
            if (s >= 100000000 || s <= -100000000) s = s % 100000000;
            cs += s;
            if (cs >= 100000000 || cs <= -100000000) cs = cs % 100000000;
        }
        return static_cast<int>(cs < 0 ? -cs : cs);
    };
    const std::vector<std::vector<int>> cases = {
        {1, 2, 3},
        {-5, -6},
        {99999999, 1, 5},
        {2147483647, 2147483647, -2147483647 - 1},
        {-99999999, -99999999, 3},
    };
    for (const auto& v : cases) EXPECT_EQ(Gse2_Checksum(v.data(), static_cast<int>(v.size())), reference(v));
    const std::vector<int> v = {99999999, 1, 5};
    EXPECT_EQ(Gse2_Checksum(v.data(), 3), 5);
    const std::vector<int> w = {-7, 2};
    EXPECT_EQ(Gse2_Checksum(w.data(), 2), 5);
}

TEST(Gse2, TimesAreRoundedToTheMillisecond)
{
    // 2013-04-20 08:02:47 UTC is 1366444967 s after 1970 (date -u -d @1366444967).
    const std::int64_t at = 1366444967LL * 1000000;
    struct {
        std::int64_t us;
        int minute, second, msec;
    } cases[] = {{at + 123000, 2, 47, 123}, {at + 123499, 2, 47, 123}, {at + 123500, 2, 47, 124},
                 {at + 12999600, 3, 0, 0}, {at - 1, 2, 47, 0}};
    for (const auto& c : cases) {
        const Gse2_Time t = Gse2_Time_Of(c.us);
        EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20130420) << c.us;
        EXPECT_EQ(t.hour, 8);
        EXPECT_EQ(t.minute, c.minute) << c.us;
        EXPECT_EQ(t.second, c.second) << c.us;
        EXPECT_EQ(t.msec, c.msec) << c.us;
    }
}

TEST(Gse2, WritesIntAndCm6Messages)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    data.GetWaveHeader().ACQUISITION_DATE = "2013/04/20";
    data.GetWaveHeader().ACQUISITION_TIME = "08:02:47";
    auto tr = std::make_unique<ZQ_WaveTrace>();
    tr->GetTraceHeader().LINE_ID = "BHZ01:BHZ";
    tr->GetTraceHeader().SAMPLE_INTERVAL = 0.01;
    std::vector<float> s(25);
    for (int i = 0; i < 25; ++i) s[static_cast<std::size_t>(i)] = static_cast<float>(i * 1000 - 7000) + 0.7f;
    ASSERT_TRUE(tr->SetSize(25));
    std::copy(s.begin(), s.end(), tr->GetData());
    data.AddTrace(std::move(tr));

    std::vector<int> ints(25);
    Samples_To_Ints(s.data(), 25, ints.data());
    const std::string chk = "CHK2 " + std::to_string(Gse2_Checksum(ints.data(), 25));

    ASSERT_TRUE(Write_Gse2(dir.Path() + "/x.gse", &data.GetWaveHeader(), data.GetTraceList(), 0, 0, "INT"));
    auto lines = Lines(Read_All(dir.Path() + "/201304200802.GSE"));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "BEGIN GSE2.1");
    EXPECT_EQ(lines[2], "MSG_ID 2013/04/20_08:02 QRX_NDC");
    EXPECT_EQ(lines[3], "DATA_TYPE WAVEFORM GSE2.1:INT");
    EXPECT_EQ(lines[5].substr(0, 44), "WID2 2013/04/20 08:02:47.000 BHZ01 BHZ      ");
    EXPECT_NE(lines[5].find("INT 00000025 0100.000000"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[6].substr(0, 14), "STA2 Unkown   ");
    EXPECT_EQ(lines[7], "DAT2");
    EXPECT_EQ(lines[8].size(), 20u * 9u);
    EXPECT_EQ(lines[8].substr(0, 18), "-0006999 -0005999 ");
    EXPECT_EQ(lines[9].size(), 5u * 9u);
    EXPECT_EQ(lines[10], chk);
    EXPECT_EQ(lines[12], "STOP");
    EXPECT_NEAR(data.GetTrace(0)->GetTraceHeader().calibration_factor, 500000.0 / 3.141592653589793, 1e-9);

    ASSERT_TRUE(Write_Gse2(dir.Path() + "/x.gse", &data.GetWaveHeader(),
                           data.GetTraceList(), 0, 0, "CM6"));
    lines = Lines(Read_All(dir.Path() + "/201304200802.GSE"));
    ASSERT_EQ(lines.size(), 12u);
    std::vector<std::int64_t> expect(ints.begin(), ints.end());
    EXPECT_EQ(Decode_Cm6(lines[8]), expect);
    EXPECT_EQ(lines[9], chk);
}

namespace {

// A reader of GSE2.1 waveform messages by the fixed columns of the published
// layout (1-based, inclusive), independent of the writer's formats.
std::string Col(const std::string& line, std::size_t from, std::size_t to)
{
    return line.size() >= to ? line.substr(from - 1, to - from + 1) : std::string("<short line>");
}

// A numeric field as a Fortran reader takes it; NaN for a blank field.
double Num(const std::string& field)
{
    if (field.find_first_not_of(' ') == std::string::npos) return std::nan("");
    std::size_t used = 0;
    const double v = std::stod(field, &used);
    EXPECT_EQ(field.find_first_not_of(' ', used), std::string::npos) << "'" << field << "'";
    return v;
}

struct Gse2_Wave {
    std::string wid2, sta2;
    std::vector<std::int64_t> data;
    std::int64_t chk2 = -1;
};

struct Gse2_Message {
    std::vector<Gse2_Wave> waves;
    bool stopped = false;
};

Gse2_Message Read_Gse2(const std::string& text)
{
    Gse2_Message m;
    const auto lines = Lines(text);
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
        EXPECT_EQ(lines[0], "BEGIN GSE2.1");
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.rfind("WID2", 0) == 0) {
            Gse2_Wave w;
            w.wid2 = l;
            EXPECT_EQ(l.size(), 105u) << l;
            // Blanks between the fields.
            for (std::size_t c : {5, 16, 29, 35, 39, 44, 48, 57, 69, 80, 88, 95, 101})
                EXPECT_EQ(Col(l, c, c), " ") << "column " << c << " of " << l;
            EXPECT_LT(i + 2, lines.size());
            w.sta2 = lines[i + 1];
            EXPECT_EQ(Col(w.sta2, 1, 4), "STA2");
            EXPECT_EQ(lines[i + 2], "DAT2");
            const bool cm6 = Col(l, 45, 47) == "CM6";
            std::string packed;
            for (i += 3; i < lines.size() && lines[i].rfind("CHK2", 0) != 0; ++i) {
                if (cm6) {
                    packed += lines[i];
                } else {
                    std::istringstream in(lines[i]);
                    for (long long v; in >> v;) w.data.push_back(v);
                }
            }
            if (cm6) w.data = Decode_Cm6(packed);
            if (i < lines.size()) w.chk2 = std::stoll(lines[i].substr(5));
            EXPECT_EQ(static_cast<double>(w.data.size()), Num(Col(l, 49, 56))) << l;
            m.waves.push_back(w);
        } else if (l == "STOP") {
            m.stopped = true;
            for (std::size_t k = i + 1; k < lines.size(); ++k) EXPECT_EQ(lines[k], "") << "after STOP";
        }
    }
    return m;
}

// CHK2 from its definition: samples and running sum taken modulo 10^8.
std::int64_t Chk2(const std::vector<std::int64_t>& v)
{
    std::int64_t cs = 0;
    for (std::int64_t x : v) {
        cs += x % 100000000;
        cs %= 100000000;
    }
    return cs < 0 ? -cs : cs;
}

ZQ_WaveTrace* Add_Trace(ZQ_WaveData& data, const char* line_id, double interval, int n, double scale = 1.0)
{
    auto tr = std::make_unique<ZQ_WaveTrace>();
    tr->GetTraceHeader().LINE_ID = line_id;
    tr->GetTraceHeader().SAMPLE_INTERVAL = interval;
    tr->GetTraceHeader().RECEIVER_LOCATION[0] = 139.5;
    tr->GetTraceHeader().RECEIVER_LOCATION[1] = -35.25;
    tr->GetTraceHeader().RECEIVER_LOCATION[2] = 1234;  // m
    EXPECT_TRUE(tr->SetSize(n));
    for (int j = 0; j < n; ++j) tr->GetData()[j] = static_cast<float>(scale * (j * 3 - 500 + 0.25));
    return data.AddTrace(std::move(tr));
}

}  // namespace

TEST(Gse2, FieldsStandInTheirColumnsWithTrueRatesAndTimes)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    data.GetWaveHeader().ACQUISITION_DATE = "2013/04/20";
    data.GetWaveHeader().ACQUISITION_TIME = "08:02:47.123";
    Add_Trace(data, "S100:BHZ", 0.01, 1000);
    Add_Trace(data, "S20:BHN", 0.05, 200)->GetTraceHeader().cmpaz = 270;
    data.GetTrace(1)->GetTraceHeader().cmpinc = 90;
    Add_Trace(data, "S12:BHE", 0.08, 125)->GetTraceHeader().cmpaz = -12345;  // SAC's undefined
    data.GetTrace(2)->GetTraceHeader().cmpinc = -12345;
    Add_Trace(data, "SDLY:HHZ", 0.01, 1000)->GetTraceHeader().DELAY = 0.013;
    Add_Trace(data, "SLOW:LHZ", 0.8, 20);

    // From sample 200 of the first trace (2 s in) for 300 of its samples (3 s).
    for (const char* format : {"INT", "CM6"}) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(Write_Gse2(dir.Path() + "/x.gse", &data.GetWaveHeader(), data.GetTraceList(), 200, 300, format));
        const Gse2_Message m = Read_Gse2(Read_All(dir.Path() + "/201304200802.GSE"));
        EXPECT_TRUE(m.stopped);
        ASSERT_EQ(m.waves.size(), 5u);
        struct Expect {
            const char* time;
            double rate;
            int first, n;
            double hang, vang;
        } expect[] = {
            {"08:02:49.123", 100.0, 200, 300, 0.0, 0.0},  {"08:02:49.123", 20.0, 40, 60, 270.0, 90.0},
            {"08:02:49.123", 12.5, 25, 38, -1.0, -1.0},   {"08:02:49.126", 100.0, 199, 300, 0.0, 0.0},
            {"08:02:49.523", 1.25, 3, 4, 0.0, 0.0},
        };
        for (std::size_t k = 0; k < 5; ++k) {
            const Gse2_Wave& w = m.waves[k];
            const Expect& e = expect[k];
            SCOPED_TRACE(w.wid2);
            EXPECT_EQ(Col(w.wid2, 6, 15), "2013/04/20");
            EXPECT_EQ(Col(w.wid2, 17, 28), e.time);
            EXPECT_EQ(Col(w.wid2, 45, 47), format);
            EXPECT_EQ(Num(Col(w.wid2, 58, 68)), e.rate);
            EXPECT_NEAR(Num(Col(w.wid2, 70, 79)), 500000.0 / 3.141592653589793, 20.0);  // e10.2 or finer
            EXPECT_EQ(Num(Col(w.wid2, 81, 87)), 1.0);
            EXPECT_EQ(Num(Col(w.wid2, 96, 100)), e.hang);
            EXPECT_EQ(Num(Col(w.wid2, 102, 105)), e.vang);
            EXPECT_EQ(Col(w.sta2, 6, 14), "Unkown   ");
            EXPECT_EQ(Num(Col(w.sta2, 16, 24)), -35.25);
            EXPECT_EQ(Num(Col(w.sta2, 26, 35)), 139.5);
            EXPECT_EQ(Num(Col(w.sta2, 50, 54)), 1.234);  // km
            EXPECT_EQ(Num(Col(w.sta2, 56, 60)), 0.0);
            ASSERT_EQ(w.data.size(), static_cast<std::size_t>(e.n));
            for (int j = 0; j < e.n; ++j)  // truncated toward zero
                EXPECT_EQ(w.data[static_cast<std::size_t>(j)],
                          static_cast<std::int64_t>(std::trunc((e.first + j) * 3 - 500 + 0.25)))
                    << j;
            EXPECT_EQ(w.chk2, Chk2(w.data));
        }
    }
}

TEST(Gse2, SamplesBelowOneKeepTheirValuesThroughCalib)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    data.GetWaveHeader().ACQUISITION_DATE = "2013/04/20";
    data.GetWaveHeader().ACQUISITION_TIME = "08:02:47";
    // Physical units, as the readers give them: well below one count.
    for (double scale : {1e-4, 0.7e-9}) Add_Trace(data, "TINY:BHZ", 0.01, 400, scale);
    data.GetTrace(1)->GetTraceHeader().DESCALING_FACTOR = 2.5;
    for (const char* format : {"INT", "CM6"}) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(Write_Gse2(dir.Path() + "/x.gse", &data.GetWaveHeader(), data.GetTraceList(), 0, 0, format));
        const Gse2_Message m = Read_Gse2(Read_All(dir.Path() + "/201304200802.GSE"));
        ASSERT_EQ(m.waves.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const Gse2_Wave& w = m.waves[k];
            const ZQ_WaveTrace& tr = *data.GetTrace(static_cast<int>(k));
            // CALIB in nm per count at 1 s; a count times CALIB over
            // 500000 / pi is the physical sample times its descaling factor.
            const double mm_per_s = Num(Col(w.wid2, 70, 79)) * 3.141592653589793 / 500000.0;
            ASSERT_EQ(w.data.size(), 400u);
            EXPECT_NE(w.chk2, 0);
            double largest = 0;
            for (int j = 0; j < 400; ++j) largest = std::max(largest, std::fabs(static_cast<double>(tr.GetData()[j])));
            for (int j = 0; j < 400; ++j)
                EXPECT_NEAR(static_cast<double>(w.data[static_cast<std::size_t>(j)]) * mm_per_s,
                            tr.GetData()[j] * tr.GetTraceHeader().DESCALING_FACTOR,
                            1e-4 * largest * tr.GetTraceHeader().DESCALING_FACTOR)
                    << j;
            EXPECT_EQ(w.chk2, Chk2(w.data));
        }
    }
}

TEST(Gse2, ValuesThatDoNotFitTheirFieldAreBlank)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    data.GetWaveHeader().ACQUISITION_DATE = "2013/04/20";
    data.GetWaveHeader().ACQUISITION_TIME = "08:02:47";
    ZQ_WaveTrace* tr = Add_Trace(data, "WIDE:BHZ", 0.01, 30);
    tr->GetTraceHeader().RECEIVER_LOCATION[1] = -12345;  // undefined latitude
    tr->GetTraceHeader().RECEIVER_LOCATION[2] = -12345;  // undefined elevation
    tr->GetTraceHeader().cmpinc = 180;                   // fits f4.1 only as "180."
    ASSERT_TRUE(Write_Gse2(dir.Path() + "/x.gse", &data.GetWaveHeader(), data.GetTraceList(), 0, 0, "INT"));
    const Gse2_Message m = Read_Gse2(Read_All(dir.Path() + "/201304200802.GSE"));
    ASSERT_EQ(m.waves.size(), 1u);
    EXPECT_EQ(Num(Col(m.waves[0].wid2, 102, 105)), 180.0);
    EXPECT_EQ(Col(m.waves[0].sta2, 16, 24), "         ");
    EXPECT_EQ(Num(Col(m.waves[0].sta2, 26, 35)), 139.5);
    EXPECT_EQ(Col(m.waves[0].sta2, 50, 54), "     ");
    EXPECT_EQ(m.waves[0].sta2.size(), 60u);
}

// SAC files carry the interval as a float (0.01f is 0.00999999978): the
// rate a reader gets is the decimal rate the file stands for, not 100.000002.
TEST(Gse2, RatesOfFloatIntervalsAreTheirDecimalRates)
{
    struct {
        float interval;
        double rate;
    } cases[] = {{0.01f, 100.0}, {0.005f, 200.0}, {0.02f, 50.0}, {0.025f, 40.0},
                 {0.08f, 12.5},  {10.0f, 0.1},    {0.05f, 20.0}, {0.001f, 1000.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        Temp_Dir dir;
        ZQ_WaveData data;
        data.GetWaveHeader().ACQUISITION_DATE = "2013/04/20";
        data.GetWaveHeader().ACQUISITION_TIME = "08:02:47";
        Add_Trace(data, "RATE:BHZ", static_cast<double>(c.interval), 30);
        ASSERT_TRUE(Write_Gse2(dir.Path() + "/x.gse", &data.GetWaveHeader(), data.GetTraceList(), 0, 0, "CM6"));
        const Gse2_Message m = Read_Gse2(Read_All(dir.Path() + "/201304200802.GSE"));
        ASSERT_EQ(m.waves.size(), 1u);
        EXPECT_EQ(Num(Col(m.waves[0].wid2, 58, 68)), c.rate) << m.waves[0].wid2;
    }
}

// A start a half millisecond before a new year is written as the new year,
// in the WID2 time and the file name alike; a negative delay lies before
// the header's time.
TEST(Gse2, StartTimesCarryAndGoBackAcrossDays)
{
    struct {
        const char* date;
        const char* time;
        double delay;
        const char* file;
        const char* wid2_date;
        const char* wid2_time;
    } cases[] = {
        {"2013/12/31", "23:59:59", 0.9995, "201401010000.GSE", "2014/01/01", "00:00:00.000"},
        {"2013/12/31", "23:59:59", 0.9994, "201312312359.GSE", "2013/12/31", "23:59:59.999"},
        {"2016/03/01", "00:00:01", -1.5, "201602292359.GSE", "2016/02/29", "23:59:59.500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Temp_Dir dir;
        ZQ_WaveData data;
        data.GetWaveHeader().ACQUISITION_DATE = c.date;
        data.GetWaveHeader().ACQUISITION_TIME = c.time;
        Add_Trace(data, "TIME:BHZ", 0.01, 30)->GetTraceHeader().DELAY = c.delay;
        ASSERT_TRUE(Write_Gse2(dir.Path() + "/x.gse", &data.GetWaveHeader(), data.GetTraceList(), 0, 0, "INT"));
        const Gse2_Message m = Read_Gse2(Read_All(dir.Path() + "/" + c.file));
        ASSERT_EQ(m.waves.size(), 1u);
        EXPECT_EQ(Col(m.waves[0].wid2, 6, 15), c.wid2_date);
        EXPECT_EQ(Col(m.waves[0].wid2, 17, 28), c.wid2_time);
    }
}

// NaN and infinite samples have no count: they are written as 0 and said,
// and the rest of the trace (and the message) is written, CM6 included.
TEST(Gse2, SamplesThatAreNotFiniteAreWrittenAsZeroAndSaid)
{
    for (const char* format : {"INT", "CM6"}) {
        SCOPED_TRACE(format);
        Temp_Dir dir;
        ZQ_WaveData data;
        data.GetWaveHeader().ACQUISITION_DATE = "2013/04/20";
        data.GetWaveHeader().ACQUISITION_TIME = "08:02:47";
        ZQ_WaveTrace* tr = Add_Trace(data, "ODD:BHZ", 0.01, 6);
        const float values[6] = {1.5f, std::nanf(""), INFINITY, -INFINITY, 3.0f, -2.0f};
        std::copy(values, values + 6, tr->GetData());
        testing::internal::CaptureStderr();
        const bool written =
            Write_Gse2(dir.Path() + "/x.gse", &data.GetWaveHeader(), data.GetTraceList(), 0, 0, format);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(written) << said;
        EXPECT_NE(said.find("Trace 0 has 3 samples that are not finite"), std::string::npos) << said;
        const Gse2_Message m = Read_Gse2(Read_All(dir.Path() + "/201304200802.GSE"));
        ASSERT_EQ(m.waves.size(), 1u);
        EXPECT_EQ(m.waves[0].data, (std::vector<std::int64_t>{1, 0, 0, 0, 3, -2}));
        EXPECT_EQ(m.waves[0].chk2, Chk2(m.waves[0].data));
    }
}
