// Writing containers as SACS event files, the source-depth convention shared
// by every SAC reader and writer, and start-time alignment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "signal/date_time.h"
#include "tests/wavedata/sacs_test_support.h"
#include "tests/wavedata/wave_data_test_support.h"
#include "wavedata/align_start_time.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_reader_ex.h"
#include "wavedata/sac_writers.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sacs_raw.h"
#include "wavedata/write_sacs.h"

namespace {

// Names of the header words and texts that differ between two headers, in
// the names the golden JSON of `golden` uses.
std::set<std::string> Changed_Fields(const SacHeader& a, const SacHeader& b, const std::string& golden)
{
    Flat_Json json(Sac_Data(golden) + ".json");
    std::set<std::string> changed;
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    auto words = json.Object("header_all");
    for (int i = 0; i < SAC_FLOAT_WORDS + SAC_INT_WORDS; ++i)
        if (std::memcmp(pa + 4 * i, pb + 4 * i, 4) != 0) changed.insert(words[static_cast<std::size_t>(i)].first);
    std::size_t offset = 4 * (SAC_FLOAT_WORDS + SAC_INT_WORDS);
    for (const auto& [name, text] : json.Object("header_strings_raw")) {
        if (std::memcmp(pa + offset, pb + offset, text.size()) != 0) changed.insert(name);
        offset += text.size();
    }
    return changed;
}

// Loading a SACS file and writing it again keeps every sample bit for bit;
// the header changes only where the reader or writer has a rule, and a
// second pass changes nothing.
TEST(WriteSacs, RealFilesSurviveLoadAndWrite)
{
    // Reader: undefined idep becomes velocity (7), undefined o 0, negative
    // stdp 0, missing qualities 10 x the name's correlation value (0 here),
    // calibration words 63-65 0, 0, 1; every text field listed in the field
    // table gets its terminator in the last byte (ka kdatrd kevnm kf khole
    // ko). Writer: network, station, channel and instrument from the
    // station (blank padding becomes zeros), cmpaz/cmpinc from the component
    // letter (E: 90, 0).
    const std::string reader_and_texts =
        "idep o stdp user3 user4 unused6 unused7 unused8 ka kdatrd kevnm kf khole ko knetwk kstnm kcmpnm kinst ";
    struct Case {
        const char* file;
        std::string changed;
    } cases[] = {
        {"LMOW.BHE.SAC", reader_and_texts + "cmpaz cmpinc"},
        {"seism.sac", "user3 user4 unused6 unused7 unused8 ka kdatrd kevnm kf khole ko knetwk kstnm kcmpnm kinst stdp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Temp_Dir dir;
        std::vector<unsigned char> a = {1, 0, 0, 0};
        auto file = File_Bytes(Sac_Data(c.file));
        a.insert(a.end(), file.begin(), file.end());
        Write_Bytes(dir.Path() + "a.sacs", a);

        ZQ_WaveDataSAC_Ex data;
        ASSERT_EQ(data.LoadFile(dir.Path() + "a.sacs", 1), 1);
        ASSERT_EQ(Write_Sacs(dir.Path() + "b.sacs", &data, 0, 0, -1, true, false), 0);
        std::vector<SacRecord> ra, rb;
        ASSERT_EQ(ReadSacsRaw(dir.Path() + "a.sacs", &ra), 1);
        ASSERT_EQ(ReadSacsRaw(dir.Path() + "b.sacs", &rb), 1);
        std::set<std::string> expected;
        for (std::size_t at = 0; at < c.changed.size();) {
            std::size_t end = c.changed.find(' ', at);
            if (end == std::string::npos) end = c.changed.size();
            if (end > at) expected.insert(c.changed.substr(at, end - at));
            at = end + 1;
        }
        EXPECT_EQ(Changed_Fields(ra[0].header, rb[0].header, c.file), expected);
        EXPECT_EQ(ra[0].samples, rb[0].samples);

        ZQ_WaveDataSAC_Ex again;
        ASSERT_EQ(again.LoadFile(dir.Path() + "b.sacs", 1), 1);
        ASSERT_EQ(Write_Sacs(dir.Path() + "c.sacs", &again, 0, 0, -1, true, false), 0);
        EXPECT_EQ(File_Bytes(dir.Path() + "c.sacs"), File_Bytes(dir.Path() + "b.sacs"));
    }
}

// A loaded event: XX.A BHZ (100 samples, magnitude 2.345), XX.A BHN (60),
// XX.B BHZ (8, too short to write), XX.C BHZ (100).
void Load_Event(ZQ_WaveDataSAC_Ex& data, const std::string& folder)
{
    SacRecord a = Sacs_Record("XX", "A", "BHZ", 0.01f, 100, 1);
    a.header.user0 = 2.345f;
    SacRecord n = Sacs_Record("XX", "A", "BHN", 0.01f, 60, 1);
    std::memcpy(n.header.kevnm, "CC0.85\0", 8);
    Write_Sacs_File(folder + "event.sacs", {a, n, Sacs_Record("XX", "B", "BHZ", 0.01f, 8, 1),
                                            Sacs_Record("XX", "C", "BHZ", 0.01f, 100, 1)});
    ASSERT_EQ(data.LoadFile(folder + "event.sacs", 1), 1);
}

TEST(WriteSacs, NamesPaddingLeftOutTracesAndOverwrite)
{
    Temp_Dir dir;
    ZQ_WaveDataSAC_Ex data;
    Load_Event(data, dir.Path());
    data.GetTrace(3)->GetStation()->used = 0;
    const std::string out = dir.Path() + "out/";
    std::filesystem::create_directory(out);

    ASSERT_EQ(Write_Sacs(out, &data, 0, 0, -1, false, false), 0);
    const std::string name = out + "2021_03_02_04_05_06250_M2.3.sacs";
    std::vector<SacRecord> r;
    ASSERT_EQ(ReadSacsRaw(name, &r), 2);  // B too short, C unused
    EXPECT_EQ(std::string(r[0].header.kcmpnm), "BHZ");
    EXPECT_EQ(std::string(r[1].header.kcmpnm), "BHN");
    for (const SacRecord& rec : r) {
        EXPECT_EQ(rec.header.npts, 100);
        EXPECT_FLOAT_EQ(rec.header.e, 0.99f);
    }
    EXPECT_EQ(r[1].samples[59], 60.0f);  // nm as stored
    EXPECT_EQ(r[1].samples[60], 0.0f);   // padding
    EXPECT_EQ(r[1].samples[99], 0.0f);

    // Without overwrite an existing file stays as it is.
    Write_Bytes(name, {1, 2, 3});
    EXPECT_EQ(Write_Sacs(out, &data, 0, 0, -1, false, false), 0);
    EXPECT_EQ(File_Bytes(name), (std::vector<unsigned char>{1, 2, 3}));

    // Selection -2: only traces of a correlation event, named by it, here
    // in a folder of the file's name.
    ASSERT_EQ(Write_Sacs(out, &data, 0, 0, -2, false, true), 0);
    const std::string cc = out + "2021_03_02_04_05_06250_CC0.85/2021_03_02_04_05_06250_CC0.85.sacs";
    ASSERT_EQ(ReadSacsRaw(cc, &r), 1);
    EXPECT_EQ(r[0].header.npts, 100);

    // A folder that does not exist: failure, never 0, and no file.
    EXPECT_EQ(Write_Sacs(dir.Path() + "missing/", &data, 0, 0, -1, true, false), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "missing"));
    EXPECT_EQ(Write_Sacs(out, nullptr, 0, 0, -1, true, false), -1);
}

// Writing from sample `first` on keeps every sample, marker and pick on
// its instant.
TEST(WriteSacs, LaterFirstSampleKeepsInstants)
{
    Temp_Dir dir;
    SacRecord rec = Sacs_Record("XX", "A", "BHZ", 0.01f, 100);
    rec.header.b = 0.2f;
    rec.header.o = 1.0f;
    rec.header.t1 = 0.7f;  // sample 50
    Write_Sacs_File(dir.Path() + "a.sacs", {rec});
    ZQ_WaveDataSAC_Ex data;
    ASSERT_EQ(data.LoadFile(dir.Path() + "a.sacs", 1), 1);
    ASSERT_EQ(data.GetTrace(0)->GetTraceHeader().PICKUP[PICK_P], 50);
    ASSERT_EQ(Write_Sacs(dir.Path() + "b.sacs", &data, 30, 40, -1, true, false), 0);

    ZQ_WaveDataSAC_Ex back;
    ASSERT_EQ(back.LoadFile(dir.Path() + "b.sacs", 1), 1);
    const ZQ_WaveTrace& t = *back.GetTrace(0);
    const ZQ_TraceHeader& th = t.GetTraceHeader();
    ASSERT_EQ(t.GetSampleCount(), 40);
    EXPECT_EQ(t.GetData()[0], 30.0f);
    const double old_ref = Julian_Day(2021, 3, 2, 4, 5, 6.25f, 0.0f);
    // Sample 0 lies where sample 30 lay: reference + b + 0.3 s.
    EXPECT_NEAR((th.TIME_BEGIN + th.DELAY / 86400.0 - old_ref) * 86400.0, 0.5, 1e-4);
    EXPECT_EQ(th.PICKUP[PICK_P], 20);
    EXPECT_NEAR((th.TIME_BEGIN - old_ref) * 86400.0 + t.GetSacHeader()->o, 1.0, 1e-4);
}

// One convention for the source: a template written by either writer and
// read again keeps its event depth.
TEST(WriteSacs, EventDepthSurvivesEveryWriterAndReader)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    data.GetWaveHeader().ACQUISITION_DATE = "2021/03/02";
    data.GetWaveHeader().ACQUISITION_TIME = "04:05:06";
    CStationObj* st = data.AddStation(std::make_unique<CStationObj>("XX", "ABC"));
    st->used = 1;
    ZQ_WaveTrace* t = Add_Trace(data, Ramp_Values(100), "BHZ", st);
    t->GetTraceHeader().DESCALING_FACTOR = 1e-6;
    const double source[3] = {10.5, 20.25, -12000.0};  // 12 km deep
    std::copy(source, source + 3, t->GetTraceHeader().SOURCE_LOCATION);

    ASSERT_EQ(Write_Sacs(dir.Path() + "t.sacs", &data, 0, 0, -1, true, false), 0);
    std::vector<SacRecord> raw;
    ASSERT_EQ(ReadSacsRaw(dir.Path() + "t.sacs", &raw), 1);
    EXPECT_EQ(raw[0].header.evdp, 12.0f);
    EXPECT_EQ(raw[0].header.evel, 0.0f);
    ZQ_WaveDataSAC_Ex sacs;
    ASSERT_EQ(sacs.LoadFile(dir.Path() + "t.sacs", 1), 1);
    EXPECT_NEAR(sacs.GetTrace(0)->GetTraceHeader().SOURCE_LOCATION[2], -12000.0, 1e-3);
    EXPECT_NEAR(sacs.GetTrace(0)->GetTraceHeader().SOURCE_LOCATION[1], 20.25, 1e-6);

    // The SACS template written as SAC files and read by both SAC readers.
    ASSERT_EQ(Write_SacFiles(dir.Path(), &sacs, 0, 100, -1), 0);
    const std::string sac = dir.Path() + "2021_03_02_04_05_06000_XX.ABC_BHZ.sac";
    ZQ_WaveDataSAC single;
    ASSERT_EQ(single.LoadFile(sac, 1), 1) << single.LastError();
    EXPECT_NEAR(single.GetTrace(0)->GetTraceHeader().SOURCE_LOCATION[2], -12000.0, 1e-3);
    EXPECT_EQ(single.GetTrace(0)->GetSacHeader()->evdp, 12.0f);
    ZQ_WaveDataSAC many;
    ASSERT_EQ(many.LoadSacFiles({sac}), 1);
    EXPECT_NEAR(many.event_info->depth, 12.0f, 1e-4);

    // The event of a data set goes into the headers as depth in km.
    ASSERT_EQ(Align_StartTime(&many, 0, 100, 0), 1);
    EXPECT_EQ(many.GetTrace(0)->GetSacHeader()->evdp, 12.0f);
    ASSERT_EQ(Write_Sacs(dir.Path() + "m.sacs", &many, 0, 0, -1, true, false), 0);
    ASSERT_EQ(sacs.LoadFile(dir.Path() + "m.sacs", 1), 1);
    EXPECT_NEAR(sacs.GetTrace(0)->GetTraceHeader().SOURCE_LOCATION[2], -12000.0, 1e-3);
}

TEST(AlignStartTime, SnapsToTheReferenceWithinTenSeconds)
{
    struct Case {
        double late;   // s the start lies after the reference
        int front;     // samples put in front
        const char* time;
    } cases[] = {
        {3.0, 300, " 4: 5: 3"},     // snapped to the reference
        {-2.5, -250, " 4: 5: 3"},   // earlier start: samples dropped
        {15.0, 0, " 4: 5:18"},      // too far: only the headers follow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.late);
        ZQ_WaveData data;
        const double reference = Julian_Day(2021, 3, 2, 4, 5, 3.0f, 0.0f);
        DateTimeRec start;
        JD_To_Date(reference + c.late / 86400.0, &start, 0.0f);
        data.GetWaveHeader().ACQUISITION_DATE = "2021/03/02";
        data.GetWaveHeader().ACQUISITION_TIME =
            Format_Text("%02d:%02d:%06.3f", start.hour, start.minute, static_cast<double>(start.second));
        CStationObj* st = data.AddStation(std::make_unique<CStationObj>("XX", "ABC"));
        Add_Trace(data, Ramp_Values(1000, 1), "BHZ", st);
        Add_Trace(data, Ramp_Values(1000, 1), "BHN", nullptr);  // no station: must not crash
        data.event_info = std::make_unique<ZQ_EventInfo>();
        data.event_info->depth = 7.5f;
        data.event_info->magnitude = 1.5f;

        ASSERT_EQ(Align_StartTime(&data, 0, 100, reference), 2);
        EXPECT_EQ(data.GetWaveHeader().ACQUISITION_TIME.View(), c.time);
        EXPECT_EQ(data.GetWaveHeader().TIME_SEC_USEC.usec, 0);
        for (int i = 0; i < 2; ++i) {
            const ZQ_WaveTrace& t = *data.GetTrace(i);
            EXPECT_EQ(t.GetSampleCount(), 1000 + c.front);
            const SacHeader* h = t.GetSacHeader();
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->npts, t.GetSampleCount());
            EXPECT_EQ(h->nzsec, c.late == 15.0 ? 18 : 3);
            EXPECT_EQ(h->evdp, 7.5f);
            EXPECT_EQ(h->user0, 1.5f);
            EXPECT_EQ(std::string(h->kuser0), "mag");
        }
        EXPECT_EQ(std::string(data.GetTrace(0)->GetSacHeader()->kstnm), "ABC");
        EXPECT_EQ(std::string(data.GetTrace(1)->GetSacHeader()->kcmpnm), "BHN");
        if (c.front < 0) {  // the first 250 samples dropped
            EXPECT_EQ(data.GetTrace(0)->GetData()[0], 251.0f);
        }
    }
}

}  // namespace
