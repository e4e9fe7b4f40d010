// "Go" over numbered files as its children run it: each child's range read
// back from its argument and walked by CMatchLoc::RunFileList, the files
// handed to the scan recorded.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/run_argument.h"
#include "app/run_launch.h"
#include "matchloc/match_loc.h"
#include "matchloc/run/run_settings.h"
#include "matchloc/run/window_scanner.h"
#include "tests/support/temp_dir.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sacs_codec.h"

namespace {

constexpr int kFiles = 7;

class Scan_Recorder final : public Window_Scanner {
public:
    std::vector<std::string> names;
    int ScanWindow(CMatchLoc&, ZQ_WaveData*, const Template_Array&, int, MatchLocParams*) override { return 0; }
    int ScanWindowFullGrid(CMatchLoc&, ZQ_WaveData* cont, const Template_Array&, int, MatchLocParams*) override
    {
        names.push_back(cont->file_name);
        return 1;
    }
};

std::string File_Name(int number)
{
    return "f" + std::string(number < 10 ? "0" : "") + std::to_string(number) + ".sacs";
}

// kFiles one-trace SACS files, numbered 1.. in name order, and a parameter
// file for "Go" to find.
class NumberedGo : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(Inp()) << "# parameters\n";
        for (int n = 1; n <= kFiles; ++n) {
            SacRecord r;
            Init_SacHeader(&r.header, 0.01f, 100, 0.0f);
            r.header.nzyear = 2019;
            r.header.nzjday = 1;
            Put_Sac_Field(r.header.knetwk, "XX");
            Put_Sac_Field(r.header.kstnm, "ABC");
            Put_Sac_Field(r.header.kcmpnm, "BHZ");
            r.samples.assign(100, static_cast<float>(n));
            std::vector<unsigned char> bytes;
            ASSERT_TRUE(Encode_Sacs({r}, &bytes));
            std::ofstream(dir.Path() + File_Name(n), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        p.path_cont = dir.Path();
        p.sampl_rate = 100;
        p.filt_flag = 0;
        templates.push_back(std::make_unique<ZQ_WaveDataSAC_Ex>());
        job.window_scanner = &recorder;
    }

    std::string Inp() const { return dir.Path() + "MatchLoc.inp"; }

    // The files one numbered run over start..end scans, in order.
    std::vector<std::string> Run(const std::string& start, const std::string& end)
    {
        std::string error;
        EXPECT_TRUE(Read_Run_Hour(start.c_str(), "start", &p.scan_start, &error)) << start << ": " << error;
        EXPECT_TRUE(Read_Run_Hour(end.c_str(), "end", &p.scan_end, &error)) << end << ": " << error;
        recorder.names.clear();
        job.RunFileList(templates, 1, &p);
        return recorder.names;
    }

    // The files the children of "Go" over `range` scan, in launch order.
    std::vector<std::string> Go(const std::string& range)
    {
        const Go_Plan plan = Plan_Go(Inp(), "0000 00 00 00", range);
        EXPECT_FALSE(plan.refused) << plan.status;
        std::vector<std::string> all;
        for (const std::string& argument : plan.arguments) {
            const Run_Argument a = Split_Run_Argument(argument);
            for (const std::string& name : Run(a.from, a.to)) all.push_back(name);
        }
        return all;
    }

    static std::vector<std::string> Files(int first, int last)
    {
        std::vector<std::string> names;
        for (int n = first; n <= last; ++n) names.push_back(File_Name(n));
        return names;
    }

    Temp_Dir dir;
    CMatchLoc job;
    MatchLocParams p;
    Template_Array templates;
    Scan_Recorder recorder;
};

TEST_F(NumberedGo, OneRunScansBothEndsOfItsRange)
{
    struct Case {
        const char* start;
        const char* end;
        int first, last;  // files scanned; none when first > last
    } const cases[] = {
        {"0000000001", "0000000001", 1, 1}, {"0000000004", "0000000004", 4, 4},
        {"0000 00 00 07", "0000 00 00 07", 7, 7}, {"0000000000", "0000000003", 1, 3},
        {"0000000002", "0000000500", 2, 7},   {"0000000000", "0000000000", 1, 0},
        {"0000000008", "0000000008", 1, 0},   {"0000000005", "0000000004", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.end);
        EXPECT_EQ(Run(c.start, c.end), Files(c.first, c.last));
    }
}

// The children together scan what one run over the whole range would: every
// file once, in order, whether the series starts at 0 or at file 1 and
// whether or not its step divides the range.
TEST_F(NumberedGo, ChildrenTogetherScanEachFileOnce)
{
    struct Case {
        const char* range;
        const char* start;  // one run over the same range
        const char* end;
        int first, last;
    } const cases[] = {
        {"num=0,7,+=3", "0000000000", "0000000007", 1, 7},
        {"num=1,7,+=2", "0000000001", "0000000007", 1, 7},
        {"num=0,9000,+=500", "0000000000", "0000009000", 1, 7},
        {"num=0,7,+=1", "0000000000", "0000000007", 1, 7},
        {"num=3,5,+=1", "0000000003", "0000000005", 3, 5},
        {"num=2,6,+=10", "0000000002", "0000000006", 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        EXPECT_EQ(Go(c.range), Files(c.first, c.last));
        EXPECT_EQ(Run(c.start, c.end), Files(c.first, c.last));
    }
}

}  // namespace
