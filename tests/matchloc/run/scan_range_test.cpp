// Window stepping, hour pieces, numbered files, window names and the
// settings checks of the run modes.
#include "matchloc/run/scan_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "signal/date_time.h"
#include "tests/matchloc/scan_hour.h"
#include "tests/support/temp_dir.h"

namespace {

// Seconds from 2019-01-01 00:00 UTC, to the millisecond.
double Seconds_Into_2019(double jd) { return std::round((jd - 2458484.5) * 86400.0 * 1000.0) / 1000.0; }

// Parameters of a run over start .. end with naming code `code` and t_load,
// at 50 samples per second with len_fft 7.
MatchLocParams Range_Params(int code, float t_load, const DateTimeRec& start, const DateTimeRec& end)
{
    MatchLocParams p;
    p.f_naming_code = code;
    p.t_load = t_load;
    p.sampl_rate = 50;
    p.len_fft = 7;
    p.scan_start = start;
    p.scan_end = end;
    return p;
}

}  // namespace

TEST(PlanScanSteps, WindowStartsPerNamingCodeAndLoadLength)
{
    struct Case {
        const char* what;
        int code;
        float t_load;
        DateTimeRec start, end;
        int count;
        double step_s, last_start_s;  // seconds; last start from 2019-01-01 00:00
        int len_fft;                  // at 50 samples per second; 7 means unchanged
    };
    const Case cases[] = {
        {"hourly, one day", 1, -1, Hour(2019, 1, 1, 0), Hour(2019, 1, 2, 0), 24, 3600, 23 * 3600, 7},
        {"daily, January", 3, -1, Hour(2019, 1, 1, 0), Hour(2019, 1, 31, 0), 30, 86400, 29 * 86400, 7},
        {"daily, one day", 4, -1, Hour(2019, 1, 1, 0), Hour(2019, 1, 2, 0), 1, 86400, 0, 7},
        // The whole day in windows of 3700 s starting every hour, not just one.
        {"daily, t_load 3700", 4, 3700, Hour(2019, 1, 1, 0), Hour(2019, 1, 2, 0), 24, 3600, 23 * 3600, 185000},
        {"hourly, t_load 3700", 2, 3700, Hour(2019, 1, 1, 0), Hour(2019, 1, 2, 0), 24, 3600, 23 * 3600, 7},
        // A t_load of exactly the hour is not shorter than the hour.
        {"hourly, t_load 3600", 1, 3600, Hour(2019, 1, 1, 0), Hour(2019, 1, 2, 0), 24, 3600, 23 * 3600, 7},
        // A step that does not divide the day: the last window still
        // reaches the day's end (85000 + 1800 s).
        {"daily, t_load 1800", 4, 1800, Hour(2019, 1, 1, 0), Hour(2019, 1, 2, 0), 51, 1700, 85000, 90000},
        {"hourly, t_load 1800", 1, 1800, Hour(2019, 1, 1, 0), Hour(2019, 1, 1, 1), 3, 1700, 3400, 90000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MatchLocParams p = Range_Params(c.code, c.t_load, c.start, c.end);
        Scan_Steps s;
        std::string error;
        ASSERT_TRUE(Plan_Scan_Steps(p, &s, &error)) << error;
        EXPECT_EQ(s.count, c.count);
        EXPECT_NEAR(s.step * 86400.0, c.step_s, 1e-3);
        EXPECT_EQ(Seconds_Into_2019(Window_Start(s, 0)), 0.0);
        EXPECT_NEAR(Seconds_Into_2019(Window_Start(s, s.count - 1)), c.last_start_s, 1e-3);
        EXPECT_EQ(s.len_fft, c.len_fft);
        EXPECT_EQ(s.load_sets_step, c.len_fft != 7);
        EXPECT_FLOAT_EQ(s.window_seconds, c.t_load > 0 ? c.t_load : static_cast<float>(c.step_s));
    }
}

// Windows split the range: each owns the origins up to the next window's
// start (the last one up to the range's end) and reads past its own length
// what the last of them need, `reach` seconds past them.
TEST(WindowShares, EachOwnsToTheNextStartAndReadsWhatItsLastOriginsNeed)
{
    struct Case {
        const char* what;
        int code;
        float t_load;
        DateTimeRec end;
        double reach;
        int k;                    // the window looked at; -1 the last
        double start_s, own_end_s;  // seconds from 2019-01-01 00:00
        double past_end, longest;   // seconds
    };
    const Case cases[] = {
        {"hour windows", 2, -1, Hour(2019, 1, 1, 3), 20, 1, 3600, 7200, 20, 3620},
        {"hour windows, the last", 2, -1, Hour(2019, 1, 1, 3), 20, -1, 7200, 10800, 20, 3620},
        // The 100 s beyond the hour hold it.
        {"hour windows, t_load 3700", 2, 3700, Hour(2019, 1, 1, 3), 20, 0, 0, 3600, 0, 3700},
        // They overlap by less than the reach.
        {"hour windows, t_load 3605", 2, 3605, Hour(2019, 1, 1, 3), 20, 0, 0, 3600, 15, 3620},
        // Windows of 1800 s every 1700 s: the 100 s overlap holds a short reach.
        {"t_load 1800", 1, 1800, Hour(2019, 1, 1, 1), 20, 0, 0, 1700, 0, 1800},
        {"t_load 1800, the last", 1, 1800, Hour(2019, 1, 1, 1), 20, -1, 3400, 3600, 0, 1800},
        {"t_load 1800, a long reach", 1, 1800, Hour(2019, 1, 1, 1), 150, 0, 0, 1700, 50, 1850},
        // A day window of a range that ends at noon the next day owns it all.
        {"day window, a day and a half", 4, -1, Hour(2019, 1, 2, 12), 20, -1, 0, 129600, 43220, 129620},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MatchLocParams p = Range_Params(c.code, c.t_load, Hour(2019, 1, 1, 0), c.end);
        Scan_Steps s;
        std::string error;
        ASSERT_TRUE(Plan_Scan_Steps(p, &s, &error)) << error;
        const double scan_end = Date_To_JD(p.scan_end, 0.0f);
        const Window_Share share = Share_Of_Window(s, c.k < 0 ? s.count - 1 : c.k, scan_end, c.reach);
        EXPECT_NEAR(Seconds_Into_2019(share.start), c.start_s, 1e-3);
        EXPECT_NEAR(Seconds_Into_2019(share.own_end), c.own_end_s, 1e-3);
        EXPECT_NEAR(share.past_end, c.past_end, 1e-3);
        EXPECT_NEAR(Longest_Window_Read(s, scan_end, c.reach), c.longest, 1e-3);
    }
}

TEST(PlanScanSteps, RefusesRangesThatWouldLoopOrScanNothing)
{
    struct Case {
        int code;
        float t_load;
        int rate;
        DateTimeRec end;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {1, 50, 50, Hour(2019, 1, 2, 0), "t_load= 50.0 s: windows would advance by -50.0 s, not more than their 100 s overlap"},
        {4, 200, 50, Hour(2019, 1, 2, 0), "t_load= 200.0 s: windows would advance by 100.0 s, not more than their 100 s overlap"},
        {4, 201, 50, Hour(2019, 1, 2, 0), ""},
        {1, 5000, 50, Hour(2019, 1, 2, 0), ""},  // longer than the hour: the step stays
        {1, -1, 0, Hour(2019, 1, 2, 0), "sampl_rate= 0: the sample rate must be positive"},
        {1, -1, 50, Hour(2019, 1, 1, 0), "scan range 2019 01 01 00 to 2019 01 01 00 holds no window of 3600 s"},
        {3, -1, 50, Hour(2019, 1, 1, 12), "scan range 2019 01 01 00 to 2019 01 01 12 holds no window of 86400 s"},
        {1, -1, 50, Hour(1, 1, 1, 0), "scan range 2019 01 01 00 to 0001 01 01 00 holds no window of 3600 s"},
        {1, -1, 50, Hour(9999, 1, 1, 0), "scan range 2019 01 01 00 to 9999 01 01 00 holds more than 10000000 windows"},
        {3, 86000, 30000, Hour(2019, 1, 2, 0), "t_load= 86000.0 s at 30000 samples per second: too many samples per window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        MatchLocParams p;
        p.f_naming_code = c.code;
        p.t_load = c.t_load;
        p.sampl_rate = c.rate;
        p.scan_start = Hour(2019, 1, 1, 0);
        p.scan_end = c.end;
        Scan_Steps s;
        std::string error;
        EXPECT_EQ(Plan_Scan_Steps(p, &s, &error), std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(CheckScanSettings, NeedsTemplatesALengthAndWindowsLongerThanTheTemplate)
{
    MatchLocParams p;
    p.t_before = 200;
    p.t_after = 100;
    Scan_Steps s;
    s.len_fft = 4096;
    s.window_seconds = 3600;
    std::string error;
    EXPECT_TRUE(Check_Scan_Settings(s, p, 1, &error));
    EXPECT_FALSE(Check_Scan_Settings(s, p, 0, &error));
    EXPECT_EQ(error, "no template to scan with");
    s.len_fft = 0;
    EXPECT_FALSE(Check_Scan_Settings(s, p, 1, &error));
    EXPECT_EQ(error, "len_fft= 0: the correlation length must be positive");
    s.len_fft = 4096;
    s.window_seconds = 250;
    EXPECT_FALSE(Check_Scan_Settings(s, p, 1, &error));
    EXPECT_EQ(error, "windows of 250.0 s are shorter than the template window of 300.0 s (t_before + t_after)");
}

TEST(FftLength, ExponentsBecomePowersOfTwoAndCountsStay)
{
    struct Case {
        int setting, length, use_fft;
        bool ok;
    };
    const Case cases[] = {{14, 16384, 1, true},         {1, 2, 1, true},     {26, 67108864, 1, true},
                          {40, 40, 0, true},            {3000, 3000, 0, true}, {0, -1, -1, false},
                          {27, -1, -1, false},          {39, -1, -1, false},  {-3, -1, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        int length = -1, use_fft = -1;
        std::string error;
        EXPECT_EQ(Fft_Length_From_Setting(c.setting, &length, &use_fft, &error), c.ok);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(use_fft, c.use_fft);
        if (!c.ok) {
            EXPECT_EQ(error, "len_fft= " + std::to_string(c.setting) + ": an exponent must lie in 1..26");
        }
    }
}

TEST(HourPieces, HourPlus100SecondsEveryHourWhileAQuarterPieceRemains)
{
    int piece = 0;
    // 180000 is not below 90000 - 46250: one piece only.
    EXPECT_EQ(Hour_Piece_Starts(90000, 50, &piece), std::vector<int>{0});
    EXPECT_EQ(piece, 185000);
    // A day at 50 Hz: 24 pieces, the last from 23 h on.
    const std::vector<int> day = Hour_Piece_Starts(4320000, 50, &piece);
    ASSERT_EQ(day.size(), 24u);
    EXPECT_EQ(day.back(), 23 * 180000);
    // Just past a quarter piece beyond the second hour start gives a second piece.
    EXPECT_EQ(Hour_Piece_Starts(180000 + 46251, 50, &piece).size(), 2u);
    EXPECT_TRUE(Hour_Piece_Starts(46250, 50, &piece).empty());
    EXPECT_TRUE(Hour_Piece_Starts(90000, 0, &piece).empty());
    EXPECT_TRUE(Hour_Piece_Starts(90000, 1000000, &piece).empty());
    EXPECT_EQ(piece, 0);
}

TEST(NumberedFiles, PackedNumbersAndSortedSacsAndSeedNames)
{
    EXPECT_EQ(Packed_File_Number(Hour(0, 0, 5, 0)), 500);
    EXPECT_EQ(Packed_File_Number(Hour(0, 0, 0, 0)), 0);
    EXPECT_EQ(Packed_File_Number(Hour(2019, 1, 2, 3)), 2019010203);

    Temp_Dir dir;
    for (const char* name : {"c.sacs", "A.SACS", "b.seed", "x.txt", ".hidden.sacs", "d.Seed", "e.sac"})
        std::ofstream(dir.Path() + name) << "x";
    std::filesystem::create_directory(dir.Path() + "sub.sacs");
    std::string error;
    EXPECT_EQ(Numbered_Files(dir.Path(), &error), (std::vector<std::string>{"A.SACS", "b.seed", "c.sacs", "d.Seed"}));
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(Numbered_Files(dir.Path() + "missing/", &error).empty());
    EXPECT_NE(error.find(dir.Path() + "missing/"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(WindowName, StartFromTheGeneralHeaderInWholeSeconds)
{
    ZQ_WaveData data;
    ZQ_WaveHeader& g = data.GetWaveHeader();
    g.ACQUISITION_DATE = "2019/01/01";
    g.ACQUISITION_TIME = "10:05:07";
    g.TIME_SEC_USEC.usec = 250000;
    DateTimeRec t;
    EXPECT_TRUE(Data_Start_Time(data, &t));
    EXPECT_FLOAT_EQ(t.second, 7.25f);
    EXPECT_EQ(Window_Name(data), "2019_01_01_10:05:07");

    // A fraction in the text gives way to the microseconds.
    g.ACQUISITION_TIME = " 9: 5:59.900";
    g.TIME_SEC_USEC.usec = 0;
    EXPECT_TRUE(Data_Start_Time(data, &t));
    EXPECT_NEAR(t.second, 59.9f, 1e-5);
    EXPECT_EQ(Window_Name(data), "2019_01_01_09:05:59");
    g.TIME_SEC_USEC.usec = 120000;
    EXPECT_TRUE(Data_Start_Time(data, &t));
    EXPECT_FLOAT_EQ(t.second, 59.12f);

    g.ACQUISITION_TIME = "";
    EXPECT_FALSE(Data_Start_Time(data, &t));
}
