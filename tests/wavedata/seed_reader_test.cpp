#include "wavedata/seed_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"
#include "tests/wavedata/seed_test_support.h"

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
    // made with position 0.
    Temp_Dir plain;
    Write(plain.Path() + "UPPER.MSEED", Bytes(Seed_Data("mseed/test.mseed")));
    ASSERT_EQ(data.LoadFile(plain.Path() + "UPPER.MSEED", 1), 1) << data.LastError();
    EXPECT_EQ(data.GetTrace(0)->GetStation()->key, "NLHGN");
    EXPECT_EQ(data.GetTrace(0)->GetStation()->longitude, 0.0f);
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
    std::vector<Case> cases = {
        {"truncated record", std::vector<std::uint8_t>(good.begin(), good.begin() + 6000), "cut off"},
        {"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30), "shorter"},
        {"exponent 0", [&] { auto b = good; b[54] = 0; return b; }(), "exponent 0"},
        {"exponent 30", [&] { auto b = good; b[54] = 30; return b; }(), "exponent 30"},
        {"blockette chain loops", put16(good, 66, 48), "backwards"},
        {"blockette chain points outside", put16(good, 46, 60000), "outside"},
        {"Steim frames short of the count", put16(good, 30, 60000), "Steim frames hold"},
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
    // A channel a year after the other cannot be aligned to it.
    auto late = Bytes(Seed_Data("mseed/two_channels.mseed"));
    late[512 + 21] += 1;
    Write(dir.Path() + "late.mseed", late);
    ZQ_WaveDataSeed data;
    EXPECT_EQ(data.LoadFile(dir.Path() + "late.mseed", 1), 0);
    EXPECT_NE(data.LastError().find("too long after"), std::string::npos) << data.LastError();
    EXPECT_EQ(data.GetTraceCount(), 0);

    EXPECT_EQ(data.LoadFile(dir.Path() + "none.mseed", 1), 0);
    EXPECT_NE(data.LastError().find("none.mseed"), std::string::npos);
}

}  // namespace
