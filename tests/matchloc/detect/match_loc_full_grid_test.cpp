#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "matchloc/output/full_grid_catalogue.h"
#include "matchloc/match_loc.h"
#include "matchloc/loading/window_pieces.h"
#include "tests/matchloc/catalogue_example.h"
#include "tests/matchloc/scan/full_grid_synthetic.h"
#include "tests/support/temp_dir.h"
#include "wavedata/align_start_time.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/trace_time.h"

namespace {

using namespace full_grid_test;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

SacHeader Header(const char* network, const char* station, float delta, int npts, float b)
{
    SacHeader h;
    Init_SacHeader(&h, delta, npts, b);
    Put_Sac_Field(h.knetwk, network);
    Put_Sac_Field(h.kstnm, station);
    Put_Sac_Field(h.kcmpnm, "BHZ");
    return h;
}

// Origins of the catalogue lines in `text`, s after 13:00.
std::vector<double> Origins_After_13h(const std::string& text)
{
    std::vector<double> origins;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int y, mo, d, h, mi;
        double sec;
        if (std::sscanf(line.c_str(), "%d %d %d %d %d %lf", &y, &mo, &d, &h, &mi, &sec) == 6)
            origins.push_back((h - 13) * 3600.0 + mi * 60.0 + sec);
    }
    return origins;
}

// One template (the six stations, P windows, event at 30 N 102 E, 6 km, M 1.5)
// and one continuous hour slice holding that event moved by an offset.
struct Job_Data {
    Template_Array templates;
    std::unique_ptr<ZQ_WaveData> cont;
    MatchLocParams params;

    Job_Data(const Temp_Dir& dir, const Planted& event, const char* template_network = "XX",
             int S = static_cast<int>(std::size(kStations)))
    {
        auto templ = std::make_unique<ZQ_WaveDataSAC_Ex>();
        templ->file_name = "templ_a";
        const int tn = 1500;  // 15 s from the origin
        for (int k = 0; k < S; ++k) {
            const std::string name = "S0" + std::to_string(k);
            CStationObj* st = templ->AddStation(std::make_unique<CStationObj>(template_network, name));
            auto tr = std::make_unique<ZQ_WaveTrace>(tn);
            const double pick = Linear_Time(kStations[k], 0, 0, 0);
            for (int i = 0; i < tn; ++i) tr->GetData()[i] = static_cast<float>(Wave(k, i * kDelta - pick));
            SacHeader h = Header(template_network, name.c_str(), static_cast<float>(kDelta), tn, 0.0f);
            const Station& s = kStations[k];
            const double epi = std::hypot(s.x, s.y), hypo = std::hypot(epi, kDepth);
            h.t1 = static_cast<float>(pick);
            h.t6 = static_cast<float>(epi / (kVp * hypo));
            h.t7 = static_cast<float>(kDepth / (kVp * hypo));
            h.az = static_cast<float>(std::atan2(s.x, s.y) * 180.0 / std::numbers::pi);
            h.dist = static_cast<float>(epi);
            h.evla = 30.0f;
            h.evlo = 102.0f;
            h.evdp = static_cast<float>(kDepth);
            h.user0 = 1.5f;
            Put_Sac_Field(h.kuser0, "mag");
            h.user9 = 0.0f;
            for (int i = 0; i < tn; ++i) h.user9 = std::max(h.user9, std::fabs(tr->GetData()[i]));
            tr->SetSacHeader(&h);
            tr->GetTraceHeader().SAMPLE_INTERVAL = kDelta;
            tr->UpdateStats(false);
            tr->SetStation(st);
            templ->AddTrace(std::move(tr));
        }
        templates.push_back(std::move(templ));

        cont = std::make_unique<ZQ_WaveData>();
        cont->file_name = "2019_01_05_13";
        cont->GetWaveHeader().ACQUISITION_DATE = "2019/01/05";
        cont->GetWaveHeader().ACQUISITION_TIME = "13:00:00";
        const int n = 9000;
        Lcg noise{9};
        for (int k = 0; k < S; ++k) {
            auto tr = std::make_unique<ZQ_WaveTrace>(n);
            const double arrival = event.origin + Linear_Time(kStations[k], event.dx, event.dy, event.dz);
            for (int i = 0; i < n; ++i)
                tr->GetData()[i] = static_cast<float>(0.05 * noise.Next() + event.amplitude * Wave(k, i * kDelta - arrival));
            const std::string name = "S0" + std::to_string(k);
            SacHeader h = Header("XX", name.c_str(), static_cast<float>(kDelta), n, 0.0f);
            tr->SetSacHeader(&h);
            tr->GetTraceHeader().SAMPLE_INTERVAL = kDelta;
            cont->AddTrace(std::move(tr));
        }

        params.path_out = dir.Path() + "";
        params.phase = 1;
        params.t_before = static_cast<float>(kBefore);
        params.t_after = static_cast<float>(kAfter);
        params.R_H = 2.0f;
        params.R_V = 2.0f;
        params.Grid_num_H = 4;
        params.Grid_num_V = 4;
        params.CCmi_3sta = 0.5f;
        params.SNRmi = 4.0f;
        params.out_flat = 3;
        params.time_zone = 8.0f;
    }
};

TEST(Full_Grid_Job, CatalogueLineLayout)
{
    Catalogue_Entry e = Example_Entry();
    e.wave_c = "cont";
    e.wave_t = "te\"mpl";
    std::string line, error;
    ASSERT_TRUE(Full_Grid_Catalogue_Line(e, &line, &error)) << error;
    EXPECT_EQ(line,
              "2019 01 05 13 07 42.57 030.1234 0102.5678 010.50 1.23 0.4560 12.3 9.9 7 2.50 1.2345 -0.5000 0.0000 "
              "\"cont\" \"te_mpl\" \n");
    e.has_magnitude = false;
    ASSERT_TRUE(Full_Grid_Catalogue_Line(e, &line, &error));
    EXPECT_NE(line.find(" -12345.00 0.4560 "), std::string::npos) << line;
    e.snr1 = INFINITY;
    EXPECT_FALSE(Full_Grid_Catalogue_Line(e, &line, &error));
    EXPECT_TRUE(line.empty());
}

TEST(Full_Grid_Job, PlantedEventWrittenAtItsOriginAndOffset)
{
    Temp_Dir dir;
    const Planted p{40.0, 1.0, -0.5, 0.5, 2.0};
    Job_Data d(dir, p);
    d.params.out_flat = 6;  // every file the scan can write
    CMatchLoc job;
    ASSERT_EQ(job.OpenLog(dir.Path() + "ML.log"), 1);
    EXPECT_EQ(job.ScanWindowFullGrid(d.cont.get(), d.templates, 1, &d.params), 6);

    const std::string eqt = Read(dir.Path() + "ML_detect.eqt");
    const std::string header = Catalogue_Header(8.0f);
    ASSERT_EQ(eqt.compare(0, header.size(), header), 0) << eqt;
    const std::string line = eqt.substr(header.size());
    EXPECT_EQ(line.rfind("2019 01 05 13 00 40.00 ", 0), 0u) << line;
    const std::string tail = " \"2019_01_05_13\" \"templ_a\" \n";  // with the blank before the line end
    ASSERT_GT(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    // Columns: ... m CC SNR1 SNR2 n Mtempl dX dY dZ: offsets within half a step.
    std::istringstream cols(line);
    std::vector<std::string> c;
    for (std::string w; cols >> w;) c.push_back(w);
    ASSERT_EQ(c.size(), 20u);
    EXPECT_EQ(c[13], "6");
    EXPECT_EQ(c[14], "1.50");
    EXPECT_NEAR(std::stod(c[9]), 1.5 + std::log10(2.0), 0.05);  // magnitude
    EXPECT_NEAR(std::stod(c[15]), p.dx, 0.25);
    EXPECT_NEAR(std::stod(c[16]), p.dy, 0.25);
    EXPECT_NEAR(std::stod(c[17]), p.dz, 0.25);
    EXPECT_NEAR(std::stod(c[6]), 30.0 + p.dy * 0.008998237, 0.25 * 0.009);  // latitude

    const std::string log = Read(dir.Path() + "ML.log");
    EXPECT_NE(log.find("\nStart scanning 2019_01_05_13: (0 9000) with templ_a "), std::string::npos) << log;
    EXPECT_NE(log.find(" Final event detected at 40.00s, m="), std::string::npos) << log;
    EXPECT_NE(log.find(" template: 1 / 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" 1(1 sacs) etected events saved in " + dir.Path() + "ML_detect.eqt\n"), std::string::npos)
        << log;
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir.Path())) files.push_back(f.path().filename().string());
    std::sort(files.begin(), files.end());
    // Mean correlation, stack of the detection and its event waveforms.
    const std::vector<std::string> expected = {"2019_01_05_13.sacs", "2019_01_05_13_00_40000_CC_t0000.sacs",
                                               "2019_01_05_13_00_40000_m180_CC099.sacs", "ML.log", "ML_detect.eqt"};
    EXPECT_EQ(files, expected);
}

TEST(Full_Grid_Job, RenamedNetworkDecidesThePairing)
{
    for (const char* templ_net : {"XX", "YY"}) {
        Temp_Dir dir;
        Job_Data d(dir, {30.0, 0.0, 0.0, 0.0, 1.0}, templ_net);
        d.params.renam_net = "YY";
        CMatchLoc job;
        job.OpenLog(dir.Path() + "ML.log");
        const int pairs = job.ScanWindowFullGrid(d.cont.get(), d.templates, 1, &d.params);
        EXPECT_EQ(std::string(d.cont->GetTrace(3)->GetSacHeader()->knetwk), "YY");
        const std::string log = Read(dir.Path() + "ML.log");
        if (std::string(templ_net) == "XX") {
            EXPECT_EQ(pairs, 0);
            EXPECT_NE(log.find("Numbers of common stations traces are less than 2\n"), std::string::npos) << log;
            EXPECT_FALSE(std::ifstream(dir.Path() + "ML_detect.eqt").good());
        } else {
            EXPECT_EQ(pairs, 6);
            EXPECT_NE(Read(dir.Path() + "ML_detect.eqt").find(" 00 30.00 "), std::string::npos);
        }
    }
}

TEST(Full_Grid_Job, AChannelStartingLaterIsStackedAtItsOwnTimes)
{
    // Two stations; the second one's record begins 60 s after the first's,
    // later than the 30 s it holds, so aligning the data set's start leaves
    // its start in b. The window scan (its channels joined on one axis, as a
    // window's are) and the full-grid scan put the event at one origin; a
    // scan that took the late record from the data set's start would stack
    // its correlations 60 s early and find nothing.
    const Planted event{70.0, 0.0, 0.0, 0.0, 1.0};
    const int late = 6000;  // samples
    std::vector<double> origins[2];
    for (int full_grid = 0; full_grid < 2; ++full_grid) {
        SCOPED_TRACE(full_grid ? "full grid" : "window");
        Temp_Dir dir;
        Job_Data d(dir, event, "XX", 2);
        d.params.CCmi_2sta = 0.7f;
        d.params.R_H = d.params.R_V = 0.0f;  // two stations cannot tell offset from origin time
        ZQ_WaveData& cont = *d.cont;
        std::int64_t base = 0;
        ASSERT_TRUE(Header_Start_Us(cont.GetWaveHeader(), &base));
        cont.GetTrace(1)->DropLeading(late);
        for (int i = 0; i < 2; ++i) {
            cont.GetTrace(i)->GetTraceHeader().channel = "BHZ";
            Set_Trace_Start_Us(cont.GetTrace(i), base + (i == 1 ? late * 10000LL : 0));
        }
        Align_StartTime(&cont, 0.0f, 0, -1.0);
        ASSERT_FLOAT_EQ(cont.GetTrace(1)->GetSacHeader()->b, 60.0f);
        CMatchLoc job;
        ASSERT_EQ(job.OpenLog(dir.Path() + "ML.log"), 1);
        if (full_grid) {
            EXPECT_EQ(job.ScanWindowFullGrid(&cont, d.templates, 1, &d.params), 2);
        } else {
            const double t0 = Ms_To_JD(base / 1000);
            ASSERT_TRUE(Join_Window_Pieces(cont, t0, t0 + 90.0 / 86400.0));
            EXPECT_EQ(job.ScanWindow(&cont, d.templates, 1, &d.params), 2);
        }
        origins[full_grid] = Origins_After_13h(Read(dir.Path() + "ML_detect.eqt"));
    }
    ASSERT_EQ(origins[0].size(), 1u);
    EXPECT_NEAR(origins[0][0], event.origin, kDelta);
    ASSERT_EQ(origins[1].size(), 1u);
    EXPECT_NEAR(origins[1][0], origins[0][0], kDelta * 1.01);
}

TEST(Full_Grid_Job, TracesSpreadFarBeyondTheirSamplesAreNotScanned)
{
    // A record that claims to start a day later would need a day of padding.
    Temp_Dir dir;
    Job_Data d(dir, {30.0, 0.0, 0.0, 0.0, 1.0});
    d.cont->GetTrace(2)->GetTraceHeader().DELAY = 86400.0;
    CMatchLoc job;
    ASSERT_EQ(job.OpenLog(dir.Path() + "ML.log"), 1);
    EXPECT_EQ(job.ScanWindowFullGrid(d.cont.get(), d.templates, 1, &d.params), 0);
    EXPECT_NE(Read(dir.Path() + "ML.log").find(" Full-grid scan of 2019_01_05_13: its traces spread over 8649000 "
                                               "samples, more than twice the 54000 they hold\n"),
              std::string::npos)
        << Read(dir.Path() + "ML.log");
    EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
    EXPECT_EQ(d.cont->GetTrace(2)->GetSampleCount(), 9000);
}

TEST(Full_Grid_Job, RefusedGridIsLogged)
{
    Temp_Dir dir;
    Job_Data d(dir, {30.0, 0.0, 0.0, 0.0, 1.0});
    d.params.Grid_num_V = 0;
    CMatchLoc job;
    job.OpenLog(dir.Path() + "ML.log");
    EXPECT_EQ(job.ScanWindowFullGrid(d.cont.get(), d.templates, 1, &d.params), 0);
    EXPECT_NE(Read(dir.Path() + "ML.log").find(" Full-grid scan of 2019_01_05_13 not run: grid count below 1\n"),
              std::string::npos);
    EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
}

TEST(Full_Grid_Job, LinesTheCatalogueCannotTakeAreKeptInTheLog)
{
    Temp_Dir dir;
    Job_Data d(dir, {40.0, 1.0, -0.5, 0.5, 2.0});
    std::filesystem::create_symlink("/dev/full", dir.Path() + "ML_detect.eqt");  // a full disk
    CMatchLoc job;
    ASSERT_EQ(job.OpenLog(dir.Path() + "ML.log"), 1);
    EXPECT_EQ(job.ScanWindowFullGrid(d.cont.get(), d.templates, 1, &d.params), 0);
    job.FlushLog();
    const std::string log = Read(dir.Path() + "ML.log");
    EXPECT_NE(log.find("No space left on device; these detections are not in the catalogue:\n2019 01 05 13 00 40.00 "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("etected events saved in"), std::string::npos) << log;
    EXPECT_EQ(job.Outcome().Status(), Run_Status::output_lost);
}

}  // namespace
