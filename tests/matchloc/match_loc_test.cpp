// The job object: run log, template loading and preparation, continuous
// loading and channel pairing, on a synthetic data set made here.
#include "matchloc/match_loc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "earth/layered_tt.h"
#include "matchloc/loading/window_pieces.h"
#include "tests/matchloc/match_loc_test_support.h"
#include "tests/support/temp_dir.h"
#include "wavedata/sac_field_table.h"

namespace {

std::string Read_Text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Great-circle distance on the sphere of radius 6367.445 km by the
// haversine formula: an oracle independent of the product's geodesy.
double Haversine_Km(double lat1, double lon1, double lat2, double lon2)
{
    const double r = M_PI / 180.0;
    const double a = std::pow(std::sin((lat2 - lat1) * r / 2), 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
    return 2 * 6367.445 * std::asin(std::sqrt(a));
}

std::vector<Polygon_Vertex> Square() { return {{101, 29}, {103, 29}, {103, 31}, {101, 31}}; }

}  // namespace

TEST(MatchLocLog, MissingFolderStaysSilentAndFlushRetries)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "missing/run.log";
    CMatchLoc job;
    EXPECT_EQ(job.OpenLog(path), 0);
    EXPECT_FALSE(job.IsLogOpen());
    EXPECT_EQ(job.LogPath(), path);
    job.Log("line %d\n", 1);
    job.FlushLog();
    EXPECT_FALSE(job.IsLogOpen());
    EXPECT_FALSE(std::filesystem::exists(path));

    // The folder appears: the next flush opens the kept path for appending.
    std::filesystem::create_directory(dir.Path() + "missing");
    job.FlushLog();
    ASSERT_TRUE(job.IsLogOpen());
    job.Log("after %s\n", "retry");
    job.FlushLog();
    EXPECT_EQ(Read_Text(path), "after retry\n");
}

TEST(MatchLocLog, FlushKeepsLinesAndAppendsAndOpenReplaces)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "run.log";
    {
        CMatchLoc job;
        ASSERT_EQ(job.OpenLog(path), 1);
        job.Log("first %s %d\n", "stage", 1);
        job.FlushLog();
        EXPECT_EQ(Read_Text(path), "first stage 1\n");
        const std::string long_text(5000, 'x');  // longer than any fixed buffer
        job.Log("%s\n", long_text.c_str());
    }
    EXPECT_EQ(Read_Text(path), "first stage 1\n" + std::string(5000, 'x') + "\n");
    CMatchLoc job;
    ASSERT_EQ(job.OpenLog(path), 1);
    job.Log("new\n");
    job.FlushLog();
    EXPECT_EQ(Read_Text(path), "new\n");
}

TEST(MatchLocLog, LinesTheLogCannotTakeGoToStandardError)
{
    // A log on a full disk opens but loses what is written to it.
    Temp_Dir dir;
    const std::string path = dir.Path() + "run.log";
    std::filesystem::create_symlink("/dev/full", path);
    CMatchLoc job;
    ASSERT_EQ(job.OpenLog(path), 1);
    job.Log("echo\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(job.Keep_Lost_Lines(" these are not in the catalogue:\n2019 01 01 00 07 30.00 ...\n"), "standard error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " these are not in the catalogue:\n2019 01 01 00 07 30.00 ...\n");
    EXPECT_EQ(job.Outcome().Status(), Run_Status::output_lost);
    EXPECT_NE(job.Outcome().Reason().find("run log " + path + ": lines not written: No space left on device"),
              std::string::npos)
        << job.Outcome().Reason();

    // Where the log takes them, they are there at once.
    CMatchLoc fine;
    ASSERT_EQ(fine.OpenLog(dir.Path() + "fine.log"), 1);
    EXPECT_EQ(fine.Keep_Lost_Lines("kept\n"), dir.Path() + "fine.log");
    EXPECT_EQ(Read_Text(dir.Path() + "fine.log"), "kept\n");
    EXPECT_EQ(fine.Outcome().Status(), Run_Status::completed);
}

TEST(MatchLocLog, ALogInUseIsLeftToItsJob)
{
    // A second job (another run of the same range) takes the next free name;
    // once the first is closed its name is free again and is replaced.
    Temp_Dir dir;
    const std::string path = dir.Path() + "ML_2019010100_2019010101.log";
    CMatchLoc first, second, third;
    ASSERT_EQ(first.OpenLog(path), 1);
    first.Log("first\n");
    ASSERT_EQ(second.OpenLog(path), 1);
    EXPECT_EQ(second.LogPath(), dir.Path() + "ML_2019010100_2019010101.2.log");
    ASSERT_EQ(third.OpenLog(path), 1);
    EXPECT_EQ(third.LogPath(), dir.Path() + "ML_2019010100_2019010101.3.log");
    second.Log("second\n");
    first.FlushLog();
    second.FlushLog();
    EXPECT_EQ(Read_Text(path), "first\n");
    EXPECT_EQ(Read_Text(second.LogPath()), "second\n");
    first.CloseLog();
    CMatchLoc later;
    ASSERT_EQ(later.OpenLog(path), 1);
    EXPECT_EQ(later.LogPath(), path);
    later.FlushLog();
    EXPECT_EQ(Read_Text(path), "");
}

TEST(PointInPolygon, InsideEdgeOutsideAndTooFewVertices)
{
    struct Case {
        std::vector<Polygon_Vertex> poly;
        double x, y;
        int expected;
    };
    const Case cases[] = {
        {Square(), 102.0, 30.0, 1},   {Square(), 104.0, 30.0, -1},  {Square(), 103.0, 30.0, 0},
        {Square(), 102.0, 29.0, 0},   {Square(), 101.0, 31.0, 0},   {Square(), 100.0, 28.0, -1},
        {Square(), 103.0, 31.5, -1},  {{{101, 29}, {103, 29}}, 150.0, 80.0, 1},
        {{}, 0.0, 0.0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Point_In_Polygon(c.poly, c.x, c.y), c.expected) << c.x << " " << c.y;
}

class TemplateLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.Path() + "templates/";
        std::filesystem::create_directory(folder);
        // Sorted order decides which pass first: a, c, f pass; b0 is broken,
        // b is too deep, d is above Mmx, e outside the polygon; h would pass
        // but comes after the third.
        Write_Template(folder + "a_ok.sacs", {30.0f, 102.0f, 10.0f, 2.0f});
        Write_File(folder + "b0_broken.sacs", {1, 2, 3});
        Write_Template(folder + "b_deep.sacs", {30.0f, 102.0f, 40.0f, 2.0f});
        Write_Template(folder + "c_mag_at_max.sacs", {30.0f, 102.0f, 10.0f, 5.0f});
        Write_Template(folder + "d_mag_above.sacs", {30.0f, 102.0f, 10.0f, 5.01f});
        Write_Template(folder + "e_outside.sacs", {30.0f, 104.0f, 10.0f, 2.0f});
        Write_Template(folder + "f_on_edge.sacs", {30.0f, 103.0f, 12.0f, 2.0f});
        Write_Template(folder + "h_ok.sacs", {30.0f, 102.0f, 10.0f, 2.0f});
        std::filesystem::create_directory(folder + "z_folder.sacs");

        p.path_templ = folder;
        p.num_templ = 3;
        p.sampl_rate = 25;  // the templates are at 50 Hz
        p.Hmi = 0;
        p.Hmx = 30;
        p.Mmi = 0;
        p.Mmx = 5;
        p.Rmx = 150;
        p.phase = 2;
        p.pline = Square();
        p.renam_net = "LONGNETWORK";
        job.Model().SetIASPEI91();
        job.OpenLog(dir.Path() + "run.log");
    }

    Temp_Dir dir;
    std::string folder;
    MatchLocParams p;
    CMatchLoc job;
};

TEST_F(TemplateLoading, SelectsFirstPassingFilesInSortedOrder)
{
    Template_Array templates = job.LoadTemplates(&p);
    job.FlushLog();
    ASSERT_EQ(templates.size(), 3u);
    EXPECT_EQ(p.num_templ, 3);
    EXPECT_EQ(templates[0]->file_name, "a_ok.sacs");
    EXPECT_EQ(templates[1]->file_name, "c_mag_at_max.sacs");
    EXPECT_EQ(templates[2]->file_name, "f_on_edge.sacs");

    const std::string log = Read_Text(dir.Path() + "run.log");
    EXPECT_NE(log.find("\n Load templates from " + folder + "\n"), std::string::npos);
    EXPECT_NE(log.find("  loading a_ok.sacs (0)... !\n"), std::string::npos);
    EXPECT_NE(log.find("  loading b0_broken.sacs (1)... failed !\n"), std::string::npos);
    EXPECT_NE(log.find("  loading f_on_edge.sacs (2)... !\n"), std::string::npos);
    EXPECT_EQ(log.find("h_ok"), std::string::npos);
    EXPECT_NE(log.find("renam_net LONGNETWORK is longer than 7 characters, LONGNET is used"), std::string::npos);
    EXPECT_NE(log.find("number of template: 3\n\n"), std::string::npos);

    // Seven stations, the far one included, cloned once across templates.
    EXPECT_EQ(job.TemplateStations().size(), kTestStations.size());
}

TEST_F(TemplateLoading, PreparedTracesCarryDistancesAndPredictedTimes)
{
    Template_Array templates = job.LoadTemplates(&p);
    ASSERT_FALSE(templates.empty());
    ZQ_WaveDataSAC_Ex& t = *templates[0];
    ASSERT_EQ(t.GetTraceCount(), 18);  // the far station's three traces are gone

    ZQ_LayeredTT tt;
    ASSERT_EQ(tt.SetModel(&job.Model()), 1);
    tt.SetDepths(10.0f, 0.0f);
    bool kept_pick = false;
    for (int k = 0; k < t.GetTraceCount(); ++k) {
        const SacHeader& h = *t.GetTrace(k)->GetSacHeader();
        SCOPED_TRACE(std::string(Sac_Text(h.kstnm)) + std::string(Sac_Text(h.kcmpnm)));
        EXPECT_EQ(Sac_Text(h.knetwk), "LONGNET");
        EXPECT_NEAR(h.delta, 0.04f, 1e-7f);
        EXPECT_NEAR(h.dist, Haversine_Km(h.evla, h.evlo, h.stla, h.stlo), 0.01);
        EXPECT_LT(h.dist, 40.0f);

        double p_time = 0, p_up = 0, p_down = 0, ray_p = 0, s_time = 0, s_up = 0, s_down = 0, ray_s = 0;
        ASSERT_EQ(tt.GetTime(10.0f, 0, h.dist, 1, &p_time, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(tt.GetTime(10.1f, 0, h.dist, 1, &p_down, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(tt.GetTime(9.9f, 0, h.dist, 1, &p_up, nullptr, &ray_p, nullptr), 1);
        ASSERT_EQ(tt.GetTime(10.0f, 0, h.dist, 2, &s_time, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(tt.GetTime(10.1f, 0, h.dist, 2, &s_down, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(tt.GetTime(9.9f, 0, h.dist, 2, &s_up, nullptr, &ray_s, nullptr), 1);
        if (h.t1 == 3.2f) {
            kept_pick = true;
        } else {
            EXPECT_FLOAT_EQ(h.t1, static_cast<float>(p_time));
        }
        EXPECT_FLOAT_EQ(h.t2, static_cast<float>(s_time));
        EXPECT_FLOAT_EQ(h.t6, static_cast<float>(ray_p));
        EXPECT_FLOAT_EQ(h.t7, static_cast<float>((p_down - p_up) / 0.2));
        EXPECT_FLOAT_EQ(h.t8, static_cast<float>(ray_s));
        EXPECT_FLOAT_EQ(h.t9, static_cast<float>((s_down - s_up) / 0.2));
        EXPECT_GT(h.t7, 0.0f);  // deeper sources are farther at these distances
        // Peak of the 100 nm/s sine in the S window, in mm/s.
        EXPECT_NEAR(h.user9, 1e-4f, 1e-6f);
    }
    EXPECT_TRUE(kept_pick);
}

TEST_F(TemplateLoading, NoTemplateWhenCountIsZeroOrNoRayExists)
{
    p.num_templ = 0;
    EXPECT_TRUE(job.LoadTemplates(&p).empty());
    EXPECT_EQ(p.num_templ, 0);

    // Without a usable velocity model (layers of zero velocity) no ray is
    // found: every trace goes, with a line, and so does every template.
    CMatchLoc empty_model;
    empty_model.Model().AllocLayers(2);
    empty_model.OpenLog(dir.Path() + "empty.log");
    p.num_templ = 2;
    EXPECT_TRUE(empty_model.LoadTemplates(&p).empty());
    EXPECT_EQ(p.num_templ, 0);
    empty_model.FlushLog();
    const std::string log = Read_Text(dir.Path() + "empty.log");
    EXPECT_NE(log.find("no ray at"), std::string::npos);
    EXPECT_NE(log.find("a_ok.sacs: no usable trace left, skipped"), std::string::npos);
}

// Continuous data for the stations ST01..ST03 of a template.
class ContinuousLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string templ = dir.Path() + "t.sacs";
        Write_Template(templ, {});
        ZQ_WaveDataSAC_Ex data;
        ASSERT_EQ(data.LoadFile(templ, 1), 1);
        job.Model().SetIASPEI91();
        p.Rmx = 150;
        ASSERT_EQ(job.PrepareTemplate(&data, &p), 18);

        cont = dir.Path() + "cont/";
        std::filesystem::create_directory(cont);
        for (const char* c : kComponents) {
            Write_Continuous(cont + "2019_01_01_00.XX.ST01." + c + ".sac", "ST01", c, 50, 1200);
            Write_Continuous(cont + "2019_01_01_00.XX.ST02." + c + ".SAC", "ST02", c, 100, 1200);
        }
        Write_Continuous(cont + "2019_01_01_00.XX.ST99.BHZ.sac", "ST99", "BHZ", 50, 1200);
        Write_Continuous(cont + "2019_01_01_01.XX.ST01.BHZ.sac", "ST01", "BHZ", 50, 1200);
        // A whole SACS file of station ST03 among the SAC files: 60 s from
        // 00:04:55.
        std::vector<SacRecord> records = Template_Records({});
        records.erase(records.begin() + 9, records.end());
        records.erase(records.begin(), records.begin() + 6);
        for (SacRecord& r : records) Set_Reference(&r.header, 2019, 1, 1, 0, 5);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(Encode_Sacs(records, &bytes));
        Write_File(cont + "2019_01_01_00.XX.ST03.sacs", bytes);

        p.path_cont = cont;
        p.f_naming = "YYYY_MM_DD_HH.sta.sac";
        p.f_naming_code = 1;
        p.sampl_rate = 50;
        p.t_load = 600;
        p.tz_seed_fn = 0;
        job.OpenLog(dir.Path() + "run.log");
    }

    Temp_Dir dir;
    std::string cont;
    MatchLocParams p;
    CMatchLoc job;
};

TEST_F(ContinuousLoading, WindowOfEveryStationAtTheRunRate)
{
    const double t = Julian_Day(2019, 1, 1, 0, 5, 0.0f, 0.0f);
    std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(t, &p);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetTraceCount(), 9);
    int sac_traces = 0;
    for (int i = 0; i < data->GetTraceCount(); ++i) {
        const ZQ_WaveTrace& tr = *data->GetTrace(i);
        const SacHeader& h = *tr.GetSacHeader();
        SCOPED_TRACE(std::string(Sac_Text(h.kstnm)) + std::string(Sac_Text(h.kcmpnm)));
        EXPECT_NEAR(tr.GetSampleInterval(), 0.02, 1e-7);
        EXPECT_EQ(Sac_Text(h.knetwk), "XX");
        if (Sac_Text(h.kstnm) == "ST03") {
            // The SACS file, read whole and cut to the window: its first 5 s go.
            EXPECT_EQ(tr.GetSampleCount(), 2750);
            EXPECT_NEAR(Trace_Start(tr), t, 1e-3 / 86400);
            continue;
        }
        ++sac_traces;
        // 600 s from 00:05:00 whatever the file's own rate: sample i holds
        // 50 (300 + 0.02 i).
        ASSERT_EQ(tr.GetSampleCount(), 30000);
        EXPECT_FLOAT_EQ(tr.GetData()[0], 15000.0f);
        EXPECT_FLOAT_EQ(tr.GetData()[1000], 16000.0f);
        EXPECT_FLOAT_EQ(tr.GetData()[29999], 44999.0f);
        EXPECT_NEAR(tr.GetTraceHeader().TIME_BEGIN, t, 1e-3 / 86400);
        EXPECT_EQ(h.nzhour, 0);
        EXPECT_EQ(h.nzmin, 5);
        EXPECT_EQ(h.nzsec, 0);
    }
    EXPECT_EQ(sac_traces, 6);
    job.FlushLog();
    const std::string log = Read_Text(dir.Path() + "run.log");
    EXPECT_NE(log.find("\nPath of waveform files: " + cont + "\n"), std::string::npos);
    EXPECT_NE(log.find("\tloading 2019_01_01_00.XX.ST02.BHN.SAC "), std::string::npos);
    EXPECT_NE(log.find("--OK! \n\nEnd of loading continue waveform"), std::string::npos);
    EXPECT_NE(log.find("\nVerify_SacHD, OK!"), std::string::npos);
    EXPECT_EQ(log.find("ST99"), std::string::npos);
}

TEST_F(ContinuousLoading, UnsetLoadLengthReadsTheWholeHourAndNoFileGivesNull)
{
    p.t_load = -1;
    p.renam_net = "YY";
    const double t = Julian_Day(2019, 1, 1, 0, 0, 0.0f, 0.0f) - 1e-7;
    std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(t, &p);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetTraceCount(), 9);
    EXPECT_EQ(data->GetTrace(0)->GetSampleCount(), 60000);  // all of the 1200 s file
    EXPECT_EQ(Sac_Text(data->GetTrace(0)->GetSacHeader()->knetwk), "YY");
    job.FlushLog();
    EXPECT_NE(Read_Text(dir.Path() + "run.log").find(" t_load is -1.0: SAC files are read over the window, 3600 s\n"),
              std::string::npos);

    EXPECT_EQ(job.LoadContinuous(Julian_Day(2019, 1, 1, 5, 0, 0.0f, 0.0f), &p), nullptr);
}

TEST(ContinuousNames, PatternsAndFolders)
{
    const double t = Julian_Day(2019, 1, 1, 0, 0, 0.0f, 0.0f) - 1e-7;
    const std::pair<int, const char*> dates[] = {{1, "*2019_01_01_00."}, {2, "*2019010100."}, {3, "*2019_01_01."},
                                                 {4, "*20190101."},      {5, "20190101."},     {6, ""}};
    for (const auto& [code, text] : dates) EXPECT_EQ(Continuous_Date_Pattern(t, code), text) << code;

    EXPECT_EQ(Continuous_File_Pattern("*2019_01_01_00.", "YYYY_MM_DD_HH.nt.sta.sacs", "XX", "ABC"),
              "*2019_01_01_00.XX.ABC*.*");
    EXPECT_EQ(Continuous_File_Pattern("*2019_01_01_00.", "YYYY.nt.sacs", "XX", "ABC"), "*2019_01_01_00.XX*.*");
    EXPECT_EQ(Continuous_File_Pattern("*2019_01_01_00.", "YYYY.sacs", "XX", "ABC"), "*2019_01_01_00.*.*");
    EXPECT_EQ(Continuous_File_Pattern("*d.", "x.sta", "X/", "..B "), "*d.X_.__B*.*");

    EXPECT_EQ(Continuous_Folder(t + 1, "/d/cont/byday/", "YYYYMMDD/YYYYMMDD.nt.sta.SAC"), "/d/cont/byday/20190102/");
    EXPECT_EQ(Continuous_Folder(t + 1, "/d/cont", "YYYYMMDD/YYYYMMDD.nt.sta.SAC"), "/d/cont/");
    EXPECT_EQ(Continuous_Folder(t + 1, "/d/cont/byday/", "YYYYMMDD.nt.sta.SAC"), "/d/cont/byday/");
}

namespace {

struct Channel_Spec {
    const char* net;
    const char* sta;
    const char* cmp;
    const char* loc = "";
    bool flat = false;
    float e = 60.0f;
    float user9 = 1.0f;
};

// Adds a 100-sample trace with a SAC copy and a station of its own network
// and station (shared with the previous trace when they are the same).
void Add_Channel(ZQ_WaveData& data, const Channel_Spec& c)
{
    CStationObj* st = data.FindStation(std::string(c.net) + c.sta);
    if (!st) st = data.AddStation(std::make_unique<CStationObj>(c.net, c.sta));
    auto tr = std::make_unique<ZQ_WaveTrace>(100);
    for (int k = 0; k < 100; ++k) tr->GetData()[k] = c.flat ? 1.0f : static_cast<float>(k % 7);
    tr->UpdateStats(false);
    SacHeader h;
    Init_SacHeader(&h, 0.02f, 100, 0.0f);
    Put_Text(h.knetwk, c.net);
    Put_Text(h.kstnm, c.sta);
    Put_Text(h.kcmpnm, c.cmp);
    Put_Text(h.khole, *c.loc ? c.loc : "-12345");
    h.dist = 20;
    h.t1 = 5;
    h.t2 = 8;
    h.e = c.e;
    h.user9 = c.user9;
    tr->SetSacHeader(&h);
    tr->SetStation(st);
    data.AddTrace(std::move(tr));
}

}  // namespace

TEST(MatchChannels, PairsOnlyUsableChannelsWithTheSameKey)
{
    ZQ_WaveData templ, cont;
    // Template: station A (E, N, Z, a flat H1, a record ending 2 s after S,
    // one without amplitude in its window), station B (Z at location 10),
    // station C (no continuous partner).
    Add_Channel(templ, {"XX", "A", "BHE"});
    Add_Channel(templ, {"XX", "A", "BHN"});
    Add_Channel(templ, {"XX", "A", "BHZ"});
    Add_Channel(templ, {"XX", "A", "HH1", "", true});
    Add_Channel(templ, {"XX", "A", "HH2", "", false, 10.0f});
    Add_Channel(templ, {"XX", "A", "HH3", "", false, 60.0f, 0.0f});
    Add_Channel(templ, {"XX", "B", "BHZ", "10"});
    Add_Channel(templ, {"XX", "C", "BHZ"});
    // Continuous: duplicates of A.BHZ (the first is taken), B.BHZ at two
    // locations, YY.A.BHE of another network.
    Add_Channel(cont, {"YY", "A", "BHE"});
    Add_Channel(cont, {"XX", "B", "BHZ", "00"});
    Add_Channel(cont, {"XX", "A", "BHZ"});
    Add_Channel(cont, {"XX", "A", "BHZ"});
    Add_Channel(cont, {"XX", "A", "BHN"});
    Add_Channel(cont, {"XX", "A", "BHE"});
    Add_Channel(cont, {"XX", "A", "HH1"});
    Add_Channel(cont, {"XX", "A", "HH2"});
    Add_Channel(cont, {"XX", "A", "HH3"});
    Add_Channel(cont, {"XX", "B", "BHZ", "10"});

    struct Case {
        int chn_flag;
        std::vector<std::pair<int, int>> pairs;  // (continuous, template)
        int stations;
    };
    const Case cases[] = {
        {7, {{5, 0}, {4, 1}, {2, 2}, {9, 6}}, 2},
        {4, {{2, 2}, {9, 6}}, 2},
        {3, {{5, 0}, {4, 1}}, 1},
        {0, {{5, 0}, {4, 1}, {2, 2}, {9, 6}}, 2},
    };
    CMatchLoc job;
    MatchLocParams p;
    p.phase = 2;
    p.t_after = 3;
    p.Rmx = 100;
    for (const Case& c : cases) {
        p.chn_flag = c.chn_flag;
        std::vector<Channel_Pair> pairs;
        int stations = -1;
        ASSERT_EQ(job.MatchChannels(&cont, &templ, &p, &pairs, &stations), static_cast<int>(c.pairs.size()))
            << c.chn_flag;
        EXPECT_EQ(stations, c.stations);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i].continuous, c.pairs[i].first) << c.chn_flag << " " << i;
            EXPECT_EQ(pairs[i].templ, c.pairs[i].second) << c.chn_flag << " " << i;
            EXPECT_EQ(pairs[i].key, Channel_Key(*templ.GetTrace(pairs[i].templ)->GetSacHeader()));
        }
    }
    p.chn_flag = 7;
    p.Rmx = 10;  // every template trace lies at 20 km
    std::vector<Channel_Pair> pairs;
    int stations = -1;
    EXPECT_EQ(job.MatchChannels(&cont, &templ, &p, &pairs, &stations), 0);
    EXPECT_EQ(stations, 0);
}

TEST(PrepareTemplate, ScalesMillionfoldPeaksAndReportsTracesWithoutHeader)
{
    ZQ_WaveData templ;
    CStationObj* st = templ.AddStation(std::make_unique<CStationObj>("XX", "ST01"));
    templ.AddTrace(std::make_unique<ZQ_WaveTrace>(100))->SetStation(st);  // no SAC copy
    auto tr = std::make_unique<ZQ_WaveTrace>(3000);
    for (int k = 0; k < 3000; ++k) tr->GetData()[k] = 1e9f;
    tr->GetData()[500] = -3e10f;  // inside the S window
    tr->GetTraceHeader().DESCALING_FACTOR = 1e-6;
    SacHeader h;
    Init_SacHeader(&h, 0.02f, 3000, -5.0f);
    h.evla = 30.0f;
    h.evlo = 102.0f;
    h.evdp = 10.0f;
    h.stla = 30.2f;
    h.stlo = 102.0f;
    h.t2 = 6.0f;  // window 5..9 s: samples 500..699
    tr->SetSacHeader(&h);
    tr->SetStation(st);
    templ.AddTrace(std::move(tr));

    Temp_Dir dir;
    CMatchLoc job;
    job.Model().SetIASPEI91();
    job.OpenLog(dir.Path() + "run.log");
    MatchLocParams p;
    p.Rmx = 150;
    ASSERT_EQ(job.PrepareTemplate(&templ, &p), 2);
    const ZQ_WaveTrace& out = *templ.GetTrace(1);
    EXPECT_FLOAT_EQ(out.GetData()[500], -3e4f);
    EXPECT_FLOAT_EQ(out.GetData()[0], 1e3f);
    EXPECT_FLOAT_EQ(out.GetSacHeader()->user9, 3e4f * 1e-6f);
    EXPECT_FLOAT_EQ(out.GetSacHeader()->t2, 6.0f);
    ASSERT_EQ(job.TemplateStations().size(), 1u);
    job.FlushLog();
    const std::string log = Read_Text(dir.Path() + "run.log");
    EXPECT_NE(log.find(" Error: No SAC head in tenplate!\n"), std::string::npos);
    EXPECT_NE(log.find(" Descaling factor might be wrong. corrected!\n"), std::string::npos);
}
