// Scan windows whose time spans more than one continuous file: every file
// the window overlaps is loaded and each channel's pieces are joined on one
// time grid, each file's steps taking its own traces wherever its reader
// puts them; and the bundled example, scanned in windows of t_load = 3600 s,
// gives every planted event.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include "matchloc/match_loc.h"
#include "tests/matchloc/example_run.h"
#include "tests/matchloc/match_loc_test_support.h"
#include "tests/support/temp_dir.h"
#include "platform/format_text.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_file.h"
#include "wavedata/trace_time.h"

#if QUORVEL_LIBMSEED
#include "tests/wavedata/seed_libmseed_support.h"
#endif

namespace {

// A record of an hour of 2019-01-01 at 10 samples per second whose samples
// count the tenths of seconds since 00:00, so a joined trace can be read
// back by value. `from` and `to` are the seconds of the hour it holds.
SacRecord Counting_Hour(const char* station, int hour, int from = 0, int to = 3600)
{
    SacRecord r;
    const int npts = (to - from) * 10;
    Init_SacHeader(&r.header, 0.1f, npts, static_cast<float>(from));
    Set_Reference(&r.header, 2019, 1, 1, hour, 0);
    r.header.idep = 7;
    Put_Text(r.header.knetwk, "XX");
    Put_Text(r.header.kstnm, station);
    Put_Text(r.header.kcmpnm, "BHZ");
    for (int k = 0; k < npts; ++k) r.samples.push_back(static_cast<float>((hour * 3600 + from) * 10 + k));
    return r;
}

void Write_Counting_Hour(const std::string& path, const char* station, int hour, int from = 0, int to = 3600)
{
    const SacRecord r = Counting_Hour(station, hour, from, to);
    ASSERT_EQ(Write_Sac(path, r.header, r.samples.data(), 1.0f), 0);
}

class WindowFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Write_Template(dir.Path() + "t.sacs", {});
        ZQ_WaveDataSAC_Ex templ;
        ASSERT_EQ(templ.LoadFile(dir.Path() + "t.sacs", 1), 1);
        job.Model().SetIASPEI91();
        p.Rmx = 150;
        ASSERT_EQ(job.PrepareTemplate(&templ, &p), 18);
        cont = dir.Path() + "cont/";
        std::filesystem::create_directory(cont);
        p.path_cont = cont;
        p.f_naming = "YYYYMMDDHH.sta.sac";
        p.f_naming_code = 2;
        p.sampl_rate = 10;
        p.tz_seed_fn = 0;
        job.OpenLog(dir.Path() + "run.log");
    }

    Temp_Dir dir;
    std::string cont;
    MatchLocParams p;
    CMatchLoc job;
};

}  // namespace

TEST_F(WindowFiles, WindowAcrossTheHourJoinsBothFilesOfEachChannel)
{
    // ST01: both hours. ST02: two files in the first hour with a gap from
    // 00:40 to 00:50 between them. ST03: only the second hour.
    Write_Counting_Hour(cont + "2019010100.XX.ST01.BHZ.sac", "ST01", 0);
    Write_Counting_Hour(cont + "2019010101.XX.ST01.BHZ.sac", "ST01", 1);
    Write_Counting_Hour(cont + "2019010100.XX.ST02.BHZ.sac", "ST02", 0, 0, 2400);
    Write_Counting_Hour(cont + "2019010100.XX.ST02b.BHZ.sac", "ST02", 0, 3000, 3600);
    Write_Counting_Hour(cont + "2019010101.XX.ST02.BHZ.sac", "ST02", 1);
    Write_Counting_Hour(cont + "2019010101.XX.ST03.BHZ.sac", "ST03", 1);
    p.t_load = 3600;
    const double t = Julian_Day(2019, 1, 1, 0, 30, 0.0f, 0.0f);
    std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(t, &p);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetTraceCount(), 3);

    struct Expect {
        const char* station;
        int first_valid;  // samples before it are missing (0)
    };
    const Expect expect[] = {{"ST01", 0}, {"ST02", 0}, {"ST03", 18000}};
    for (int i = 0; i < 3; ++i) {
        const ZQ_WaveTrace& tr = *data->GetTrace(i);
        const SacHeader& h = *tr.GetSacHeader();
        SCOPED_TRACE(std::string(Sac_Text(h.kstnm)));
        EXPECT_EQ(Sac_Text(h.kstnm), expect[i].station);
        ASSERT_EQ(tr.GetSampleCount(), 36000);
        EXPECT_EQ(h.nzhour, 0);
        EXPECT_EQ(h.nzmin, 30);
        const float* x = tr.GetData();
        // Sample k of the window is the instant 00:30 + k / 10 s.
        for (int k : {0, 1, 5999, 17999, 18000, 18001, 35999}) {
            const bool gap = std::string(expect[i].station) == "ST02" && k >= 6000 && k < 12000;
            const float want = k < expect[i].first_valid || gap ? 0.0f : static_cast<float>(18000 + k);
            EXPECT_EQ(x[k], want) << "sample " << k;
        }
    }
    job.FlushLog();
    const std::string log = example_run::Read_Text(dir.Path() + "run.log");
    EXPECT_NE(log.find("\tloading 2019010101.XX.ST01.BHZ.sac "), std::string::npos) << log;
}

TEST_F(WindowFiles, WholeFilesOfTheNextHourAddTheirPartBeforeTheWindowsEnd)
{
    for (int hour = 0; hour < 2; ++hour) {
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(Encode_Sacs({Counting_Hour("ST01", hour)}, &bytes));
        Write_File(cont + "201901010" + std::to_string(hour) + ".XX.ST01.sacs", bytes);
    }
    p.t_load = 3700;
    std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(Julian_Day(2019, 1, 1, 0, 0, 0.0f, 0.0f), &p);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetTraceCount(), 1);
    const ZQ_WaveTrace& tr = *data->GetTrace(0);
    ASSERT_EQ(tr.GetSampleCount(), 37000);
    for (int k : {0, 35999, 36000, 36999}) EXPECT_EQ(tr.GetData()[k], static_cast<float>(k)) << "sample " << k;
}

// A window reads past its end what the scan of its last origins needs:
// from its own file where that holds the hour plus 100 s, else from the
// start of the next hour's file; where there is none, what there is.
TEST_F(WindowFiles, PastItsEndAWindowReadsItsOwnFileOrTheNextOnes)
{
    Write_Counting_Hour(cont + "2019010100.XX.ST01.BHZ.sac", "ST01", 0, 0, 3700);
    Write_Counting_Hour(cont + "2019010101.XX.ST01.BHZ.sac", "ST01", 1);
    Write_Counting_Hour(cont + "2019010100.XX.ST02.BHZ.sac", "ST02", 0);
    Write_Counting_Hour(cont + "2019010101.XX.ST02.BHZ.sac", "ST02", 1);
    Write_Counting_Hour(cont + "2019010100.XX.ST03.BHZ.sac", "ST03", 0);
    std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(Julian_Day(2019, 1, 1, 0, 0, 0.0f, 0.0f), &p, 20.0);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetTraceCount(), 3);
    const int samples[] = {36200, 36200, 36000};
    for (int i = 0; i < 3; ++i) {
        const ZQ_WaveTrace& tr = *data->GetTrace(i);
        SCOPED_TRACE(std::string(Sac_Text(tr.GetSacHeader()->kstnm)));
        ASSERT_EQ(tr.GetSampleCount(), samples[i]);
        for (int k : {0, 35999, 36000, 36199}) {
            if (k < samples[i]) {
                EXPECT_EQ(tr.GetData()[k], static_cast<float>(k)) << "sample " << k;
            }
        }
    }
    EXPECT_EQ(job.Outcome().Status(), Run_Status::completed) << job.Outcome().Reason();
    job.FlushLog();
    const std::string log = example_run::Read_Text(dir.Path() + "run.log");
    EXPECT_EQ(log.find("\tloading 2019010101.XX.ST01.BHZ.sac "), std::string::npos) << log;
    EXPECT_NE(log.find("\tloading 2019010101.XX.ST02.BHZ.sac "), std::string::npos) << log;
}

// A window reads before its start what the scan of its first origins
// needs: from the end of the previous hour's file, up to that file's end;
// where the previous file holds the hour plus 100 s it wins over the
// window's own file, as in the window before, which reads it as its own;
// a station whose previous file is missing or ends too soon starts with its
// own file, the gap logged, not a fault. The data set then starts that much
// before the window.
TEST_F(WindowFiles, BeforeItsStartAWindowReadsTheEndOfThePreviousFiles)
{
    Write_Counting_Hour(cont + "2019010100.XX.ST01.BHZ.sac", "ST01", 0, 0, 3700);
    Write_Counting_Hour(cont + "2019010101.XX.ST01.BHZ.sac", "ST01", 1);
    Write_Counting_Hour(cont + "2019010100.XX.ST02.BHZ.sac", "ST02", 0, 0, 3500);
    Write_Counting_Hour(cont + "2019010101.XX.ST02.BHZ.sac", "ST02", 1);
    Write_Counting_Hour(cont + "2019010101.XX.ST03.BHZ.sac", "ST03", 1);
    // The own file of ST01 holds other values where the previous one runs
    // on, and where it has ended.
    {
        SacRecord r = Counting_Hour("ST01", 1);
        r.samples[0] = -1.0f;
        r.samples[1000] = -2.0f;
        ASSERT_EQ(Write_Sac(cont + "2019010101.XX.ST01.BHZ.sac", r.header, r.samples.data(), 1.0f), 0);
    }
    p.t_load = 3600;
    std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(Julian_Day(2019, 1, 1, 1, 0, 0.0f, 0.0f), &p, 0.0, 20.0);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetTraceCount(), 3);
    EXPECT_EQ(job.Outcome().Status(), Run_Status::completed) << job.Outcome().Reason();
    const char* const order[] = {"ST01", "ST02", "ST03"};  // that of the window's own files
    for (int i = 0; i < 3; ++i) {
        const ZQ_WaveTrace& tr = *data->GetTrace(i);
        const SacHeader& h = *tr.GetSacHeader();
        const std::string station(Sac_Text(h.kstnm));
        SCOPED_TRACE(station);
        EXPECT_EQ(station, order[i]);
        // Sample k is the instant 00:59:40 + k / 10 s; ST02 and ST03 have
        // nothing before 01h.
        ASSERT_EQ(tr.GetSampleCount(), 36200);
        EXPECT_EQ(h.nzhour, 0);
        EXPECT_EQ(h.nzmin, 59);
        EXPECT_EQ(h.nzsec, 40);
        const bool before = station == "ST01";
        for (int k : {0, 199}) EXPECT_EQ(tr.GetData()[k], before ? static_cast<float>(35800 + k) : 0.0f) << k;
        EXPECT_EQ(tr.GetData()[200], 36000.0f);
        EXPECT_EQ(tr.GetData()[1199], 36999.0f);
        EXPECT_EQ(tr.GetData()[1200], before ? -2.0f : 37000.0f);
        EXPECT_EQ(tr.GetData()[36199], 71999.0f);
    }
    job.FlushLog();
    const std::string log = example_run::Read_Text(dir.Path() + "run.log");
    EXPECT_NE(log.find("2019010100.XX.ST02.BHZ.sac"), std::string::npos) << log;
    EXPECT_NE(log.find("none of its samples in the window"), std::string::npos) << log;
}

// Files whose first sample lies between two instants of the window's grid
// (whole tenths of a second from midnight here), a different part of a
// sample for every station and hour: each sample goes to the grid instant
// nearest to it, half a sample to the later one, in every window that reads
// it, as its own file, past the window's end, before its start, or in a
// window that starts between two instants. The counting samples tell which
// sample lies where: the one at tenth m holds m, less one where the file's
// samples went to the later instant.
TEST_F(WindowFiles, EverySampleGoesToTheNearestGridInstantInEveryWindow)
{
    struct Station {
        const char* name;
        float lag[2];  // of the 00h and 01h files, s
    };
    const Station stations[] = {{"ST01", {0.028f, 0.05f}}, {"ST02", {0.072f, 0.028f}}, {"ST03", {0.05f, 0.072f}}};
    for (const Station& st : stations) {
        for (int hour = 0; hour < 2; ++hour) {
            SacRecord r = Counting_Hour(st.name, hour);
            r.header.b = st.lag[hour];
            const std::string name = Format_Text("201901010%d.XX.%s.BHZ.sac", hour, st.name);
            ASSERT_EQ(Write_Sac(cont + name, r.header, r.samples.data(), 1.0f), 0);
        }
    }
    struct Window {
        const char* what;
        int minute;
        float second;       // of the window's start after 00h
        float t_load, past_end, before;
    };
    const Window windows[] = {{"00h, past its end", 0, 0.0f, 3600, 20, 0},
                              {"01h, before its start", 60, 0.0f, 3600, 0, 20},
                              {"between two instants", 59, 50.037f, 60, 0, 0}};
    const int tenths[] = {35950, 35995, 36005, 36050};  // 00:59:55 to 01:00:05
    for (const Window& w : windows) {
        SCOPED_TRACE(w.what);
        p.t_load = w.t_load;
        const double t = Julian_Day(2019, 1, 1, w.minute / 60, w.minute % 60, w.second, 0.0f);
        std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(t, &p, w.past_end, w.before);
        ASSERT_NE(data, nullptr);
        std::int64_t start_us = 0;
        ASSERT_TRUE(Header_Start_Us(data->GetWaveHeader(), &start_us));
        const std::int64_t day_us = start_us - start_us % (86400LL * 1000000);
        ASSERT_EQ((start_us - day_us) % 100000, 0) << "the data start on the grid";
        const long long first = (start_us - day_us) / 100000;
        ASSERT_EQ(data->GetTraceCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const ZQ_WaveTrace& tr = *data->GetTrace(i);
            const Station& st = stations[i];
            SCOPED_TRACE(st.name);
            ASSERT_EQ(Sac_Text(tr.GetSacHeader()->kstnm), st.name);
            for (const int m : tenths) {
                const long long k = m - first;
                ASSERT_TRUE(k >= 0 && k < tr.GetSampleCount()) << m;
                const int later = st.lag[m < 36000 ? 0 : 1] >= 0.05f ? 1 : 0;
                EXPECT_EQ(tr.GetData()[k], static_cast<float>(m - later)) << "tenth " << m;
            }
        }
    }
}

TEST_F(WindowFiles, WindowsOfTheHourLengthStepByTheHour)
{
    // An hour of t_load is the hour, not a little shorter: windows start on
    // the hour and each loads its own file.
    for (int hour = 0; hour < 3; ++hour)
        Write_Counting_Hour(cont + "201901010" + std::to_string(hour) + ".XX.ST01.BHZ.sac", "ST01", hour);
    p.t_load = 3600;
    p.run_flat = 2;
    p.scan_start = {2019, 1, 1, 0};
    p.scan_end = {2019, 1, 1, 3};
    EXPECT_EQ(job.RunTimeWindows({}, 0, &p), 3);
    job.FlushLog();
    const std::string log = example_run::Read_Text(dir.Path() + "run.log");
    for (const char* name : {"2019010100", "2019010101", "2019010102"})
        EXPECT_NE(log.find(std::string("\tloading ") + name + ".XX.ST01.BHZ.sac "), std::string::npos) << name;
    // One window per hour file: none is loaded twice.
    EXPECT_EQ(log.find("\tloading 2019010100"), log.rfind("\tloading 2019010100")) << log;
}

#if QUORVEL_LIBMSEED
// miniSEED files of ST01 and ST02: a window over 00h reads 20 s past its end
// from their 01h files, station by station. The miniSEED reader groups every
// trace it holds by station, so the first station's 01h trace lands among
// the other's traces. Each file's steps still take its own: a sample that is
// not a number is filled (with the line between its neighbours: the count
// itself), and a file at a rate the band-pass cannot be designed for is left
// out, the other station's traces whole.
TEST_F(WindowFiles, EachFilesStepsTakeItsOwnTracesWhereverItsReaderPutsThem)
{
    struct Case {
        const char* what;
        const char* station;  // whose 01h file is odd
        bool slow;            // at 2 samples per second, else with a NaN at 01:00:00.5
    };
    const Case cases[] = {
        {"a NaN in ST01's 01h file", "ST01", false},
        {"a NaN in ST02's 01h file", "ST02", false},
        {"ST01's 01h file below the band-pass", "ST01", true},
        {"ST02's 01h file below the band-pass", "ST02", true},
    };
    constexpr double kFirst_Hour = 1546300800.0;  // 2019-01-01 00:00, s since 1970
    p.run_flat = 3;
    p.filt_flag = 1;
    p.filter_fl = 0.5f;
    p.filter_fh = 2.0f;
    p.t_load = 3600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(cont);
        std::filesystem::create_directory(cont);
        for (const char* station : {"ST01", "ST02"}) {
            const SacRecord own = Counting_Hour(station, 0);
            Write_Records(cont + "2019010100.XX." + station + ".BHZ.mseed",
                          Pack({"XX", station, "", "BHZ", kFirst_Hour, 10.0, {}, own.samples}, DE_FLOAT32, 1, 512));
            const bool odd = std::string(station) == c.station;
            const int rate = odd && c.slow ? 2 : 10;
            std::vector<float> next;  // a minute of 01h
            for (int k = 0; k < 60 * rate; ++k) next.push_back(static_cast<float>(36000 + k * 10 / rate));
            if (odd && !c.slow) next[5] = std::numeric_limits<float>::quiet_NaN();
            Write_Records(cont + "2019010101.XX." + station + ".BHZ.mseed",
                          Pack({"XX", station, "", "BHZ", kFirst_Hour + 3600.0, static_cast<double>(rate), {}, next},
                               DE_FLOAT32, 1, 512));
        }
        job.OpenLog(dir.Path() + "run.log");
        std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(Julian_Day(2019, 1, 1, 0, 0, 0.0f, 0.0f), &p, 20.0);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->GetTraceCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const ZQ_WaveTrace& tr = *data->GetTrace(i);
            const std::string station(Sac_Text(tr.GetSacHeader()->kstnm));
            SCOPED_TRACE(station);
            const bool left_out = c.slow && station == c.station;
            ASSERT_EQ(tr.GetSampleCount(), left_out ? 36000 : 36200);
            int not_finite = 0;
            for (int k = 0; k < tr.GetSampleCount(); ++k) not_finite += !std::isfinite(tr.GetData()[k]);
            EXPECT_EQ(not_finite, 0);
            for (int k : {0, 35999, 36000, 36004, 36005, 36006, 36199}) {
                if (k < tr.GetSampleCount()) {
                    EXPECT_EQ(tr.GetData()[k], static_cast<float>(k)) << "sample " << k;
                }
            }
        }
        job.FlushLog();
        const std::string log = example_run::Read_Text(dir.Path() + "run.log");
        const std::string odd_file = std::string("2019010101.XX.") + c.station + ".BHZ.mseed not scanned";
        EXPECT_EQ(log.find(odd_file) != std::string::npos, c.slow) << log;
    }
}
#endif

TEST(BundledExample, HourWindowsOfLoadLengthFindEveryPlantedEvent)
{
    Temp_Dir out;
    const std::string inp = example_run::Write_Inp(example_run::Bundled(), out.Path(), "len_fft= 14 t_load= 3600");
    CMatchLoc job;
    ASSERT_EQ(job.Run(inp, nullptr, nullptr), 1);
    const std::vector<double> origins = example_run::Catalogue_Origins(out.Path());
    const example::Options o;
    EXPECT_EQ(example_run::Events_Found(o.events, origins), static_cast<int>(o.events.size()))
        << example_run::Read_Text(out.Path() + "ML_detect.eqt");
    EXPECT_EQ(origins.size(), o.events.size());
}

// Windows of a t_load shorter than the files' period overlap by 100 s: from
// 0, 2450 and 4900 s here, so the event at 2505 s lies in the overlap of
// the first two. Every event is catalogued once, from hour SAC files and
// from day SACS files alike: each window takes only its part of a file and
// scans only its own share of the overlap.
TEST(BundledExample, OverlappingWindowsCatalogueEveryEventOnce)
{
    // The example's two hours as one SACS file per station and day.
    Temp_Dir day;
    const std::string bundled = example_run::Bundled();
    std::filesystem::create_directory(day.Path() + "continuous");
    std::filesystem::create_directory_symlink(bundled + "templates", day.Path() + "templates");
    std::filesystem::create_symlink(bundled + "model.txt", day.Path() + "model.txt");
    const example::Options o;
    for (const example::Station& st : o.stations) {
        std::vector<SacRecord> records;
        for (const char* c : example::kComponents) {
            SacRecord whole;
            for (int hour = 0; hour < o.hours; ++hour) {
                const std::string name = Format_Text("20190101%02d.XX.%s.%s.sac", hour, st.name, c);
                std::optional<SacRecord> r = Read_Sac(bundled + "continuous/" + name);
                ASSERT_TRUE(r) << name;
                if (hour == 0) whole.header = r->header;
                whole.samples.insert(whole.samples.end(), r->samples.begin(), r->samples.end());
            }
            whole.header.npts = static_cast<int>(whole.samples.size());
            whole.header.e = whole.header.b + static_cast<float>(whole.header.npts - 1) * whole.header.delta;
            records.push_back(std::move(whole));
        }
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(Encode_Sacs(records, &bytes));
        Write_File(day.Path() + "continuous/20190101.XX." + st.name + ".sacs", bytes);
    }

    struct Case {
        const char* what;
        std::string data;
        const char* f_naming;
    };
    const Case cases[] = {{"hour SAC files", bundled, "f_naming= YYYYMMDDHH.sta"},
                          {"day SACS files", day.Path(), "f_naming= YYYYMMDD.sta"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir out;
        const std::string inp =
            example_run::Write_Inp(c.data, out.Path(), "len_fft= 14 t_load= 2550", {{"f_naming=", c.f_naming}});
        CMatchLoc job;
        ASSERT_EQ(job.Run(inp, nullptr, nullptr), 1);
        const std::vector<double> origins = example_run::Catalogue_Origins(out.Path());
        EXPECT_EQ(example_run::Events_Found(o.events, origins), static_cast<int>(o.events.size()))
            << example_run::Read_Text(out.Path() + "ML_detect.eqt");
        EXPECT_EQ(origins.size(), o.events.size());
    }
}

// Data a window cannot read end the run as stopped partway, with the reason;
// a window without files is a gap and ends nothing.
TEST_F(WindowFiles, FilesAndFoldersThatCannotBeReadStopTheRunPartway)
{
    p.t_load = 3600;
    const double t = Julian_Day(2019, 1, 1, 0, 0, 0.0f, 0.0f);
    EXPECT_EQ(job.LoadContinuous(t, &p), nullptr);
    EXPECT_EQ(job.Outcome().Status(), Run_Status::completed) << job.Outcome().Reason();

    Write_Counting_Hour(cont + "2019010100.XX.ST01.BHZ.sac", "ST01", 0);
    std::ofstream(cont + "2019010100.XX.ST02.BHZ.sac", std::ios::binary) << "damaged";
    ASSERT_NE(job.LoadContinuous(t, &p), nullptr);
    EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
    EXPECT_NE(job.Outcome().Reason().find("2019010100.XX.ST02.BHZ.sac"), std::string::npos) << job.Outcome().Reason();

    job.Outcome().Reset();
    p.path_cont = dir.Path() + "no such folder/";
    EXPECT_EQ(job.LoadContinuous(t, &p), nullptr);
    EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
    EXPECT_NE(job.Outcome().Reason().find("cannot list folder " + p.path_cont), std::string::npos)
        << job.Outcome().Reason();
    EXPECT_EQ(job.Outcome().Problems(), 1) << "said once, not once per station";
}
