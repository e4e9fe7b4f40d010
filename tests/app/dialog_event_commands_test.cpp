// "Test Run", "Full Run..", "Clusterize", "Inp file.." and "Run.." driven through the dialog with the
// fake window and chooser on small generated inputs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/dialog_model.h"
#include "tests/app/dialog_fakes.h"
#include "tests/support/temp_dir.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sacs_raw.h"

namespace {

std::string Read_Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A similarity report of three events: 0 and 1 alike, 2 apart.
const char kReport[] =
    "Cross-Correlation of events waveforms in /data/events/\n"
    "Number of events=3, number of refference stations=3\n"
    "SAC path=\"/data/events/\"\n"
    "a.sacs\nb.sacs\nc.sacs\n"
    "Events[0, 1]\nCC_mean_h = 0.9800, CC_mean_a = 0.98, CC_max =0.98, CC_min = 0.98, numSta=1 /1\n\n"
    "Events[0, 2]\nCC_mean_h = 0.2000, CC_mean_a = 0.20, CC_max =0.20, CC_min = 0.20, numSta=1 /1\n\n"
    "Events[1, 2]\nCC_mean_h = 0.1000, CC_mean_a = 0.10, CC_max =0.10, CC_min = 0.10, numSta=1 /1\n\n";

// Fields 1-15 of "cc_2_dt.inp": a pair needs one link only.
const char kCc2DtInp[] =
    "! cc_2_dt.inp - parameters for creating dt.cc file for HypoDD\n"
    "t_shift= 1.0\nt_bP= 0.25\nt_aP= 1.25\nt_bS= 0.5\nt_aS= 1.5\nF_Low= 1.0\nF_High= 20.0\nccmi= 0.5\n"
    "maxDistSR= 100\nmaxDistSep= 10\nmaxNumNeib= 10\nminNumLink= 1\nminNumObs= 4\nmaxNumObs= 50\nTz= 0\n";

const char kEventSel[] =
    "20260101  12000000   35.0000  139.0000     10.000   1.20    0.10    0.20   0.05        101\n"
    "20260101  12010000   35.0000  139.0100     10.000   1.20    0.10    0.20   0.05        102\n";

void Set_Text(char (&field)[8], const char* text)
{
    std::memset(field, ' ', 8);
    std::memcpy(field, text, std::min<std::size_t>(std::strlen(text), 8));
}

// One event of two stations: a windowed two-tone burst at the P pick on Z and
// at the S pick on the horizontals, `shift` s later in the second event.
void Write_Event(const std::string& path, int minute, double shift)
{
    constexpr float delta = 0.01f;
    constexpr int npts = 1500;
    std::vector<SacRecord> records;
    for (const char* station : {"ST01", "ST02"}) {
        for (char c : {'E', 'N', 'Z'}) {
            SacRecord r;
            Init_SacHeader(&r.header, delta, npts, 0.0f);
            SacHeader& h = r.header;
            h.nzyear = 2026;
            h.nzjday = 1;
            h.nzhour = 12;
            h.nzmin = minute;
            h.nzsec = 0;
            h.nzmsec = 0;
            h.t1 = 4.0f;
            h.t2 = 8.0f;
            h.dist = 20.0f;
            h.evla = 35.0f;
            h.evlo = minute ? 139.01f : 139.0f;
            Set_Text(h.knetwk, "XY");
            Set_Text(h.kstnm, station);
            const char name[4] = {'B', 'H', c, '\0'};
            Set_Text(h.kcmpnm, name);
            r.samples.assign(npts, 0.0f);
            const double at = (c == 'Z' ? 4.0 : 8.0) + shift;
            for (int k = 0; k < 100; ++k) {
                const double t = k * double(delta);
                const double v = (std::sin(2 * M_PI * 5.0 * t) + 0.7 * std::sin(2 * M_PI * 8.3 * t + (c - 'E'))) *
                                 0.5 * (1.0 - std::cos(2.0 * M_PI * k / 100));
                r.samples[static_cast<std::size_t>(std::lround(at / delta) + k)] = static_cast<float>(v);
            }
            records.push_back(std::move(r));
        }
    }
    ASSERT_EQ(WriteSacsRaw(path, records), 0);
}

class DialogEventCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::Set_Current_Chooser(&chooser);
        dlg.DoDataExchange(false);
    }
    void TearDown() override { platform::Set_Current_Chooser(previous); }

    // Two events, the second 0.12 s later, in events/; an empty out/.
    void Make_Events()
    {
        std::filesystem::create_directories(events);
        std::filesystem::create_directories(out);
        Write_Event(events + "2026_a.sacs", 0, 0.0);
        Write_Event(events + "2026_b.sacs", 1, 0.12);
    }

    Temp_Dir dir;
    const std::string events = dir.Path() + "events/";
    const std::string out = dir.Path() + "out/";
    Fake_Window window;
    Fake_Timers timers;
    Fake_Runner runner;
    Fake_Chooser chooser;
    platform::Chooser* previous = nullptr;
    std::vector<std::string> opened;
    CQuorvelDlg dlg{window, timers, runner,
                    Quorvel_Commands(
                        std::shared_ptr<Launcher>(), [](int) {},
                        [this](const std::string& path, std::string*) {
                            opened.push_back(path);
                            return true;
                        })};
};

TEST_F(DialogEventCommands, TestRunShowsThePairAndFullRunWritesReportAndMatrix)
{
    Make_Events();

    chooser.answers = {events + "2026_a.sacs", events + "2026_b.sacs"};
    dlg.OnBnClickedTestRun();
    EXPECT_EQ(chooser.titles, (std::vector<std::string>{"Select the 1st SACs file.", "Select the 2nd SACs file."}));
    EXPECT_NE(dlg.m_strStatus.find("CC_mean_h = "), std::string::npos) << dlg.m_strStatus;
    EXPECT_EQ(window.wait_depth, 0);

    dlg.OnBnClickedFullRun();  // no template folder: refused
    EXPECT_NE(dlg.m_strStatus.find("No template path"), std::string::npos) << dlg.m_strStatus;

    dlg.m_strTemplPath = events;
    dlg.m_strOutPath = out;
    dlg.m_nRangeFrom = 5;  // ends before it starts: refused, not wrapped
    dlg.m_nRangeTo = 3;
    dlg.DoDataExchange(false);
    dlg.OnBnClickedFullRun();
    EXPECT_NE(dlg.m_strStatus.find("selects no event"), std::string::npos) << dlg.m_strStatus;
    EXPECT_FALSE(Exists(out + "CC_templates.txt"));

    window.texts[1060] = "1";
    window.texts[1061] = "2";
    dlg.OnBnClickedFullRun();
    EXPECT_TRUE(Exists(out + "CC_templates.txt"));
    EXPECT_TRUE(Exists(out + "CC_templates.lm3"));
    EXPECT_NE(dlg.m_strStatus.find("CC_templates.lm3: written"), std::string::npos) << dlg.m_strStatus;
    EXPECT_NE(Read_Text(out + "CC_templates.txt").find("Events[0, 1]"), std::string::npos);
}

TEST_F(DialogEventCommands, ClusterizeWritesTheListingOrShowsTheJobsFailure)
{
    const std::string report = dir.Path() + "CC_templates.txt";
    std::ofstream(report) << kReport;
    chooser.answers.push_back(report);
    dlg.OnBnClickedClusterize();
    EXPECT_EQ(chooser.titles, std::vector<std::string>{"Select the CC_templates.txt file."});
    const std::string listing = dir.Path() + "CC_templates_cluster.txt";
    EXPECT_TRUE(Exists(listing));
    EXPECT_EQ(dlg.m_strStatus, listing + "\nhas been created!\n");
    EXPECT_EQ(window.texts[1003], dlg.m_strStatus);
    EXPECT_EQ(window.wait_depth, 0);

    // Cancelled: nothing read, nothing claimed.
    dlg.OnBnClickedClusterize();
    EXPECT_EQ(dlg.m_strStatus, listing + "\nhas been created!\n");

    const std::string missing = dir.Path() + "gone/CC_templates.txt";
    chooser.answers.push_back(missing);
    dlg.OnBnClickedClusterize();
    EXPECT_NE(dlg.m_strStatus.find(missing), std::string::npos) << dlg.m_strStatus;
    EXPECT_EQ(dlg.m_strStatus.find("has been created"), std::string::npos) << dlg.m_strStatus;
    EXPECT_FALSE(Exists(dir.Path() + "gone/CC_templates_cluster.txt"));
}

TEST_F(DialogEventCommands, InpFileChoosesAndOpensTheParameterFile)
{
    const std::string inp = dir.Path() + "cc_2_dt.inp";
    std::ofstream(inp) << kCc2DtInp;
    chooser.answers.push_back(inp);
    dlg.OnBnClickedInpFileDtCC();
    EXPECT_EQ(chooser.titles, std::vector<std::string>{"Select the cc_2_dt.inp file."});
    EXPECT_EQ(dlg.m_strCC2DtInp, inp);
    EXPECT_EQ(window.texts[1032], inp);
    EXPECT_EQ(opened, std::vector<std::string>{inp});
}

TEST_F(DialogEventCommands, RunWritesTheDtFilesNamedByTheRange)
{
    Make_Events();
    std::ofstream(dir.Path() + "cc_2_dt.inp") << kCc2DtInp;

    dlg.m_strTemplPath = events;
    dlg.m_strOutPath = out;
    dlg.m_strCC2DtInp = dir.Path() + "cc_2_dt.inp";
    dlg.m_nMaxEvents = 2;
    dlg.m_nRangeFrom = 1;
    dlg.m_nRangeTo = 2;
    dlg.DoDataExchange(false);

    // Without "event.sel" the job's own line is shown and nothing is written.
    dlg.OnBnClickedRunDtCC();
    EXPECT_NE(dlg.m_strStatus.find("event.sel"), std::string::npos) << dlg.m_strStatus;
    EXPECT_EQ(dlg.m_strStatus.find("Ended!"), std::string::npos) << dlg.m_strStatus;
    EXPECT_FALSE(Exists(out + "dt.cc"));

    std::ofstream(out + "event.sel") << kEventSel;
    dlg.OnBnClickedRunDtCC();
    EXPECT_EQ(dlg.m_strStatus, "Ended!\n");
    EXPECT_EQ(window.wait_depth, 0);
    ASSERT_TRUE(Exists(out + "dt.cc"));
    EXPECT_TRUE(Exists(out + "dt.cc.growclust.txt"));
    std::ifstream dt(out + "dt.cc");
    std::string first;
    std::getline(dt, first);
    EXPECT_EQ(first, "# 101 102 0.0") << Read_Text(out + "dt.cc.log");

    // A part of the range gets its own name.
    window.texts[1061] = "1";
    dlg.OnBnClickedRunDtCC();
    EXPECT_EQ(dlg.m_strStatus, "Ended!\n");
    EXPECT_TRUE(Exists(out + "dt_00001_00001.cc"));
}

// Results of an earlier run that a refused run must leave as they were.
struct Old_Results {
    std::string report, matrix;
    explicit Old_Results(const std::string& out) : report(out + "CC_templates.txt"), matrix(out + "CC_templates.lm3")
    {
        std::ofstream(report) << "old report\n";
        std::ofstream(matrix) << "old matrix";
    }
    bool Kept() const { return Read_Text(report) == "old report\n" && Read_Text(matrix) == "old matrix"; }
};

TEST_F(DialogEventCommands, BandsTheFilterCannotBeDesignedAreRefusedBeforeAnythingIsComputed)
{
    Make_Events();  // 100 samples a second: Nyquist 50 Hz
    const Old_Results old(out);
    dlg.m_strTemplPath = events;
    dlg.m_strOutPath = out;
    dlg.m_nRangeFrom = 1;
    dlg.m_nRangeTo = 2;
    dlg.DoDataExchange(false);
    struct Case {
        const char* fl;
        const char* fh;
        std::string why;
    };
    const Case cases[] = {
        {"0", "10", "IIR band 0..10 Hz: fL must lie above 0"},
        {"2", "0", "IIR band 2..0 Hz: fL must lie below fH"},
        {"5", "3", "IIR band 5..3 Hz: fL must lie below fH"},
        {"3", "3", "IIR band 3..3 Hz: fL must lie below fH"},
        {"1", "50", "IIR band 1..50 Hz: fH must lie below the Nyquist frequency 50 Hz of " + events},
        {"1", "80", "IIR band 1..80 Hz: fH must lie below the Nyquist frequency 50 Hz of " + events},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fl) + ".." + c.fh);
        window.texts[1055] = c.fl;
        window.texts[1056] = c.fh;
        chooser.answers = {events + "2026_a.sacs", events + "2026_b.sacs"};
        dlg.OnBnClickedTestRun();
        EXPECT_EQ(dlg.m_strStatus.rfind(c.why, 0), 0u) << dlg.m_strStatus;
        EXPECT_NE(dlg.m_strStatus.find("nothing computed"), std::string::npos) << dlg.m_strStatus;
        EXPECT_EQ(dlg.m_strStatus.find("CC_mean_h"), std::string::npos) << dlg.m_strStatus;
        dlg.OnBnClickedFullRun();
        EXPECT_EQ(dlg.m_strStatus.rfind(c.why, 0), 0u) << dlg.m_strStatus;
        EXPECT_NE(dlg.m_strStatus.find("nothing written"), std::string::npos) << dlg.m_strStatus;
        EXPECT_TRUE(old.Kept());
    }

    // A band that can be designed runs.
    window.texts[1055] = "1";
    window.texts[1056] = "49";
    chooser.answers = {events + "2026_a.sacs", events + "2026_b.sacs"};
    dlg.OnBnClickedTestRun();
    EXPECT_NE(dlg.m_strStatus.find("CC_mean_h"), std::string::npos) << dlg.m_strStatus;
    dlg.OnBnClickedFullRun();
    EXPECT_NE(dlg.m_strStatus.find("CC_templates.lm3: written"), std::string::npos) << dlg.m_strStatus;
}

TEST_F(DialogEventCommands, MagnitudeWindowThatSelectsNoEventWritesNothing)
{
    std::filesystem::create_directories(events);
    std::filesystem::create_directories(out);
    Write_Event(events + "20260101120000_M1.5.sacs", 0, 0.0);
    Write_Event(events + "20260101120100_M2.5.sacs", 1, 0.12);
    const Old_Results old(out);
    dlg.m_strTemplPath = events;
    dlg.m_strOutPath = out;
    dlg.m_nRangeFrom = 1;
    dlg.m_nRangeTo = 2;
    dlg.DoDataExchange(false);
    struct Case {
        const char* min;
        const char* max;
        std::string said;
    };
    const Case cases[] = {
        {"5", "3", "Magnitude 5..3 selects no event; nothing written"},
        {"6", "7", "No event file of " + events + " passes the magnitude window 6..7; nothing written"},
    };
    for (const Case& c : cases) {
        window.texts[1062] = c.min;
        window.texts[1063] = c.max;
        dlg.OnBnClickedFullRun();
        EXPECT_EQ(dlg.m_strStatus, c.said);
        EXPECT_TRUE(old.Kept());
    }

    // One event passes: report and matrix of that one event, together.
    window.texts[1062] = "2";
    window.texts[1063] = "3";
    dlg.OnBnClickedFullRun();
    EXPECT_NE(dlg.m_strStatus.find("CC_templates.lm3: written"), std::string::npos) << dlg.m_strStatus;
    EXPECT_NE(Read_Text(old.report).find("Number of events=1,"), std::string::npos);
    EXPECT_EQ(Read_Text(old.matrix).size(), 28u + 2u);  // header and one cell
}

TEST_F(DialogEventCommands, ReportIsNotReplacedWithoutItsMatrix)
{
    Make_Events();
    std::ofstream(out + "CC_templates.txt") << "old report\n";
    std::filesystem::create_directories(out + "CC_templates.lm3");  // no matrix can take this name
    dlg.m_strTemplPath = events;
    dlg.m_strOutPath = out;
    dlg.m_nRangeFrom = 1;
    dlg.m_nRangeTo = 2;
    dlg.DoDataExchange(false);
    dlg.OnBnClickedFullRun();
    EXPECT_NE(dlg.m_strStatus.find(out + "CC_templates.lm3"), std::string::npos) << dlg.m_strStatus;
    EXPECT_NE(dlg.m_strStatus.find("nothing written"), std::string::npos) << dlg.m_strStatus;
    EXPECT_EQ(Read_Text(out + "CC_templates.txt"), "old report\n");

    std::filesystem::remove(out + "CC_templates.lm3");
    dlg.OnBnClickedFullRun();
    EXPECT_NE(Read_Text(out + "CC_templates.txt").find("Events[0, 1]"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(out + "CC_templates.lm3"));
}

// The report is saved in place when it has another name too, and such a
// save gives way to a program that keeps a read lock on it; the matrix
// already put in place must then be the kept report's again.
TEST_F(DialogEventCommands, MatrixIsNotReplacedWithoutItsReport)
{
    Make_Events();
    dlg.m_strTemplPath = events;
    dlg.m_strOutPath = out;
    dlg.m_nRangeFrom = 1;
    dlg.m_nRangeTo = 2;
    dlg.DoDataExchange(false);
    dlg.OnBnClickedFullRun();
    const std::string report = out + "CC_templates.txt", matrix = out + "CC_templates.lm3";
    const std::string old_report = Read_Text(report), old_matrix = Read_Text(matrix);
    ASSERT_NE(old_report.find("Events[0, 1]"), std::string::npos);
    ASSERT_FALSE(old_matrix.empty());

    std::filesystem::create_hard_link(report, out + "kept.txt");
    const int reader = open(report.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(reader, F_OFD_SETLK, &lock), 0);
    dlg.m_nRangeTo = 1;  // another report, another matrix
    dlg.DoDataExchange(false);
    dlg.OnBnClickedFullRun();
    close(reader);
    EXPECT_EQ(dlg.m_strStatus, report + ": could not be written; nothing written");
    EXPECT_EQ(Read_Text(report), old_report);
    EXPECT_EQ(Read_Text(matrix), old_matrix);
}

}  // namespace
