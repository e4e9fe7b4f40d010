// Differential-time files from synthetic event pairs of known delays, read
// back by parsers that follow the documented inputs of HypoDD (dt.cc) and
// GrowClust (xcordata).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "matchloc/match_loc.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/temp_dir.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sacs_raw.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

std::string Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One station line of either program, keyed by event pair, station and phase.
struct Dt_Line {
    double dt;
    double weight;
};
using Dt_Table = std::map<std::string, Dt_Line>;  // "id1 id2 STA PHA"

// HypoDD dt.cc: "# ID1 ID2 OTC" starts a pair; every other line is
// "STA DT WGHT PHA" (station label up to 7 characters, phase P or S).
// GrowClust xcordata: "# evid1 evid2 otc", then "sta tdif rxcor iphase".
// Both read list-directed, so words after the fourth are ignored. Returns
// false with a reason on the first line the program would not take.
bool Parse_Xcor(const std::string& text, size_t max_station, Dt_Table* out, std::string* why)
{
    std::istringstream in(text);
    std::string line, pair;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        if (!line.empty() && line[0] == '#') {
            std::string hash;
            long id1 = 0, id2 = 0;
            double otc = 0.0;
            if (!(words >> hash >> id1 >> id2 >> otc) || !std::isfinite(otc)) return *why = "bad header: " + line, false;
            pair = std::to_string(id1) + " " + std::to_string(id2);
            continue;
        }
        std::string sta, pha;
        double dt = 0.0, w = 0.0;
        if (pair.empty()) return *why = "data before a pair header: " + line, false;
        if (!(words >> sta >> dt >> w >> pha)) return *why = "bad data line: " + line, false;
        if (sta.size() > max_station || !std::isfinite(dt) || !std::isfinite(w) || w < 0.0 || w > 1.0 ||
            (pha != "P" && pha != "S"))
            return *why = "bad values: " + line, false;
        (*out)[pair + " " + sta + " " + pha] = {dt, w};
    }
    return true;
}

constexpr float kDelta = 0.01f;
constexpr int kNpts = 1500;
constexpr float kPick = 4.0f, kSPick = 8.0f;

struct Station_Delay {
    const char* station;
    double p;  // s: event 2's P arrives this much after event 1's
    double s;
    double polarity = 1.0;  // sign of event 2's waves at the station
};

// A burst of band-limited noise under a Hann envelope starting at `at` s.
void Add_Burst(std::vector<float>* x, double at, unsigned seed, double amplitude)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int n = 100;
    double prev = 0.0;
    for (int k = 0; k < n; ++k) {
        const double v = noise(gen);
        const double smooth = 0.5 * (v + prev);  // keeps the burst under 50 Hz content
        prev = v;
        const int i = static_cast<int>(std::lround(at / kDelta)) + k;
        if (i >= 0 && i < kNpts)
            (*x)[static_cast<std::size_t>(i)] +=
                static_cast<float>(amplitude * smooth * 0.5 * (1.0 - std::cos(2.0 * M_PI * k / n)));
    }
}

// A Hann-tapered 6 Hz wave of three cycles starting at `at` s: its
// autocorrelation has strong side lobes a sixth of a second off, as the
// waves of real events have.
void Add_Wavelet(std::vector<float>* x, double at, unsigned, double amplitude)
{
    const int n = 50;
    for (int k = 0; k < n; ++k) {
        const int i = static_cast<int>(std::lround(at / kDelta)) + k;
        if (i >= 0 && i < kNpts)
            (*x)[static_cast<std::size_t>(i)] += static_cast<float>(
                amplitude * std::sin(2.0 * M_PI * 6.0 * k * kDelta) * 0.5 * (1.0 - std::cos(2.0 * M_PI * k / n)));
    }
}

using Burst = void (*)(std::vector<float>*, double, unsigned, double);

void Set_Text(char (&field)[8], const char* text)
{
    std::memset(field, ' ', 8);
    std::memcpy(field, text, std::min<std::size_t>(std::strlen(text), 8));
}

// Writes one event file: per station three components in `order`, P bursts
// on Z and S bursts on the horizontals delayed by the station's delay when
// `second` is set; picks are the nominal ones in both events.
void Write_Event(const std::string& path, int minute, const std::vector<Station_Delay>& stations, bool second,
                 const char* order = "ENZ", unsigned noise_seed = 7, Burst burst = Add_Burst)
{
    std::vector<SacRecord> records;
    std::mt19937 gen(noise_seed);
    std::normal_distribution<double> noise(0.0, 0.02);
    unsigned burst_seed = 100;
    for (const Station_Delay& s : stations) {
        for (const char* c = order; *c; ++c) {
            SacRecord r;
            Init_SacHeader(&r.header, kDelta, kNpts, 0.0f);
            SacHeader& h = r.header;
            h.nzyear = 2026;
            h.nzjday = 1;
            h.nzhour = 12;
            h.nzmin = minute;
            h.nzsec = 0;
            h.nzmsec = 0;
            h.t1 = kPick;
            h.t2 = kSPick;
            h.dist = 20.0f;
            h.evla = 35.0f;
            h.evlo = 139.0f + (second ? 0.01f : 0.0f);
            Set_Text(h.knetwk, "XY");
            Set_Text(h.kstnm, s.station);
            const char name[4] = {'B', 'H', *c, '\0'};
            Set_Text(h.kcmpnm, name);
            r.samples.assign(kNpts, 0.0f);
            const double amplitude = second ? 0.6 * s.polarity : 1.0;
            if (*c == 'Z') burst(&r.samples, kPick + (second ? s.p : 0.0), burst_seed + 1, amplitude);
            else burst(&r.samples, kSPick + (second ? s.s : 0.0), burst_seed + static_cast<unsigned>(*c), amplitude);
            for (float& v : r.samples) v += static_cast<float>(noise(gen));
            records.push_back(std::move(r));
        }
        burst_seed += 10;
    }
    ASSERT_EQ(WriteSacsRaw(path, records), 0);
}

const char kEventSel[] =
    "20260101  12000000   35.0000  139.0000     10.000   1.20    0.10    0.20   0.05        101\n"
    "20260101  12010000   35.0000  139.0100     10.000   1.20    0.10    0.20   0.05        102\n"
    "20260101  12020000   35.0000  139.0100     10.000   1.20    0.10    0.20   0.05        103\n"
    "20260101  12030000   35.0000  139.0100     10.000   1.20    0.10    0.20   0.05        104\n";

const std::vector<Station_Delay> kStations = {
    {"ST01", 0.12, 0.20}, {"ST02", -0.07, -0.15}, {"ST03", 0.0, 0.31}, {"ST04", 0.05, 0.08},
};

std::string First_Lines(const std::string& text, int n)
{
    std::size_t end = 0;
    for (int k = 0; k < n; ++k) end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

DtCCOptions Test_Options()
{
    DtCCOptions o;
    o.F_Low = 1.0f;
    o.F_High = 20.0f;
    return o;
}

struct Run_Output {
    int result;
    std::string status, dt, growclust, log;
};

Run_Output Run_Dt(const std::string& dir, const std::vector<std::string>& names, const DtCCOptions& o,
               const std::string& out_name = "dt.cc")
{
    CMatchLoc job;
    Run_Output r;
    r.result = job.MakeDtCC(dir, names, dir + "event.sel", dir + out_name, &o, &r.status);
    r.dt = Read_File(dir + out_name);
    r.growclust = Read_File(dir + out_name + ".growclust.txt");
    r.log = Read_File(dir + out_name + ".log");
    return r;
}

TEST(MakeDtCC, KnownDelaysReadByHypoDDAndGrowClust)
{
    for (const char* order : {"ENZ", "ZNE"}) {
        SCOPED_TRACE(order);
        Temp_Dir dir;
        std::ofstream(dir.Path() + "event.sel") << kEventSel;
        Write_Event(dir.Path() + "a.sacs", 0, kStations, false, order, 1);
        Write_Event(dir.Path() + "b.sacs", 1, kStations, true, order, 2);
        const Run_Output r = Run_Dt(dir.Path(), {"a.sacs", "b.sacs"}, Test_Options());
        ASSERT_EQ(r.result, 2) << r.status;
        EXPECT_EQ(r.status, "");

        Dt_Table hypodd, growclust;
        std::string why;
        ASSERT_TRUE(Parse_Xcor(r.dt, 7, &hypodd, &why)) << why << "\n" << r.dt;
        ASSERT_TRUE(Parse_Xcor(r.growclust, 5, &growclust, &why)) << why << "\n" << r.growclust;
        ASSERT_EQ(hypodd.size(), 2 * kStations.size()) << r.dt;
        ASSERT_EQ(growclust.size(), hypodd.size()) << r.growclust;
        EXPECT_EQ(r.dt.rfind("# 101 102 0.0\n", 0), 0u) << r.dt;
        for (const Station_Delay& s : kStations) {
            // DT = tt1 - tt2: event 2 arriving later gives a negative time.
            for (const auto& [phase, delay] : {std::pair{"P", s.p}, std::pair{"S", s.s}}) {
                const std::string key = std::string("101 102 XY") + s.station + " " + phase;
                ASSERT_TRUE(hypodd.count(key)) << key << "\n" << r.dt;
                EXPECT_NEAR(hypodd[key].dt, -delay, 1e-4) << key;
                EXPECT_GT(hypodd[key].weight, 0.9) << key;
                const std::string gkey = std::string("101 102 ") + s.station + " " + phase;
                ASSERT_TRUE(growclust.count(gkey)) << gkey << "\n" << r.growclust;
                EXPECT_NEAR(growclust[gkey].dt, -delay, 1e-4) << gkey;
            }
        }
        EXPECT_NE(r.log.find("! P-phase pairs selected = 00000004 \n"), std::string::npos) << r.log;
        EXPECT_NE(r.log.find("! S-phase pairs selected = 00000004 \n"), std::string::npos) << r.log;
        EXPECT_NE(r.log.find("Calculate CC for 0:a.sacs and 1:b.sacs" "EvtInd: 101, 102\n12 matched straces\n"),
                  std::string::npos)
            << r.log;
    }
}

TEST(MakeDtCC, LinksCountTheLinesWritten)
{
    Temp_Dir dir;
    std::ofstream(dir.Path() + "event.sel") << kEventSel;
    Write_Event(dir.Path() + "a.sacs", 0, kStations, false);
    Write_Event(dir.Path() + "b.sacs", 1, kStations, true);
    DtCCOptions o = Test_Options();
    o.minNumLink = 8;  // 4 stations x (P + S) = 8 lines: not more than 8
    Run_Output r = Run_Dt(dir.Path(), {"a.sacs", "b.sacs"}, o);
    ASSERT_EQ(r.result, 2) << r.status;
    EXPECT_EQ(r.dt, "");
    EXPECT_EQ(r.growclust, "");
    EXPECT_NE(r.log.find("P: 0, S:0\n"), std::string::npos) << r.log;
    o.minNumLink = 7;
    r = Run_Dt(dir.Path(), {"a.sacs", "b.sacs"}, o);
    EXPECT_EQ(std::count(r.dt.begin(), r.dt.end(), '\n'), 9) << r.dt;
    EXPECT_NE(r.log.find("P: 4, S:4\n"), std::string::npos) << r.log;
}

TEST(MakeDtCC, PairOrderRangeAndMissingIdentifiers)
{
    Temp_Dir dir;
    // Event 104 (minute 3) is not in the list: minute 5 is written instead.
    std::ofstream(dir.Path() + "event.sel") << First_Lines(kEventSel, 3);
    const std::vector<std::string> names = {"e0.sacs", "e1.sacs", "e2.sacs", "e3.sacs"};
    const int minutes[] = {0, 1, 5, 2};
    for (std::size_t k = 0; k < names.size(); ++k)
        Write_Event(dir.Path() + names[k], minutes[k], kStations, k % 2 == 1, "ENZ", static_cast<unsigned>(k));
    const Run_Output all = Run_Dt(dir.Path(), names, Test_Options());
    ASSERT_EQ(all.result, 4) << all.status;
    std::vector<std::string> tried;
    for (std::size_t at = all.log.find("Calculate CC for "); at != std::string::npos;
         at = all.log.find("Calculate CC for ", at + 1))
        tried.push_back(all.log.substr(at + 17, all.log.find('\n', at) - at - 17));
    const std::vector<std::string> expected = {
        "0:e0.sacs and 1:e1.sacs" "EvtInd: 101, 102", "0:e0.sacs and 2:e2.sacs" "EvtInd: 101, -1",
        "0:e0.sacs and 3:e3.sacs" "EvtInd: 101, 103", "1:e1.sacs and 2:e2.sacs" "EvtInd: 102, -1",
        "1:e1.sacs and 3:e3.sacs" "EvtInd: 102, 103", "2:e2.sacs and 3:e3.sacs" "EvtInd: -1, 103"};
    EXPECT_EQ(tried, expected);
    EXPECT_NE(all.dt.find("# 101 102 0.0\n"), std::string::npos);
    EXPECT_NE(all.dt.find("# 101 103 0.0\n"), std::string::npos);
    EXPECT_NE(all.dt.find("# 102 103 0.0\n"), std::string::npos);
    EXPECT_EQ(all.dt.find("-1"), std::string::npos);

    DtCCOptions o = Test_Options();
    o.nFirstEvent = o.nLastEvent = 2;
    const Run_Output range = Run_Dt(dir.Path(), names, o, "dt_00002_00002.cc");
    ASSERT_EQ(range.result, 4) << range.status;
    EXPECT_EQ(range.log.find("Calculate CC for 0:"), std::string::npos);
    EXPECT_NE(range.log.find("Calculate CC for 1:e1.sacs and 2:e2.sacs"), std::string::npos);
    EXPECT_NE(range.log.find("Calculate CC for 1:e1.sacs and 3:e3.sacs"), std::string::npos);
    EXPECT_EQ(range.log.find("Calculate CC for 2:"), std::string::npos);
    EXPECT_EQ(range.dt, "# 102 103 0.0\n" + range.dt.substr(14));
}

TEST(MakeDtCC, SameFilesForOneAndManyThreads)
{
#ifdef _OPENMP
    Temp_Dir dir;
    std::ofstream(dir.Path() + "event.sel") << kEventSel;
    std::vector<std::string> names;
    for (int k = 0; k < 4; ++k) {
        names.push_back("e" + std::to_string(k) + ".sacs");
        Write_Event(dir.Path() + names.back(), k, kStations, k % 2 == 1, "ENZ", static_cast<unsigned>(k + 20));
    }
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const Run_Output one = Run_Dt(dir.Path(), names, Test_Options());
    omp_set_num_threads(std::max(4, threads));
    const Run_Output many = Run_Dt(dir.Path(), names, Test_Options());
    omp_set_num_threads(threads);
    ASSERT_EQ(one.result, 4);
    EXPECT_FALSE(one.dt.empty());
    EXPECT_EQ(one.dt, many.dt);
    EXPECT_EQ(one.growclust, many.growclust);
    EXPECT_EQ(one.log, many.log);
#else
    GTEST_SKIP() << "built without OpenMP";
#endif
}

TEST(MakeDtCC, BadInputWritesNothingHalf)
{
    Temp_Dir dir;
    const std::string d = dir.Path();
    Write_Event(d + "a.sacs", 0, kStations, false);
    Write_Event(d + "b.sacs", 1, kStations, true);
    std::ofstream(d + "broken.sacs") << "not a SACS file";
    const std::vector<std::string> names = {"a.sacs", "b.sacs"};

    struct Case {
        const char* what;
        std::string event_sel;
        std::vector<std::string> names;
        int first, last;
        std::string out;
        int result;
        std::string says;
    };
    const Case cases[] = {
        {"no event list", "", names, 0, 0, d + "dt.cc", 0, "Failured to load event.sel! Cannot open the event list " + d},
        {"odd line", std::string(kEventSel) + "garbage\n", names, 0, 0, d + "dt.cc", 0, "event.sel line 5"},
        {"range beyond the files", kEventSel, names, 1, 3, d + "dt_00001_00003.cc", -1,
         "Event range 1..3 does not lie within the 2 event files"},
        {"folder not writable", kEventSel, names, 0, 0, d + "no/such/folder/dt.cc", -1, "Cannot create " + d + "no/"},
        {"no event files", kEventSel, {}, 0, 0, d + "dt.cc", 0, "No event file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(d + "event.sel");
        if (!c.event_sel.empty()) std::ofstream(d + "event.sel") << c.event_sel;
        DtCCOptions o = Test_Options();
        o.nFirstEvent = c.first;
        o.nLastEvent = c.last;
        CMatchLoc job;
        std::string status;
        EXPECT_EQ(job.MakeDtCC(d, c.names, d + "event.sel", c.out, &o, &status), c.result);
        EXPECT_NE(status.find(c.says), std::string::npos) << status;
        EXPECT_FALSE(std::filesystem::exists(c.out));
        EXPECT_FALSE(std::filesystem::exists(c.out + ".growclust.txt"));
        for (const auto& entry : std::filesystem::directory_iterator(d))
            EXPECT_EQ(entry.path().filename().string().find("dt"), std::string::npos) << entry.path();
    }

    // An unreadable event file: named in the status and the log, its pairs
    // give no line, the others are written whole.
    std::ofstream(d + "event.sel") << kEventSel;
    const Run_Output r = Run_Dt(d, {"a.sacs", "broken.sacs", "b.sacs"}, Test_Options());
    ASSERT_EQ(r.result, 3);
    EXPECT_NE(r.status.find("broken.sacs"), std::string::npos) << r.status;
    EXPECT_NE(r.log.find("Calculate CC for 0:a.sacs and 1:broken.sacs" "Failed loding " + d + "broken.sacs\n"),
              std::string::npos)
        << r.log;
    Dt_Table t;
    std::string why;
    EXPECT_TRUE(Parse_Xcor(r.dt, 7, &t, &why)) << why;
    EXPECT_EQ(t.size(), 8u);
}

// An event list that is no regular file is refused at once, naming what it
// is: a FIFO held the command (and the dialog) until a writer came, a link to
// /dev/zero read until memory ran out.
TEST(MakeDtCC, EventListThatIsNoRegularFileIsRefusedAtOnce)
{
    Temp_Dir dir;
    const std::string d = dir.Path();
    Write_Event(d + "a.sacs", 0, kStations, false);
    Write_Event(d + "b.sacs", 1, kStations, true);
    Non_Regular_Files files(d, "event.sel");
    ASSERT_TRUE(files.made);
    std::filesystem::create_symlink("/dev/zero", d + "link_to_zero");
    files.inputs.push_back({d + "link_to_zero", "it is a character device, not a regular file"});
    for (const auto& c : files.inputs) {
        SCOPED_TRACE(c.path);
        const Fifo_Writer_Guard writer(files.fifo);  // a regression fails here, not hangs
        DtCCOptions o = Test_Options();
        CMatchLoc job;
        std::string status;
        EXPECT_EQ(job.MakeDtCC(d, {"a.sacs", "b.sacs"}, c.path, d + "dt.cc", &o, &status), 0);
        EXPECT_EQ(status, "Failured to load event.sel! Cannot open the event list " + c.path + ": " + c.reason);
        EXPECT_FALSE(std::filesystem::exists(d + "dt.cc"));
        EXPECT_FALSE(std::filesystem::exists(d + "dt.cc.growclust.txt"));
    }
}

TEST(MakeDtCC, FlatAndMissingChannelsGiveNoLineAndNoNaN)
{
    Temp_Dir dir;
    const std::string d = dir.Path();
    std::ofstream(d + "event.sel") << kEventSel;
    Write_Event(d + "a.sacs", 0, kStations, false);
    // Event 2: flat samples on every trace of ST01, ST02 only vertical.
    std::vector<SacRecord> records;
    Write_Event(d + "b.sacs", 1, kStations, true);
    ASSERT_GT(ReadSacsRaw(d + "b.sacs", &records), 0);
    for (std::size_t k = 0; k < 3; ++k) std::fill(records[k].samples.begin(), records[k].samples.end(), 0.0f);
    records.erase(records.begin() + 3, records.begin() + 5);  // ST02's E and N
    ASSERT_EQ(WriteSacsRaw(d + "b.sacs", records), 0);
    const Run_Output r = Run_Dt(d, {"a.sacs", "b.sacs"}, Test_Options());
    ASSERT_EQ(r.result, 2) << r.status;
    Dt_Table t;
    std::string why;
    ASSERT_TRUE(Parse_Xcor(r.dt, 7, &t, &why)) << why << r.dt;
    EXPECT_EQ(t.size(), 5u) << r.dt;  // ST02 P, ST03 and ST04 P and S
    EXPECT_FALSE(t.count("101 102 XYST01 P"));
    EXPECT_FALSE(t.count("101 102 XYST02 S"));
    EXPECT_EQ(r.dt.find("nan"), std::string::npos);
    EXPECT_NE(r.log.find("  Sta:0 CC 0.00 0.00 0.00\n"), std::string::npos) << r.log;
}

TEST(MakeDtCC, OppositePolarityGivesNoLineFromASideLobe)
{
    // Event 2's P arrives 0.12 s earlier and its S 0.15 s later at every
    // station; ST01 and ST03 lie near a nodal plane and see it inverted.
    const std::vector<Station_Delay> stations = {
        {"ST01", -0.12, 0.15, -1.0}, {"ST02", -0.12, 0.15}, {"ST03", -0.12, 0.15, -1.0}, {"ST04", -0.12, 0.15}};
    Temp_Dir dir;
    std::ofstream(dir.Path() + "event.sel") << kEventSel;
    Write_Event(dir.Path() + "a.sacs", 0, stations, false, "ENZ", 1, Add_Wavelet);
    Write_Event(dir.Path() + "b.sacs", 1, stations, true, "ENZ", 2, Add_Wavelet);
    DtCCOptions o = Test_Options();
    o.minNumLink = 0;
    const Run_Output r = Run_Dt(dir.Path(), {"a.sacs", "b.sacs"}, o);
    ASSERT_EQ(r.result, 2) << r.status;
    Dt_Table t;
    std::string why;
    ASSERT_TRUE(Parse_Xcor(r.dt, 7, &t, &why)) << why << "\n" << r.dt;
    EXPECT_EQ(t.size(), 4u) << r.dt;
    for (std::size_t k = 0; k < stations.size(); ++k) {
        const Station_Delay& s = stations[k];
        for (const auto& [phase, delay] : {std::pair{"P", s.p}, std::pair{"S", s.s}}) {
            const std::string key = std::string("101 102 XY") + s.station + " " + phase;
            SCOPED_TRACE(key);
            if (s.polarity > 0) {
                // Same polarity: the planted shift, DT = tt1 - tt2.
                ASSERT_TRUE(t.count(key)) << r.dt;
                EXPECT_NEAR(t[key].dt, -delay, 1e-4);
                EXPECT_GT(t[key].weight, 0.95);
            } else {
                EXPECT_FALSE(t.count(key)) << r.dt;
                const std::string said = "  Sta:" + std::to_string(k) + " " + phase;
                EXPECT_NE(r.log.find(said), std::string::npos) << r.log;
            }
        }
    }
    EXPECT_NE(r.log.find("(opposite polarity), no line\n"), std::string::npos) << r.log;
}

TEST(MakeDtCC, EventListThatIdentifiesNoEventIsSaid)
{
    Temp_Dir dir;
    const std::string d = dir.Path();
    Write_Event(d + "a.sacs", 0, kStations, false);
    Write_Event(d + "b.sacs", 1, kStations, true);
    const std::vector<std::string> names = {"a.sacs", "b.sacs"};

    // An empty or blank list is refused before any file is made.
    for (const char* list : {"", " \n\t\r\n\n"}) {
        SCOPED_TRACE(std::string("list of ") + std::to_string(std::strlen(list)) + " characters");
        std::ofstream(d + "event.sel") << list;
        const Run_Output r = Run_Dt(d, names, Test_Options());
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.status, "The event list " + d + "event.sel holds no event");
        for (const auto& entry : std::filesystem::directory_iterator(d))
            EXPECT_EQ(entry.path().filename().string().find("dt"), std::string::npos) << entry.path();
    }

    // A list whose times match none or some of the files: the run ends, and
    // its status counts the files without an entry and names the first.
    struct Case {
        const char* what;
        std::string list;
        std::string says;
    };
    const Case cases[] = {
        {"no file listed", First_Lines(kEventSel, 4).substr(First_Lines(kEventSel, 2).size()),
         "2 event file(s) have no entry in " + d + "event.sel, the first: a.sacs\nNo event pair written to " + d +
             "dt.cc"},
        {"second file not listed", First_Lines(kEventSel, 1),
         "1 event file(s) have no entry in " + d + "event.sel, the first: b.sacs\nNo event pair written to " + d +
             "dt.cc"},
        {"both listed", kEventSel, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(d + "event.sel") << c.list;
        const Run_Output r = Run_Dt(d, names, Test_Options());
        EXPECT_EQ(r.result, 2);
        EXPECT_EQ(r.status, c.says);
        if (!c.says.empty()) {
            EXPECT_NE(r.log.find(c.says), std::string::npos) << r.log;
        }
        EXPECT_EQ(r.dt.empty(), !c.says.empty()) << r.dt;
    }

    // Every phase inverted: nothing passes, and the run says so.
    std::vector<Station_Delay> inverted = kStations;
    for (Station_Delay& s : inverted) s.polarity = -1.0;
    Write_Event(d + "a.sacs", 0, inverted, false, "ENZ", 1, Add_Wavelet);
    Write_Event(d + "b.sacs", 1, inverted, true, "ENZ", 2, Add_Wavelet);
    std::ofstream(d + "event.sel") << kEventSel;
    const Run_Output r = Run_Dt(d, names, Test_Options());
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.status, "No event pair written to " + d + "dt.cc");
    EXPECT_EQ(r.dt, "");
}

}  // namespace
