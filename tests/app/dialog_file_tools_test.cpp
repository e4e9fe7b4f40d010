// The "Do..." buttons driven through the dialog with a fake chooser.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "app/dialog_model.h"
#include "tests/app/dialog_fakes.h"
#include "tests/support/fifo_writer_guard.h"
#include "tests/support/reference_data.h"
#include "tests/support/temp_dir.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_raw.h"

namespace {

std::string Read_Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of `folder` with its bytes.
std::map<std::string, std::string> Folder_Bytes(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files[e.path().filename().string()] = e.is_regular_file() ? Read_Bytes(e.path().string()) : "<folder>";
    return files;
}

// An event file of one 70 s trace of station STA starting at `hour`:00 on
// 10 January 2016, its samples repeating every `period`.
void Write_Event(const std::string& path, int hour, int period = 23)
{
    SacRecord r;
    Init_SacHeader(&r.header, 0.01f, 7000, -10.0f);
    r.header.nzyear = 2016;
    r.header.nzjday = 10;
    r.header.nzhour = hour;
    r.header.nzmin = r.header.nzsec = r.header.nzmsec = 0;
    std::memset(r.header.kstnm, 0, 8);
    std::memset(r.header.kcmpnm, 0, 8);
    std::memcpy(r.header.kstnm, "STA", 3);
    std::memcpy(r.header.kcmpnm, "BHZ", 3);
    r.samples.assign(7000, 0.0f);
    for (std::size_t i = 0; i < r.samples.size(); ++i) r.samples[i] = static_cast<float>(i % period);
    ASSERT_EQ(WriteSacsRaw(path, std::vector<SacRecord>{r}), 0);
}

class DialogFileTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::Set_Current_Chooser(&chooser);
        dlg.OnInitDialog();
    }
    void TearDown() override { platform::Set_Current_Chooser(previous); }

    // A 200-sample SAC file of station XX.ABC, channel `channel`.
    void Write_Station_Sac(const std::string& name, const char* channel, float origin = 0.0f)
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
        h.o = origin;
        std::vector<float> samples(200);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 17) - 8.0f;
        ASSERT_EQ(Write_Sac(dir.Path() + name, h, samples.data(), 1.0f), 0);
    }

    // Clicks "Do..." of "File converting..." with `item` chosen, the choosers
    // answering `answers`; the status it shows.
    const std::string& Convert(int item, std::deque<std::string> answers)
    {
        window.selection[1058] = item;
        chooser.answers = std::move(answers);
        dlg.OnBnClickedDoConvert();
        return dlg.m_strStatus;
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

// The tool removes the files it packed; the status says how many, and how
// many it kept (here a group whose container is there already).
TEST_F(DialogFileTools, SacToSacsSaysWhatItPackedRemovedAndKept)
{
    Write_Station_Sac("2019030100.XX.ABC.BHZ.sac", "BHZ");
    Write_Station_Sac("2019030100.XX.ABC.BHN.sac", "BHN");
    Write_Station_Sac("2019030101.XX.ABC.BHZ.sac", "BHZ");
    std::ofstream(dir.Path() + "2019030101.XX.ABC.sacs") << "made before";
    window.selection[1058] = 8;
    chooser.answers = {dir.Path()};
    dlg.OnBnClickedDoConvert();

    EXPECT_EQ(dlg.m_strStatus.rfind("1 SACs files written\n"
                                    "2 SAC files packed into them and removed, 1 SAC files kept\n",
                                    0),
              0u)
        << dlg.m_strStatus;
    std::vector<SacRecord> records;
    EXPECT_EQ(ReadSacsRaw(dir.Path() + "2019030100.XX.ABC.sacs", &records), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "2019030100.XX.ABC.BHZ.sac"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "2019030100.XX.ABC.BHN.sac"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "2019030101.XX.ABC.BHZ.sac"));
    EXPECT_EQ(Read_Bytes(dir.Path() + "2019030101.XX.ABC.sacs"), "made before");
}

// Seed to SAC and Seed to SACex on a volume of one long trace, one of two
// short traces and a file that is no volume: the status counts what was
// written and what was passed over.
TEST_F(DialogFileTools, SeedToolsCountWhatTheyWroteAndPassedOver)
{
    std::filesystem::copy_file(Reference_File("seed/arclink_full.seed"), dir.Path() + "a.seed");
    std::ofstream(dir.Path() + "b.seed") << "not a volume at all";
    std::filesystem::copy_file(Reference_File("mseed/two_channels.mseed"), dir.Path() + "c.seed");
    const std::string sac = dir.Path() + "sac/", sacs = dir.Path() + "sacs/";
    std::filesystem::create_directories(sac);
    std::filesystem::create_directories(sacs);

    window.selection[1058] = 0;
    chooser.answers = {dir.Path() + "a.seed", sac};
    dlg.OnBnClickedDoConvert();
    EXPECT_EQ(dlg.m_strStatus.rfind("Seed -> SACs ended!\n1 traces of 2 Seed files written as 1 SAC files; 1 Seed files "
                                    "and 2 traces passed over\n",
                                    0),
              0u)
        << dlg.m_strStatus;
    EXPECT_NE(dlg.m_strStatus.find("b.seed: "), std::string::npos) << dlg.m_strStatus;
    EXPECT_NE(dlg.m_strStatus.find("c.seed: trace 1 has 386 samples"), std::string::npos) << dlg.m_strStatus;
    EXPECT_EQ(Folder_Bytes(sac), (std::map<std::string, std::string>{{"20091025", "<folder>"}}));
    EXPECT_EQ(Folder_Bytes(sac + "20091025/").size(), 1u);

    window.selection[1058] = 1;
    chooser.answers = {dir.Path() + "a.seed", sacs};
    dlg.OnBnClickedDoConvert();
    EXPECT_EQ(dlg.m_strStatus.rfind("Seed -> SACs ended!\n2 SACS files written from 3 Seed files; 1 Seed files passed "
                                    "over\n",
                                    0),
              0u)
        << dlg.m_strStatus;
    std::vector<SacRecord> records;
    EXPECT_EQ(ReadSacsRaw(sacs + "a.sacs", &records), 1);
    EXPECT_EQ(ReadSacsRaw(sacs + "c.sacs", &records), 2);
    EXPECT_EQ(Folder_Bytes(sacs).size(), 2u);
}

// The event tools say how many files were good, written and marked.
TEST_F(DialogFileTools, EventToolsCountFilesCheckedWrittenAndMarked)
{
    const std::string events = dir.Path() + "events/", out = dir.Path() + "out/";
    std::filesystem::create_directories(events);
    std::filesystem::create_directories(out);
    Write_Event(events + "2016_01_10_10_00_00.sacs", 10);
    Write_Event(events + "2016_01_10_11_00_00.sacs", 11);
    std::ofstream(events + "damaged.sacs") << "damaged";
    window.texts[1018] = events;

    window.selection[1054] = 2;  // "3: 2+Resampling (50 Hz)"
    chooser.answers = {out};
    dlg.OnBnClickedDoEventSacs();
    EXPECT_EQ(dlg.m_strStatus.rfind(" 2 files OK, 3 files checked \n 2 files written into " + out +
                                        "\n 1 bad files were marked with X_\n",
                                    0),
              0u)
        << dlg.m_strStatus;
    EXPECT_EQ(Folder_Bytes(out).size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(events + "X_damaged.sacsx"));

    window.selection[1054] = 0;  // "1: Check event SACs": writes nothing
    dlg.OnBnClickedDoEventSacs();
    EXPECT_EQ(dlg.m_strStatus, " 2 files OK, 2 files checked \n 0 bad files were marked with X_\n");
}

// A second source of a file the tool wrote in this run is passed over and
// named, never written over the first: the counts are the files on disk.
// Files there before the run are replaced as ever.
TEST_F(DialogFileTools, SecondSourceOfAFileWrittenInTheRunIsPassedOver)
{
    // Seed to SAC joins traces of one channel and hour: it says how many
    // files they made.
    std::filesystem::copy_file(Reference_File("seed/arclink_full.seed"), dir.Path() + "a.seed");
    std::filesystem::copy_file(Reference_File("seed/arclink_full.seed"), dir.Path() + "b.seed");
    const std::string sac = dir.Path() + "sac/";
    std::filesystem::create_directories(sac);
    EXPECT_EQ(Convert(0, {dir.Path() + "a.seed", sac}).rfind("Seed -> SACs ended!\n2 traces of 2 Seed files written as "
                                                             "1 SAC files; 0 Seed files and 0 traces passed over\n",
                                                             0),
              0u)
        << dlg.m_strStatus;
    EXPECT_EQ(Folder_Bytes(sac + "20091025/").size(), 1u);

    // Seed to SACex: the pattern ignores case, "c.SEED" and "c.seed" both
    // give c.sacs; the first listed writes it, over the one from before.
    const std::string seeds = dir.Path() + "seeds/", sacs = dir.Path() + "sacs/";
    std::filesystem::create_directories(seeds);
    std::filesystem::create_directories(sacs);
    std::filesystem::copy_file(Reference_File("mseed/two_channels.mseed"), seeds + "c.SEED");
    std::filesystem::copy_file(Reference_File("seed/arclink_full.seed"), seeds + "c.seed");
    std::ofstream(sacs + "c.sacs") << "made before";
    EXPECT_EQ(Convert(1, {seeds + "c.seed", sacs}), "Seed -> SACs ended!\n1 SACS files written from 2 Seed files; 1 Seed files passed "
                               "over\n" +
                                   seeds + "c.seed: " + sacs + "c.sacs was written from " + seeds +
                                   "c.SEED in this run, passed over");
    std::vector<SacRecord> records;
    EXPECT_EQ(ReadSacsRaw(sacs + "c.sacs", &records), 2);  // the two channels of c.SEED
    EXPECT_EQ(Folder_Bytes(sacs).size(), 1u);

    // The event tools that write: a copy of an event under a name sorting
    // elsewhere (so not taken for a neighbour's duplicate) gives the same
    // event file; here with other samples, which must not replace the first.
    const std::string events = dir.Path() + "events/", alone = dir.Path() + "alone/";
    std::filesystem::create_directories(events);
    std::filesystem::create_directories(alone);
    Write_Event(events + "2016_01_10_10_00_00.sacs", 10);
    Write_Event(events + "2016_01_10_11_00_00.sacs", 11);
    Write_Event(events + "zz_copy.sacs", 10, 7);
    Write_Event(alone + "2016_01_10_10_00_00.sacs", 10);
    for (int item : {1, 2}) {
        SCOPED_TRACE(item);
        const std::string out = dir.Path() + "out" + std::to_string(item) + "/";
        const std::string first_out = dir.Path() + "first" + std::to_string(item) + "/";
        std::filesystem::create_directories(out);
        std::filesystem::create_directories(first_out);
        window.selection[1054] = item;
        window.texts[1018] = alone;
        chooser.answers = {first_out};
        dlg.OnBnClickedDoEventSacs();
        const std::map<std::string, std::string> first = Folder_Bytes(first_out);
        ASSERT_EQ(first.size(), 1u) << dlg.m_strStatus;
        const std::string name = first.begin()->first;
        std::ofstream(out + name) << "made before";

        window.texts[1018] = events;
        chooser.answers = {out};
        dlg.OnBnClickedDoEventSacs();
        EXPECT_EQ(dlg.m_strStatus, " 3 files OK, 3 files checked \n 2 files written into " + out +
                                       "\n 0 bad files were marked with X_\n" + events + "zz_copy.sacs: " + out +
                                       name + " was written from " + events +
                                       "2016_01_10_10_00_00.sacs in this run, passed over");
        const std::map<std::string, std::string> written = Folder_Bytes(out);
        EXPECT_EQ(written.size(), 2u);
        // The first source's, over the one from before.
        EXPECT_TRUE(written.at(name) == first.at(name)) << "another source's event file in " << out + name;
    }
}

// A FIFO named like a data file made every tool that reads files wait for
// a writer forever: it is passed over, and named below the status.
TEST_F(DialogFileTools, ToolsPassOverWhatIsNotARegularFile)
{
    struct Case {
        const char* tool;
        int combo;  // 1058 "File converting...", 1054 the event files
        int item;
        const char* fifo;
        std::vector<std::string> answers;  // "" cancels
    };
    const Case cases[] = {
        {"0: Seed to SAC", 1058, 0, "in/a.seed", {"in/a.seed", "out/"}},
        {"1: Seed to SACex", 1058, 1, "in/a.seed", {"in/a.seed", "out/"}},
        {"2: SAC to SACex", 1058, 2, "2019/20190101/a.sac", {"2019/", "out/"}},
        {"3: DaySeed to HourSAC", 1058, 3, "in/20190101.XX.ABC.seed", {"in/20190101.XX.ABC.seed", "out/", ""}},
        {"4: DaySAC to HourSAC", 1058, 4, "2019/20190101/a.sac", {"2019/", "out/", ""}},
        {"8: Sac to SACs", 1058, 8, "in/2019030100.XX.FIF.BHZ.sac", {"in/"}},
        {"1: Check event SACs", 1054, 0, "in/e.sacs", {}},
        {"2: Cut Filtering", 1054, 1, "in/e.sacs", {"out/"}},
        {"3: 2+Resampling", 1054, 2, "in/e.sacs", {"out/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::string base = dir.Path() + std::to_string(c.combo) + "_" + std::to_string(c.item) + "/";
        const std::string fifo = base + c.fifo;
        std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
        std::filesystem::create_directories(base + "out");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        window.selection[c.combo] = c.item;
        window.texts[1018] = base + "in/";
        chooser.answers.clear();
        for (const std::string& a : c.answers) chooser.answers.push_back(a.empty() ? a : base + a);
        Fifo_Writer_Guard writer(fifo);
        if (c.combo == 1058)
            dlg.OnBnClickedDoConvert();
        else
            dlg.OnBnClickedDoEventSacs();
        EXPECT_FALSE(writer.Opened()) << "the tool opened " << fifo;
        EXPECT_NE(dlg.m_strStatus.find(fifo + ": not a regular file, passed over"), std::string::npos)
            << dlg.m_strStatus;
    }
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

// The container holds each header word as the file held it: an undefined
// origin stays undefined (it is not the reference time), and a channel name
// padded with blanks keeps its blanks. The SACS layout puts the first header
// right after the 4-byte count; both files are little-endian.
TEST_F(DialogFileTools, SacToSacsKeepsEveryHeaderWordOfTheSource)
{
    Write_Station_Sac("2019030100.XX.ABC.BHZ.sac", "BHZ     ", -12345.0f);
    const std::string source = Read_Bytes(dir.Path() + "2019030100.XX.ABC.BHZ.sac");
    ASSERT_GE(source.size(), 632u);
    window.selection[1058] = 8;
    chooser.answers = {dir.Path()};
    dlg.OnBnClickedDoConvert();

    const std::string container = Read_Bytes(dir.Path() + "2019030100.XX.ABC.sacs");
    ASSERT_GE(container.size(), 4u + 632u) << dlg.m_strStatus;
    EXPECT_EQ(container.substr(4, 632), source.substr(0, 632));
    std::vector<SacRecord> records;
    ASSERT_EQ(ReadSacsRaw(dir.Path() + "2019030100.XX.ABC.sacs", &records), 1);
    EXPECT_EQ(records[0].header.o, -12345.0f);
    EXPECT_EQ(dlg.m_strStatus.rfind("1 SACs files written\n", 0), 0u) << dlg.m_strStatus;
}

// Cutting and resampling into the template folder itself, however it is
// spelled, would put the results in the sources' place: refused before any
// file is written, marked or replaced.
TEST_F(DialogFileTools, EventToolsRefuseTheTemplateFolderAsOutput)
{
    const std::string events = dir.Path() + "events/";
    std::filesystem::create_directories(events);
    std::filesystem::create_directory_symlink(events, dir.Path() + "link");
    Write_Event(events + "2016_01_10_10_00_00.sacs", 10);
    std::ofstream(events + "damaged.sacs") << "damaged";
    const std::map<std::string, std::string> before = Folder_Bytes(events);
    window.texts[1018] = events;

    for (const int item : {1, 2}) {
        for (const std::string& output : {events, dir.Path() + "events", dir.Path() + "events/./",
                                          dir.Path() + "link/"}) {
            SCOPED_TRACE(std::to_string(item) + " " + output);
            window.selection[1054] = item;
            chooser.answers = {output};
            dlg.OnBnClickedDoEventSacs();
            EXPECT_NE(dlg.m_strStatus.find("is the template folder"), std::string::npos) << dlg.m_strStatus;
            EXPECT_EQ(Folder_Bytes(events), before);
        }
    }
    // Another folder is written as before; the sources stay.
    window.selection[1054] = 1;
    chooser.answers = {dir.Path() + "out/"};
    std::filesystem::create_directories(dir.Path() + "out/");
    dlg.OnBnClickedDoEventSacs();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() + "out/"), {}), 1) << dlg.m_strStatus;
    EXPECT_EQ(Read_Bytes(events + "2016_01_10_10_00_00.sacs"), before.at("2016_01_10_10_00_00.sacs"));
}

// Item 7 shifts names from +8 h to UTC; a name whose date does not exist is
// passed over by name, not moved to a real date (29 February 2019 is 1 March).
TEST_F(DialogFileTools, LocalTimeRenamingPassesOverImpossibleDates)
{
    for (const char* name : {"2019_02_29_10_00_00000.sacs", "2019_04_31_10_00_00001.sacs",
                             "2020_02_29_10_00_00002.sacs"})
        std::ofstream(dir.Path() + name) << name;
    window.selection[1058] = 7;
    chooser.answers = {dir.Path()};
    dlg.OnBnClickedDoConvert();

    EXPECT_EQ(chooser.titles, std::vector<std::string>{"Folder of seed/SACs files for renaming"});
    EXPECT_EQ(Read_Bytes(dir.Path() + "2019_02_29_10_00_00000.sacs"), "2019_02_29_10_00_00000.sacs");
    EXPECT_EQ(Read_Bytes(dir.Path() + "2019_04_31_10_00_00001.sacs"), "2019_04_31_10_00_00001.sacs");
    EXPECT_EQ(Read_Bytes(dir.Path() + "2020_02_29_02_00_00002.sacs"), "2020_02_29_10_00_00002.sacs");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "2019_03_01_02_00_00000.sacs"));
    EXPECT_EQ(dlg.m_strStatus.rfind("1 files renamed\n", 0), 0u) << dlg.m_strStatus;
    EXPECT_NE(dlg.m_strStatus.find("2019_02_29_10_00_00000.sacs: 2019-02-29 10:00 is no calendar date"),
              std::string::npos)
        << dlg.m_strStatus;
    EXPECT_NE(dlg.m_strStatus.find("2019_04_31_10_00_00001.sacs: 2019-04-31 10:00 is no calendar date"),
              std::string::npos)
        << dlg.m_strStatus;
}

// "3: DaySeed to HourSAC" takes the files whose names give a day of "MM DD:"
// (YYYYMMDD first). Days not chosen pass unsaid; a file whose name begins
// with no real date is counted in the status and named below it.
TEST_F(DialogFileTools, DaySeedToHourSacNamesFilesWhoseNamesGiveNoDay)
{
    enum Fate { cut, unsaid, named };
    struct Name_Case {
        const char* name;
        Fate fate;
    };
    const Name_Case cases[] = {
        {"20091025.GR.FUR.seed", cut},
        {"20091125.GR.FUR.seed", unsaid},  // a day not chosen
        {"20080229.seed", unsaid},         // a leap day, not chosen
        {"GR.FUR.20091025.seed", named},
        {"2009_1025.seed", named},
        {"00000001.seed", named},  // eight digits, month 0
        {"20091332.seed", named},  // month 13
        {"20090229.seed", named},  // no 29 February in 2009
        {"20091131.seed", named},  // no 31 November
    };
    const std::string in = dir.Path() + "in/", out = dir.Path() + "out/";
    std::filesystem::create_directories(in);
    std::filesystem::create_directories(out);
    for (const Name_Case& c : cases) std::filesystem::copy_file(Reference_File("seed/arclink_full.seed"), in + c.name);
    window.texts[1057] = "1001 1031";
    const std::string& status = Convert(3, {in + "20091025.GR.FUR.seed", out, ""});

    EXPECT_EQ(status.rfind("1 Seed files have been comverted to SAC files\n"
                           "6 files passed over: their names do not begin with a date YYYYMMDD\n",
                           0),
              0u)
        << status;
    for (const Name_Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool said = status.find(in + c.name + ": its name does not begin with a date YYYYMMDD, passed over") !=
                          std::string::npos;
        EXPECT_EQ(said, c.fate == named) << status;
        if (c.fate == unsaid) {
            EXPECT_EQ(status.find(c.name), std::string::npos) << status;
        }
    }
    EXPECT_EQ(Folder_Bytes(out), (std::map<std::string, std::string>{{"20091025", "<folder>"}}));
}

}  // namespace
