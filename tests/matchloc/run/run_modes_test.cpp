// The run modes end to end on files made here: time windows (cut, report,
// scan), numbered files, one template on one file, and the pair export. The
// scans themselves are replaced by a recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "matchloc/match_loc.h"
#include "matchloc/run/window_scanner.h"
#include "platform/list_files.h"
#include "tests/matchloc/match_loc_test_support.h"
#include "tests/matchloc/scan_hour.h"
#include "tests/support/reference_data.h"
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

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

struct Scan_Call {
    bool full_grid = false;
    std::string name;
    int traces = 0;
    int count = 0;
    double delta = 0.0;
};

class Recorder : public Window_Scanner {
public:
    int ScanWindow(CMatchLoc&, ZQ_WaveData* cont, const Template_Array&, int count, MatchLocParams*) override
    {
        return Record(false, cont, count);
    }
    int ScanWindowFullGrid(CMatchLoc&, ZQ_WaveData* cont, const Template_Array&, int count, MatchLocParams*) override
    {
        return Record(true, cont, count);
    }
    // Records the share and tells that the data ran out `short_by` seconds
    // before its end.
    int ScanWindowShare(CMatchLoc&, ZQ_WaveData* cont, const Template_Array&, int count, MatchLocParams*,
                        const Owned_Origins& own, double* scanned_to) override
    {
        shares.push_back(own);
        *scanned_to = own.end - short_by / 86400.0;
        return Record(false, cont, count);
    }
    std::vector<Scan_Call> calls;
    std::vector<Owned_Origins> shares;
    double short_by = 0.0;

private:
    int Record(bool full, ZQ_WaveData* cont, int count)
    {
        calls.push_back({full, cont->file_name, cont->GetTraceCount(), count,
                         cont->GetTraceCount() > 0 ? cont->GetTrace(0)->GetSampleInterval() : 0.0});
        return 1;
    }
};

// A SAC file of `seconds` at `rate` starting `late` s after `hour`:00 of
// 2019-01-01.
void Write_Hour_File(const std::string& path, const char* station, const char* channel, int hour, double rate,
                     int seconds, int late = 0)
{
    const int npts = static_cast<int>(rate * seconds);
    SacHeader h;
    Init_SacHeader(&h, static_cast<float>(1.0 / rate), npts, static_cast<float>(late));
    Set_Reference(&h, 2019, 1, 1, hour, 0);
    h.idep = 7;
    Put_Text(h.knetwk, "XX");
    Put_Text(h.kstnm, station);
    Put_Text(h.kcmpnm, channel);
    std::vector<float> x(static_cast<std::size_t>(npts));
    for (int k = 0; k < npts; ++k) x[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(0.7 * k) * 100.0);
    ASSERT_EQ(Write_Sac(path, h, x.data(), 1.0f), 0);
}

// Three records of one station from the template set, as a SACS file (at
// sample interval `delta` when given).
void Write_Small_Sacs(const std::string& path, float delta = 0.0f)
{
    std::vector<SacRecord> records = Template_Records({});
    records.erase(records.begin() + 3, records.end());
    if (delta > 0.0f)
        for (SacRecord& r : records) r.header.delta = delta;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(Encode_Sacs(records, &bytes));
    Write_File(path, bytes);
}

}  // namespace

// A prepared template (stations ST01..ST06) and hour files of ST01..ST03
// for 00 h and 01 h at 10 Hz.
class RunModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        Write_Template(dir.Path() + "t.sacs", {});
        templates.push_back(std::make_unique<ZQ_WaveDataSAC_Ex>());
        ASSERT_EQ(templates[0]->LoadFile(dir.Path() + "t.sacs", 1), 1);
        templates[0]->file_name = "t.sacs";
        job.Model().SetIASPEI91();
        p.Rmx = 150;
        ASSERT_EQ(job.PrepareTemplate(templates[0].get(), &p), 18);

        cont = dir.Path() + "cont/";
        out = dir.Path() + "out/";
        std::filesystem::create_directory(cont);
        std::filesystem::create_directory(out);
        for (int hour = 0; hour < 2; ++hour)
            for (const char* st : {"ST01", "ST02", "ST03"})
                for (const char* c : kComponents)
                    Write_Hour_File(cont + Format(hour) + ".XX." + st + "." + c + ".sac", st, c, hour, 10, 1200);

        p.path_cont = cont;
        p.path_out = out;
        p.f_naming = "YYYY_MM_DD_HH.sta.sac";
        p.f_naming_code = 1;
        p.sampl_rate = 10;
        p.len_fft = 4096;
        p.tz_seed_fn = 0;
        p.filt_flag = 0;
        p.run_flat = 3;
        p.scan_start = Hour(2019, 1, 1, 0);
        p.scan_end = Hour(2019, 1, 1, 3);  // no files for 02 h
        job.OpenLog(dir.Path() + "run.log");
        job.window_scanner = &recorder;
    }

    static std::string Format(int hour) { return "2019_01_01_0" + std::to_string(hour); }

    // In place of the hour files, one day file of ST01 BHZ at 1 Hz holding
    // `seconds` from 00 h, read in windows of `t_load`.
    void Use_Day_File(int seconds, float t_load)
    {
        std::filesystem::remove_all(cont);
        std::filesystem::create_directory(cont);
        Write_Hour_File(cont + "20190101.XX.ST01.BHZ.sac", "ST01", "BHZ", 0, 1, seconds);
        p.f_naming = "YYYYMMDD.sta.sac";
        p.f_naming_code = 4;
        p.sampl_rate = 1;
        p.t_load = t_load;
    }

    std::string Log_Text()
    {
        job.FlushLog();
        return Read_Text(dir.Path() + "run.log");
    }

    Temp_Dir dir;
    std::string cont, out;
    MatchLocParams p;
    CMatchLoc job;
    Template_Array templates;
    Recorder recorder;
};

TEST_F(RunModes, ScanModeHandsEachWindowWithDataToTheScan)
{
    p.filt_flag = 1;
    EXPECT_EQ(job.RunTimeWindows(templates, 1, &p), 2);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].name, "2019_01_01_00:00:00");
    EXPECT_EQ(recorder.calls[1].name, "2019_01_01_01:00:00");
    for (const Scan_Call& c : recorder.calls) {
        EXPECT_FALSE(c.full_grid);
        EXPECT_EQ(c.traces, 9);
        EXPECT_EQ(c.count, 1);
    }
    EXPECT_EQ(Count(Log_Text(), "\nBandpass filtering [0.050000, 0.250000]\n"), 2);
}

// A file whose own rate has its Nyquist frequency below a corner that
// sampl_rate allows holds nothing of the band: one near sampl_rate (which
// resampling leaves within 1 %) as much as one resampled up to it (5 Hz
// brought to 10). Such a file is skipped and said, never scanned
// unfiltered nor as if it held the band; the rest of its window is scanned,
// and nothing reaches standard error.
TEST_F(RunModes, DataTheBandPassCannotBeDesignedForAreSkippedNotScannedUnfiltered)
{
    const std::string files = dir.Path() + "num/";
    std::filesystem::create_directory(files);
    Write_Small_Sacs(files + "a.sacs", 0.1f);
    p.filt_flag = 1;
    p.filter_fl = 1.0f;
    p.filter_fh = 4.99f;  // below 5 Hz, above 4.975 Hz
    for (const double rate : {9.95, 5.0}) {
        for (const char* c : kComponents)
            Write_Hour_File(cont + Format(0) + ".XX.ST02." + c + ".sac", "ST02", c, 0, rate, 1200);
        Write_Small_Sacs(files + "b.sacs", static_cast<float>(1.0 / rate));
        for (const bool numbered : {false, true})
            for (const bool prefetch : {false, true}) {
                SCOPED_TRACE(std::to_string(rate) + " Hz, " +
                             (numbered ? "numbered files" : prefetch ? "windows read ahead" : "windows"));
                recorder.calls.clear();
                job.Outcome().Reset();
                job.prefetch_windows = prefetch;
                job.OpenLog(dir.Path() + "run.log");
                testing::internal::CaptureStderr();
                if (numbered) {
                    MatchLocParams q = p;
                    q.path_cont = files;
                    q.f_naming_code = 5;
                    q.scan_start = Hour(0, 0, 0, 1);
                    q.scan_end = Hour(0, 0, 0, 2);
                    job.RunFileList(templates, 1, &q);
                } else {
                    job.RunTimeWindows(templates, 1, &p);
                }
                EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
                EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
                const std::string log = Log_Text();
                const std::string refused = " not scanned: the band-pass [1.000000, 4.990000] cannot be designed: ";
                if (numbered) {
                    ASSERT_EQ(recorder.calls.size(), 1u) << log;
                    EXPECT_EQ(recorder.calls[0].name, "a.sacs");
                    EXPECT_EQ(Count(log, "\nBandpass filtering [1.000000, 4.990000]\n"), 1) << log;
                    EXPECT_NE(log.find(" b.sacs" + refused), std::string::npos) << log;
                    continue;
                }
                // Window 00 without ST02's own files, window 01 whole.
                ASSERT_EQ(recorder.calls.size(), 2u) << log;
                EXPECT_EQ(recorder.calls[0].name, "2019_01_01_00:00:00");
                EXPECT_EQ(Count(log, "\nBandpass filtering [1.000000, 4.990000]\n"), 2) << log;
                for (const char* c : kComponents)
                    EXPECT_EQ(Count(log, Format(0) + ".XX.ST02." + c + ".sac" + refused), 1) << log;
            }
    }
}

// Windows split the range: each owns the origins up to the next window's
// start, from where the one before it got; a window whose data ran out
// sooner leaves the rest to the next.
TEST_F(RunModes, WindowsOwnTheRangeBetweenThemFromWhereTheOneBeforeGot)
{
    recorder.short_by = 30.0;
    p.scan_end = Hour(2019, 1, 1, 2);
    EXPECT_EQ(job.RunTimeWindows(templates, 1, &p), 2);
    ASSERT_EQ(recorder.shares.size(), 2u);
    auto seconds = [](double jd) { return std::round((jd - Julian_Day(2019, 1, 1, 0, 0, 0.0f, 0.0f)) * 86400.0); };
    EXPECT_EQ(seconds(recorder.shares[0].first), 0.0);
    EXPECT_EQ(seconds(recorder.shares[0].end), 3600.0);
    EXPECT_EQ(seconds(recorder.shares[1].first), 3570.0);
    EXPECT_EQ(seconds(recorder.shares[1].end), 7200.0);
}

TEST_F(RunModes, ScanModeWithoutScannerRunsTheJobsWindowScan)
{
    job.window_scanner = nullptr;
    p.sampl_rate = 50;  // the template's rate
    p.phase = 1;
    p.Grid_num_H = p.Grid_num_V = 4;
    p.scan_end = Hour(2019, 1, 1, 1);
    EXPECT_EQ(job.RunTimeWindows(templates, 1, &p), 1);
    EXPECT_NE(Log_Text().find("\nStart scanning 2019_01_01_00:00:00"), std::string::npos);
}

TEST_F(RunModes, ReportModeOnlyLogs)
{
    p.run_flat = 2;
    EXPECT_EQ(job.RunTimeWindows(templates, 0, &p), 2);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(Count(Log_Text(), "\n Detecting events [in construction]\n"), 2);
}

TEST_F(RunModes, CutModeWritesHourPiecesNamedByTheirStart)
{
    p.run_flat = 1;
    EXPECT_EQ(job.RunTimeWindows(templates, 0, &p), 2);
    EXPECT_TRUE(recorder.calls.empty());
    const std::vector<std::string> pieces = platform::List_Files(out, "*.sacs");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].rfind("2019_01_01_00_00_00000", 0), 0u) << pieces[0];
    EXPECT_EQ(pieces[1].rfind("2019_01_01_01_00_00000", 0), 0u) << pieces[1];
    ZQ_WaveDataSAC_Ex piece;
    ASSERT_EQ(piece.LoadFile(out + pieces[1], 1), 1);
    ASSERT_EQ(piece.GetTraceCount(), 9);
    EXPECT_EQ(piece.GetTrace(0)->GetSampleCount(), 37000);  // 3700 s at 10 Hz, padded past the data
}

// A window writes hour pieces only while more than a quarter piece (925 s)
// of data follows a piece's start: a shorter window writes none. The log
// names it by its start, why and the time it passed over, and names the
// time no piece of the run holds; that is the rule, and the run completes.
// The pieces are those the rule gives.
TEST_F(RunModes, CutModeNamesWindowsThatWriteNoPieceAndTimeNoPieceHolds)
{
    struct File {
        int hour, seconds;
        int late = 0;  // s after the hour
    };
    struct Case {
        const char* name;
        std::vector<File> files;  // of ST01 BHZ
        float t_load;
        int end_hour;
        std::vector<std::string> pieces;
        std::string window_line;  // of the window that wrote none
        std::string lost_line;    // "" when every sample lies in a piece
        int last_piece_data;      // samples of data at the start of the last piece, zeros after
    };
    const Case cases[] = {
        {"a 600 s file",
         {{0, 600}},
         -1,
         1,
         {},
         " No hour piece of 2019_01_01_00:00:00: its 6000 samples (600.0 s, 2019/01/01 00:00:00.000 to 2019/01/01 "
         "00:10:00.000) are not more than a quarter piece (9250 samples, 925 s), passed over\n",
         " No hour piece holds 2019/01/01 00:00:00.000 to 2019/01/01 00:10:00.000 (600.0 s): the window at "
         "2019_01_01_00:00:00 wrote none: its 600.0 s are not more than a quarter piece (925 s)\n",
         0},
        {"windows of 1200 s over an hour file",
         {{0, 3600}},
         1200,
         1,
         {"2019_01_01_00_00_00000.sacs", "2019_01_01_00_18_20000.sacs", "2019_01_01_00_36_40000.sacs"},
         " No hour piece of 2019_01_01_00:55:00: its 3000 samples (300.0 s, 2019/01/01 00:55:00.000 to 2019/01/01 "
         "01:00:00.000) are not more than a quarter piece (9250 samples, 925 s), passed over; pieces before hold them "
         "to 2019/01/01 00:58:20.000\n",
         " No hour piece holds 2019/01/01 00:58:20.000 to 2019/01/01 01:00:00.000 (100.0 s): the window at "
         "2019_01_01_00:55:00 wrote none: its 300.0 s are not more than a quarter piece (925 s)\n",
         13000},  // to 00:58:20, as the line says
        {"an hour file of 100 s after a whole hour",
         {{0, 3600}, {1, 100}},
         -1,
         2,
         {"2019_01_01_00_00_00000.sacs"},
         " No hour piece of 2019_01_01_01:00:00: its 1000 samples (100.0 s, 2019/01/01 01:00:00.000 to 2019/01/01 "
         "01:01:40.000) are not more than a quarter piece (9250 samples, 925 s), passed over; pieces before hold them "
         "all\n",
         "",
         37000},
        {"an hour file of 600 s from 01:50, its window at 01 h",
         {{0, 3600}, {1, 600, 3000}},
         -1,
         2,
         {"2019_01_01_00_00_00000.sacs"},
         " No hour piece of 2019_01_01_01:00:00: its 6000 samples (600.0 s, 2019/01/01 01:50:00.000 to 2019/01/01 "
         "02:00:00.000) are not more than a quarter piece (9250 samples, 925 s), passed over\n",
         " No hour piece holds 2019/01/01 01:50:00.000 to 2019/01/01 02:00:00.000 (600.0 s): the window at "
         "2019_01_01_01:00:00 wrote none: its 600.0 s are not more than a quarter piece (925 s)\n",
         36000},  // the data of 00 h, zeros to 01:01:40
    };
    p.run_flat = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(cont);
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(cont);
        std::filesystem::create_directory(out);
        for (const File& f : c.files)
            Write_Hour_File(cont + Format(f.hour) + ".XX.ST01.BHZ.sac", "ST01", "BHZ", f.hour, 10, f.seconds, f.late);
        p.t_load = c.t_load;
        p.scan_end = Hour(2019, 1, 1, c.end_hour);
        job.Outcome().Reset();
        job.OpenLog(dir.Path() + "run.log");
        job.RunTimeWindows(templates, 0, &p);
        EXPECT_EQ(platform::List_Files(out, "*.sacs"), c.pieces);
        const std::string log = Log_Text();
        EXPECT_NE(log.find(c.window_line), std::string::npos) << log;
        if (c.lost_line.empty()) {
            EXPECT_EQ(log.find(" No hour piece holds"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(c.lost_line), std::string::npos) << log;
        }
        EXPECT_EQ(job.Outcome().Status(), Run_Status::completed) << job.Outcome().Reason();
        if (c.pieces.empty()) continue;
        ZQ_WaveDataSAC_Ex piece;
        ASSERT_EQ(piece.LoadFile(out + c.pieces.back(), 1), 1);
        const float* x = piece.GetTraceData(0);
        const int npts = piece.GetTraceSampleCount(0);
        ASSERT_EQ(npts, 37000);
        EXPECT_NE(x[c.last_piece_data - 1], 0.0f);
        EXPECT_EQ(std::count(x + c.last_piece_data, x + npts, 0.0f), npts - c.last_piece_data);
    }
}

// Windows of 4000 s over a day file start every 3900 s and read 4100 s: one
// piece each, 3700 s long, so the 200 s before the next window's start lie
// in no piece. Each such time is named in the log with its window; the
// rule leaves it, so the run completes.
TEST_F(RunModes, CutModeNamesTimePastAWindowsLastPieceBeforeTheNextWindow)
{
    Use_Day_File(10800, 4000);
    p.run_flat = 1;
    EXPECT_EQ(job.RunTimeWindows(templates, 0, &p), 3);
    EXPECT_EQ(platform::List_Files(out, "*.sacs"),
              (std::vector<std::string>{"2019_01_01_00_00_00000.sacs", "2019_01_01_01_05_00000.sacs",
                                        "2019_01_01_02_10_00000.sacs"}));
    const std::string log = Log_Text();
    for (const char* line : {" No hour piece holds 2019/01/01 01:01:40.000 to 2019/01/01 01:05:00.000 (200.0 s): past "
                             "the last piece of the window at 2019_01_01_00:00:00: a piece starts only where more "
                             "than a quarter piece (925 s) follows\n",
                             " No hour piece holds 2019/01/01 02:06:40.000 to 2019/01/01 02:10:00.000 (200.0 s): past "
                             "the last piece of the window at 2019_01_01_01:05:00: a piece starts only where more "
                             "than a quarter piece (925 s) follows\n"})
        EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(Count(log, " No hour piece"), 2) << log;
    EXPECT_EQ(job.Outcome().Status(), Run_Status::completed) << job.Outcome().Reason();
}

TEST_F(RunModes, SettingsThatWouldLoopOrScanNothingStopWithOneLine)
{
    struct Case {
        float t_load;
        int count;
        DateTimeRec end;
        int len_fft;
        float t_before;
        const char* line;
    };
    const Case cases[] = {
        {150, 1, Hour(2019, 1, 1, 3), 4096, 1,
         " Run not started: t_load= 150.0 s: windows would advance by 50.0 s, not more than their 100 s overlap\n"},
        {-1, 0, Hour(2019, 1, 1, 3), 4096, 1, " Run not started: no template to scan with\n"},
        {-1, 1, Hour(2019, 1, 1, 0), 4096, 1,
         " Run not started: scan range 2019 01 01 00 to 2019 01 01 00 holds no window of 3600 s\n"},
        {-1, 1, Hour(2019, 1, 1, 3), 0, 1, " Run not started: len_fft= 0: the correlation length must be positive\n"},
        {-1, 1, Hour(2019, 1, 1, 3), 4096, 3600,
         " Run not started: windows of 3600.0 s are shorter than the template window of 3603.0 s (t_before + t_after)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        p.t_load = c.t_load;
        p.scan_end = c.end;
        p.len_fft = c.len_fft;
        p.t_before = c.t_before;
        job.OpenLog(dir.Path() + "run.log");
        EXPECT_EQ(job.RunTimeWindows(templates, c.count, &p), 0);
        EXPECT_EQ(Log_Text(), c.line);
        EXPECT_TRUE(recorder.calls.empty());
    }
}

TEST_F(RunModes, DailyFilesWithLoadLengthScanTheWholeDay)
{
    Use_Day_File(86400, 3700);
    p.scan_end = Hour(2019, 1, 2, 0);
    EXPECT_EQ(job.RunTimeWindows(templates, 1, &p), 24);
    EXPECT_EQ(p.len_fft, 3700);
    ASSERT_EQ(recorder.calls.size(), 24u);
    EXPECT_EQ(recorder.calls[0].name, "2019_01_01_00:00:00");
    EXPECT_EQ(recorder.calls[23].name, "2019_01_01_23:00:00");
}

TEST_F(RunModes, NumberedFilesInSortedOrderWithoutSharedBoundaries)
{
    const std::string files = dir.Path() + "num/";
    std::filesystem::create_directory(files);
    for (const char* name : {"c.sacs", "A.SACS", "b.sacs", ".hidden.sacs"}) Write_Small_Sacs(files + name);
    std::ofstream(files + "d.sacs") << "not a SACS file";
    std::filesystem::copy_file(Reference_File("seed/arclink_full.seed"), files + "e.seed");
    std::ofstream(files + "x.txt") << "x";
    std::filesystem::create_directory(files + "sub.sacs");
    p.path_cont = files;
    p.filt_flag = 1;

    p.scan_start = Hour(0, 0, 0, 0);
    p.scan_end = Hour(0, 0, 0, 2);
    EXPECT_EQ(job.RunFileList(templates, 1, &p), 2);
    p.scan_start = Hour(0, 0, 0, 3);  // a range scans both its ends
    p.scan_end = Hour(0, 0, 5, 0);    // 500: beyond the five files
    EXPECT_EQ(job.RunFileList(templates, 1, &p), 5);

    ASSERT_EQ(recorder.calls.size(), 4u) << Log_Text();
    EXPECT_EQ(recorder.calls[0].name, "A.SACS");
    EXPECT_EQ(recorder.calls[1].name, "b.sacs");
    EXPECT_EQ(recorder.calls[2].name, "c.sacs");
    EXPECT_EQ(recorder.calls[3].name, "e.seed");
    for (const Scan_Call& c : recorder.calls) {
        EXPECT_TRUE(c.full_grid);
        EXPECT_EQ(c.traces > 0 && (c.name == "e.seed" || c.traces == 3), true) << c.name << " " << c.traces;
        EXPECT_NEAR(c.delta, 0.1, 1e-6);  // resampled to sampl_rate
    }
    const std::string log = Log_Text();
    EXPECT_NE(log.find("  loading A.SACS OK\n"), std::string::npos);
    EXPECT_NE(log.find("  loading d.sacs failed!\n"), std::string::npos);
    EXPECT_EQ(Count(log, "\nBandpass filtering [0.050000, 0.250000]\n"), 4);
    EXPECT_EQ(log.find("hidden"), std::string::npos);

    job.OpenLog(dir.Path() + "run.log");
    EXPECT_EQ(job.RunFileList(templates, 0, &p), 0);
    EXPECT_EQ(Log_Text(), " Run not started: no template to scan with\n");
    job.OpenLog(dir.Path() + "run.log");
    p.scan_start = Hour(2019, 1, 1, 0);
    EXPECT_EQ(job.RunFileList(templates, 1, &p), 0);
    EXPECT_EQ(Log_Text(),
              " Run not started: f_naming \"YYYY_MM_DD_HH.sta.sac\" names no date pattern for scan_start 2019 01 01 00\n");
}

TEST_F(RunModes, TemplateOnFileLogsBesideTheOutputAndScansOnce)
{
    Write_Small_Sacs(dir.Path() + "target.sacs");
    p.velmod_1D = dir.Path() + "no-model.txt";
    p.filt_flag = 3;
    EXPECT_EQ(job.RunTemplateOnFile(dir.Path() + "target.sacs", dir.Path() + "t.sacs", &p), 1);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(recorder.calls[0].full_grid);
    EXPECT_EQ(recorder.calls[0].traces, 3);
    EXPECT_EQ(recorder.calls[0].count, 1);
    EXPECT_EQ(job.LogPath(), out + "ML.log");
    job.FlushLog();
    const std::string log = Read_Text(out + "ML.log");
    EXPECT_EQ(log.rfind("faile to load " + p.velmod_1D + ", IASPEI91 is used\n", 0), 0u);
    // Scanned with another model than it was given: the command says so.
    EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
    EXPECT_EQ(job.Outcome().Reason(),
              "velocity model " + p.velmod_1D + " cannot be read (No such file or directory): IASPEI91 was used");
    EXPECT_NE(log.find("\nStart bandpass filtering [0.050000, 0.250000] to template waveforms "), std::string::npos);
    EXPECT_NE(log.find("\nStart bandpass filtering [0.050000, 0.250000] to target waveforms "), std::string::npos);

    // A target that cannot be read is reported, not scanned.
    EXPECT_EQ(job.RunTemplateOnFile(dir.Path() + "missing.sacs", dir.Path() + "t.sacs", &p), 0);
    EXPECT_EQ(recorder.calls.size(), 1u);
    job.FlushLog();
    EXPECT_NE(Read_Text(out + "ML.log").find("  loading " + dir.Path() + "missing.sacs failed!\n"),
              std::string::npos);

    // Settings no scan can hold stop it before anything is loaded.
    p.R_H = 1e30f;
    EXPECT_EQ(job.RunTemplateOnFile(dir.Path() + "target.sacs", dir.Path() + "t.sacs", &p), 0);
    EXPECT_EQ(recorder.calls.size(), 1u);
    job.FlushLog();
    EXPECT_EQ(Read_Text(out + "ML.log").rfind("Scan not started: Search R_H= 1e+30 km", 0), 0u);
}

TEST_F(RunModes, ExportWritesTemplatesPairsAndALogOfExistingFiles)
{
    p.run_flat = 11;
    p.scan_end = Hour(2019, 1, 1, 2);
    EXPECT_EQ(job.ExportPairs(templates, 1, &p), 1);
    EXPECT_TRUE(recorder.calls.empty());

    const std::string list = Read_Text(out + "Template.eqt");
    EXPECT_EQ(Count(list, "\n"), 1);
    EXPECT_EQ(list.rfind("2018/12/01 ", 0), 0u) << list;
    EXPECT_NE(list.find(" 30.000 102.000 10.0 M 2.0\n"), std::string::npos) << list;
    EXPECT_EQ(platform::List_Files(out + "Template/", "*.sac").size(), 18u);
    EXPECT_EQ(platform::List_Files(out + "Continue/", "*.sac").size(), 18u);

    // Every logged pair names files that exist, with the template's derivatives.
    const std::string log = Log_Text();
    std::istringstream lines(log);
    std::string line;
    int pairs = 0;
    const SacHeader& h = *templates[0]->GetTrace(0)->GetSacHeader();
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %.4f/%.4e", h.t8 * 6367.445 * M_PI / 180.0, static_cast<double>(h.t9));
    while (std::getline(lines, line)) {
        // The loader's last line has no end of line of its own.
        const auto at = line.find("./Template/");
        if (at == std::string::npos) continue;
        ++pairs;
        std::istringstream fields(line.substr(at));
        std::string templ, continuous;
        fields >> templ >> continuous;
        EXPECT_TRUE(std::filesystem::exists(out + templ)) << templ;
        EXPECT_TRUE(std::filesystem::exists(out + continuous)) << continuous;
        EXPECT_EQ(continuous.rfind("./Continue/2019_01_01_0", 0), 0u) << continuous;
        EXPECT_NE(line.find(numbers), std::string::npos) << line << " vs " << numbers;
    }
    EXPECT_EQ(pairs, 18);
}

TEST_F(RunModes, ExportBeyondElevenListsNoTemplateAndStillExportsPairs)
{
    std::ofstream(out + "Template.eqt") << "old line\n";
    p.run_flat = 12;
    p.scan_end = Hour(2019, 1, 1, 1);
    EXPECT_EQ(job.ExportPairs(templates, 1, &p), 1);
    EXPECT_EQ(Read_Text(out + "Template.eqt"), "");
    EXPECT_TRUE(platform::List_Files(out + "Template/", "*.*").empty());
    EXPECT_EQ(platform::List_Files(out + "Continue/", "*.sac").size(), 9u);

    // No pair in a window: the line and nothing else.
    for (int i = 0; i < templates[0]->GetTraceCount(); ++i) templates[0]->GetTrace(i)->GetSacHeader()->dist = 1000;
    job.OpenLog(dir.Path() + "run.log");
    EXPECT_EQ(job.ExportPairs(templates, 1, &p), 1);
    EXPECT_NE(Log_Text().find(" no common traces \n"), std::string::npos);

    // An output folder that cannot be made stops the export with one line.
    std::ofstream(dir.Path() + "file") << "x";
    p.path_out = dir.Path() + "file/";
    job.OpenLog(dir.Path() + "run.log");
    EXPECT_EQ(job.ExportPairs(templates, 1, &p), 0);
    EXPECT_EQ(Log_Text(), " Export stopped: folder " + p.path_out + "Continue/ cannot be created\n");
}
