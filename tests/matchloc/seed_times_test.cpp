// SEED data through the conversion tools and the continuous-data loader:
// every sample written or loaded lies at its record's time, to 1 us, by the
// record times Debian's libmseed reads back from the file.
#if QUORVEL_LIBMSEED

#include <gtest/gtest.h>

#include <filesystem>

#include "matchloc/match_loc.h"
#include "matchloc/tools/convert_tools.h"
#include "matchloc/tools/sacs_tools.h"
#include "tests/matchloc/match_loc_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"
#include "tests/wavedata/seed_libmseed_support.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_raw.h"
#include "wavedata/trace_time.h"

namespace {

std::vector<std::int32_t> Wave(int n, int phase)
{
    std::vector<std::int32_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::lround(800.0 * std::sin(0.05 * (i + phase))));
    return v;
}

// The samples of every record of `channel` that fall inside the trace lie at
// whole samples from its start (`zone_us` ahead of the records' UTC), to
// 1 us, with the record's values (less one common offset: the tools remove
// the mean). Returns the records seen inside.
int Expect_Records_At_Their_Times(const SacHeader& h, const float* x, const std::vector<Read_Record>& records,
                                  const std::string& channel, std::int64_t zone_us)
{
    std::int64_t start = 0;
    EXPECT_TRUE(Sac_Start_Us(h, &start));
    const double dt_us = Decimal_Interval(h.delta) * 1e6;
    int seen = 0;
    bool have_offset = false;
    double offset = 0;
    for (const Read_Record& r : records) {
        if (r.channel != channel) continue;
        const double at = static_cast<double>(r.start_us + zone_us - start) / dt_us;
        const double first = std::round(at);
        const double n = static_cast<double>(r.samples.size());
        if (first + n <= 0 || first >= h.npts) continue;
        ++seen;
        EXPECT_NEAR((at - first) * dt_us, 0.0, 1.0) << channel << " record at " << r.start_us;
        for (std::size_t m = 0; m < r.samples.size(); ++m) {
            const double k = first + static_cast<double>(m);
            if (k < 0 || k >= h.npts) continue;
            const double d = x[static_cast<std::size_t>(k)] - static_cast<double>(r.samples[m]);
            if (!have_offset) offset = d;
            have_offset = true;
            EXPECT_NEAR(d, offset, 1e-2) << channel << " sample " << k;
        }
    }
    return seen;
}

const double T1 = 1262329200.0 + 0.012346;  // 2010-01-01 07:00:00.012346

TEST(SeedTimes, SacAndSacsFilesOfTheConversionToolsKeepEverySampleTime)
{
    Temp_Dir in, out;
    std::vector<Record> records;
    for (const Series& s : {Series{"XX", "AAA", "", "HHZ", T1, 40.0, Wave(4000, 0)},
                            Series{"XX", "AAA", "", "HHN", T1 + 0.0101, 40.0, Wave(4000, 7)}}) {
        auto r = Pack(s, DE_STEIM2, 1, 512, true);
        records.insert(records.end(), r.begin(), r.end());
    }
    Write_Records(in.Path() + "aaa.mseed", records);
    const std::vector<Read_Record> read = Records_Of(in.Path() + "aaa.mseed");

    Convert_Report r = Seed_To_SAC(in.Path(), "*.mseed", out.Path());
    EXPECT_EQ(r.files_written, 2);
    for (const char* channel : {"HHZ", "HHN"}) {
        SCOPED_TRACE(channel);
        std::optional<SacRecord> sac =
            Read_Sac(out.Path() + "20100101/2010010107.XX.AAA." + std::string(channel) + ".sac");
        ASSERT_TRUE(sac);
        EXPECT_GT(Expect_Records_At_Their_Times(sac->header, sac->samples.data(), read, channel, 0), 0);
    }

    // Undecimated, and decimated by 2 (the first sample kept is the second).
    for (int rate : {0, 20}) {
        SCOPED_TRACE(rate);
        r = Seed_To_SACex(in.Path(), "*.mseed", out.Path(), rate);
        std::vector<SacRecord> sacs;
        ASSERT_EQ(ReadSacsRaw(out.Path() + "aaa.sacs", &sacs), 2);
        for (const SacRecord& s : sacs) {
            const std::string channel(Sac_Text(s.header.kcmpnm));
            if (rate == 0) {
                EXPECT_GT(Expect_Records_At_Their_Times(s.header, s.samples.data(), read, channel, 0), 0);
                continue;
            }
            std::int64_t start = 0, first = 0;
            ASSERT_TRUE(Sac_Start_Us(s.header, &start));
            for (const Read_Record& rec : read)
                if (rec.channel == channel) {
                    first = rec.start_us;
                    break;
                }
            EXPECT_NEAR(static_cast<double>(start - first), 25000.0, 1.0) << channel;
            EXPECT_FLOAT_EQ(s.header.delta, 0.05f);
        }
    }
}

TEST(SeedTimes, HourPiecesOfADayFileKeepEverySampleTime)
{
    // 100 s from 30 s before the hour: the second piece starts a part of a
    // sample before 08:00 and is named by that hour.
    Temp_Dir in, out;
    Write_Records(in.Path() + "20100101.XX.AAA.mseed",
                  Pack(Series{"XX", "AAA", "", "HHZ", T1 + 3570.0, 40.0, Wave(4000, 0)}, DE_STEIM2, 1, 512, true));
    const std::vector<Read_Record> read = Records_Of(in.Path() + "20100101.XX.AAA.mseed");
    const Convert_Report r = DaySeed_To_HourSAC(in.Path(), "*.mseed", out.Path(), 101, 101, {"XX.AAA"});
    EXPECT_EQ(r.files_written, 2);
    for (const char* name : {"2010010107.XX.AAA.HHZ.sac", "2010010108.XX.AAA.HHZ.sac"}) {
        SCOPED_TRACE(name);
        std::optional<SacRecord> sac = Read_Sac(out.Path() + "20100101/" + name);
        ASSERT_TRUE(sac);
        EXPECT_GT(Expect_Records_At_Their_Times(sac->header, sac->samples.data(), read, "HHZ", 0), 0);
    }
}

TEST(SeedTimes, ContinuousWindowAlignsChannelsWithinTheWindowOnly)
{
    Temp_Dir dir;
    const std::string templ = dir.Path() + "t.sacs";
    Write_Template(templ, {});
    ZQ_WaveDataSAC_Ex data;
    ASSERT_EQ(data.LoadFile(templ, 1), 1);
    CMatchLoc job;
    MatchLocParams p;
    job.Model().SetIASPEI91();
    p.Rmx = 150;
    ASSERT_GT(job.PrepareTemplate(&data, &p), 0);

    // Hour file of ST01 in UTC, named in UTC+8: BHZ from 0.6 samples before
    // the window, BHN two minutes into it, BHE three days later.
    const double window_utc = 1546300800.0 - 8 * 3600.0 + 300.0;  // 2019-01-01 00:05 at UTC+8
    std::vector<Record> records;
    for (const Series& s : {Series{"XX", "ST01", "", "BHZ", window_utc - 0.0127, 50.0, Wave(40000, 0)},
                            Series{"XX", "ST01", "", "BHN", window_utc + 120.0123, 50.0, Wave(30000, 3)},
                            Series{"XX", "ST01", "", "BHE", window_utc + 3 * 86400.0, 50.0, Wave(30000, 5)}}) {
        auto r = Pack(s, DE_STEIM2, 1, 4096, true);
        records.insert(records.end(), r.begin(), r.end());
    }
    const std::string cont = dir.Path() + "cont/";
    std::filesystem::create_directory(cont);
    Write_Records(cont + "2019_01_01_00.XX.ST01.mseed", records);
    const std::vector<Read_Record> read = Records_Of(cont + "2019_01_01_00.XX.ST01.mseed");
    p.path_cont = cont;
    p.f_naming = "YYYY_MM_DD_HH.sta.sac";
    p.f_naming_code = 1;
    p.sampl_rate = 50;
    p.t_load = 600;
    p.tz_seed_fn = 8;
    job.OpenLog(dir.Path() + "run.log");

    const double t = Julian_Day(2019, 1, 1, 0, 5, 0.0f, 0.0f);
    std::unique_ptr<ZQ_WaveData> loaded = job.LoadContinuous(t, &p);
    ASSERT_NE(loaded, nullptr);
    job.FlushLog();
    ASSERT_EQ(loaded->GetTraceCount(), 2) << Read_All(dir.Path() + "run.log");
    for (int i = 0; i < 2; ++i) {
        const ZQ_WaveTrace& tr = *loaded->GetTrace(i);
        const SacHeader& h = *tr.GetSacHeader();
        const std::string channel(Sac_Text(h.kcmpnm));
        SCOPED_TRACE(channel);
        EXPECT_EQ(tr.GetSampleCount(), 30000);
        EXPECT_EQ(h.nzhour, 0);
        EXPECT_EQ(h.nzmin, 5);
        EXPECT_EQ(h.nzsec, 0);
        EXPECT_EQ(h.nzmsec, 0);
        EXPECT_LE(std::fabs(h.b), 0.01f);  // within half a sample of the window
        EXPECT_GT(Expect_Records_At_Their_Times(h, tr.GetData(), read, channel, 8 * 3600000000LL), 0);
    }
}

}  // namespace

#endif
