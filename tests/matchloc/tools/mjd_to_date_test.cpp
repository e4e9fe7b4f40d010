#include "matchloc/tools/mjd_to_date.h"

#include <gtest/gtest.h>

// 57523.958333... is 2016-05-15 23:00 UTC (days since 1858-11-17 by Python's
// datetime); zone 8 moves it into the next day.
TEST(MJDToDate, FillsTheRecordInTheZone)
{
    DateTimeRec t;
    MJD_To_Date(57523.0 + 23.0 / 24.0, &t, 0.0f);
    EXPECT_EQ(t.year, 2016);
    EXPECT_EQ(t.month, 5);
    EXPECT_EQ(t.day, 15);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 0);
    EXPECT_NEAR(t.second, 0.0f, 1e-3f);
    MJD_To_Date(57523.0 + 23.0 / 24.0, &t, 8.0f);
    EXPECT_EQ(t.day, 16);
    EXPECT_EQ(t.hour, 7);
    MJD_To_Date(0.0, nullptr, 0.0f);
}
