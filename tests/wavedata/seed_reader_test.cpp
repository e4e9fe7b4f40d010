#include "wavedata/seed_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"
#include "tests/wavedata/seed_test_support.h"
#include "wavedata/trace_time.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::int64_t Iso_Us(const std::string& text) { return std::llround(Iso_Seconds(text) * 1e6); }

// Record `index` of a file of 512-byte records, its day of year moved by
// `days` (big-endian header) and its channel code's last letter replaced.
std::vector<std::uint8_t> Moved_Record(const std::vector<std::uint8_t>& file, int index, int days, char component)
{
    std::vector<std::uint8_t> r(file.begin() + 512 * index, file.begin() + 512 * (index + 1));
    const int day = (r[22] << 8 | r[23]) + days;
    r[22] = static_cast<std::uint8_t>(day >> 8);
    r[23] = static_cast<std::uint8_t>(day);
    r[17] = static_cast<std::uint8_t>(component);
    return r;
}

std::vector<std::uint8_t> Joined(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::int64_t Sample_Total(const ZQ_WaveData& data)
{
    std::int64_t n = 0;
    for (int i = 0; i < data.GetTraceCount(); ++i) n += data.GetTrace(i)->GetSampleCount();
    return n;
}

// The trace's first sample in the container and in its SAC copy.
void Expect_Start(const ZQ_WaveTrace& t, std::int64_t us)
{
    EXPECT_NEAR(static_cast<double>(Trace_Start_Us(t)), static_cast<double>(us), 1.0);
    std::int64_t sac = 0;
    ASSERT_TRUE(t.GetSacHeader() && Sac_Start_Us(*t.GetSacHeader(), &sac));
    EXPECT_NEAR(static_cast<double>(sac), static_cast<double>(us), 1.0);
}

struct Golden_File {
    const char* name;
    int traces;  // one per channel, gaps included
};

// Every encoding, both byte orders, gaps with an unapplied time correction,
// two channels with blockette 1001 before 1000, blockette 100 after 1000,
// mixed record lengths out of time order, and a full volume.
const Golden_File kGoldenFiles[] = {
    {"mseed/int16_INT16_bigEndian.mseed", 1},
    {"mseed/int16_INT16_littleEndian.mseed", 1},
    {"mseed/int32_INT32_bigEndian.mseed", 1},
    {"mseed/int32_INT32_littleEndian.mseed", 1},
    {"mseed/float32_Float32_bigEndian.mseed", 1},
    {"mseed/float32_Float32_littleEndian.mseed", 1},
    {"mseed/float64_Float64_bigEndian.mseed", 1},
    {"mseed/float64_Float64_littleEndian.mseed", 1},
    {"mseed/int32_Steim1_bigEndian.mseed", 1},
    {"mseed/int32_Steim1_littleEndian.mseed", 1},
    {"mseed/int32_Steim2_bigEndian.mseed", 1},
    {"mseed/int32_Steim2_littleEndian.mseed", 1},
    {"mseed/test.mseed", 1},
    {"mseed/endiantest.le-header.le-data.mseed", 1},
    {"mseed/gaps.mseed", 1},
    {"mseed/two_channels.mseed", 2},
    {"mseed/testdata-oneseries-mixedlengths-mixedorder.mseed", 1},
    {"seed/arclink_full.seed", 1},
};

TEST(SeedReader, EveryGoldenFileLoadsLikeTheIndependentReaders)
{
    for (const Golden_File& f : kGoldenFiles) {
        SCOPED_TRACE(f.name);
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadFile(Seed_Data(f.name), 1), 1) << data.LastError();
        EXPECT_EQ(data.GetTraceCount(), f.traces);
        Expect_Golden_Seed(data, Seed_Data(std::string(f.name) + ".json"));
    }
}

TEST(SeedReader, GapsKeepEverySampleAtItsTimeAndAreFilledByAStraightLine)
{
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(Seed_Data("mseed/gaps.mseed"), 1), 1) << data.LastError();
    const ZQ_WaveTrace* t = data.GetTrace(0);
    const Flat_Json golden(Seed_Data("mseed/gaps.mseed.json"));
    // One trace from the first sample of the channel to its last one.
    const double first = Iso_Seconds(golden.At("traces[0].starttime"));
    const double last = Iso_Seconds(golden.At("traces[3].endtime"));
    EXPECT_EQ(t->GetSampleCount(), std::lround((last - first) * 200.0) + 1);
    EXPECT_NEAR(Trace_Start_Seconds(*t), first, 1e-4);
    // Inside the first gap the samples lie on the line between its edges.
    const long end0 = std::lround(golden.Number("traces[0].npts"));
    const long start1 = std::lround((Iso_Seconds(golden.At("traces[1].starttime")) - first) * 200.0);
    ASSERT_GT(start1, end0 + 1);
    const float a = t->GetData()[end0 - 1], b = t->GetData()[start1];
    const float mid = t->GetData()[end0];
    EXPECT_FLOAT_EQ(mid, a + (b - a) / static_cast<float>(start1 - end0 + 1));
}

TEST(SeedReader, RecordsOfAnotherRateInAVolumeBecomeATraceOfTheirOwn)
{
    // The volume's data record again, with rate factor 10 instead of 20.
    auto bytes = Bytes(Seed_Data("seed/arclink_full.seed"));
    std::vector<std::uint8_t> slow(bytes.begin() + 16384, bytes.begin() + 20480);
    ASSERT_EQ(slow[32] << 8 | slow[33], 20);
    slow[33] = 10;
    bytes.insert(bytes.end(), slow.begin(), slow.end());
    Temp_Dir dir;
    Write(dir.Path() + "two_rates.seed", bytes);
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "two_rates.seed", 1), 1) << data.LastError();
    ASSERT_EQ(data.GetTraceCount(), 2);
    Expect_Golden_Seed(data, Seed_Data("seed/arclink_full.seed.json"));
    const ZQ_WaveTrace* fast = data.GetTrace(0);
    const ZQ_WaveTrace* other = data.GetTrace(1);
    if (fast->GetSampleInterval() > other->GetSampleInterval()) std::swap(fast, other);
    EXPECT_DOUBLE_EQ(other->GetSampleInterval(), 0.1);
    EXPECT_EQ(other->GetChannelName(), "BHE");
    EXPECT_EQ(other->GetStation(), fast->GetStation());
    ASSERT_EQ(other->GetSampleCount(), 1910);
    for (int i = 0; i < 1910; ++i) ASSERT_EQ(other->GetData()[i], fast->GetData()[i]) << i;
    const Flat_Json golden(Seed_Data("seed/arclink_full.seed.json"));
    Expect_Start(*fast, Iso_Us(golden.At("traces[0].starttime")));
    Expect_Start(*other, Iso_Us(golden.At("traces[0].starttime")));
}

TEST(SeedReader, ChannelsAndRecordsFarApartLoadAtTheirOwnTimesWithoutPadding)
{
    const auto two = Bytes(Seed_Data("mseed/two_channels.mseed"));
    const auto gaps = Bytes(Seed_Data("mseed/gaps.mseed"));
    const Flat_Json two_golden(Seed_Data("mseed/two_channels.mseed.json"));
    const Flat_Json gaps_golden(Seed_Data("mseed/gaps.mseed.json"));
    const std::int64_t two_start = Iso_Us(two_golden.At("traces[0].starttime"));
    const std::int64_t gaps_start = Iso_Us(gaps_golden.At("traces[0].starttime"));
    const std::int64_t day = 86400000000;
    auto year_later = two;
    year_later[512 + 21] += 1;  // 2011 has no leap day: 365 days later

    struct Piece {
        std::int64_t start;
        int samples;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<Piece> traces;
    } cases[] = {
        {"second channel a year later", year_later, {{two_start, 386}, {two_start + 365 * day, 386}}},
        {"second channel three days later",
         Joined({Moved_Record(gaps, 0, 0, 'E'), Moved_Record(gaps, 1, 3, 'N')}),
         {{gaps_start, 412}, {Iso_Us(gaps_golden.At("traces[1].starttime")) + 3 * day, 412}}},
        // The gap of 412 samples is filled; one of three days is not.
        {"gap longer than the channel's data",
         Joined({Moved_Record(gaps, 0, 0, 'E'), Moved_Record(gaps, 1, 0, 'E'), Moved_Record(gaps, 2, 0, 'E'),
                 Moved_Record(gaps, 3, 3, 'E')}),
         {{gaps_start, 412 + 412 + 824}, {Iso_Us(gaps_golden.At("traces[2].starttime")) + 3 * day, 412}}},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(dir.Path() + "far.mseed", c.bytes);
        ZQ_WaveDataSeed data;
        ASSERT_EQ(data.LoadFile(dir.Path() + "far.mseed", 1), 1) << data.LastError();
        ASSERT_EQ(data.GetTraceCount(), static_cast<int>(c.traces.size()));
        std::int64_t total = 0;
        for (std::size_t i = 0; i < c.traces.size(); ++i) {
            const ZQ_WaveTrace& t = *data.GetTrace(static_cast<int>(i));
            EXPECT_EQ(t.GetSampleCount(), c.traces[i].samples);
            Expect_Start(t, c.traces[i].start);
            total += c.traces[i].samples;
        }
        EXPECT_EQ(Sample_Total(data), total);
        std::int64_t header = 0;
        ASSERT_TRUE(Header_Start_Us(data.GetWaveHeader(), &header));
        EXPECT_EQ(header, c.traces[0].start / 1000 * 1000);
    }
}

TEST(SeedReader, TimeWindowCutsEveryTraceAndPadsOnlyInsideTheWindow)
{
    // The second channel starts 1 s (200 samples) after the first.
    auto later = Bytes(Seed_Data("mseed/two_channels.mseed"));
    later[512 + 26] += 1;
    Temp_Dir dir;
    Write(dir.Path() + "later.mseed", later);
    ZQ_WaveDataSeed whole;
    ASSERT_EQ(whole.LoadFile(dir.Path() + "later.mseed", 1), 1) << whole.LastError();
    const std::int64_t first = Trace_Start_Us(*whole.GetTrace(0));
    const std::int64_t window = first / 1000 * 1000 + 1000;  // 0.72 ms after it: same sample
    auto jd = [](std::int64_t us) { return Ms_To_JD(us / 1000); };

    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadTimeWindow(dir.Path() + "later.mseed", 1, jd(window), 1.5f), 1) << data.LastError();
    ASSERT_EQ(data.GetTraceCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const ZQ_WaveTrace& t = *data.GetTrace(i);
        EXPECT_EQ(t.GetSampleCount(), 300);
        Expect_Start(t, first);
    }
    const float* z = data.GetTrace(1)->GetData();
    for (int k = 0; k < 100; ++k) ASSERT_EQ(z[200 + k], whole.GetTrace(1)->GetData()[k]) << k;
    std::int64_t header = 0;
    ASSERT_TRUE(Header_Start_Us(data.GetWaveHeader(), &header));
    EXPECT_EQ(header, window);

    // A window after the first channel's 386 samples keeps only the second,
    // from 200 samples into it.
    ASSERT_EQ(data.LoadTimeWindow(dir.Path() + "later.mseed", 1, jd(window + 2000000), 10.0f), 1);
    ASSERT_EQ(data.GetTraceCount(), 1);
    EXPECT_EQ(data.GetTrace(0)->GetChannelName(), "EHZ");
    EXPECT_EQ(data.GetTrace(0)->GetSampleCount(), 186);
    Expect_Start(*data.GetTrace(0), first + 2000000);

    EXPECT_EQ(data.LoadTimeWindow(dir.Path() + "later.mseed", 1, jd(window + 86400000000), 10.0f), 0);
    EXPECT_NE(data.LastError().find("later.mseed"), std::string::npos) << data.LastError();
}

TEST(SeedReader, VolumeChannelHeadersGiveStationUnitAndScale)
{
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(Seed_Data("seed/arclink_full.seed"), 1), 1) << data.LastError();
    const ZQ_WaveTrace* t = data.GetTrace(0);
    EXPECT_EQ(t->GetTraceHeader().UNIT.Str(), "mm/s");
    EXPECT_NEAR(t->GetDescalingFactor(), 1000.0 / 7.86576e8, 1e-15);
    const CStationObj* st = t->GetStation();
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->key, "GRFUR");
    EXPECT_FLOAT_EQ(st->latitude, 48.1639f);
    EXPECT_FLOAT_EQ(st->longitude, 11.2768f);
    EXPECT_FLOAT_EQ(st->elevation, 565.0f);
    ASSERT_EQ(data.GetChannelList().size(), 1u);
    EXPECT_NEAR(t->GetTraceHeader().series_span, 18.1, 1e-3);  // blockette 74
    EXPECT_EQ(data.GetWaveHeader().NOTE.Str(), "Seed: arclink_full.seed");
    // The data set's date is the first sample's (2009-10-25, day 298).
    EXPECT_EQ(data.GetWaveHeader().ACQUISITION_DATE.Str(), "2009/10/25");
    ASSERT_NE(t->GetSacHeader(), nullptr);
    EXPECT_EQ(t->GetSacHeader()->nzjday, 298);

    // The same volume with its station header continued in a second record
    // that carries the stage-0 sensitivity across the boundary.
    const auto bytes = Bytes(Seed_Data("seed/arclink_full.seed"));
    std::string stream(bytes.begin() + 8192 + 8, bytes.begin() + 8192 + 4096);
    const std::size_t b058 = stream.find("058  35");
    ASSERT_NE(b058, std::string::npos);
    const std::size_t filler = 4088 - 10 - b058;  // blockette 58 starts 10 bytes before the end
    char head[8];
    std::snprintf(head, sizeof head, "059%04zu", filler);
    stream.insert(b058, std::string(head) + std::string(filler - 7, 'x'));
    stream.resize(2 * 4088, ' ');
    std::vector<std::uint8_t> joined(bytes.begin(), bytes.begin() + 8192);
    for (const char* h : {"000003S ", "000003S*"}) joined.insert(joined.end(), h, h + 8);
    joined.insert(joined.begin() + 8192 + 8, stream.begin(), stream.begin() + 4088);
    joined.insert(joined.end(), stream.begin() + 4088, stream.end());
    joined.insert(joined.end(), bytes.begin() + 12288, bytes.end());
    Temp_Dir dir;
    Write(dir.Path() + "continued.seed", joined);
    ZQ_WaveDataSeed continued;
    ASSERT_EQ(continued.LoadFile(dir.Path() + "continued.seed", 1), 1) << continued.LastError();
    EXPECT_NEAR(continued.GetTrace(0)->GetDescalingFactor(), 1000.0 / 7.86576e8, 1e-15);
    Expect_Golden_Seed(continued, Seed_Data("seed/arclink_full.seed.json"));

    // Data of another location code than the channel header's are not its.
    auto moved = bytes;
    moved[16384 + 13] = '1';
    moved[16384 + 14] = '0';
    Write(dir.Path() + "moved.seed", moved);
    EXPECT_EQ(continued.LoadFile(dir.Path() + "moved.seed", 1), 0);
    EXPECT_NE(continued.LastError().find("no waveform data"), std::string::npos) << continued.LastError();

    // A dataless volume holds its channels but yields no trace: a failure.
    ZQ_WaveDataSeed dataless;
    EXPECT_EQ(dataless.LoadFile(Seed_Data("seed/dataless.seed.BW_FURT"), 1), 0);
    EXPECT_NE(dataless.LastError().find("dataless.seed.BW_FURT"), std::string::npos);
    EXPECT_EQ(dataless.GetChannelList().size(), 3u);
    ASSERT_NE(dataless.FindStation("BWFURT"), nullptr);
    EXPECT_NEAR(dataless.GetChannelList()[0].sensitivity, 6.7114e8, 1e3);
}

TEST(SeedReader, StationListGivesCoordinatesAndFiltersStations)
{
    Temp_Dir dir;
    std::ofstream(dir.Path() + "wilber-stations.txt")
        << "Station|Source|Network|Latitude|Longitude|x|y|Elevation\n"
        << "ABC|src|XX|30.5|102.1|0|0|1500\n"
        << "UH3|src|BW| 48.1|11.2|0|0|600\n";
    ZQ_WaveDataSeed list;
    EXPECT_EQ(list.LoadStationList(dir.Path() + "wilber-stations.txt", true), 2);
    const CStationObj* abc = list.FindStation("XXABC");
    ASSERT_NE(abc, nullptr);
    EXPECT_FLOAT_EQ(abc->latitude, 30.5f);
    EXPECT_FLOAT_EQ(abc->longitude, 102.1f);
    EXPECT_FLOAT_EQ(abc->elevation, 1500.0f);
    EXPECT_EQ(abc->comment, "wilber-stations.txt");

    // Listed station kept with its coordinates; an unlisted one skipped.
    Write(dir.Path() + "two.mseed", Bytes(Seed_Data("mseed/two_channels.mseed")));
    Write(dir.Path() + "other.mseed", Bytes(Seed_Data("mseed/test.mseed")));
    ZQ_WaveDataSeed data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "two.mseed", 1), 1) << data.LastError();
    EXPECT_EQ(data.GetTraceCount(), 2);
    EXPECT_FLOAT_EQ(data.GetTrace(0)->GetStation()->latitude, 48.1f);
    EXPECT_EQ(data.GetWaveHeader().NOTE.Str(), "miniSeed: two.mseed");
    EXPECT_EQ(data.GetTrace(0)->GetTraceHeader().UNIT.Str(), "mm/s");
    EXPECT_EQ(data.GetTrace(0)->GetDescalingFactor(), 1e-6);
    EXPECT_EQ(data.LoadFile(dir.Path() + "other.mseed", 1), 0);
    EXPECT_NE(data.LastError().find("other.mseed"), std::string::npos);

    std::ofstream(dir.Path() + "bad.txt") << "Station,Source\nABC|src|XX|1|2|0|0|3\n";
    EXPECT_EQ(list.LoadStationList(dir.Path() + "bad.txt", false), 0);
    EXPECT_EQ(list.LoadStationList(dir.Path() + "missing.txt", false), 0);

    // Without a list, an upper-case name is miniSEED too and the station is
    // made without position (SAC's undefined value).
    Temp_Dir plain;
    Write(plain.Path() + "UPPER.MSEED", Bytes(Seed_Data("mseed/test.mseed")));
    ASSERT_EQ(data.LoadFile(plain.Path() + "UPPER.MSEED", 1), 1) << data.LastError();
    EXPECT_EQ(data.GetTrace(0)->GetStation()->key, "NLHGN");
    EXPECT_EQ(data.GetTrace(0)->GetStation()->longitude, -12345.0f);
    EXPECT_EQ(data.GetTrace(0)->GetStation()->latitude, -12345.0f);
    EXPECT_EQ(data.GetTrace(0)->GetSacHeader()->stla, -12345.0f);
}

// A SEED volume begins with control headers, miniSEED with data records:
// each loads as its golden reading under any name the folders take.
TEST(SeedReader, VolumeAndMiniSeedAreToldApartByTheirBytesNotTheirName)
{
    struct Kind {
        const char* file;
        const char* golden;
    };
    const Kind kinds[] = {{"seed/arclink_full.seed", "seed/arclink_full.seed.json"},
                          {"mseed/int32_Steim2_bigEndian.mseed", "mseed/int32_Steim2_bigEndian.mseed.json"}};
    for (const Kind& kind : kinds)
        for (const char* name : {"a.seed", "a.SEED", "a.mseed", "a.MSEED", "a.miniseed"}) {
            SCOPED_TRACE(std::string(kind.file) + " as " + name);
            Temp_Dir dir;
            Write(dir.Path() + name, Bytes(Seed_Data(kind.file)));
            ZQ_WaveDataSeed data;
            ASSERT_EQ(data.LoadFile(dir.Path() + name, 1), 1) << data.LastError();
            Expect_Golden_Seed(data, Seed_Data(kind.golden));
        }
}

TEST(SeedReader, DamagedFilesFailNamingTheFile)
{
    const std::vector<std::uint8_t> good = Bytes(Seed_Data("mseed/test.mseed"));
    auto put16 = [](std::vector<std::uint8_t> b, std::size_t at, unsigned v) {
        b[at] = static_cast<std::uint8_t>(v >> 8);
        b[at + 1] = static_cast<std::uint8_t>(v);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Its first record alone: a record left out as damaged leaves nothing.
    const std::vector<std::uint8_t> first(good.begin(), good.begin() + 4096);
    std::vector<Case> cases = {
        {"truncated record", std::vector<std::uint8_t>(good.begin(), good.begin() + 3000), "cut off"},
        {"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30), "shorter"},
        {"exponent 0", [&] { auto b = good; b[54] = 0; return b; }(), "exponent 0"},
        {"exponent 30", [&] { auto b = good; b[54] = 30; return b; }(), "exponent 30"},
        {"blockette chain loops", put16(good, 66, 48), "backwards"},
        {"blockette chain points outside", put16(good, 46, 60000), "outside"},
        {"Steim frames short of the count", put16(first, 30, 60000), "Steim frames hold"},
        {"date in neither order", put16(put16(good, 20, 0), 22, 0), "date"},
        {"data offset beyond record", put16(good, 44, 5000), "beginning of data"},
        {"not a data record", [&] { auto b = good; b[6] = 'X'; return b; }(), "not a data record"},
        {"rate zero", put16(put16(good, 32, 0), 50, 0), "sample rate"},
    };
    // The rate case also cuts blockette 100 off the chain, so only the
    // header's factor counts.
    Temp_Dir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Path() + "damaged.mseed";
        Write(path, c.bytes);
        ZQ_WaveDataSeed data;
        EXPECT_EQ(data.LoadFile(path, 1), 0);
        EXPECT_EQ(data.GetTraceCount(), 0);
        EXPECT_NE(data.LastError().find(path), std::string::npos) << data.LastError();
        EXPECT_NE(data.LastError().find(c.message), std::string::npos) << data.LastError();
    }
    ZQ_WaveDataSeed data;
    EXPECT_EQ(data.LoadFile(dir.Path() + "none.mseed", 1), 0);
    EXPECT_NE(data.LastError().find("none.mseed"), std::string::npos);
}

// An empty file, or one whose first record does not look like SEED (a
// sequence number, a record type letter, a control blockette or a data
// record's fixed header), says so: not that it holds no data of a selected
// channel, nor what its first "record" lacks; whatever the name. Text whose
// seventh character is a record type letter is no SEED either.
TEST(SeedReader, EmptyAndTextFilesSayWhatTheyAre)
{
    Temp_Dir dir;
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::string station_line = "# XX KAN BHZ 2019-01-01 34.5 120.3\n";
    const std::string no_number = ": not SEED data: its first 6 bytes are no sequence number";
    const Case cases[] = {
        {"empty.seed", "", ": the file is empty"},
        {"empty.mseed", "", ": the file is empty"},
        {"text.seed", "Station|Source|Network\nABC|src|XX\n" + std::string(5000, 'x'), no_number.c_str()},
        {"kan.seed", station_line, no_number.c_str()},
        {"kan.mseed", station_line + std::string(600, ' '), no_number.c_str()},
        {"short.mseed", "#\n", ": not SEED data: fewer than the 8 bytes a record begins with"},
        {"csv.mseed", "000001c,x,y\n", ": not SEED data: its first record is not a data record or control header (type 'c')"},
        {"zeros.mseed", std::string(4096, '\0'),
         ": not SEED data: its first record is not a data record or control header (type '?')"},
        {"control.seed", "000001V hello, this is no blockette\n", ": not SEED data: its first record, a control header, holds no blockette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + c.name;
        Write(path, std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
        ZQ_WaveDataSeed data;
        EXPECT_EQ(data.LoadFile(path, 1), 0);
        EXPECT_EQ(data.LastError(), path + c.message);
    }

    // A sequence number of spaces or NULs, as some writers leave it, is one.
    for (const char blank : {' ', '\0'}) {
        std::vector<std::uint8_t> bytes = Bytes(Seed_Data("mseed/test.mseed"));
        for (std::size_t at = 0; at < bytes.size(); at += 4096) std::fill_n(bytes.begin() + static_cast<long>(at), 6, blank);
        const std::string path = dir.Path() + "blank.mseed";
        Write(path, bytes);
        ZQ_WaveDataSeed data;
        EXPECT_EQ(data.LoadFile(path, 1), 1) << data.LastError();
        Expect_Golden_Seed(data, Seed_Data("mseed/test.mseed.json"));
    }
}

}  // namespace
