// The secondary run modes started as a user starts them: the quorvel program
// with a run argument, over the bundled example's two hours (4 stations x 3
// channels at 10 Hz) or files made here: hour cutting, the report, the pair
// export and numbered files. Written SAC and SACS files are read
// here by their published layout, not by our readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/format_text.h"
#include "tests/app/quorvel_program.h"
#include "tests/support/reference_data.h"
#include "tests/support/temp_dir.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sacs_codec.h"
#include "wavedata/trace_time.h"

namespace {

// One SAC record read from little-endian bytes: header words by their
// position in the SAC layout, samples after the 632-byte header.
struct Sac_View {
    float delta = 0, b = 0;
    int jday = 0, hour = 0, minute = 0, second = 0, msec = 0, npts = 0;
    std::string station, channel, network;
    std::vector<float> samples;

    // Seconds of the first sample since the start of the year.
    double Start() const
    {
        return (jday - 1) * 86400.0 + hour * 3600.0 + minute * 60.0 + second + msec / 1000.0 + b;
    }
    std::string Id() const { return network + "." + station + "." + channel; }
};

int Count_Of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::uint32_t Word(const std::string& bytes, std::size_t at)
{
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = w << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return w;
}

float Float_At(const std::string& bytes, std::size_t at)
{
    const std::uint32_t w = Word(bytes, at);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

std::string Text_At(const std::string& bytes, std::size_t at, std::size_t n)
{
    std::string s = bytes.substr(at, n);
    s = s.substr(0, s.find('\0'));
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The record at `at`; `at` moves past it.
Sac_View Sac_At(const std::string& bytes, std::size_t* at)
{
    const std::size_t h = *at;
    Sac_View v;
    v.delta = Float_At(bytes, h);
    v.b = Float_At(bytes, h + 5 * 4);
    auto i = [&](int word) { return static_cast<int>(Word(bytes, h + 4 * static_cast<std::size_t>(word))); };
    v.jday = i(71);
    v.hour = i(72);
    v.minute = i(73);
    v.second = i(74);
    v.msec = i(75);
    v.npts = i(79);
    v.station = Text_At(bytes, h + 440, 8);
    v.channel = Text_At(bytes, h + 600, 8);
    v.network = Text_At(bytes, h + 608, 8);
    for (int k = 0; k < v.npts; ++k) v.samples.push_back(Float_At(bytes, h + 632 + 4 * static_cast<std::size_t>(k)));
    *at = h + 632 + 4 * static_cast<std::size_t>(v.npts);
    return v;
}

Sac_View Sac_File(const std::string& path)
{
    std::size_t at = 0;
    return Sac_At(Read(path), &at);
}

std::vector<Sac_View> Sacs_File(const std::string& path)
{
    const std::string bytes = Read(path);
    std::vector<Sac_View> records;
    if (bytes.size() < 4) return records;
    std::size_t at = 4;
    for (std::uint32_t k = 0; k < Word(bytes, 0); ++k) records.push_back(Sac_At(bytes, &at));
    return records;
}

// The example's parameter file with absolute folders and the given lines
// ("key= value") replaced.
std::string Example_Inp(const Temp_Dir& dir, const std::map<std::string, std::string>& lines)
{
    std::string text = Read(QUORVEL_EXAMPLES "MatchLoc.inp");
    std::map<std::string, std::string> all = {{"path_templ= ", QUORVEL_EXAMPLES "templates/"},
                                              {"path_cont= ", QUORVEL_EXAMPLES "continuous/"},
                                              {"path_out= ", dir.Path() + "out/"},
                                              {"1D_velmod= ", QUORVEL_EXAMPLES "model.txt"}};
    for (const auto& [key, value] : lines) all[key] = value;
    for (const auto& [key, value] : all) {
        const std::size_t at = text.find("\n" + key);
        EXPECT_NE(at, std::string::npos) << key;
        if (at != std::string::npos) text.replace(at + 1, text.find('\n', at + 1) - at - 1, key + value);
    }
    std::filesystem::create_directories(dir.Path() + "out");
    const std::string path = dir.Path() + "MatchLoc.inp";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Expects `piece` to hold the samples of `source` from its sample `from` on
// at their times, for as many samples as both hold.
void Expect_Holds(const Sac_View& piece, const Sac_View& source, int from, int at)
{
    SCOPED_TRACE(source.Id());
    // Whole samples of the rate the files give (their float interval is
    // not exact).
    const double rate = std::round(1.0 / static_cast<double>(source.delta));
    EXPECT_NEAR(piece.Start() + at / rate, source.Start() + from / rate, 1e-4);
    const int n = std::min(piece.npts - at, source.npts - from);
    ASSERT_GT(n, 0);
    for (int k = 0; k < n; ++k)
        ASSERT_NEAR(piece.samples[static_cast<std::size_t>(at + k)], source.samples[static_cast<std::size_t>(from + k)],
                    1e-5 * std::max(1.0f, std::fabs(source.samples[static_cast<std::size_t>(from + k)])))
            << k;
}

TEST(QuorvelRunModes, HourPiecesHoldEverySampleOfTheSourceAtItsTime)
{
    Temp_Dir dir;
    const Outcome run = Start({Example_Inp(dir, {{"run_flat= ", "1"}}) + ";2019010100;2019010102;"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Run_Lines(run.err).empty()) << run.err;

    // One piece per hour, named after it, of 3700 s: the next hour's first
    // 100 s where they are there, zeros at the end of the data.
    const std::string cont = QUORVEL_EXAMPLES "continuous/";
    for (int hour = 0; hour < 2; ++hour) {
        const std::string name = dir.Path() + "out/2019_01_01_0" + std::to_string(hour) + "_00_00000.sacs";
        ASSERT_TRUE(std::filesystem::exists(name)) << name;
        const std::vector<Sac_View> piece = Sacs_File(name);
        ASSERT_EQ(piece.size(), 12u);
        for (const Sac_View& r : piece) {
            EXPECT_EQ(r.npts, 37000) << r.Id();
            EXPECT_NEAR(r.Start(), hour * 3600.0, 1e-4) << r.Id();
            const Sac_View next = Sac_File(cont + "2019010101." + r.Id() + ".sac");
            if (hour == 0) Expect_Holds(r, Sac_File(cont + "2019010100." + r.Id() + ".sac"), 0, 0);
            Expect_Holds(r, next, 0, hour == 0 ? 36000 : 0);
        }
    }
}

TEST(QuorvelRunModes, ReportModeReadsEveryFileOfEachHour)
{
    Temp_Dir dir;
    const Outcome run = Start({Example_Inp(dir, {{"run_flat= ", "2"}}) + ";2019010100;2019010102;"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string log = Read(dir.Path() + "out/ML_2019010100_2019010102.log");
    for (const char* hour : {"00", "01"})
        for (const char* st : {"KAN", "LUB", "MOX", "TIA"})
            for (const char* c : {"BHE", "BHN", "BHZ"})
                EXPECT_NE(log.find(std::string("loading 20190101") + hour + ".XX." + st + "." + c + ".sac"),
                          std::string::npos)
                    << hour << st << c;
    EXPECT_NE(log.find("Detecting events [in construction]"), std::string::npos) << log;
}

// A day file of one channel at 20 Hz (a float interval of 1/20 is a little
// long) from 00:00 to 10:30, cut into hour pieces: the piece of 10 h is named
// after 10:00:00.000 and starts there.
TEST(QuorvelRunModes, HourPiecesOfADayStartOnTheirHour)
{
    Temp_Dir dir;
    const std::string cont = dir.Path() + "day/";
    std::filesystem::create_directories(cont);
    const int rate = 20, npts = rate * 37800;
    SacHeader h;
    Init_SacHeader(&h, 1.0f / static_cast<float>(rate), npts, 0.0f);
    Set_Sac_Reference_Date(&h, DateTimeRec{2019, 1, 1, 0, 0, 0.0f});
    h.idep = 7;
    Put_Sac_Field(h.knetwk, "XX");
    Put_Sac_Field(h.kstnm, "KAN");
    Put_Sac_Field(h.kcmpnm, "BHZ");
    std::vector<float> x(static_cast<std::size_t>(npts));
    for (int k = 0; k < npts; ++k) x[static_cast<std::size_t>(k)] = static_cast<float>(k % 1000);
    ASSERT_EQ(Write_Sac(cont + "20190101.XX.KAN.BHZ.sac", h, x.data(), 1.0f), 0);

    const std::string inp = Example_Inp(dir, {{"run_flat= ", "1"}, {"path_cont= ", cont}, {"f_naming= ", "YYYYMMDD.sta"},
                                              {"sampl_rate= ", "20"}});
    const Outcome run = Start({inp + ";2019010100;2019010200;"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    const Sac_View source = Sac_File(cont + "20190101.XX.KAN.BHZ.sac");
    for (int hour = 0; hour <= 10; ++hour) {
        const std::string name = dir.Path() + "out/" + Format_Text("2019_01_01_%02d_00_00000.sacs", hour);
        ASSERT_TRUE(std::filesystem::exists(name)) << name;
        const std::vector<Sac_View> piece = Sacs_File(name);
        ASSERT_EQ(piece.size(), 1u);
        EXPECT_NEAR(piece[0].Start(), hour * 3600.0, 1e-4);
        Expect_Holds(piece[0], source, hour * 3600 * rate, 0);
    }
}

// Data at 20.1 Hz cut with sampl_rate 20 (within a percent, so not
// resampled): each piece starts at the time of its first source sample,
// which is not on the hour.
TEST(QuorvelRunModes, HourPiecesOfDataAtAnotherRateStartAtTheirFirstSample)
{
    Temp_Dir dir;
    const std::string cont = dir.Path() + "day/";
    std::filesystem::create_directories(cont);
    const double rate = 20.1;
    const int npts = static_cast<int>(rate * 3 * 3600);
    SacHeader h;
    Init_SacHeader(&h, static_cast<float>(1.0 / rate), npts, 0.0f);
    Set_Sac_Reference_Date(&h, DateTimeRec{2019, 1, 1, 0, 0, 0.0f});
    h.idep = 7;
    Put_Sac_Field(h.knetwk, "XX");
    Put_Sac_Field(h.kstnm, "KAN");
    Put_Sac_Field(h.kcmpnm, "BHZ");
    std::vector<float> x(static_cast<std::size_t>(npts));
    for (int k = 0; k < npts; ++k) x[static_cast<std::size_t>(k)] = static_cast<float>(k);
    ASSERT_EQ(Write_Sac(cont + "20190101.XX.KAN.BHZ.sac", h, x.data(), 1.0f), 0);

    const std::string inp = Example_Inp(dir, {{"run_flat= ", "1"}, {"path_cont= ", cont}, {"f_naming= ", "YYYYMMDD.sta"},
                                              {"sampl_rate= ", "20"}});
    const Outcome run = Start({inp + ";2019010100;2019010200;"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    const Sac_View source = Sac_File(cont + "20190101.XX.KAN.BHZ.sac");
    int pieces = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "out/")) {
        if (entry.path().extension() != ".sacs") continue;
        const std::vector<Sac_View> piece = Sacs_File(entry.path().string());
        ASSERT_EQ(piece.size(), 1u);
        // The first sample's value is its index in the source.
        const double first = piece[0].samples.at(0);
        EXPECT_NEAR(piece[0].Start(), source.Start() + first * source.delta, 1e-3) << entry.path();
        ++pieces;
    }
    EXPECT_EQ(pieces, 3);
}

TEST(QuorvelRunModes, NumberedRunOverAFolderWithoutDataFileIsRefused)
{
    Temp_Dir dir;
    const std::string folder = dir.Path() + "saconly/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy(QUORVEL_EXAMPLES "continuous/2019010100.XX.KAN.BHZ.sac", folder + "1.sac");
    const std::string inp = Example_Inp(dir, {{"path_cont= ", folder}, {"f_naming= ", "event.nt"}});
    const Outcome run = Start({inp + ";0000000000;0000000003;"}, dir.Path());
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Run_Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find(folder), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(".sacs or .seed"), std::string::npos) << lines[0];
}

// Hour cutting and the report walk files named by date: over numbered files
// the run is refused for that, not for want of a template (they load none).
TEST(QuorvelRunModes, CuttingOrReportingNumberedFilesIsRefusedForTheirNames)
{
    for (const char* run_flat : {"1", "2"}) {
        SCOPED_TRACE(run_flat);
        Temp_Dir dir;
        const std::string folder = dir.Path() + "numbered/";
        std::filesystem::create_directories(folder);
        std::filesystem::copy(QUORVEL_EXAMPLES "templates/20181201120000_M2.8.sacs", folder + "1.sacs");
        const std::string inp =
            Example_Inp(dir, {{"run_flat= ", run_flat}, {"path_cont= ", folder}, {"f_naming= ", "event.nt"}});
        const Outcome run = Start({inp + ";0000000000;0000000001;"}, dir.Path());
        EXPECT_EQ(run.status, 1);
        const std::vector<std::string> lines = Run_Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].find("no template"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("event.nt"), std::string::npos) << lines[0];
    }
}

// The example's continuous hour 00 with station KAN's files ending after
// 900 s, LUB's after 1800 s and MOX's after 2700 s, into `folder`.
void Write_Uneven_Hour(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    const std::map<std::string, int> seconds = {{"KAN", 900}, {"LUB", 1800}, {"MOX", 2700}, {"TIA", 3600}};
    for (const auto& [st, length] : seconds)
        for (const char* c : {"BHE", "BHN", "BHZ"}) {
            const std::string name = "2019010100.XX." + st + "." + c + ".sac";
            std::optional<SacRecord> r = Read_Sac(QUORVEL_EXAMPLES "continuous/" + name);
            ASSERT_TRUE(r);
            r->header.npts = length * 10;
            r->header.e = r->header.b + static_cast<float>(length * 10 - 1) * r->header.delta;
            ASSERT_EQ(Write_Sac(folder + name, r->header, r->samples.data(), 1.0f), 0);
        }
}

// Every "./" name of the export lines of `log`, which must exist below `out`.
std::vector<std::string> Named_Files(const std::string& log, const std::string& out)
{
    std::vector<std::string> names;
    std::istringstream in(log);
    for (std::string word; in >> word;)
        if (word.rfind("./", 0) == 0) {
            names.push_back(word);
            EXPECT_TRUE(std::filesystem::is_regular_file(out + word.substr(2))) << word;
        }
    return names;
}

class QuorvelExport : public ::testing::Test {
protected:
    std::string Out() const { return dir.Path() + "out/"; }
    std::string Log() const { return Read(Out() + "ML_2019010100_2019010101.log"); }
    Outcome Export(int run_flat)
    {
        Write_Uneven_Hour(dir.Path() + "cont/");
        const std::string inp =
            Example_Inp(dir, {{"run_flat= ", std::to_string(run_flat)}, {"path_cont= ", dir.Path() + "cont/"}});
        return Start({inp + ";2019010100;2019010101;"}, dir.Path());
    }
    Temp_Dir dir;
};

TEST_F(QuorvelExport, EveryTraceIsWrittenWithItsOwnSamplesAndEveryLineEnds)
{
    const Outcome run = Export(11);
    EXPECT_EQ(run.status, 0) << run.err;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Out() + "Continue/")) {
        const Sac_View written = Sac_File(entry.path().string());
        const Sac_View source = Sac_File(dir.Path() + "cont/2019010100." + written.Id() + ".sac");
        EXPECT_EQ(written.npts, source.npts) << written.Id();
        Expect_Holds(written, source, 0, 0);
        ++files;
    }
    EXPECT_EQ(files, 12);
    // The template files hold every sample of the templates' records.
    std::vector<int> exported, records;
    for (const auto& entry : std::filesystem::directory_iterator(Out() + "Template/"))
        exported.push_back(Sac_File(entry.path().string()).npts);
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "templates/"))
        for (const Sac_View& r : Sacs_File(entry.path().string())) records.push_back(r.npts);
    std::sort(exported.begin(), exported.end());
    std::sort(records.begin(), records.end());
    EXPECT_EQ(exported, records);

    const std::string log = Log();
    EXPECT_FALSE(Named_Files(log, Out()).empty());
    EXPECT_EQ(log.find("OK!./"), std::string::npos);
    EXPECT_NE(log.find("Verify_SacHD, OK!\n./Template/"), std::string::npos) << log;
}

// A template whose first record is shorter than the others: every record
// goes out with all its samples.
TEST_F(QuorvelExport, TemplateTracesAreWrittenWithAllTheirSamples)
{
    const std::string source = QUORVEL_EXAMPLES "templates/20181201120000_M2.8.sacs";
    const std::string bytes = Read(source);
    std::vector<SacRecord> records;
    std::string error;
    ASSERT_EQ(Decode_Sacs(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), source, &records, &error),
              Sacs_Fault::none)
        << error;
    ASSERT_GT(records.size(), 1u);
    SacRecord& first = records[0];
    first.header.npts /= 2;
    first.samples.resize(static_cast<std::size_t>(first.header.npts));
    first.header.e = first.header.b + static_cast<float>(first.header.npts - 1) * first.header.delta;
    std::vector<unsigned char> image;
    ASSERT_TRUE(Encode_Sacs(records, &image));
    const std::string templates = dir.Path() + "templates/";
    std::filesystem::create_directories(templates);
    std::ofstream(templates + "20181201120000_M2.8.sacs", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

    Write_Uneven_Hour(dir.Path() + "cont/");
    const std::string inp = Example_Inp(dir, {{"run_flat= ", "11"},
                                              {"path_cont= ", dir.Path() + "cont/"},
                                              {"path_templ= ", templates},
                                              {"filt_flag= ", "0"}});
    const Outcome run = Start({inp + ";2019010100;2019010101;"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<int> exported, written;
    for (const auto& entry : std::filesystem::directory_iterator(Out() + "Template/"))
        exported.push_back(Sac_File(entry.path().string()).npts);
    for (const SacRecord& r : records) written.push_back(r.header.npts);
    std::sort(exported.begin(), exported.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(exported, written);
}

TEST_F(QuorvelExport, FileThatCannotBeWrittenIsLoggedAndLosesOutput)
{
    const std::string blocked = "2019_01_01_00_00_00000_XXKAN_BHZ.sac";
    std::filesystem::create_directories(Out() + "Continue/" + blocked);
    const Outcome run = Export(11);
    EXPECT_EQ(run.status, 4) << run.err;
    // One line on standard error, the run's.
    const std::vector<std::string> lines = Run_Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("Run lost output: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(blocked + " not written: Is a directory"), std::string::npos) << lines[0];
    EXPECT_EQ(run.err.find("Error in"), std::string::npos) << run.err;
    const std::string log = Log();
    EXPECT_EQ(Count_Of(log, "Continue/" + blocked + " not written"), 1) << log;
    for (const std::string& name : Named_Files(log, Out())) EXPECT_NE(name, "./Continue/" + blocked);
}

TEST_F(QuorvelExport, ContinuousOnlyExportNamesOnlyWhatItWrites)
{
    const Outcome run = Export(12);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(Out() + "Template/"));
    const std::string log = Log();
    EXPECT_EQ(log.find("./Template/"), std::string::npos) << log;
    EXPECT_FALSE(Named_Files(log, Out()).empty()) << log;
}

// Only hour cutting and the report read every file of a window: an export
// or a mode that does nothing, left without a template, reads no file (a
// damaged one of them among the files stops nothing).
TEST(QuorvelRunModes, RunsWithoutTemplateStationsReadNoFileUnlessTheyCutOrReport)
{
    for (const char* run_flat : {"12", "11", "0", "-1"}) {
        SCOPED_TRACE(run_flat);
        Temp_Dir dir;
        const std::string cont = dir.Path() + "cont/";
        std::filesystem::create_directories(cont);
        for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "continuous/"))
            std::filesystem::copy(entry.path(), cont + entry.path().filename().string());
        std::ofstream(cont + "2019010100.XX.KAN.BHZ.sac", std::ios::binary | std::ios::trunc) << "damaged";
        const std::string inp = Example_Inp(dir, {{"run_flat= ", run_flat}, {"num_templ= ", "0"}, {"path_cont= ", cont}});
        const Outcome run = Start({inp + ";2019010100;2019010102;"}, dir.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string log = Read(dir.Path() + "out/ML_2019010100_2019010102.log");
        EXPECT_EQ(log.find("\tloading "), std::string::npos) << log;
    }
}

// miniSEED files and SEED volumes in a numbered folder, each under its own
// name ending and the other's: all read by what they hold. Their stations
// are none of the example's templates': the run then scanned nothing, and
// says so.
TEST(QuorvelNumberedSeed, FilesAreReadByTheirBytesWhateverTheirName)
{
    Temp_Dir dir;
    const std::string folder = dir.Path() + "numbered/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy(Reference_File("mseed/test.mseed"), folder + "1.seed");
    std::filesystem::copy(Reference_File("mseed/test.mseed"), folder + "2.SEED");
    std::filesystem::copy(Reference_File("seed/arclink_full.seed"), folder + "3.mseed");
    std::filesystem::copy(Reference_File("seed/arclink_full.seed"), folder + "4.seed");
    std::filesystem::copy(Reference_File("mseed/test.mseed"), folder + "5.mseed");
    const std::string inp = Example_Inp(dir, {{"path_cont= ", folder}, {"f_naming= ", "event.nt"}});
    const Outcome run = Start({inp + ";0000000000;0000000005;"}, dir.Path());
    const std::string log_path = dir.Path() + "out/ML_0000000000_0000000005.log";
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "Run not started: " + inp + ": no template channel pairs with the data in " + folder +
                           " over files 0 to 5: template channels XX.KAN.BHE, XX.KAN.BHN, XX.KAN.BHZ and 9 more; data "
                           "channels GR.FUR.BHE, NL.HGN.00.BHZ (see " + log_path + ")\n");
    const std::string log = Read(log_path);
    for (const char* name : {"1.seed", "2.SEED", "3.mseed", "4.seed", "5.mseed"})
        EXPECT_NE(log.find(std::string("loading ") + name + " OK"), std::string::npos) << name << "\n" << log;
}

}  // namespace
