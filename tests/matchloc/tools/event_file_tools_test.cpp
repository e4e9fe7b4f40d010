#include "matchloc/tools/event_file_tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/list_files.h"
#include "tests/support/temp_dir.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sacs_raw.h"

namespace fs = std::filesystem;

namespace {

// One-trace event file starting at 10:mm:ss on day 10 of 2016, 100 per
// second, 70 s from b = -10.
void Write_Event(const std::string& path, int minute, int second)
{
    SacRecord r;
    Init_SacHeader(&r.header, 0.01f, 7000, -10.0f);
    r.header.nzyear = 2016;
    r.header.nzjday = 10;
    r.header.nzhour = 10;
    r.header.nzmin = minute;
    r.header.nzsec = second;
    r.header.nzmsec = 0;
    std::memset(r.header.knetwk, 0, 8);
    std::memset(r.header.kstnm, 0, 8);
    std::memset(r.header.kcmpnm, 0, 8);
    std::memcpy(r.header.knetwk, "XX", 2);
    std::memcpy(r.header.kstnm, "STA", 3);
    std::memcpy(r.header.kcmpnm, "BHZ", 3);
    r.samples.resize(7000);
    for (std::size_t i = 0; i < r.samples.size(); ++i) r.samples[i] = static_cast<float>(i % 17);
    ASSERT_EQ(WriteSacsRaw(path, std::vector<SacRecord>{r}), 0);
}

}  // namespace

TEST(CheckEventSacs, MarksDamagedAndDuplicateFilesWithoutReplacingAny)
{
    Temp_Dir in, out;
    const std::string d = in.Path();
    Write_Event(d + "a.sacs", 0, 0);
    Write_Event(d + "b.sacs", 0, 3);  // within 5 s of a: a duplicate
    Write_Event(d + "c.sacs", 30, 0);
    std::ofstream(d + "d.sacs") << "damaged";
    std::ofstream(d + "e.sacs") << "damaged too";
    std::ofstream(d + "X_e.sacsx") << "an earlier mark";

    Convert_Report r = Check_Event_Sacs(d, Event_Sacs_Job::cut_filter, out.Path());
    EXPECT_EQ(r.files_read, 2);
    EXPECT_EQ(r.files_written, 2);
    // e.sacs could not take its mark: named in a message, not counted.
    EXPECT_EQ(r.status, " 2 files OK, 5 files checked \n 2 files written into " + out.Path() +
                            "\n 2 bad files were marked with X_\n");
    EXPECT_TRUE(fs::exists(d + "X_b.sacsx"));
    EXPECT_TRUE(fs::exists(d + "X_d.sacsx"));
    EXPECT_FALSE(fs::exists(d + "b.sacs"));
    // The earlier mark stays as it was, and so does the file that could not take its name.
    EXPECT_EQ(fs::file_size(d + "X_e.sacsx"), std::string("an earlier mark").size());
    EXPECT_TRUE(fs::exists(d + "e.sacs"));
    bool named = false;
    for (const std::string& m : r.messages) named = named || m.find("e.sacs: cannot be marked") != std::string::npos;
    EXPECT_TRUE(named);

    // The cut files hold 60 s at the original rate.
    std::vector<std::string> written = platform::List_Files(out.Path(), "*.sacs");
    ASSERT_EQ(written.size(), 2u);
    std::vector<SacRecord> records;
    ASSERT_EQ(ReadSacsRaw(out.Path() + written[0], &records), 1);
    EXPECT_NEAR(records[0].header.npts, 6000, 1);
}

TEST(CheckEventSacs, ResamplingHalvesTheRate)
{
    Temp_Dir in, out;
    Write_Event(in.Path() + "a.sacs", 0, 0);
    Convert_Report r = Check_Event_Sacs(in.Path(), Event_Sacs_Job::cut_filter_resample, out.Path());
    EXPECT_EQ(r.files_written, 1);
    std::vector<std::string> written = platform::List_Files(out.Path(), "*.sacs");
    ASSERT_EQ(written.size(), 1u);
    std::vector<SacRecord> records;
    ASSERT_EQ(ReadSacsRaw(out.Path() + written[0], &records), 1);
    EXPECT_NEAR(records[0].header.delta, 0.02f, 1e-6);
    EXPECT_NEAR(records[0].header.npts, 3000, 1);
}
