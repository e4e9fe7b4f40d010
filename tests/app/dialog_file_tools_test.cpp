// The "Do..." buttons driven through the dialog with a fake chooser.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "app/dialog_model.h"
#include "tests/app/dialog_fakes.h"
#include "tests/support/temp_dir.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_file.h"

namespace {

class DialogFileTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::Set_Current_Chooser(&chooser);
        dlg.OnInitDialog();
    }
    void TearDown() override { platform::Set_Current_Chooser(previous); }

    // A 200-sample SAC file of station XX.ABC, channel `channel`.
    void Write_Station_Sac(const std::string& name, const char* channel)
    {
        SacHeader h;
        Init_SacHeader(&h, 0.01f, 200, 0.0f);
        h.nzyear = 2019;
        h.nzjday = 60;
        h.nzhour = 0;
        h.nzmin = 0;
        h.nzsec = 0;
        h.nzmsec = 0;
        std::memcpy(h.knetwk, "XX      ", 8);
        std::memcpy(h.kstnm, "ABC     ", 8);
        std::memcpy(h.kcmpnm, channel, std::strlen(channel));
        std::vector<float> samples(200);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 17) - 8.0f;
        ASSERT_EQ(Write_Sac(dir.Path() + name, h, samples.data(), 1.0f), 0);
    }

    Temp_Dir dir;
    Fake_Window window;
    Fake_Timers timers;
    Fake_Runner runner;
    Fake_Chooser chooser;
    platform::Chooser* previous = nullptr;
    CQuorvelDlg dlg{window, timers, runner};
};

TEST_F(DialogFileTools, SacToSacsPacksTheFolderAndShowsTheCount)
{
    Write_Station_Sac("2019030100.XX.ABC.BHZ.sac", "BHZ");
    Write_Station_Sac("2019030100.XX.ABC.BHN.sac", "BHN");
    window.selection[1058] = 8;
    chooser.answers = {dir.Path()};
    dlg.OnBnClickedDoConvert();

    ASSERT_EQ(chooser.titles, std::vector<std::string>{"Folder of SAC files"});
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "2019030100.XX.ABC.sacs"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "2019030100.XX.ABC.BHZ.sac"));
    EXPECT_EQ(dlg.m_strStatus.rfind("1 SACs files written\n", 0), 0u) << dlg.m_strStatus;
    EXPECT_EQ(window.texts[1003], dlg.m_strStatus);
    EXPECT_EQ(window.wait_depth, 0);
}

TEST_F(DialogFileTools, CancelledChooserRunsNothing)
{
    Write_Station_Sac("2019030100.XX.ABC.BHZ.sac", "BHZ");
    dlg.m_strStatus = "before";
    dlg.DoDataExchange(false);
    for (const int item : {0, 2, 5, 7, 8}) {
        window.selection[1058] = item;
        chooser.answers = {""};
        dlg.OnBnClickedDoConvert();
    }
    window.texts[1018] = dir.Path();
    window.selection[1054] = 1;
    chooser.answers = {""};
    dlg.OnBnClickedDoEventSacs();

    EXPECT_EQ(chooser.titles.size(), 6u);
    EXPECT_EQ(dlg.m_strStatus, "before");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "2019030100.XX.ABC.BHZ.sac"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// Julian and modified Julian dates of 2016-05-15 23:00 UTC from Python's
// datetime (days since 1858-11-17, plus 2400000.5 for the Julian date).
TEST_F(DialogFileTools, TestSomethingsShowsTheDateConversionRoundTrips)
{
    dlg.m_strStatus = "before";
    window.selection[1058] = 9;
    dlg.OnBnClickedDoConvert();

    EXPECT_TRUE(chooser.titles.empty());
    EXPECT_EQ(dlg.m_strStatus,
              "Date conversion of 2016/05/15 23:00:00(UTC):\n"
              " Julian day 2457524.458333 gives back 2016/05/15 23:00:00(UTC)\n"
              " modified Julian day 57523.958333 gives back 2016/05/15 23:00:00(UTC)\n"
              "Both conversions give back the date.\n");
    EXPECT_EQ(window.texts[1003], dlg.m_strStatus);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
}

}  // namespace
