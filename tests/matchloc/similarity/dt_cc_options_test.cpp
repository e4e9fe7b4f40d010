// Options file, event list, event identifiers and epicentral distance of
// the differential-time files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "matchloc/similarity/dt_cc_options.h"
#include "matchloc/similarity/dt_event_list.h"
#include "matchloc/similarity/dt_pair.h"
#include "tests/support/temp_dir.h"
#include "wavedata/init_sac_header.h"

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(DtCCOptions, DefaultsAndInpFile)
{
    DtCCOptions o;
    o.t_shift = 7.0f;
    o.nFirstEvent = 3;
    Init_DtCCOptions(&o);
    EXPECT_EQ(o.t_shift, 1.0f);
    EXPECT_EQ(o.t_bP, 0.25f);
    EXPECT_EQ(o.t_aS, 1.5f);
    EXPECT_EQ(o.F_High, 10.0f);
    EXPECT_EQ(o.maxDistSep, 10.0f);
    EXPECT_EQ(o.minNumLink, 4);
    EXPECT_EQ(o.maxNumObs, 50);
    EXPECT_EQ(o.nFirstEvent, 0);

    Temp_Dir dir;
    const std::string path = dir.Path() + "cc_2_dt.inp";
    Write(path,
          "! cc_2_dt.inp - parameters for creating dt.cc file for HypoDD\n"
          "   t_shift= 0.5  largest shift\n"
          "# a comment\n\n"
          "   t_bP= 0.1\n   t_aP no value here\n   t_bS= 0.2\n   t_aS= 0.9\n"
          "   F_Low= 2\n   F_High= 8\n   ccmi= 0.7\n   maxDistSR= 50\n   maxDistSep= 3\n"
          "   maxNumNeib= 11\n   minNumLink= 6\n   minNumObs= 2\n   maxNumObs= 30\n"
          "   fTzEvt2Sac= 5.5\n[END]\n");
    o.t_aP = 9.0f;
    o.nLastEvent = 4;
    ASSERT_EQ(Read_Cc2DtInp(path, &o), 1);
    EXPECT_EQ(o.t_shift, 0.5f);
    EXPECT_EQ(o.t_bP, 0.1f);
    EXPECT_EQ(o.t_aP, 1.25f);  // no '=': the default, not the value held
    EXPECT_EQ(o.ccmi, 0.7f);
    EXPECT_EQ(o.maxDistSep, 3.0f);
    EXPECT_EQ(o.minNumLink, 6);
    EXPECT_EQ(o.maxNumObs, 30);
    EXPECT_EQ(o.fTzEvt2Sac, 5.0f);  // read as an integer
    EXPECT_EQ(o.nLastEvent, 4);     // not in the file

    // Fewer lines: the rest keep their defaults.
    Write(path, "t_shift= 2.0\nt_bP= 0.3\n");
    ASSERT_EQ(Read_Cc2DtInp(path, &o), 1);
    EXPECT_EQ(o.t_shift, 2.0f);
    EXPECT_EQ(o.t_aS, 1.5f);
    EXPECT_EQ(o.minNumLink, 4);

    std::string error;
    o.t_shift = 3.0f;
    EXPECT_EQ(Read_Cc2DtInp(dir.Path() + "missing.inp", &o, &error), 0);
    EXPECT_EQ(o.t_shift, 3.0f);
    EXPECT_NE(error.find("missing.inp"), std::string::npos);
}

TEST(DtEventList, ReadsFieldsAndRefusesOddLines)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "event.sel";
    Write(path,
          "20260101  12000000   35.0000  139.0000     10.000   1.20    0.10    0.20   0.05        101\r\n"
          "\n"
          "20260102  23595999   35.1 139.1 5 1 0 0 0 102 7\n");
    std::vector<Dt_Event_Entry> e;
    std::string error;
    ASSERT_TRUE(Read_Event_Sel(path, &e, &error)) << error;
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].date_code, 20260101);
    EXPECT_EQ(e[0].time_code, 12000000);
    EXPECT_EQ(e[1].id, 102);

    const struct {
        std::string text;
        const char* says;
    } bad[] = {
        {"20260101 12000000 35 139 10 1 0 0 0\n", "line 1 has fewer than ten fields"},
        {"20260101 12000000 35 139 10 1 0 0 0 101\nrubbish\n", "line 2 has fewer than ten fields"},
        {"20261301 12000000 35 139 10 1 0 0 0 101\n", "line 1 has no valid date"},
        {"2026\x1b[2J" + std::string(100000, 'x') + "\n",
         "line 1 has fewer than ten fields (date, time, lat, lon, depth, mag, eh, ez, rms, id): \"2026\\x1B[2Jxx"},
    };
    for (const auto& c : bad) {
        Write(path, c.text);
        std::vector<Dt_Event_Entry> kept = e;
        error.clear();
        EXPECT_FALSE(Read_Event_Sel(path, &kept, &error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("event.sel"), std::string::npos) << error;
        EXPECT_LT(error.size(), 400u);
        EXPECT_EQ(kept.size(), 2u);
    }
    EXPECT_FALSE(Read_Event_Sel(dir.Path() + "none.sel", &e, &error));
    EXPECT_NE(error.find("Cannot open the event list " + dir.Path() + "none.sel"), std::string::npos) << error;
}

SacHeader Event_Header(int year, int jday, int hour, int minute, int sec, int msec, float b)
{
    SacHeader h;
    Init_SacHeader(&h, 0.01f, 100, b);
    h.nzyear = year;
    h.nzjday = jday;
    h.nzhour = hour;
    h.nzmin = minute;
    h.nzsec = sec;
    h.nzmsec = msec;
    return h;
}

TEST(DtEventList, IdentifiesEventsWithinEightSeconds)
{
    const std::vector<Dt_Event_Entry> table = {
        {20260101, 12000500, 1}, {20260101, 12590100, 2}, {20260102, 500, 3}, {20260101, 20000000, 4}};
    const struct {
        SacHeader h;
        float zone;
        int id;
    } cases[] = {
        {Event_Header(2026, 1, 12, 0, 13, 0, 0.0f), 0.0f, -1},      // 8.00 s after entry 1
        {Event_Header(2026, 1, 12, 0, 12, 990, 0.0f), 0.0f, 1},     // 7.99 s after
        {Event_Header(2026, 1, 11, 59, 57, 10, 0.0f), 0.0f, 1},     // 7.99 s before, across the hour
        {Event_Header(2026, 1, 12, 58, 59, 0, 0.0f), 0.0f, 2},      // across a minute
        {Event_Header(2026, 1, 23, 59, 58, 0, 0.0f), 0.0f, 3},      // across midnight
        {Event_Header(2026, 1, 12, 0, 0, 0, -5.0f), 0.0f, 1},       // minus b
        {Event_Header(2026, 1, 12, 0, 0, 0, 0.0f), 8.0f, 4},        // list 8 hours ahead
        {Event_Header(2026, 1, 12, 0, 0, 0, 0.0f), 0.0f, 1},
    };
    for (const auto& c : cases) {
        int date = 0, time = 0;
        Dt_Event_Codes(c.h, c.zone, &date, &time);
        EXPECT_EQ(Dt_Event_Identifier(date, time, table), c.id) << date << " " << time;
    }
}

TEST(DtPair, EpicentralDistance)
{
    // One degree of a great circle of radius 6367445 m.
    EXPECT_NEAR(Calc_EpiDistance(139.0f, 35.0, 139.0, 36.0), 6367445.0 * M_PI / 180.0, 1.0);
    EXPECT_NEAR(Calc_EpiDistance(0.0f, 0.0, 90.0, 0.0), 6367445.0 * M_PI / 2.0, 2.0);
    // Equal points: 0, not NaN from a rounded cosine above 1.
    for (double lat : {35.123456, -12.3, 89.99})
        EXPECT_EQ(Calc_EpiDistance(139.7654f, lat, 139.7654f, lat), 0.0f) << lat;
}

}  // namespace
