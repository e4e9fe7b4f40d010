// Runs given an input they cannot use as it is, through the program as a
// batch job starts it: templates whose channels meet none of the data's,
// data that leave no origin to stack, a velocity model that cannot be read,
// an OMP_NUM_THREADS that OpenMP rejects or that asks for more threads than
// the host has CPUs. Each ends with its status and exactly its line (or
// none), says so in its log, and writes the catalogue held against the
// plain run's.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/quorvel_program.h"
#include "tests/app/unattended_example.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sacs_raw.h"
#include "tests/app/virtual_display.h"  // last: Xlib's macros

namespace {

// Seconds a run may take before it counts as hanging.
constexpr int kDeadline_s = 300;

// Copies the example's templates into `folder` with the header text
// `field` (kcmpnm or knetwk) of every record starting `from` made to start
// `to` instead.
void Relabel_Templates(const std::string& folder, char (SacHeader::*field)[8], const std::string& from,
                       const std::string& to)
{
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "templates/")) {
        std::vector<SacRecord> records;
        ASSERT_GT(ReadSacsRaw(entry.path().string(), &records), 0) << entry.path();
        for (SacRecord& r : records) {
            const std::string text(Sac_Text(r.header.*field));
            if (text.rfind(from, 0) == 0) Put_Sac_Field(r.header.*field, to + text.substr(from.size()));
        }
        ASSERT_EQ(WriteSacsRaw(folder + entry.path().filename().string(), records), 0);
    }
}

// Copies the example's continuous files into `folder`, the channel names
// (kcmpnm, at byte 600 of a SAC header) of those of hour `hour` ("01")
// starting "BH" made to start "HH".
void Relabel_Hour(const std::string& folder, const std::string& hour)
{
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "continuous/")) {
        const std::string name = entry.path().filename().string(), copy = folder + name;
        std::filesystem::copy_file(entry.path(), copy);
        if (name.substr(8, 2) != hour) continue;
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        char kcmpnm[2] = {};
        f.seekg(600);
        ASSERT_TRUE(f.read(kcmpnm, 2)) << copy;
        ASSERT_EQ(std::string(kcmpnm, 2), "BH") << copy;
        f.seekp(600);
        f.write("HH", 2);
        ASSERT_TRUE(f.good()) << copy;
    }
}

// Copies those of the example's continuous files whose names hold `part`
// ("2019010100.", ".KAN.BHZ.") into `folder`; with `unrecorded` every
// sample of the copies (after the 632-byte SAC header) is NaN.
void Copy_Continuous(const std::string& folder, const std::string& part, bool unrecorded = false)
{
    constexpr std::size_t kHeader = 632;
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "continuous/")) {
        const std::string name = entry.path().filename().string(), copy = folder + name;
        if (name.find(part) == std::string::npos) continue;
        std::filesystem::copy_file(entry.path(), copy);
        if (!unrecorded) continue;
        const std::size_t size = std::filesystem::file_size(copy);
        ASSERT_GT(size, kHeader) << copy;
        std::string samples(size - kHeader, '\0');
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (std::size_t at = 0; at + sizeof nan <= samples.size(); at += sizeof nan)
            std::memcpy(samples.data() + at, &nan, sizeof nan);
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(kHeader));
        f.write(samples.data(), static_cast<std::streamsize>(samples.size()));
        ASSERT_TRUE(f.good()) << copy;
    }
}

class RunUnusableInputs : public UnattendedExample {};

TEST_F(RunUnusableInputs, EndsWithItsStatusLineAndCatalogue)
{
    const std::string cont = QUORVEL_EXAMPLES "continuous/";
    const std::string hh = dir.Path() + "hh/", yy = dir.Path() + "yy/", numbered = dir.Path() + "num/",
                      late_hh = dir.Path() + "late_hh/", unrecorded = dir.Path() + "unrecorded/",
                      unrecorded_then_gap = dir.Path() + "unrecorded_then_gap/", one = dir.Path() + "one/";
    Relabel_Templates(hh, &SacHeader::kcmpnm, "BH", "HH");
    Relabel_Templates(yy, &SacHeader::knetwk, "XX", "YY");
    Relabel_Hour(late_hh, "01");
    Copy_Continuous(unrecorded, "", true);
    Copy_Continuous(unrecorded_then_gap, "2019010100.", true);
    Copy_Continuous(one, ".KAN.BHZ.");
    // Numbered data: the example's own templates, scanned on the full grid.
    std::filesystem::create_directories(numbered);
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "templates/"))
        std::filesystem::copy(entry.path(), numbered + entry.path().filename().string());
    // The example's layers without the title and the layer-count line.
    const std::string table = dir.Path() + "table.txt", missing = dir.Path() + "missing.txt";
    std::ofstream(table) << "0   5.80 3.36 2.72\n18  6.50 3.75 2.92\n40  8.04 4.47 3.32\n";
    Virtual_Display display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    const Scoped_Env lsan("LSAN_OPTIONS", Lsan_Options_Beside_DBus(dir.Path()).c_str());

    const std::string hours = "2019010100;2019010101;", over = " over 2019010100 to 2019010101: ";
    const std::string bh = "XX.KAN.BHE, XX.KAN.BHN, XX.KAN.BHZ and 9 more", bh_data = "; data channels " + bh;
    const std::string unpaired = ": no template channel pairs with its traces, nothing scanned\n";
    const std::string unrecorded_line =
        " 2019_01_01_00:00:00: no paired channel has a recorded sample in the window's own time, nothing scanned\n";
    const std::string own_share_line =
        " 2019_01_01_01:00:00: no origin of the window's own share has data, nothing scanned\n";
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
    const std::string more_than_cpus = " asks for more threads than the " + std::to_string(CPU_COUNT(&cpus)) +
                                       " CPUs the run may use: one per CPU taken\n";
    const std::string span = over.substr(0, over.size() - 2);  // " over <start> to <end>"
    const std::string too_few =
        "no template pairs with 2 channels or more of the data in " + one + span + ": paired channels XX.KAN.BHZ";
    auto model_line = [&](const std::string& path, const std::string& why) {
        return "velocity model " + path + " cannot be read (" + why + "): IASPEI91 was used";
    };
    // The plain run's lines; its events, found in other windows; none; or
    // those of IASPEI91 in place of the example's crust.
    enum class Catalogue { plain, plain_events, none, fallback };
    struct Case {
        std::string what, templates;
        std::vector<std::pair<std::string, std::string>> lines;
        std::string range;
        std::vector<std::string> env;
        int status;
        std::string reason;    // of the line on standard error; none when empty
        std::string log_line;  // in the log exactly once
        Catalogue catalogue;
        rlim_t address_space = 0;  // RLIMIT_AS of the run; 0: the test's own
    };
    const std::string templates = QUORVEL_EXAMPLES "templates/";
    const std::vector<Case> cases = {
        {"templates of channels BH? against data of HH?", hh, {}, hours, {}, 1,
         "no template channel pairs with the data in " + cont + over +
             "template channels XX.KAN.HHE, XX.KAN.HHN, XX.KAN.HHZ and 9 more" + bh_data,
         " 2019_01_01_00:00:00" + unpaired, Catalogue::none},
        {"templates of another network, every file of the hour read", yy, {{"f_naming= ", "YYYYMMDDHH"}}, hours, {},
         1,
         "no template channel pairs with the data in " + cont + over +
             "template channels YY.KAN.BHE, YY.KAN.BHN, YY.KAN.BHZ and 9 more" + bh_data,
         " 2019_01_01_00:00:00" + unpaired, Catalogue::none},
        {"templates of another network, files looked for by station", yy, {}, hours, {}, 1,
         "no data file in " + cont + " matches YYYYMMDDHH.sta over 2019010100 to 2019010101",
         " No data file for the window at 2019_01_01_00:00:00: none in " + cont, Catalogue::none},
        {"t_after past every template record's end", templates, {{"t_after= ", "500.0"}}, hours, {}, 1,
         "no template trace can pair with the data in " + cont + over +
             "of 24 template traces, 24 ending less than t_after (500 s) after the pick (t2)",
         " 2019_01_01_00:00:00" + unpaired, Catalogue::none},
        {"numbered files of channels BH? scanned with templates of HH?", hh,
         {{"path_cont= ", numbered}, {"f_naming= ", "event.nt"}}, "0000000001;0000000002;", {}, 1,
         "no template channel pairs with the data in " + numbered +
             " over files 1 to 2: template channels XX.KAN.HHE, XX.KAN.HHN, XX.KAN.HHZ and 9 more" + bh_data,
         " 20181201120000_M2.8.sacs" + unpaired, Catalogue::none},
        // Half-hour windows: the later ones of the second hour read none of the first.
        {"windows whose channels meet no template's beside windows whose do", templates,
         {{"path_cont= ", late_hh}, {"len_fft= ", "0, t_load= 1800"}}, "2019010100;2019010102;", {}, 0, "",
         " 2019_01_01_01:25:00" + unpaired, Catalogue::plain_events},
        // Windows of 20 minutes: the first of the hour of HH? pairs only
        // through the data of the hour before that it reads ahead.
        {"a channel rename at an hour boundary, the first window pairing only with the hour before", templates,
         {{"path_cont= ", late_hh}, {"len_fft= ", "0, t_load= 1200"}}, "2019010101;2019010102;", {}, 1,
         "no template channel pairs with the data in " + late_hh +
             " over 2019010101 to 2019010102: template channels " + bh +
             "; data channels XX.KAN.HHE, XX.KAN.HHN, XX.KAN.HHZ and 9 more",
         own_share_line, Catalogue::none},
        {"a channel rename at an hour boundary, the hour after it alone", templates, {{"path_cont= ", late_hh}},
         "2019010101;2019010102;", {}, 1,
         "the channels paired with the data in " + late_hh +
             " over 2019010101 to 2019010102 have no data under any origin a window owns: paired channels " + bh,
         own_share_line, Catalogue::none},
        {"data whose every sample is missing", templates, {{"path_cont= ", unrecorded}}, hours, {}, 1,
         "no channel paired with the data in " + unrecorded + span +
             " has a recorded sample in the time scanned: paired channels " + bh,
         unrecorded_line, Catalogue::none},
        {"data whose every sample is missing, then a window without data files", templates,
         {{"path_cont= ", unrecorded_then_gap}}, "2019010100;2019010102;", {}, 1,
         "no channel paired with the data in " + unrecorded_then_gap +
             " over 2019010100 to 2019010102 has a recorded sample in the time scanned: paired channels " + bh,
         unrecorded_line, Catalogue::none},
        {"data of one channel", templates, {{"path_cont= ", one}}, hours, {}, 1, too_few,
         " Run not started: " + too_few + "\n", Catalogue::none},
        {"a plain table as the velocity model", templates, {{"1D_velmod= ", table}}, hours, {}, 3,
         model_line(table, "no layer-count line (\"number of layers=N\")"),
         "faile to load " + table + ", IASPEI91 is used\n", Catalogue::fallback},
        {"a velocity model that is not there", templates, {{"1D_velmod= ", missing}}, hours, {}, 3,
         model_line(missing, "No such file or directory"), "faile to load " + missing + ", IASPEI91 is used\n",
         Catalogue::fallback},
        {"a velocity model that is not there, for templates exported", templates,
         {{"1D_velmod= ", missing}, {"run_flat= ", "11"}}, hours, {}, 3,
         model_line(missing, "No such file or directory"), "faile to load " + missing + ", IASPEI91 is used\n",
         Catalogue::none},
        {"a velocity model that is not there, for a run_flat that scans nothing", templates,
         {{"1D_velmod= ", missing}, {"run_flat= ", "4"}}, hours, {}, 0, "",
         "faile to load " + missing + ", IASPEI91 is used\n", Catalogue::none},
        {"OMP_NUM_THREADS=0", templates, {}, hours, {"OMP_NUM_THREADS=0"}, 0, "",
         " OMP_NUM_THREADS \"0\" is not a thread count OpenMP takes: taken as unset\n", Catalogue::plain},
        {"OMP_NUM_THREADS=abc", templates, {}, hours, {"OMP_NUM_THREADS=abc"}, 0, "",
         " OMP_NUM_THREADS \"abc\" is not a thread count OpenMP takes: taken as unset\n", Catalogue::plain},
        {"OMP_NUM_THREADS=4,abc in the run's window", templates, {}, hours,
         {"OMP_NUM_THREADS=4,abc", "DISPLAY=" + display.Name()}, 0, "",
         " OMP_NUM_THREADS \"4,abc\" is not a thread count OpenMP takes: taken as unset\n", Catalogue::plain},
        // Taken, one thread per CPU at most. Under the limit a count that
        // is not cut cannot take the host's memory.
        {"OMP_NUM_THREADS=100000", templates, {}, hours, {"OMP_NUM_THREADS=100000"}, 0, "",
         " OMP_NUM_THREADS \"100000\"" + more_than_cpus, Catalogue::plain, rlim_t{4} << 30},
        {"OMP_NUM_THREADS=2^63-1", templates, {}, hours, {"OMP_NUM_THREADS=9223372036854775807"}, 0, "",
         " OMP_NUM_THREADS \"9223372036854775807\"" + more_than_cpus, Catalogue::plain, rlim_t{4} << 30},
    };
    std::optional<std::vector<std::string>> fallback_catalogue;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
        if (c.address_space) continue;  // AddressSanitizer cannot run under an address-space limit
#endif
        std::filesystem::remove_all(Out());
        std::filesystem::create_directories(Out());
        const std::string inp = Inp(Out(), c.templates, c.lines);
        rlimit now{};
        getrlimit(RLIMIT_AS, &now);
        const Limited_Outcome run = Start_Limited({inp + ";" + c.range}, dir.Path(),
                                                  c.address_space ? c.address_space : now.rlim_max, c.env, kDeadline_s);
        EXPECT_TRUE(run.in_time);
        const std::string log = Out() + "ML_" + c.range.substr(0, 10) + "_" + c.range.substr(11, 10) + ".log";
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.reason.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            const char* label = c.status == 1 ? "Run not started: " : "Run stopped: ";
            EXPECT_EQ(run.err, label + inp + ": " + c.reason + " (see " + log + ")\n");
        }
        const std::string log_text = Read(log);
        const std::size_t at = log_text.find(c.log_line);
        EXPECT_NE(at, std::string::npos) << log_text;
        EXPECT_EQ(log_text.find(c.log_line, at + 1), std::string::npos) << log_text;

        const std::string catalogue = Out() + "ML_detect.eqt";
        switch (c.catalogue) {
        case Catalogue::none: EXPECT_FALSE(std::filesystem::exists(catalogue)); break;
        case Catalogue::plain: EXPECT_EQ(Detection_Lines(Read(catalogue)), Plain_Catalogue()); break;
        case Catalogue::plain_events: {
            // Each line less its window's name, the first quoted field.
            auto events = [](std::vector<std::string> lines) {
                for (std::string& line : lines) {
                    const std::size_t from = line.find('"'), to = line.find('"', from + 1);
                    if (to != std::string::npos) line.erase(from, to - from + 1);
                }
                return lines;
            };
            EXPECT_EQ(events(Detection_Lines(Read(catalogue))), events(Plain_Catalogue()));
            break;
        }
        case Catalogue::fallback: {
            // The same whichever way the model could not be read.
            const std::vector<std::string> lines = Detection_Lines(Read(catalogue));
            EXPECT_FALSE(lines.empty());
            if (!fallback_catalogue)
                fallback_catalogue = lines;
            else
                EXPECT_EQ(lines, *fallback_catalogue);
            break;
        }
        }
    }
}

// The only files whose channels pair damaged: the run scanned nothing for
// their sake, and its line names the first of them, not the pairing.
TEST_F(RunUnusableInputs, NothingScannedBesideADamagedFileStopsNamingTheFile)
{
    const std::string folder = dir.Path() + "damaged_kan/";
    Relabel_Hour(folder, "00");
    for (const char* channel : {"BHE", "BHN", "BHZ"}) {
        const std::string name = std::string("2019010100.XX.KAN.") + channel + ".sac";
        std::string head(700, '\0');
        std::ifstream(QUORVEL_EXAMPLES "continuous/" + name, std::ios::binary).read(head.data(), 700);
        std::ofstream(folder + name, std::ios::binary | std::ios::trunc) << head;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().substr(8, 2) != "00") std::filesystem::remove(entry.path());

    const std::string inp = Inp(Out(), QUORVEL_EXAMPLES "templates/", {{"path_cont= ", folder}});
    const Outcome run = Run_Hour(inp);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err.rfind("Run stopped: " + inp + ": " + folder + "2019010100.XX.KAN.BHE.sac: not a readable SAC file",
                            0),
              0u)
        << run.err;
    const std::string log = Read(Log());
    EXPECT_NE(log.find(" Run stopped: no template channel pairs with the data in " + folder), std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists(Out() + "ML_detect.eqt"));
}

}  // namespace
