#include "wavedata/fixed_text.h"
#include "wavedata/station.h"
#include "wavedata/vector2d.h"
#include "wavedata/wave_header.h"

#include <gtest/gtest.h>

namespace {

TEST(FixedText, CutsAtAssignmentAndKeepsTheTerminator)
{
    Fixed_Text<8> t;
    EXPECT_TRUE(t.empty());
    t = "0123456789";
    EXPECT_EQ(t.View(), "0123456");
    t = std::string_view("ab\0cd", 5);
    EXPECT_EQ(t.View(), "ab");
    EXPECT_EQ(t[5], '\0');

    Fixed_Text<8> ch("BH");
    EXPECT_TRUE(ch.Put(3, 'R'));  // the gap becomes a blank
    EXPECT_EQ(ch.View(), "BH R");
    EXPECT_TRUE(ch.Put(2, 'Z'));
    EXPECT_EQ(ch.View(), "BHZR");
    EXPECT_FALSE(ch.Put(7, 'X'));
    EXPECT_TRUE(ch.Put(1, '\0'));
    EXPECT_EQ(ch.View(), "B");
    EXPECT_EQ(ch[3], '\0');
}

TEST(WaveHeader, ResetZeroesAndSetsTimeUnits)
{
    ZQ_WaveHeader h;
    EXPECT_EQ(h.TIMEUNITS.View(), "Time(sec)");
    h.trace_count = 3;
    h.TIME_SEC_USEC.usec = 500;
    h.NOTE = "note";
    h.TIMEUNITS = "time(sec)";
    h.Reset();
    EXPECT_EQ(h.trace_count, 0);
    EXPECT_EQ(h.TIME_SEC_USEC.usec, 0);
    EXPECT_TRUE(h.NOTE.empty());
    EXPECT_EQ(h.TIMEUNITS.View(), "Time(sec)");
}

TEST(Vector2D, AngleAndClockwiseTurn)
{
    ZQ_Vector2D v(30.0);
    EXPECT_NEAR(v.x, std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(v.y, 0.5, 1e-15);
    ZQ_Vector2D w(1, 2);
    ZQ_Vector2D& r = w.TurnClockwise();
    EXPECT_EQ(&r, &w);
    EXPECT_EQ(w.x, 2);
    EXPECT_EQ(w.y, -1);
}

TEST(Station, DefaultsAndKey)
{
    CStationObj s("XX", "ABC");
    EXPECT_EQ(s.key, "XXABC");
    EXPECT_EQ(s.longitude, -181.0f);
    EXPECT_EQ(s.code.View(), "99555");
    EXPECT_EQ(s.channel.View(), "???");
    EXPECT_EQ(s.sensor, "Unknown");
    EXPECT_EQ(s.unit, "Unknown");
    EXPECT_EQ(s.instrument, "Unknown");
    EXPECT_EQ(s.comment, "");
    EXPECT_EQ(s.used, 0);
}

TEST(Station, CopyAndCloneAreIndependent)
{
    CStationObj src("XX", "ABC");
    src.longitude = 12.5f;
    src.latitude = 47.25f;
    src.p_time = 3.5f;
    src.s_amplitude = 9;
    src.azimuth = 120;
    src.best_p_quality = 10;
    src.calibration[2] = 1;
    src.pick_code[0] = 4;
    src.comment = "Extract from SAC file";
    src.channel = "BHZ";
    src.used = 1;

    std::unique_ptr<CStationObj> c = Clone_Station(&src);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->key, "XXABC");
    EXPECT_EQ(c->longitude, 12.5f);
    EXPECT_EQ(c->latitude, 47.25f);
    EXPECT_EQ(c->p_time, 3.5f);
    EXPECT_EQ(c->s_amplitude, 9);
    EXPECT_EQ(c->azimuth, 120);
    EXPECT_EQ(c->comment, "Extract from SAC file");
    EXPECT_EQ(c->channel.View(), "BHZ");
    EXPECT_EQ(c->used, 1);
    // Not copied: pick codes zeroed, best qualities and calibration as constructed.
    EXPECT_EQ(c->pick_code[0], 0);
    EXPECT_EQ(c->best_p_quality, 0);
    EXPECT_EQ(c->calibration[2], 0);

    c->network = "YY";
    c->station = "DEF";
    c->key = "YYDEF";
    c->comment = "changed";
    EXPECT_EQ(src.network, "XX");
    EXPECT_EQ(src.station, "ABC");
    EXPECT_EQ(src.key, "XXABC");
    EXPECT_EQ(src.comment, "Extract from SAC file");

    // Copy_Station into an existing station leaves its qualities.
    CStationObj dst("", "");
    dst.best_s_quality = 5;
    dst.pick_code[2] = 3;
    EXPECT_EQ(Copy_Station(&dst, &src), &dst);
    EXPECT_EQ(dst.best_s_quality, 5);
    EXPECT_EQ(dst.pick_code[2], 0);
    EXPECT_EQ(Clone_Station(nullptr), nullptr);
}

}  // namespace
