// The template list of an export, "Template.eqt", replaces an old list only
// once it is complete: an export that cannot write it keeps the old one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "matchloc/match_loc.h"
#include "tests/matchloc/match_loc_test_support.h"
#include "tests/matchloc/scan_hour.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace {

TEST(ExportList, FailedExportKeepsTheOldList)
{
    Temp_Dir dir;
    Write_Template(dir.Path() + "t.sacs", {});
    Template_Array templates;
    templates.push_back(std::make_unique<ZQ_WaveDataSAC_Ex>());
    ASSERT_EQ(templates[0]->LoadFile(dir.Path() + "t.sacs", 1), 1);
    CMatchLoc job;
    job.Model().SetIASPEI91();
    MatchLocParams p;
    p.Rmx = 150;
    ASSERT_EQ(job.PrepareTemplate(templates[0].get(), &p), 18);

    const std::string out = dir.Path() + "out/";
    std::filesystem::create_directory(out);
    std::filesystem::create_directory(dir.Path() + "cont/");
    p.path_cont = dir.Path() + "cont/";
    p.path_out = out;
    p.f_naming = "YYYY_MM_DD_HH.sta.sac";
    p.f_naming_code = 1;
    p.sampl_rate = 10;
    p.len_fft = 4096;
    p.filt_flag = 0;
    p.run_flat = 11;
    p.scan_start = Hour(2019, 1, 1, 0);
    p.scan_end = Hour(2019, 1, 1, 1);
    const std::string list = out + "Template.eqt";
    const std::string old = "old list\n";
    std::ofstream(list, std::ios::binary) << old;

    // The new list is longer than the old one and than the room left.
    EXPECT_EQ(Run_On_Full_Disk(old.size(), [&] {
                  job.ExportPairs(templates, 1, &p);
                  return job.Outcome().Status() != Run_Status::completed ? 0 : 1;
              }),
              0);
    EXPECT_EQ(Read_All(list), old);

    // With room again the list is replaced.
    EXPECT_EQ(job.ExportPairs(templates, 1, &p), 1);
    const std::string fresh = Read_All(list);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh.rfind("2018/12/01 ", 0), 0u) << fresh;
}

}  // namespace
