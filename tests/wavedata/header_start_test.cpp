#include "wavedata/header_start.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

ZQ_WaveHeader Header(const char* date, const char* time, std::int32_t usec)
{
    ZQ_WaveHeader g;
    g.ACQUISITION_DATE = date;
    g.ACQUISITION_TIME = time;
    g.TIME_SEC_USEC.usec = usec;
    return g;
}

}  // namespace

// A header whose text has a fraction and whose field is set too is where
// the rules part; a header with only one of them gives every rule the same
// start but Whole, which drops the fraction.
TEST(HeaderStart, EachRuleJoinsTheMicroseconds)
{
    struct Case {
        const char* time;
        std::int32_t usec;
        Start_Usec rule;
        float second;
    };
    const Case cases[] = {
        {"04:05:06.250", 1500, Start_Usec::Added, 6.2515f},
        {"04:05:06.250", 1500, Start_Usec::Replace, 6.0015f},
        {"04:05:06.250", 1500, Start_Usec::Whole, 6.0f},
        {"04:05:06", 250000, Start_Usec::Added, 6.25f},
        {"04:05:06", 250000, Start_Usec::Replace, 6.25f},
        {"04:05:06.250", 0, Start_Usec::Replace, 6.25f},
        // a negative field is no fraction
        {"04:05:06.250", -1000, Start_Usec::Added, 6.25f},
        {"04:05:06.250", -1000, Start_Usec::Replace, 6.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.time) + " " + std::to_string(c.usec) + " rule " +
                     std::to_string(static_cast<int>(c.rule)));
        DateTimeRec t;
        EXPECT_TRUE(Header_Start_Date(Header("2021/03/02", c.time, c.usec), c.rule, &t));
        EXPECT_EQ(t.year, 2021);
        EXPECT_EQ(t.month, 3);
        EXPECT_EQ(t.day, 2);
        EXPECT_EQ(t.hour, 4);
        EXPECT_EQ(t.minute, 5);
        EXPECT_FLOAT_EQ(t.second, c.second);
    }
}

TEST(HeaderStart, UnreadableTextsFailAndKeepWhatWasRead)
{
    DateTimeRec t;
    EXPECT_FALSE(Header_Start_Date(Header("2021/03/02", "04:05", 0), Start_Usec::Added, &t));
    EXPECT_EQ(t.day, 2);
    EXPECT_EQ(t.minute, 5);
    EXPECT_FLOAT_EQ(t.second, 0.0f);
    EXPECT_FALSE(Header_Start_Date(Header("2021/03", "04:05:06", 0), Start_Usec::Added, &t));
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 0);
    EXPECT_EQ(t.hour, 4);
    EXPECT_FALSE(Header_Start_Date(Header("", "", 0), Start_Usec::Replace, &t));
    EXPECT_EQ(t.year, 0);
    for (Start_Usec rule : {Start_Usec::Added, Start_Usec::Replace, Start_Usec::Whole}) {
        EXPECT_FALSE(Header_Start_Date(Header("2021/03/02", "04:05:nan", 0), rule, &t));
        EXPECT_FALSE(Header_Start_Date(Header("2021/03/02", "04:05:1e39", 0), rule, &t));
    }

    const Header_Start s = Read_Header_Start(Header("2021/03/02", "04:05", 7));
    EXPECT_EQ(s.date_fields, 3);
    EXPECT_EQ(s.time_fields, 2);
    EXPECT_EQ(s.usec, 7);
    EXPECT_EQ(Read_Header_Start(Header("", "", 0)).time_fields, 0);
}

TEST(HeaderStart, MillisecondsOfTheFieldStayInTheSecond)
{
    EXPECT_EQ(Header_Start_Ms(Header("", "", 1499)), 1);
    EXPECT_EQ(Header_Start_Ms(Header("", "", 1500)), 2);
    EXPECT_EQ(Header_Start_Ms(Header("", "", 999600)), 999);
    EXPECT_EQ(Header_Start_Ms(Header("", "", -400)), 0);
    // the largest field must not overflow on its way to milliseconds
    EXPECT_EQ(Header_Start_Ms(Header("", "", INT_MAX)), 999);
}
