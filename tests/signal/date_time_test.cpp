#include "signal/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>

namespace {

struct DateCase {
    int year, month, day, hour, minute;
    float second;
    double jd;
    int day_of_year;
};

// Julian dates and days of the year computed by /usr/bin/python3 with
// datetime: jd = 2451545.0 + (d - datetime(2000, 1, 1, 12)) / timedelta(days=1),
// doy = d.timetuple().tm_yday. Crosses leap years, century years and month ends.
const DateCase kDates[] = {
    {1858, 11, 17, 0, 0, 0.00f, 2400000.500000000, 321},  // epoch of the modified Julian date
    {1899, 12, 31, 23, 59, 59.50f, 2415020.499994213, 365},
    {1900, 2, 28, 12, 0, 0.00f, 2415079.000000000, 59},
    {1900, 3, 1, 0, 0, 0.00f, 2415079.500000000, 60},
    {1900, 12, 31, 0, 0, 0.00f, 2415384.500000000, 365},
    {1999, 12, 31, 23, 59, 59.00f, 2451544.499988426, 365},
    {2000, 1, 1, 12, 0, 0.00f, 2451545.000000000, 1},  // J2000.0
    {2000, 2, 28, 6, 30, 0.00f, 2451602.770833333, 59},
    {2000, 2, 29, 0, 0, 0.00f, 2451603.500000000, 60},
    {2000, 3, 1, 0, 0, 0.00f, 2451604.500000000, 61},
    {2000, 12, 31, 18, 0, 0.00f, 2451910.250000000, 366},
    {2016, 2, 29, 23, 0, 0.00f, 2457448.458333333, 60},
    {2016, 12, 31, 0, 0, 0.00f, 2457753.500000000, 366},
    {2019, 2, 28, 0, 0, 0.00f, 2458542.500000000, 59},
    {2019, 4, 30, 1, 2, 3.25f, 2458603.543093171, 120},
    {2100, 2, 28, 0, 0, 0.00f, 2488127.500000000, 59},
    {2100, 3, 1, 0, 0, 0.00f, 2488128.500000000, 60},
    {2100, 12, 31, 12, 0, 0.00f, 2488434.000000000, 365},
    {1600, 2, 29, 0, 0, 0.00f, 2305506.500000000, 60},
    {2400, 12, 31, 0, 0, 0.00f, 2598006.500000000, 366},
};

TEST(JulianDay, MatchesIndependentTableBothWays)
{
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_NEAR(Julian_Day(c.year, c.month, c.day, c.hour, c.minute, c.second, 0), c.jd, 2e-9);
        EXPECT_NEAR(Modified_Julian_Day(c.year, c.month, c.day, c.hour, c.minute, c.second, 0),
                    c.jd - 2400000.5, 2e-9);
        EXPECT_EQ(Day_Of_Year(c.year, c.month, c.day), c.day_of_year);

        DateTimeRec t;
        JD_To_Date(c.jd, &t, 0);
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);

        int month = -1, day = -1;
        Doy_To_Month_Day(c.day_of_year, c.year, &month, &day);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
    }
}

TEST(JulianDay, ZonesRolloverAndModifiedDates)
{
    // Local UTC+8 time becomes UTC.
    EXPECT_DOUBLE_EQ(Julian_Day(2016, 5, 15, 23, 0, 0, 8), 2457524.125);
    // Hour 24 counts on into the next day.
    EXPECT_DOUBLE_EQ(Julian_Day(2019, 3, 1, 24, 0, 0, 0), Julian_Day(2019, 3, 2, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(Modified_Julian_Day(1858, 11, 17, 0, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(Modified_Julian_Day(2019, 1, 1, 0, 0, 0, 0), 58484.0);

    int y, mo, d, h, mi;
    float s;
    Julian_Day_To_Calendar(2457524.125, &y, &mo, &d, &h, &mi, &s, 8);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi}), (std::vector<int>{2016, 5, 15, 23, 0}));
    EXPECT_EQ(s, 0.0f);
    MJD_To_Calendar(58484.75, &y, &mo, &d, &h, &mi, &s, -5.5f);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi}), (std::vector<int>{2019, 1, 1, 12, 30}));

    // No calendar for a non-finite date: defined zeros, not garbage.
    Julian_Day_To_Calendar(std::nan(""), &y, &mo, &d, &h, &mi, &s, 0);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi}), (std::vector<int>{0, 0, 0, 0, 0}));
}

// Civil date of a day count from 1970-01-01 (H. Hinnant's days-to-civil
// algorithm), an oracle independent of the Julian-date formulas.
void Civil_From_Days(std::int64_t z, int* y, int* m, int* d)
{
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

TEST(JulianDay, MillisecondInstantsComeBackExactlyFrom1600To2400)
{
    // Local instants on whole milliseconds, spread pseudo-randomly over the
    // years 1600..2400, in several zones.
    const std::int64_t first = -11676096000000LL;  // 1600-01-01 in ms from 1970
    const std::int64_t span = 25245619200000LL;    // 800 years
    std::uint64_t seed = 12345;
    for (float zone : {0.0f, 8.0f, -5.5f, 12.75f}) {
        for (int k = 0; k < 20000; ++k) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            std::int64_t ms = first + static_cast<std::int64_t>((seed >> 11) % span);
            std::int64_t days = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
            std::int64_t in_day = ms - days * 86400000;
            double jd = 2440587.5 + static_cast<double>(ms) / 86400000.0 - zone / 24.0;

            DateTimeRec t;
            JD_To_Date(jd, &t, zone);
            int y, m, d;
            Civil_From_Days(days, &y, &m, &d);
            ASSERT_EQ(t.year, y) << ms;
            ASSERT_EQ(t.month, m) << ms;
            ASSERT_EQ(t.day, d) << ms;
            ASSERT_EQ(t.hour, in_day / 3600000) << ms;
            ASSERT_EQ(t.minute, in_day / 60000 % 60) << ms;
            ASSERT_EQ(t.second, static_cast<float>(static_cast<double>(in_day % 60000) / 1000.0)) << ms;
            ASSERT_NEAR(Date_To_JD(t, zone), jd, 1e-3 / 86400) << ms;
        }
    }
}

TEST(JulianDay, ArbitraryInstantsRoundTripWithinOneMillisecond)
{
    for (double jd = 2305447.5; jd < 2598007.0; jd += 0.7315926535) {
        DateTimeRec t;
        JD_To_Date(jd, &t, 3.0f);
        ASSERT_GE(t.second, 0.0f) << jd;
        ASSERT_LT(t.second, 60.0f) << jd;
        ASSERT_NEAR(Date_To_JD(t, 3.0f), jd, 1e-3 / 86400) << jd;
    }
}

TEST(DayOfYear, OutOfRangeInputsAreDefined)
{
    EXPECT_EQ(Day_Of_Year(2016, 3, 1), 61);
    EXPECT_EQ(Day_Of_Year(2019, 3, 1), 60);
    EXPECT_EQ(Day_Of_Year(2019, 0, 5), 5);      // no month before the first
    EXPECT_EQ(Day_Of_Year(2019, 13, 1), 366);   // past December: the whole year
    EXPECT_EQ(Day_Of_Year(2016, 99, 1), 367);

    int month = -1, day = -1;
    Doy_To_Month_Day(366, 2016, &month, &day);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 31);
    month = day = -1;
    Doy_To_Month_Day(366, 2019, &month, &day);  // past the year's end: untouched
    EXPECT_EQ(month, -1);
    EXPECT_EQ(day, -1);
    Doy_To_Month_Day(-3, 2019, &month, &day);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(day, -3);
}

TEST(DateText, Forms)
{
    struct Case {
        DateTimeRec t;
        float zone;
        const char* text;
    } cases[] = {
        {{2019, 6, 1, 0, 0, 0.0f}, 0, "2019/06/01(UTC)"},
        {{2019, 6, 1, 10, 5, 3.25f}, 8, "2019/06/01 10:05:03.250(+8.00)"},
        {{2019, 6, 1, 10, 5, 3.0f}, 0, "2019/06/01 10:05:03(UTC)"},
        {{2019, 6, 1, 0, 1, 0.0f}, 0, "2019/06/01 00:01:00(UTC)"},
        {{2019, 6, 1, 0, 0, 7.5f}, -8, "2019/06/01 00:00:07.500(+-8.00)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Date_Text(c.t, c.zone), c.text);
}

TEST(NowText, BothForms)
{
    EXPECT_TRUE(std::regex_match(Now_Text(1), std::regex("[0-9]{14}")));
    EXPECT_TRUE(std::regex_match(Now_Text(0), std::regex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));
}

}  // namespace
