// Detection runs over miniSEED hour files written by Debian's libmseed that
// are damaged in part: a Steim record that fails its own check is left out
// (its time a gap, not stacked), a file cut inside its last record keeps
// its whole records, one whose header cannot be read is damage to every
// window that reads it; each ends the run with status 3 and a log line that
// names the file. And the export of miniSEED data, which carry no station
// position, writes the templates' station positions.
#if QUORVEL_LIBMSEED

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "matchloc/match_loc.h"
#include "platform/list_files.h"
#include "tests/matchloc/example_run.h"
#include "tests/matchloc/run/hour_files.h"
#include "tests/support/temp_dir.h"
#include "tests/wavedata/seed_libmseed_support.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_file.h"
#include "wavedata/trace_time.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 20;
constexpr double kHour = 3600.0;

// Events of family 0 in 01h: the first two under damaged records (at KAN,
// at LUB), the third under none.
example::Options Damage_Options()
{
    example::Options o;
    o.rate = kRate;
    o.events = {{0, kHour + 600.0, 2.0f, 0.3, -0.2, 0.1},
                {0, kHour + 1800.0, 2.0f, -0.3, 0.2, 0.0},
                {0, kHour + 3000.0, 2.0f, 0.0, 0.3, -0.1}};
    return o;
}

using Line = example_run::Catalogue_Line;
using example_run::Catalogue_Lines;

// The line within a second of `origin`; traces -1 when there is none.
Line Line_Near(const std::vector<Line>& lines, double origin)
{
    for (const Line& l : lines)
        if (std::fabs(l.origin - origin) <= 1.0) return l;
    return {origin, 0.0, -1, ""};
}

struct Run_Result {
    std::vector<Line> lines;
    int status = -1;
    std::string log;
    int problems = 0;
};

// The records of one station's hour file and where they begin.
struct Hour_File {
    std::string name;
    bool big = true;
    std::vector<Record> records;
    std::vector<std::int64_t> starts_us;
    std::vector<int> counts;
};

class SeedDamage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        hours_ = new hour_files::Planted_Hours(Damage_Options());
        files_ = new std::vector<Hour_File>(Mseed_Hours());
    }
    static void TearDownTestSuite()
    {
        delete files_;
        delete hours_;
    }

    // The hour files 00h .. 02h of every station as miniSEED of 512-byte
    // records, each station in its own encoding (Steim-2 or Steim-1) and
    // byte order, its samples the SAC files' in counts.
    static std::vector<Hour_File> Mseed_Hours()
    {
        Temp_Dir sac;
        for (int h = 0; h < 3; ++h) hours_->Write_Hour(hour_files::Kind::sac, sac.Path(), h, 0, 3600);
        std::vector<Hour_File> files;
        const std::vector<std::string> names = platform::List_Files(sac.Path(), "*.sac", {});
        for (const std::string& name : names) {
            std::string error;
            const std::optional<SacRecord> r = Read_Sac(sac.Path() + name, &error);
            EXPECT_TRUE(r) << error;
            if (!r) continue;
            const std::string station = std::string(Sac_Text(r->header.kstnm));
            const bool steim1 = station == "LUB" || station == "TIA";
            std::vector<std::int32_t> counts;
            for (float x : r->samples) counts.push_back(static_cast<std::int32_t>(std::lround(x * 1e4)));
            std::int64_t start_us = 0;
            EXPECT_TRUE(Sac_Start_Us(r->header, &start_us));
            const Series s{"XX", station.c_str(), "", "BHZ", static_cast<double>(start_us) * 1e-6, kRate, counts};
            Hour_File f;
            f.name = name.substr(0, name.size() - 3) + "mseed";
            f.big = station != "MOX";
            f.records = Pack(s, steim1 ? DE_STEIM1 : DE_STEIM2, f.big ? 1 : 0, 512);
            Write_Records(sac.Path() + "x.mseed", f.records);
            for (const Read_Record& read : Records_Of(sac.Path() + "x.mseed")) {
                f.starts_us.push_back(read.start_us);
                f.counts.push_back(static_cast<int>(read.samples.size()));
            }
            EXPECT_EQ(f.starts_us.size(), f.records.size());
            files.push_back(std::move(f));
        }
        return files;
    }

    // A data folder with the hour files, `edit` given the chance to change
    // each file's records first.
    template <class Edit>
    static std::string Data(const Temp_Dir& data, Edit edit)
    {
        const std::string root = hours_->Data_Folder(data);
        for (Hour_File f : *files_) {
            edit(f);
            Write_Records(root + "continuous/" + f.name, f.records);
        }
        return root;
    }

    // A run over the windows from hour `first` to before hour `end`.
    static Run_Result Run(const std::string& root, const char* first = "2019010101", const char* end = "2019010102")
    {
        Temp_Dir out;
        const std::string inp = hours_->Run_Inp(root, out.Path(), hour_files::Kind::sac, "len_fft= 16");
        CMatchLoc job;
        job.Run(inp, first, end);
        Run_Result r{Catalogue_Lines(out.Path()), job.Outcome().Exit_Status(), "", job.Outcome().Problems()};
        for (const auto& e : fs::directory_iterator(out.Path()))
            if (e.path().extension() == ".log") r.log += example_run::Read_Text(e.path().string());
        return r;
    }

    // The record of `f` whose samples hold the instant `t` s after 00h.
    static std::size_t Record_At(const Hour_File& f, double t)
    {
        constexpr std::int64_t kFirst_Hour_Us = 1546300800000000;  // 2019-01-01 00:00 UTC
        for (std::size_t i = 0; i < f.records.size(); ++i) {
            const double from = static_cast<double>(f.starts_us[i] - kFirst_Hour_Us);
            if (t * 1e6 >= from && t * 1e6 < from + f.counts[i] * 1e6 / kRate) return i;
        }
        ADD_FAILURE() << f.name << " has no record at " << t;
        return 0;
    }

    static hour_files::Planted_Hours* hours_;
    static std::vector<Hour_File>* files_;
};

hour_files::Planted_Hours* SeedDamage::hours_ = nullptr;
std::vector<Hour_File>* SeedDamage::files_ = nullptr;

// What a damaged record is, at which station and event.
struct Damaged_Record {
    const char* file;
    double at;  // s after 00h: the record holding it is damaged
    Steim_Damage damage;
    const char* reason;
};

const Damaged_Record kDamaged[] = {
    {"2019010101.XX.KAN.BHZ.mseed", kHour + 600.0 + 3.0, Steim_Damage::difference, "Steim-2 integrity check failed"},
    {"2019010101.XX.LUB.BHZ.mseed", kHour + 1800.0 + 3.0, Steim_Damage::xn, "Steim-1 integrity check failed"},
    {"2019010101.XX.MOX.BHZ.mseed", kHour + 1200.0, Steim_Damage::decode_nibble, "with decode nibble"},
};

}  // namespace

// A damaged record's samples are not data: the run catalogues what it does
// with the record taken out of the file (a gap, unrecorded), byte for byte,
// which at the events above it is the other stations' stack; and it ends
// with status 3, the log naming each file, the record's offset and why.
TEST_F(SeedDamage, ADamagedSteimRecordIsAGapNotData)
{
    Temp_Dir complete_data, damaged_data, reference_data;
    const Run_Result complete = Run(Data(complete_data, [](Hour_File&) {}));
    std::vector<std::string> offsets;
    const Run_Result damaged = Run(Data(damaged_data, [&](Hour_File& f) {
        for (const Damaged_Record& d : kDamaged) {
            if (f.name != d.file) continue;
            const std::size_t i = Record_At(f, d.at);
            ASSERT_TRUE(Damage_Steim_Record(f.records[i], f.big, d.damage)) << d.file;
            offsets.push_back(f.name + ": record at offset " + std::to_string(512 * i) + ": ");
        }
    }));
    const Run_Result reference = Run(Data(reference_data, [](Hour_File& f) {
        for (const Damaged_Record& d : kDamaged)
            if (f.name == d.file) f.records.erase(f.records.begin() + static_cast<long>(Record_At(f, d.at)));
    }));

    EXPECT_EQ(complete.status, 0) << complete.log;
    EXPECT_EQ(reference.status, 0) << reference.log;
    EXPECT_EQ(damaged.status, 3);
    ASSERT_EQ(offsets.size(), 3u);
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        const std::size_t at = damaged.log.find(offsets[k]);
        ASSERT_NE(at, std::string::npos) << offsets[k] << "\n" << damaged.log;
        EXPECT_NE(damaged.log.substr(at, damaged.log.find('\n', at) - at).find(kDamaged[k].reason), std::string::npos)
            << damaged.log;
    }

    // The same catalogue as without the records.
    std::string got, want;
    for (const Line& l : damaged.lines) got += l.text + "\n";
    for (const Line& l : reference.lines) want += l.text + "\n";
    EXPECT_EQ(got, want);
    // Where a record lies under a station's window the station is left out
    // of that event; elsewhere the data are complete.
    const double origins[] = {kHour + 600.0, kHour + 1800.0, kHour + 3000.0};
    const int lacking[] = {1, 1, 0};
    for (int e = 0; e < 3; ++e) {
        SCOPED_TRACE("event " + std::to_string(e));
        const Line c = Line_Near(complete.lines, origins[e]), r = Line_Near(reference.lines, origins[e]);
        ASSERT_GT(c.traces, 0);
        EXPECT_EQ(r.traces, c.traces - lacking[e]);
    }
}

// A file cut inside its last record keeps its whole records: the events
// before the cut are catalogued as from the whole file (origin within two
// samples, CC within 0.01, the same traces); the run ends with status 3.
TEST_F(SeedDamage, AFileCutInsideItsLastRecordKeepsItsEvents)
{
    const std::string cut_file = "2019010101.XX.LUB.BHZ.mseed";
    Temp_Dir complete_data, cut_data;
    const Run_Result complete = Run(Data(complete_data, [](Hour_File&) {}));
    const Run_Result cut = Run(Data(cut_data, [&](Hour_File& f) {
        if (f.name == cut_file) f.records.back().resize(300);
    }));
    EXPECT_EQ(cut.status, 3);
    const std::size_t at = cut.log.find(cut_file + ": record at offset ");
    ASSERT_NE(at, std::string::npos) << cut.log;
    EXPECT_NE(cut.log.find("cut off (512 bytes announced, 300 present)", at), std::string::npos) << cut.log;
    for (const example::Planted& e : hours_->Options().events) {
        SCOPED_TRACE("event at " + std::to_string(e.origin));
        const Line c = Line_Near(complete.lines, e.origin), g = Line_Near(cut.lines, e.origin);
        ASSERT_GT(c.traces, 0);
        EXPECT_EQ(g.traces, c.traces);
        EXPECT_NEAR(g.origin, c.origin, 2.0 / kRate + 0.006);
        EXPECT_NEAR(g.cc, c.cc, 0.0105);
    }
}

// A window is damaged only by what it loses of what it reads. Window 00
// reads hour 01's files only for the origins near its end: a record damaged
// at 01:23 and a file cut inside its last record near 02:00 (one still
// being written) cost it nothing; it ends with status 0 and the catalogue
// of the whole data, and its log names neither. Window 01 reads both: two
// problems.
TEST_F(SeedDamage, DamageOutsideWhatAWindowReadsIsNoDamageToIt)
{
    const std::string damaged_file = "2019010101.XX.LUB.BHZ.mseed", cut_file = "2019010101.XX.KAN.BHZ.mseed";
    auto edit = [&](Hour_File& f) {
        if (f.name == damaged_file) {
            ASSERT_TRUE(Damage_Steim_Record(f.records[Record_At(f, kHour + 1380.0)], f.big, Steim_Damage::xn));
        }
        if (f.name == cut_file) f.records.back().resize(300);
    };
    Temp_Dir complete_data, damaged_data;
    const std::string complete_root = Data(complete_data, [](Hour_File&) {});
    const std::string damaged_root = Data(damaged_data, edit);
    const Run_Result complete = Run(complete_root, "2019010100", "2019010101");
    const Run_Result before = Run(damaged_root, "2019010100", "2019010101");
    EXPECT_EQ(complete.status, 0) << complete.log;
    EXPECT_EQ(before.status, 0) << before.log;
    EXPECT_EQ(before.log.find(damaged_file + ": record at offset"), std::string::npos) << before.log;
    EXPECT_EQ(before.log.find(cut_file + ": record at offset"), std::string::npos) << before.log;
    std::string got, want;
    for (const Line& l : before.lines) got += l.text + "\n";
    for (const Line& l : complete.lines) want += l.text + "\n";
    EXPECT_EQ(got, want);

    const Run_Result within = Run(damaged_root);
    EXPECT_EQ(within.status, 3);
    EXPECT_EQ(within.problems, 2) << within.log;
    EXPECT_NE(within.log.find(damaged_file + ": record at offset"), std::string::npos) << within.log;
    EXPECT_NE(within.log.find(cut_file + ": record at offset"), std::string::npos) << within.log;
}

// A header that cannot be read (overwritten at 01:20) ends the file's
// records there; what followed it may be of any channel and time, so even
// window 00, which reads only the first seconds of hour 01's files, is
// told: the log names the file, the run ends with status 3. What it reads
// is whole: the catalogue of the whole data.
TEST_F(SeedDamage, AnUnreadableHeaderIsDamageToEveryWindowOfTheFile)
{
    const std::string file = "2019010101.XX.KAN.BHZ.mseed";
    std::size_t bad = 0;
    Temp_Dir complete_data, damaged_data;
    const Run_Result complete = Run(Data(complete_data, [](Hour_File&) {}), "2019010100", "2019010101");
    const Run_Result damaged = Run(Data(damaged_data,
                                        [&](Hour_File& f) {
                                            if (f.name != file) return;
                                            bad = Record_At(f, kHour + 1200.0);
                                            std::fill(f.records[bad].begin(), f.records[bad].begin() + 48,
                                                      std::uint8_t{'e'});
                                        }),
                                   "2019010100", "2019010101");
    EXPECT_EQ(complete.status, 0) << complete.log;
    EXPECT_EQ(damaged.status, 3) << damaged.log;
    EXPECT_EQ(damaged.problems, 1) << damaged.log;
    EXPECT_NE(damaged.log.find(file + ": record at offset " + std::to_string(512 * bad) + ": not a data record"),
              std::string::npos)
        << damaged.log;
    std::string got, want;
    for (const Line& l : damaged.lines) got += l.text + "\n";
    for (const Line& l : complete.lines) want += l.text + "\n";
    EXPECT_EQ(got, want);
}

// A damaged record that two windows read (at 01:00:05: window 00 reads it
// for its last origins, window 01 from its start) is named in each
// window's log, and is one problem of the run.
TEST_F(SeedDamage, ARecordTwoWindowsReadIsOneProblem)
{
    const std::string file = "2019010101.XX.KAN.BHZ.mseed";
    Temp_Dir data;
    const Run_Result r = Run(Data(data, [&](Hour_File& f) {
                                 if (f.name == file) {
                                     ASSERT_TRUE(Damage_Steim_Record(f.records[Record_At(f, kHour + 5.0)], f.big,
                                                                     Steim_Damage::difference));
                                 }
                             }),
                             "2019010100", "2019010102");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.problems, 1) << r.log;
    const std::string named = file + ": record at offset ";
    const std::size_t first = r.log.find(named);
    ASSERT_NE(first, std::string::npos) << r.log;
    EXPECT_NE(r.log.find(named, first + 1), std::string::npos) << r.log;
}

// miniSEED carries no station position: the export writes each paired
// continuous trace at its template station's position, with that
// station's elevation and instrument, as the template files say; never at
// the reader's 0, 0.
TEST_F(SeedDamage, ExportFromMiniSeedWritesTheTemplateStationsPositions)
{
    Temp_Dir data, out;
    const std::string root = Data(data, [](Hour_File&) {});
    const std::string inp = example_run::Write_Inp(
        root, out.Path(), "len_fft= 16",
        {{"f_naming=", hour_files::Planted_Hours::Naming(hour_files::Kind::sac)},
         {"sampl_rate=", "sampl_rate= " + std::to_string(kRate)},
         {"phase=", "phase= 1"},
         {"run_flat=", "run_flat= 11"}});
    CMatchLoc job;
    job.Run(inp, "2019010101", "2019010102");
    EXPECT_EQ(job.Outcome().Exit_Status(), 0);

    std::vector<SacRecord> templates;
    for (const std::string& name : platform::List_Files(out.Path() + "Template/", "*.sac")) {
        std::string error;
        std::optional<SacRecord> r = Read_Sac(out.Path() + "Template/" + name, &error);
        ASSERT_TRUE(r) << error;
        templates.push_back(std::move(*r));
    }
    const std::vector<std::string> continuous = platform::List_Files(out.Path() + "Continue/", "*.sac");
    ASSERT_FALSE(continuous.empty());
    for (const std::string& name : continuous) {
        SCOPED_TRACE(name);
        std::string error;
        const std::optional<SacRecord> c = Read_Sac(out.Path() + "Continue/" + name, &error);
        ASSERT_TRUE(c) << error;
        const auto same = std::find_if(templates.begin(), templates.end(), [&](const SacRecord& t) {
            return Sac_Text(t.header.kstnm) == Sac_Text(c->header.kstnm) &&
                   Sac_Text(t.header.kcmpnm) == Sac_Text(c->header.kcmpnm);
        });
        ASSERT_NE(same, templates.end());
        const auto station = std::find_if(hours_->Options().stations.begin(), hours_->Options().stations.end(),
                                          [&](const example::Station& s) { return Sac_Text(c->header.kstnm) == s.name; });
        ASSERT_NE(station, hours_->Options().stations.end());
        EXPECT_EQ(c->header.stla, station->lat);
        EXPECT_EQ(c->header.stlo, station->lon);
        EXPECT_EQ(c->header.stla, same->header.stla);
        EXPECT_EQ(c->header.stlo, same->header.stlo);
        EXPECT_EQ(c->header.stel, same->header.stel);
        EXPECT_EQ(Sac_Text(c->header.kinst), Sac_Text(same->header.kinst));
    }
}

#endif
