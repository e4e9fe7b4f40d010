#include "matchloc/output/scan_outputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "signal/date_time.h"
#include "tests/support/temp_dir.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sacs_raw.h"

namespace {

const double EXAMPLE_ORIGIN = Julian_Day(2019, 1, 5, 13, 7, 42.57f, 0.0f);

Event_Record Example_Event()
{
    Event_Record e;
    e.origin = EXAMPLE_ORIGIN;
    e.time = 10.0f;
    e.has_magnitude = true;
    e.magnitude = 1.23f;
    e.cc = 0.456f;
    e.offset = {1.0f, 0.0f, 1.0f};
    e.latitude = 30.1234f;
    e.longitude = 102.5678f;
    e.depth = 10.5f;
    return e;
}

TEST(Scan_Outputs, NamesAndComment)
{
    EXPECT_EQ(Stack_File_Name("out/", EXAMPLE_ORIGIN, 3), "out/2019_01_05_13_07_42570_CC_t0003.sacs");
    EXPECT_EQ(Mean_CC_File_Name("out/", "2019_01_05_13:00:00"), "out/2019_01_05_13:00:00_CC.sacs");
    EXPECT_EQ(Mean_CC_File_Name("out/", "../x/y"), "out/___x_y_CC.sacs");

    struct Case {
        bool has;
        float m, cc;
        const char* name;
    } cases[] = {{true, 1.23f, 0.456f, "m123_CC046"},
                 {true, 0.5f, 0.8f, "m050_CC080"},
                 {true, -1.5f, 0.8f, "m-150_CC080"},
                 {false, NAN, 0.456f, "m-12345_CC046"}};
    for (const Case& c : cases) {
        Event_Record e;
        e.has_magnitude = c.has;
        e.magnitude = c.m;
        e.cc = c.cc;
        EXPECT_EQ(Event_Name(e), c.name);
    }

    EXPECT_EQ(Event_Comment(EXAMPLE_ORIGIN, "templ_001.sacs", {1.2345f, -0.5f, 0.0f}),
              "ML-event: 2019/01/05 13:07:42.5700, Template: \"templ_001.sacs\" dX=1.2345 dY=-0.5000 dZ=0.0000\n");
}

TEST(Scan_Outputs, WhenFilesAreDue)
{
    EXPECT_TRUE(Stack_File_Due(0.5f, 5, 9));
    EXPECT_FALSE(Stack_File_Due(0.5f, 5, 10));  // the eleventh writes none
    EXPECT_FALSE(Stack_File_Due(0.9f, 4, 0));
    EXPECT_TRUE(Stack_File_Due(1.01f, 0, 0));

    Event_Record e = Example_Event();
    e.cc = 0.3f;
    e.magnitude = 0.5f;
    EXPECT_TRUE(Event_Waveforms_Due(e, 4, 0.0f, 0.7f));
    EXPECT_FALSE(Event_Waveforms_Due(e, 3, 0.0f, 0.7f));
    e.has_magnitude = false;  // an unmeasured magnitude never passes the magnitude test
    EXPECT_FALSE(Event_Waveforms_Due(e, 4, -20000.0f, 0.7f));
    e.cc = 0.8f;
    EXPECT_TRUE(Event_Waveforms_Due(e, 4, 0.0f, 0.7f));
}

TEST(Scan_Outputs, SampleWindowStaysInsideTheData)
{
    // 10 s after a chunk starting at sample 1000, 5 s before and 60 s long, 100 Hz.
    Event_Window w = Event_Samples(10.0f, 5, 60, 0.01, 1000, 100000);
    EXPECT_EQ(w.first, 1500);
    EXPECT_EQ(w.count, 6000);
    EXPECT_FLOAT_EQ(w.begin, -5.0f);
    w = Event_Samples(10.0f, 5, 60, 0.01, 1000, 4000);  // data end at 4000
    EXPECT_EQ(w.count, 2500);
    w = Event_Samples(2.0f, 5, 60, 0.01, 0, 1000);      // origin 2 s in: from the chunk start
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.count, 1000);
    EXPECT_FLOAT_EQ(w.begin, -2.0f);
    EXPECT_EQ(Event_Samples(10.0f, 5, 60, 0.01, 5000, 4000).count, 0);
}

SacHeader Template_Header(float az)
{
    SacHeader h;
    ZQ_WaveData::MakeSacHeader(&h, 0.01f, 1000, 0.0f);
    h.t1 = 5.0f;
    h.t2 = 8.0f;
    h.t6 = 0.2f;
    h.t7 = 0.1f;
    h.t8 = 0.3f;
    h.t9 = 0.15f;
    h.az = az;
    h.dist = 30.0f;
    return h;
}

TEST(Scan_Outputs, PredictedPicksFollowTheOffset)
{
    // Station due east; the event moves 1 km east (1 km closer) and 1 km down.
    float t1 = 0, t2 = 0;
    Predicted_Picks(Template_Header(90.0f), {1.0f, 0.0f, 1.0f}, &t1, &t2);
    EXPECT_NEAR(t1, 5.0f - 0.2f + 0.1f, 1e-5f);
    EXPECT_NEAR(t2, 8.0f - 0.3f + 0.15f, 1e-5f);
    // Station due north; the event moves 2 km south (2 km farther).
    Predicted_Picks(Template_Header(0.0f), {0.0f, -2.0f, 0.0f}, &t1, &t2);
    EXPECT_NEAR(t1, 5.4f, 1e-5f);
    SacHeader no_s = Template_Header(0.0f);
    no_s.t2 = -12345.0f;
    Predicted_Picks(no_s, {0.0f, -2.0f, 0.0f}, &t1, &t2);
    EXPECT_EQ(t2, -12345.0f);
}

TEST(Scan_Outputs, CorrelationFileHoldsPairsAndStack)
{
    Temp_Dir dir;
    const std::vector<float> a = {0.1f, 0.2f, 0.3f}, b = {-0.1f, 0.0f, 0.5f}, stack = {0.0f, 0.1f, 0.4f};
    const float* rows[] = {a.data(), b.data()};
    const std::string path = Stack_File_Name(dir.Path(), EXAMPLE_ORIGIN, 0);
    ASSERT_EQ(Write_Correlation_File(path, rows, {"XXSTA01BHZ", "XXSTA02BHN"}, 2, stack.data(), 3, 0.01f,
                                     EXAMPLE_ORIGIN),
              0);
    std::vector<SacRecord> records;
    ASSERT_EQ(ReadSacsRaw(path, &records), 3);
    EXPECT_EQ(Sac_Text(records[1].header.kstnm), "STA02");
    EXPECT_EQ(Sac_Text(records[2].header.knetwk), "CC");  // "CCsum[.]"
    EXPECT_EQ(Sac_Text(records[2].header.kstnm), "sum");
    EXPECT_FLOAT_EQ(records[2].samples[2], 0.4f * 1e6f);
}

// Writes the matched continuous traces of a detection and reads the file back.
TEST(Scan_Outputs, EventWaveformsCarryTheDetection)
{
    Temp_Dir dir;
    ZQ_WaveData cont, templ;
    for (int i = 0; i < 3; ++i) {
        auto t = std::make_unique<ZQ_WaveTrace>(2000);
        for (int k = 0; k < 2000; ++k) t->GetData()[k] = static_cast<float>(k + 10000 * i);
        t->GetTraceHeader().channel = "BHZ";
        t->GetTraceHeader().SAMPLE_INTERVAL = 0.01;
        cont.AddTrace(std::move(t));
    }
    for (int i = 0; i < 2; ++i) {
        auto t = std::make_unique<ZQ_WaveTrace>(1000);
        t->GetTraceHeader().SAMPLE_INTERVAL = 0.01;
        const SacHeader h = Template_Header(90.0f);
        t->SetSacHeader(&h);
        templ.AddTrace(std::move(t));
    }
    const Event_Record e = Example_Event();
    const Event_Window w = Event_Samples(e.time, 5, 4, 0.01, 0, 2000);
    ASSERT_EQ(Write_Event_Waveforms(dir.Path(), &cont, templ, "templ_001.sacs", {{0, 0}, {2, 1}}, e, w), 0);

    const std::string path = dir.Path() + "2019_01_05_13_07_42570_m123_CC046.sacs";
    ASSERT_TRUE(std::filesystem::exists(path));
    std::vector<SacRecord> records;
    ASSERT_EQ(ReadSacsRaw(path, &records), 2);  // the unpaired trace is left out
    for (const SacRecord& r : records) {
        const SacHeader& h = r.header;
        EXPECT_EQ(h.o, 0.0f);
        EXPECT_FLOAT_EQ(h.b, -5.0f);
        EXPECT_EQ(h.npts, 400);
        EXPECT_NEAR(h.t1, 4.9f, 1e-5f);
        EXPECT_NEAR(h.t2, 7.85f, 1e-5f);
        EXPECT_FLOAT_EQ(h.evla, 30.1234f);
        EXPECT_FLOAT_EQ(h.evlo, 102.5678f);
        EXPECT_FLOAT_EQ(h.evdp, 10.5f);
        EXPECT_FLOAT_EQ(h.user0, 1.23f);
        EXPECT_EQ(Sac_Text(h.kuser0), "mag");
        EXPECT_EQ(Sac_Text(h.kevnm), "m123_CC046");
        EXPECT_EQ(h.nzyear, 2019);
        EXPECT_EQ(h.nzjday, 5);
        EXPECT_EQ(h.nzhour, 13);
        EXPECT_EQ(h.nzmin, 7);
        EXPECT_EQ(h.nzsec, 42);
        EXPECT_EQ(h.nzmsec, 570);
    }
    const float factor = static_cast<float>(cont.GetTrace(2)->GetDescalingFactor() * 1e6);
    EXPECT_FLOAT_EQ(records[1].samples[0], (20000.0f + 500.0f) * factor);
    for (int i : {0, 2}) EXPECT_EQ(Sac_Text(cont.GetTrace(i)->GetSacHeader()->kevnm), "-12345");

    Event_Window empty = w;
    empty.count = 0;
    EXPECT_EQ(Write_Event_Waveforms(dir.Path(), &cont, templ, "t", {{0, 0}}, e, empty), -1);
    EXPECT_EQ(Write_Event_Waveforms(dir.Path(), &cont, templ, "t", {{3, 0}}, e, w), -1);
}

}  // namespace
