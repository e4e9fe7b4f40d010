#include "matchloc/tools/sacs_tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/reference_data.h"
#include "tests/support/temp_dir.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_raw.h"
#include "wavedata/seed_reader.h"

namespace fs = std::filesystem;

namespace {

void Write_Sac_File(const std::string& path, const char* station, float first, int npts)
{
    SacHeader h;
    Init_SacHeader(&h, 0.01f, npts, 0.0f);
    h.nzyear = 2016;
    h.nzjday = 366;
    h.nzhour = h.nzmin = h.nzsec = h.nzmsec = 0;
    std::memset(h.knetwk, 0, 8);
    std::memset(h.kstnm, 0, 8);
    std::memset(h.kcmpnm, 0, 8);
    std::memcpy(h.knetwk, "XX", 2);
    std::memcpy(h.kstnm, station, std::strlen(station));
    std::memcpy(h.kcmpnm, "BHZ", 3);
    std::vector<float> s(static_cast<std::size_t>(npts));
    for (int i = 0; i < npts; ++i) s[static_cast<std::size_t>(i)] = first + static_cast<float>(i);
    std::vector<unsigned char> bytes(sizeof(SacHeader) + 4 * s.size());
    Encode_Sac_Header(h, bytes.data());
    Encode_Sac_Samples(s.data(), s.size(), 1.0f, bytes.data() + sizeof(SacHeader));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

bool Mentions(const Convert_Report& r, const std::string& what)
{
    for (const std::string& m : r.messages)
        if (m.find(what) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(SeedToSACex, DecimatesByWholeFactorOnlyAndKeepsSamples)
{
    // 200 samples per second to 50: every fourth sample, from the second.
    ZQ_WaveDataSeed source;
    ASSERT_TRUE(source.LoadFile(Reference_File("mseed/two_channels.mseed"), 1));
    const float* src = source.GetTraceData(0);
    Temp_Dir in, out;
    fs::copy_file(Reference_File("mseed/two_channels.mseed"), in.Path() + "two_channels.mseed");
    fs::copy_file(Reference_File("seed/arclink_full.seed"), in.Path() + "arclink_full.mseed.seed");
    std::ofstream(in.Path() + "broken.mseed") << "broken";
    Convert_Report r = Seed_To_SACex(in.Path(), "*.mseed", out.Path(), 50);
    EXPECT_EQ(r.files_written, 1);
    EXPECT_TRUE(Mentions(r, "broken.mseed: not SEED data"));
    std::vector<SacRecord> records;
    ASSERT_EQ(ReadSacsRaw(out.Path() + "two_channels.sacs", &records), 2);
    ASSERT_EQ(records[0].header.npts, 386 / 4);
    EXPECT_NEAR(records[0].header.delta, 0.02f, 1e-6);
    for (std::size_t k = 1; k < 96; ++k)
        EXPECT_NEAR(records[0].samples[k] - records[0].samples[0], src[2 + 4 * k] - src[2], 1e-2) << k;

    // 20 samples per second at a rate of 50: no whole factor, nothing decimated.
    r = Seed_To_SACex(in.Path(), "*.seed", out.Path(), 50);
    ASSERT_EQ(ReadSacsRaw(out.Path() + "arclink_full.mseed.sacs", &records), 1);
    EXPECT_EQ(records[0].header.npts, 1910);
}

TEST(SACToSACex, LeapDayFolderBecomesOneContainer)
{
    Temp_Dir in, out;
    const std::string day = in.Path() + "2016/20161231/";
    fs::create_directories(day);
    Write_Sac_File(day + "20161231.XX.AAA.BHZ.sac", "AAA", 0, 100);
    Write_Sac_File(day + "20161231.XX.BBB.BHZ.sac", "BBB", 500, 120);
    Write_Sac_File(day + "20161231.XX.CCC.UHZ.sac", "CCC", 0, 100);
    std::ofstream(day + "20161231.XX.BAD.BHZ.sac") << "damaged";
    Convert_Report r = SAC_To_SACex(in.Path() + "2016/", out.Path());
    EXPECT_TRUE(Mentions(r, "BAD.BHZ.sac: not a readable SAC file"));
    EXPECT_EQ(r.files_written, 2);
    // The damaged file is named, not counted.
    EXPECT_NE(r.status.find("20161231/: 2 SAC files have been comverted to SACex file\n"), std::string::npos)
        << r.status;
    EXPECT_NE(r.status.find("2016 completed\n"), std::string::npos);
    std::vector<SacRecord> records;
    ASSERT_EQ(ReadSacsRaw(out.Path() + "201612ctn_hour/20161231.XX.AAA.BHZ.sac", &records), 2);
    EXPECT_EQ(records[1].header.npts, 120);
    EXPECT_EQ(records[1].samples[119], 619.0f);
}

TEST(DaySeedToHourSAC, DayRangeAndStationsChooseFilesThatAreCutAtTheHour)
{
    const std::string seed = Reference_File("seed/arclink_full.seed");
    Temp_Dir in, out;
    fs::copy_file(seed, in.Path() + "20091025.GR.FUR.seed");
    fs::copy_file(seed, in.Path() + "20091125.GR.FUR.seed");
    Convert_Report r = DaySeed_To_HourSAC(in.Path(), "*.seed", out.Path(), 1001, 1031, {"GR.FUR"});
    EXPECT_EQ(r.status, "1 Seed files have been comverted to SAC files\n");
    // 19:59:42.18 for 95.5 s at 20 per second: to 20:01:40, then from 20:00.
    std::optional<SacRecord> first = Read_Sac(out.Path() + "20091025/2009102519.GR.FUR.BHE.sac");
    std::optional<SacRecord> second = Read_Sac(out.Path() + "20091025/2009102520.GR.FUR.BHE.sac");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->header.npts, 1910);
    EXPECT_EQ(second->header.npts, 1910 - 356);
    EXPECT_EQ(second->header.nzhour, 20);
    EXPECT_EQ(second->samples[0], first->samples[356]);

    Temp_Dir none;
    r = DaySeed_To_HourSAC(in.Path(), "*.seed", none.Path(), 1001, 1031, {"XX.OTHER"});
    EXPECT_EQ(r.files_read, 0);
}

// "Sampling rate" decimates only by a whole factor: 200 Hz with 30 asked is
// no 6.667 factor (rounding gave 28.571 Hz), with 60 no 3.333 (66.667 Hz).
// Such data keep their rate, and a message says why.
TEST(SeedToSACex, RateWithoutAWholeFactorIsKeptAndSaidSo)
{
    struct Case {
        int asked;
        float delta;        // of the records written
        const char* why;    // in the message; "" for none
    };
    const Case cases[] = {
        {30, 0.005f, "keeps 200 samples per second (30 asked): the ratio is not a whole number"},
        {60, 0.005f, "keeps 200 samples per second (60 asked): the ratio is not a whole number"},
        {70, 0.005f, "keeps 200 samples per second (70 asked): the ratio is not a whole number"},
        {10, 0.005f, "keeps 200 samples per second (10 asked): the ratio is above 19"},
        {400, 0.005f, "keeps 200 samples per second (400 asked): slower than asked"},
        {200, 0.005f, ""},
        {100, 0.01f, ""},
        {40, 0.025f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        Temp_Dir in, out;
        fs::copy_file(Reference_File("mseed/two_channels.mseed"), in.Path() + "two_channels.mseed");
        Convert_Report r = Seed_To_SACex(in.Path(), "*.mseed", out.Path(), c.asked);
        EXPECT_EQ(r.files_written, 1);
        std::vector<SacRecord> records;
        ASSERT_EQ(ReadSacsRaw(out.Path() + "two_channels.sacs", &records), 2);
        for (const SacRecord& record : records) EXPECT_FLOAT_EQ(record.header.delta, c.delta);
        if (*c.why)
            EXPECT_TRUE(Mentions(r, c.why)) << (r.messages.empty() ? "no message" : r.messages[0]);
        else
            EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    }
}

// The status counts the volumes that gave hour pieces; a volume whose traces
// are all too short for a piece is named in the messages instead.
TEST(DaySeedToHourSAC, StatusCountsVolumesCutAndNamesTracesPassedOver)
{
    Temp_Dir in, out;
    fs::copy_file(Reference_File("mseed/test.mseed"), in.Path() + "20030529.NL.HGN.mseed");
    fs::copy_file(Reference_File("mseed/two_channels.mseed"), in.Path() + "20091026.XX.TWO.mseed");
    Convert_Report r = DaySeed_To_HourSAC(in.Path(), "*.mseed", out.Path(), 501, 1031, {});
    EXPECT_EQ(r.files_read, 2);
    EXPECT_EQ(r.files_written, 1);
    EXPECT_EQ(r.status, "1 Seed files have been comverted to SAC files\n");
    EXPECT_TRUE(Mentions(r, "20091026.XX.TWO.mseed trace 0: 386 samples"));
    EXPECT_TRUE(Mentions(r, "20091026.XX.TWO.mseed trace 1: "));
}
