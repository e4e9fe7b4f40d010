// Numbered continuous files and the single-file scan, end to end: a
// parameter file, a template and SACS files written here, the full-grid scan
// reached through the run modes, and the catalogue it leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "matchloc/match_loc.h"
#include "signal/date_time.h"
#include "tests/matchloc/scan/full_grid_synthetic.h"
#include "tests/support/temp_dir.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sacs_codec.h"

namespace {

using namespace full_grid_test;

constexpr double kLat = 30.0, kLon = 102.0;  // template hypocentre
constexpr double kKmPerDegree = 111.195;
constexpr int kFileSamples = 9000;  // 90 s per continuous file
// The event sits in the second of three files; each file starts on the hour.
constexpr int kEventFile = 2;
const Planted kEvent{40.37, 1.0, -0.5, 0.5, 2.0};

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

SacHeader Header(const std::string& station, int npts, int year, int month, int day, int hour)
{
    SacHeader h;
    Init_SacHeader(&h, static_cast<float>(kDelta), npts, 0.0f);
    h.nzyear = year;
    h.nzjday = Day_Of_Year(year, month, day);
    h.nzhour = hour;
    h.nzmin = h.nzsec = h.nzmsec = 0;
    Put_Sac_Field(h.knetwk, "XX");
    Put_Sac_Field(h.kstnm, station);
    Put_Sac_Field(h.kcmpnm, "BHZ");
    return h;
}

void Write_Sacs_File(const std::string& path, const std::vector<SacRecord>& records)
{
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(Encode_Sacs(records, &bytes)) << path;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// The template (six stations, 15 s from the origin, P picked) and three
// numbered continuous files, the planted event in the second; a homogeneous
// model, so the job's rays are the straight rays the waveforms follow.
class NumberedRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"templates", "continuous", "out"}) std::filesystem::create_directory(dir.Path() + sub);
        std::ofstream(dir.Path() + "model.txt", std::ios::binary)
            << "Homogeneous crust over the mantle\nnumber of layers=2 format=1\n! top(km) Vp Vs density\n"
            << "0   6.00 3.46 2.70\n60  8.00 4.60 3.30\n";

        const int S = static_cast<int>(std::size(kStations));
        std::vector<SacRecord> templ;
        for (int k = 0; k < S; ++k) {
            SacRecord r;
            const int n = 1500;
            r.header = Header("S0" + std::to_string(k), n, 2018, 12, 1, 0);
            SacHeader& h = r.header;
            h.o = 0.0f;
            h.evla = static_cast<float>(kLat);
            h.evlo = static_cast<float>(kLon);
            h.evdp = static_cast<float>(kDepth);
            h.user0 = 1.5f;
            Put_Sac_Field(h.kuser0, "mag");
            // Station east x, north y km of the epicentre.
            h.stla = static_cast<float>(kLat + kStations[k].y / kKmPerDegree);
            h.stlo = static_cast<float>(kLon + kStations[k].x / (kKmPerDegree * std::cos(kLat * std::numbers::pi / 180.0)));
            const double pick = Linear_Time(kStations[k], 0, 0, 0);
            h.t1 = static_cast<float>(pick);
            for (int i = 0; i < n; ++i) r.samples.push_back(static_cast<float>(Wave(k, i * kDelta - pick)));
            templ.push_back(std::move(r));
        }
        Write_Sacs_File(dir.Path() + "templates/templ_a.sacs", templ);

        for (int f = 1; f <= 3; ++f) {
            std::vector<SacRecord> cont;
            Lcg noise{static_cast<unsigned>(9 + f)};
            const double amplitude = f == kEventFile ? kEvent.amplitude : 0.0;
            for (int k = 0; k < S; ++k) {
                SacRecord r;
                r.header = Header("S0" + std::to_string(k), kFileSamples, 2019, 1, 5, 11 + f);
                const double arrival = kEvent.origin + Linear_Time(kStations[k], kEvent.dx, kEvent.dy, kEvent.dz);
                for (int i = 0; i < kFileSamples; ++i)
                    r.samples.push_back(static_cast<float>(0.05 * noise.Next() + amplitude * Wave(k, i * kDelta - arrival)));
                cont.push_back(std::move(r));
            }
            Write_Sacs_File(dir.Path() + "continuous/f" + std::to_string(f) + ".sacs", cont);
        }

        const std::string d = dir.Path();
        std::ofstream inp(Inp(), std::ios::binary);
        inp << "# numbered files\n"
            << "path_templ= " << d << "templates/\n"
            << "path_cont= " << d << "continuous/\n"
            << "path_out= " << d << "out/\n"
            << "1D_velmod= " << d << "model.txt\n"
            << "f_naming= event.nt\n"
               "scan_start= 0000 00 00 00\n"
               "scan_end= 0000 00 00 03\n"
               "num_templ= 5\n"
               "chn_flag= 7\n"
               "phase= 1\n"
               "sampl_rate= 100\n"
               "filter_fl= 1.0\n"
               "filter_fh= 20.0\n"
               "filt_flag= 0\n"
               "len_fft= 14\n"
               "t_before= 0.5\n"
               "t_after= 2.0\n"
               "t_mask= 3.0\n"
               "CCmi= 0.5 0.6 0.8, remove_mean=0\n"
               "SNRmi= 4\n"
               "Search R_H= 2.0\n"
               "Grid_num_H= 4\n"
               "Search R_V= 2.0\n"
               "Grid_num_V= 4\n"
               "run_flat= 3\n"
               "out_flat= 3, sac_b=5, sac_len=20, m>=9.0, C>=0.99\n"
               "time_zone= 0.00\n"
               "tz_seed_fn= 0.00\n"
               "Mmi=0.0, Mmx=8.0, Hmi=0.0, Hmx=30.0, Rmx=150.0\n";
    }

    std::string Inp() const { return dir.Path() + "MatchLoc.inp"; }
    std::string Out() const { return dir.Path() + "out/"; }

    // The catalogue's detection lines (header lines start with '!' or 'y').
    std::vector<std::string> Detections() const
    {
        std::ifstream cat(Out() + "ML_detect.eqt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(cat, line);)
            if (!line.empty() && line[0] != '!' && line[0] != 'y') lines.push_back(line);
        return lines;
    }

    // One catalogue line: the planted origin within one sample (plus the
    // line's rounding to 0.01 s), the offset within half a grid step and of
    // the planted sign, the continuous file and the template named.
    static void Expect_Planted_Event(const std::string& line, const std::string& file)
    {
        std::istringstream cols(line);
        std::vector<std::string> c;
        for (std::string w; cols >> w;) c.push_back(w);
        ASSERT_EQ(c.size(), 20u) << line;
        const double origin = Julian_Day(std::stoi(c[0]), std::stoi(c[1]), std::stoi(c[2]), std::stoi(c[3]),
                                         std::stoi(c[4]), std::stof(c[5]), 0.0f);
        const double start = Julian_Day(2019, 1, 5, 11 + kEventFile, 0, 0.0f, 0.0f);
        EXPECT_NEAR((origin - start) * 86400.0, kEvent.origin, kDelta + 0.005) << line;
        const double planted[] = {kEvent.dx, kEvent.dy, kEvent.dz};
        for (int i = 0; i < 3; ++i) {
            const double got = std::stod(c[static_cast<std::size_t>(15 + i)]);
            EXPECT_GT(got * planted[i], 0.0) << "offset " << i << " has the wrong sign: " << line;
            EXPECT_NEAR(got, planted[i], 0.25) << line;
        }
        EXPECT_EQ(c[18], "\"" + file + "\"") << line;
        EXPECT_NE(c[19].find("templ_a"), std::string::npos) << line;
    }

    // The scan's own line, before the catalogue spreads the offset over its
    // grid cell: the origin and node of kEvent exactly, once.
    static void Expect_Exact_Node(const std::string& log)
    {
        const std::string node = " Final event detected: 2019/01/05 13:00:40.370(UTC), m=";
        const std::size_t at = log.find(node);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(node, at + 1), std::string::npos) << log;
        EXPECT_EQ(log.substr(log.find(", dX=", at), 31), ", dX=1.00, dY=-0.50, dZ=0.50, n") << log;
    }

    Temp_Dir dir;
};

TEST_F(NumberedRun, RunOverNumberedFilesCataloguesThePlantedEventOnce)
{
    CMatchLoc job;
    ASSERT_EQ(job.Run(Inp(), "0000 00 00 00", "0000 00 00 03"), 1);
    const std::string log = Read(Out() + "ML_0000000000_0000000003.log");
    EXPECT_EQ(log.find("faile to load"), std::string::npos) << log;
    EXPECT_EQ(log.find("Run stopped"), std::string::npos) << log;
    for (const char* name : {"f1.sacs", "f2.sacs", "f3.sacs"})
        EXPECT_NE(log.find(std::string("  loading ") + name + " OK\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Start scanning f3.sacs: (0 9000) with templ_a"), std::string::npos) << log;
    Expect_Exact_Node(log);

    const std::vector<std::string> lines = Detections();
    ASSERT_EQ(lines.size(), 1u) << Read(Out() + "ML_detect.eqt") << log;
    Expect_Planted_Event(lines[0], "f2.sacs");
}

// A range of one number scans that file alone; here the one with the event.
TEST_F(NumberedRun, RunOverOneNumberScansThatFileAlone)
{
    CMatchLoc job;
    ASSERT_EQ(job.Run(Inp(), "0000 00 00 02", "0000 00 00 02"), 1);
    const std::string log = Read(Out() + "ML_0000000002_0000000002.log");
    EXPECT_EQ(log.find("Run stopped"), std::string::npos) << log;
    EXPECT_NE(log.find("  loading f2.sacs OK\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("f1.sacs"), std::string::npos) << log;
    EXPECT_EQ(log.find("f3.sacs"), std::string::npos) << log;
    Expect_Exact_Node(log);

    const std::vector<std::string> lines = Detections();
    ASSERT_EQ(lines.size(), 1u) << Read(Out() + "ML_detect.eqt") << log;
    Expect_Planted_Event(lines[0], "f2.sacs");
}

TEST_F(NumberedRun, TemplateOnOneFileCataloguesThePlantedEventAndLogsBesideIt)
{
    CMatchLoc job;
    MatchLocParams p;
    std::string error;
    ASSERT_EQ(job.ReadMatchLocInp(Inp(), &p, &error), 1) << error;
    const std::string target = dir.Path() + "continuous/f" + std::to_string(kEventFile) + ".sacs";
    ASSERT_EQ(job.RunTemplateOnFile(target, dir.Path() + "templates/templ_a.sacs", &p), 1);
    job.CloseLog();

    const std::string log = Read(Out() + "ML.log");
    EXPECT_EQ(log.find("faile to load"), std::string::npos) << log;
    char at[64];
    std::snprintf(at, sizeof at, " Final event detected at %.2fs, m=", kEvent.origin);
    EXPECT_NE(log.find(at), std::string::npos) << log;
    EXPECT_NE(log.find(" etected events saved in " + Out() + "ML_detect.eqt\n"), std::string::npos) << log;
    Expect_Exact_Node(log);

    const std::vector<std::string> lines = Detections();
    ASSERT_EQ(lines.size(), 1u) << Read(Out() + "ML_detect.eqt") << log;
    Expect_Planted_Event(lines[0], "f2.sacs");

    // A file with only noise adds nothing.
    job.RunTemplateOnFile(dir.Path() + "continuous/f1.sacs", dir.Path() + "templates/templ_a.sacs", &p);
    job.CloseLog();
    EXPECT_EQ(Detections().size(), 1u) << Read(Out() + "ML.log");
}

// A file whose channels none of the template's meet scans nothing: the
// single-file scan says so, naming channels of both, and writes no line.
TEST_F(NumberedRun, TemplateOnAFileOfOtherChannelsScansNothingAndSaysSo)
{
    std::vector<SacRecord> records;
    const std::string f1 = Read(dir.Path() + "continuous/f1.sacs");
    ASSERT_EQ(Decode_Sacs(reinterpret_cast<const unsigned char*>(f1.data()), f1.size(), "f1", &records, nullptr),
              Sacs_Fault::none);
    for (SacRecord& r : records) Put_Sac_Field(r.header.kcmpnm, "HHZ");
    const std::string target = dir.Path() + "hh.sacs";
    Write_Sacs_File(target, records);

    CMatchLoc job;
    MatchLocParams p;
    std::string error;
    ASSERT_EQ(job.ReadMatchLocInp(Inp(), &p, &error), 1) << error;
    EXPECT_EQ(job.RunTemplateOnFile(target, dir.Path() + "templates/templ_a.sacs", &p), 0);
    job.CloseLog();
    EXPECT_EQ(job.Outcome().Status(), Run_Status::not_started);
    EXPECT_EQ(job.Outcome().Reason(), "no template channel pairs with the data in " + target +
                                          ": template channels XX.S00.BHZ, XX.S01.BHZ, XX.S02.BHZ and 3 more; data "
                                          "channels XX.S00.HHZ, XX.S01.HHZ, XX.S02.HHZ and 3 more");
    const std::string log = Read(Out() + "ML.log");
    EXPECT_NE(log.find(": no template channel pairs with its traces, nothing scanned\n"), std::string::npos) << log;
    EXPECT_TRUE(Detections().empty());
}

// A file whose scan stacks no origin scanned nothing, whatever left it
// without one: the single-file scan says why, naming the channels that
// tell it (the data's of the template's stations first), and writes no line.
TEST_F(NumberedRun, TemplateOnAFileThatStacksNothingSaysWhy)
{
    std::vector<SacRecord> plain;
    const std::string f1 = Read(dir.Path() + "continuous/f1.sacs");
    ASSERT_EQ(Decode_Sacs(reinterpret_cast<const unsigned char*>(f1.data()), f1.size(), "f1", &plain, nullptr),
              Sacs_Fault::none);
    const std::string target = dir.Path() + "target.sacs", data = "the data in " + target;
    const struct {
        const char* what;
        void (*change)(std::vector<SacRecord>&);
        std::string reason;  // of the run's line; none when scanned
        const char* log_line;
    } cases[] = {
        {"the plain file", [](std::vector<SacRecord>&) {}, "", "Start scanning"},
        {"stations the template lacks, named before its own of other channels and a location",
         [](std::vector<SacRecord>& records) {
             const std::size_t own = records.size();
             for (std::size_t k = 0; k < own; ++k) {
                 SacRecord other = records[k];
                 Put_Sac_Field(other.header.kstnm, "AA" + std::to_string(k));
                 records.push_back(other);
                 Put_Sac_Field(records[k].header.kcmpnm, "HHZ");
                 Put_Sac_Field(records[k].header.khole, "00");
             }
         },
         "no template channel pairs with " + data +
             ": template channels XX.S00.BHZ, XX.S01.BHZ, XX.S02.BHZ and 3 more; data channels XX.S00.00.HHZ, "
             "XX.S01.00.HHZ, XX.S02.00.HHZ and 9 more",
         ": no template channel pairs with its traces, nothing scanned\n"},
        {"no recorded sample",
         [](std::vector<SacRecord>& records) {
             for (SacRecord& r : records) r.samples.assign(r.samples.size(), std::numeric_limits<float>::quiet_NaN());
         },
         "no channel paired with " + data +
             " has a recorded sample in the time scanned: paired channels XX.S00.BHZ, XX.S01.BHZ, XX.S02.BHZ and "
             "3 more",
         ": no paired channel has a recorded sample, nothing scanned\n"},
        {"one channel", [](std::vector<SacRecord>& records) { records.resize(1); },
         "no template pairs with 2 channels or more of " + data + ": paired channels XX.S00.BHZ",
         "Numbers of common stations traces are less than 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SacRecord> records = plain;
        c.change(records);
        Write_Sacs_File(target, records);
        std::filesystem::remove(Out() + "ML.log");

        CMatchLoc job;
        MatchLocParams p;
        std::string error;
        ASSERT_EQ(job.ReadMatchLocInp(Inp(), &p, &error), 1) << error;
        const int scanned = job.RunTemplateOnFile(target, dir.Path() + "templates/templ_a.sacs", &p);
        job.CloseLog();
        const std::string log = Read(Out() + "ML.log");
        EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
        EXPECT_EQ(scanned, c.reason.empty() ? 1 : 0);
        EXPECT_EQ(job.Outcome().Status(), c.reason.empty() ? Run_Status::completed : Run_Status::not_started);
        EXPECT_EQ(job.Outcome().Reason(), c.reason);
        EXPECT_TRUE(Detections().empty());
    }
}

// A record of a numbered SACS file that begins 12.35 s after the others,
// with its own reference time there (b 0), lies at its own time in the
// full-grid scan of the numbered files and of one file alike: the planted
// event once, at its origin and node, on the very line the same record
// gives with the file's reference time and b 12.35 s.
TEST_F(NumberedRun, ARecordBeginningLateWithItsOwnReferenceTimeIsScannedAtItsTime)
{
    const std::string f2 = dir.Path() + "continuous/f" + std::to_string(kEventFile) + ".sacs";
    std::vector<SacRecord> records;
    {
        const std::string bytes = Read(f2);
        ASSERT_EQ(Decode_Sacs(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), f2, &records,
                              nullptr),
                  Sacs_Fault::none);
        SacRecord& late = records[2];
        const int skipped = 1235;  // 12.35 s
        late.samples.erase(late.samples.begin(), late.samples.begin() + skipped);
        late.header.npts = static_cast<int>(late.samples.size());
        late.header.e = static_cast<float>((late.header.npts - 1) * kDelta);
    }
    std::string lines[2][2];  // [own reference][numbered run, one file]
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own reference time" : "b 12.35 s");
        SacHeader& h = records[2].header;
        h.nzsec = own ? 12 : 0;
        h.nzmsec = own ? 350 : 0;
        h.b = own ? 0.0f : 12.35f;
        h.e = static_cast<float>(h.b + (h.npts - 1) * kDelta);
        Write_Sacs_File(f2, records);
        std::filesystem::remove_all(Out());
        std::filesystem::create_directory(Out());
        {
            CMatchLoc job;
            ASSERT_EQ(job.Run(Inp(), "0000 00 00 02", "0000 00 00 02"), 1);
            const std::string log = Read(Out() + "ML_0000000002_0000000002.log");
            Expect_Exact_Node(log);
            const std::vector<std::string> found = Detections();
            ASSERT_EQ(found.size(), 1u) << Read(Out() + "ML_detect.eqt") << log;
            Expect_Planted_Event(found[0], "f2.sacs");
            lines[own][0] = found[0];
        }
        std::filesystem::remove(Out() + "ML_detect.eqt");
        std::filesystem::remove(Out() + "ML.log");
        CMatchLoc job;
        MatchLocParams p;
        std::string error;
        ASSERT_EQ(job.ReadMatchLocInp(Inp(), &p, &error), 1) << error;
        ASSERT_EQ(job.RunTemplateOnFile(f2, dir.Path() + "templates/templ_a.sacs", &p), 1);
        job.CloseLog();
        const std::string log = Read(Out() + "ML.log");
        Expect_Exact_Node(log);
        const std::vector<std::string> found = Detections();
        ASSERT_EQ(found.size(), 1u) << Read(Out() + "ML_detect.eqt") << log;
        Expect_Planted_Event(found[0], "f2.sacs");
        lines[own][1] = found[0];
    }
    EXPECT_EQ(lines[1][0], lines[0][0]) << "numbered files";
    EXPECT_EQ(lines[1][1], lines[0][1]) << "one file";
}

}  // namespace

// NaN samples in a numbered file are missing data, not the end of its
// events; a file that cannot be read ends the run as stopped partway.
TEST_F(NumberedRun, NaNSamplesAreFilledAndADamagedFileStopsTheRun)
{
    {
        std::fstream f2(dir.Path() + "continuous/f2.sacs", std::ios::in | std::ios::out | std::ios::binary);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        f2.seekp(4 + 632);  // the first samples of the first trace
        for (int i = 0; i < 10; ++i) f2.write(reinterpret_cast<const char*>(&nan), sizeof nan);
        std::ofstream(dir.Path() + "continuous/f3.sacs", std::ios::binary | std::ios::trunc) << "damaged";
    }
    CMatchLoc job;
    ASSERT_EQ(job.Run(Inp(), "0000 00 00 00", "0000 00 00 03"), 1);
    const std::string log = Read(Out() + "ML_0000000000_0000000003.log");
    EXPECT_NE(log.find("\tf2.sacs: 10 samples not finite, taken as missing\n"), std::string::npos) << log;
    const std::vector<std::string> lines = Detections();
    ASSERT_EQ(lines.size(), 1u) << log;
    Expect_Planted_Event(lines[0], "f2.sacs");
    EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
    EXPECT_NE(job.Outcome().Reason().find("f3.sacs"), std::string::npos) << job.Outcome().Reason();
}
