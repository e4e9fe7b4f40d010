// All pairs of a set of event files: the report against numpy, the matrix
// against the report, thread counts, Full Run's selection and bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "matchloc/match_loc.h"
#include "matchloc/similarity/cc_matrix.h"
#include "matchloc/similarity/cluster_report.h"
#include "tests/matchloc/event_cc_synthetic.h"
#include "tests/support/temp_dir.h"

using namespace event_cc_test;

namespace {

// Independent oracle: reads the SACS files itself and correlates every
// pair in double precision with numpy, station by station, as the report
// describes (channels paired by network, station and channel; a station's
// value the mean over its pairs; lags -L .. L-1; the best strictly above).
// Prints per pair "P i j S similar mean_h mean_a max min", then "S name cc
// lag" per station, or "P i j NONE".
const char* kOracle = R"PY(
import sys, struct, numpy as np
f32 = np.float32
shift, factor, ccsta, nref = f32(sys.argv[1]), f32(sys.argv[2]), f32(sys.argv[3]), int(sys.argv[4])
paths = sys.argv[5:]

def text(h, o):
    return h[o:o + 8].split(b'\0')[0].decode('latin1')

def read_sacs(path):
    try:
        data = open(path, 'rb').read()
        n = struct.unpack_from('<i', data, 0)[0]
    except Exception:
        return []
    off, recs = 4, []
    for _ in range(n):
        h = data[off:off + 632]
        fl = np.frombuffer(h[:280], '<f4')
        npts = struct.unpack_from('<i', h, 316)[0]
        off += 632
        x = np.frombuffer(data[off:off + 4 * npts], '<f4').astype(np.float64)
        off += 4 * npts
        recs.append(dict(delta=fl[0], b=fl[5], t1=fl[11], t2=fl[12], x=x,
                         key=(text(h, 608), text(h, 440), text(h, 600))))
    return recs

def pair_cc(a, b, k):
    d = a['delta']
    i1 = int(f32(a['t1'] - a['b']) / d)
    i2 = int(f32(b['t1'] - b['b']) / b['delta'])
    w = int(float(f32(a['t2'] + b['t2'])) * 0.5 * float(factor) / float(d))
    m = abs(k)
    w = min(w, len(a['x']) - i1 - m, len(b['x']) - i2 - m)
    if w <= 0:
        return 0.0
    x = a['x'][i1 + (m if k < 0 else 0):][:w]
    y = b['x'][i2 + (m if k > 0 else 0):][:w]
    norm = np.sqrt(np.dot(x, x) * np.dot(y, y))
    return float(np.dot(x, y) / norm) if norm > 1e-5 else 0.0

events = [read_sacs(p) for p in paths]
for i in range(len(events)):
    for j in range(i + 1, len(events)):
        used, stations = set(), {}
        for a in events[i]:
            for jj, b in enumerate(events[j]):
                if jj not in used and a['key'] == b['key']:
                    used.add(jj)
                    stations.setdefault(a['key'][:2], []).append((a, b))
                    break
        if not stations:
            print('P', i, j, 'NONE')
            continue
        first = next(iter(stations.values()))[0][0]
        L = int(shift / first['delta'])
        res = []
        for (net, sta), pairs in stations.items():
            best, lag = 0.0, 0
            for k in range(-L, L):
                v = sum(pair_cc(a, b, k) for a, b in pairs) / len(pairs)
                if best < v:
                    best, lag = v, k
            res.append((best, lag, net + sta))
        res.sort(key=lambda r: -r[0])
        bests = [r[0] for r in res]
        n = min(nref, len(bests))
        print('P', i, j, len(bests), sum(1 for v in bests if v > ccsta), np.mean(bests[:n]), np.mean(bests),
              bests[0], bests[-1])
        for best, lag, name in res:
            print('S', name, best, lag)
)PY";

struct Station_Line {
    double cc;
    int lag;
};

struct Pair_Result {
    bool none = false;
    int stations = 0, similar = 0;
    double mean_h = 0, mean_a = 0, max = 0, min = 0;
    std::map<std::string, Station_Line> lines;
};

using Pair_Map = std::map<std::pair<int, int>, Pair_Result>;

std::string Read_Text(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

Pair_Map Run_Oracle(const std::string& dir, const std::vector<std::string>& paths, const EventCCOptions& o)
{
    const std::string script = dir + "oracle.py", out = dir + "oracle.txt";
    std::ofstream(script) << kOracle;
    std::ostringstream cmd;
    cmd << QUORVEL_SYSTEM_PYTHON << " " << script << " " << o.fTimeShift << " " << o.fWindowFactor << " "
        << o.fCCStation << " " << o.nNumRefSta;
    for (const std::string& p : paths) cmd << " " << p;
    cmd << " > " << out;
    EXPECT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
    Pair_Map m;
    std::istringstream in(Read_Text(out));
    std::string tag;
    Pair_Result* cur = nullptr;
    while (in >> tag) {
        if (tag == "P") {
            int i, j;
            std::string s;
            in >> i >> j >> s;
            cur = &m[{i, j}];
            if (s == "NONE") {
                cur->none = true;
                continue;
            }
            cur->stations = std::stoi(s);
            in >> cur->similar >> cur->mean_h >> cur->mean_a >> cur->max >> cur->min;
        } else {
            std::string name;
            Station_Line l;
            in >> name >> l.cc >> l.lag;
            cur->lines[name] = l;
        }
    }
    return m;
}

// The pair blocks of a report; every line's layout is checked on the way.
Pair_Map Parse_Report(const std::string& text)
{
    static const std::regex station(R"re(^(-?\d\.\d{4}) ([+-]\d{3}) "([^"]*)"$)re");
    static const std::regex summary(
        R"(^CC_mean_h = (-?\d\.\d{4}), CC_mean_a = (-?\d\.\d{4}), CC_max =(-?\d\.\d{4}), CC_min = (-?\d\.\d{4}), numSta=(\d+) /(\d+)( !Similar events)?$)");
    static const std::regex events(R"(^Events\[(\d+), (\d+)\]$)");
    Pair_Map m;
    std::istringstream in(text);
    std::string line;
    Pair_Result* cur = nullptr;
    std::smatch g;
    while (std::getline(in, line)) {
        if (std::regex_match(line, g, events)) {
            cur = &m[{std::stoi(g[1]), std::stoi(g[2])}];
        } else if (!cur || line.empty()) {
            continue;
        } else if (line == "CC_mean = 0.0 (0.0, 0.0), numSta= 0 / 0") {
            cur->none = true;
        } else if (std::regex_match(line, g, station)) {
            cur->lines[g[3]] = {std::stod(g[1]), std::stoi(g[2])};
        } else if (std::regex_match(line, g, summary)) {
            cur->mean_h = std::stod(g[1]);
            cur->mean_a = std::stod(g[2]);
            cur->max = std::stod(g[3]);
            cur->min = std::stod(g[4]);
            cur->similar = std::stoi(g[5]);
            cur->stations = std::stoi(g[6]);
            EXPECT_EQ(g[7].matched, cur->similar >= 3) << line;
        } else {
            ADD_FAILURE() << "unexpected report line: " << line;
        }
    }
    return m;
}

// Five events from two sources: copies with station delays, gains, noise,
// a missing and an extra channel, a shorter record and other S picks.
struct Event_Set {
    Temp_Dir dir;
    std::vector<std::string> names;

    Event_Set()
    {
        struct Spec {
            const char* name;
            unsigned source;
            std::vector<int> delays;
            float gain, noise, t2;
            std::size_t npts;
        };
        const Spec specs[] = {
            {"ev0_M1.5.sacs", 1, {0, 0, 0, 0}, 1.0f, 0.0f, 3.0f, 1200},
            {"ev1_M2.0.sacs", 1, {3, -5, 7, 0}, 2.5f, 300.0f, 3.0f, 1200},
            {"ev2_M1.8.sacs", 100, {0, 0, 0, 0}, 1.0f, 200.0f, 3.4f, 1200},
            {"ev3_m120.sacs", 1, {-2, 4, -8, 1}, 0.3f, 150.0f, 3.2f, 900},
            {"ev4_M3.1.sacs", 100, {6, -3, 2, -7}, 1.2f, 600.0f, 3.4f, 1200},
        };
        const char* stations[] = {"ST1", "ST2", "ST3", "ST4"};
        const char* channels[] = {"HHE", "HHN", "HHZ"};
        unsigned noise_seed = 500;
        for (const Spec& s : specs) {
            std::vector<SacRecord> records;
            for (int st = 0; st < 4; ++st) {
                for (int c = 0; c < 3; ++c) {
                    if (s.npts == 900 && st == 3 && c == 1) continue;  // ev3 lacks ST4 HHN
                    const unsigned seed = s.source + static_cast<unsigned>(10 * st + c);
                    const std::vector<float> src = Burst(1200, 200 + 15 * static_cast<std::size_t>(st), seed);
                    records.push_back(Record("XX", stations[st], channels[c], 2.0f, s.t2 + 0.3f * static_cast<float>(st),
                                             Copy_Shifted(src, s.delays[static_cast<std::size_t>(st)], s.gain, s.noise,
                                                          noise_seed++, s.npts)));
                }
            }
            if (s.npts == 900)
                records.push_back(Record("XX", "ST5", "HHZ", 2.0f, 3.0f, Burst(900, 200, 999)));
            names.push_back(s.name);
            EXPECT_EQ(WriteSacsRaw(dir.Path() + s.name, records), 0);
        }
    }

    std::vector<std::string> Paths() const
    {
        std::vector<std::string> p;
        for (const std::string& n : names) p.push_back(dir.Path() + n);
        return p;
    }
};

EventCCOptions Run_Options()
{
    EventCCOptions o;
    o.fTimeShift = 0.1f;
    o.fCCStation = 0.8f;
    return o;
}

void Expect_Same(const Pair_Map& ours, const Pair_Map& oracle)
{
    ASSERT_EQ(ours.size(), oracle.size());
    for (const auto& [key, want] : oracle) {
        SCOPED_TRACE("pair " + std::to_string(key.first) + ", " + std::to_string(key.second));
        ASSERT_TRUE(ours.count(key));
        const Pair_Result& got = ours.at(key);
        EXPECT_EQ(got.none, want.none);
        if (want.none) continue;
        EXPECT_EQ(got.stations, want.stations);
        EXPECT_EQ(got.similar, want.similar);
        // Four decimals written, float arithmetic inside.
        EXPECT_NEAR(got.mean_h, want.mean_h, 6e-5);
        EXPECT_NEAR(got.mean_a, want.mean_a, 6e-5);
        EXPECT_NEAR(got.max, want.max, 6e-5);
        EXPECT_NEAR(got.min, want.min, 6e-5);
        ASSERT_EQ(got.lines.size(), want.lines.size());
        for (const auto& [name, line] : want.lines) {
            ASSERT_TRUE(got.lines.count(name)) << name;
            EXPECT_NEAR(got.lines.at(name).cc, line.cc, 6e-5) << name;
            EXPECT_EQ(got.lines.at(name).lag, line.lag) << name;
        }
    }
}

}  // namespace

TEST(CorrelateAllEvents, ReportAgreesWithNumpyAndTheMatrixWithTheReport)
{
    Event_Set set;
    Temp_Dir out;
    const std::string report = out.Path() + "CC_templates.txt";
    EventCCOptions o = Run_Options();
    CMatchLoc job;
    job.event_cc_threads = 1;
    std::string status;
    ASSERT_EQ(job.CorrelateAllEvents(set.dir.Path(), set.names, report, &o, &status), 5) << status;
    EXPECT_EQ(status, report + ": 5 of 5 events loaded, 10 pairs\n" + out.Path() + "CC_templates.lm3: written");

    const std::string text = Read_Text(report);
    const std::string head = "Cross-Correlation of events waveforms in " + set.dir.Path() +
                             "\nNumber of events=5, number of refference stations=3\nSAC path=\"" + set.dir.Path() +
                             "\"\nev0_M1.5.sacs\nev1_M2.0.sacs\nev2_M1.8.sacs\nev3_m120.sacs\nev4_M3.1.sacs\nEvents[0, 1]\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    // Blocks in (i, j) order, each followed by an empty line.
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) {
            const std::string mark = "\n\nEvents[" + std::to_string(i) + ", " + std::to_string(j) + "]\n";
            const std::size_t next = text.find(i == 0 && j == 1 ? "\nEvents[0, 1]\n" : mark, at);
            ASSERT_NE(next, std::string::npos) << mark;
            at = next + 1;
        }
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");

    const Pair_Map ours = Parse_Report(text);
    Expect_Same(ours, Run_Oracle(out.Path(), set.Paths(), o));
    // The sources show through: copies of one source are similar, of two not.
    EXPECT_GT(ours.at({0, 1}).mean_h, 0.9);
    EXPECT_LT(ours.at({0, 2}).mean_h, 0.5);

    // The clustering's strict reader takes the report as it is.
    Cluster_Report read;
    std::string why;
    ASSERT_EQ(Read_Cluster_Report(report, &read, &why), 1) << why;
    EXPECT_EQ(read.names, set.names);
    EXPECT_NEAR(read.Distance(0, 1), 1.0 - ours.at({0, 1}).mean_h, 1e-6);

    // The matrix holds every pair's CC_mean_h x 10000, truncated.
    const std::string bytes = Read_Text(out.Path() + "CC_templates.lm3");
    ASSERT_EQ(bytes.size(), 28u + 2u * 25u);
    EXPECT_EQ(bytes[8], 5);
    EXPECT_EQ(bytes[10], 5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const std::size_t c = 28 + 2 * static_cast<std::size_t>(5 * i + j);
            const auto cell = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[c]) |
                                                        static_cast<unsigned char>(bytes[c + 1]) << 8);
            const int want = j > i ? static_cast<int>(static_cast<float>(ours.at({i, j}).mean_h) * 10000.0f) : 0;
            EXPECT_EQ(cell, want) << i << ", " << j;
        }
}

TEST(CorrelateAllEvents, SameFilesForOneAndManyThreads)
{
    Event_Set set;
    std::vector<std::string> names = set.names;
    names.insert(names.end(), set.names.begin(), set.names.end());  // 45 pairs
    std::string reports[2], matrices[2];
    for (int t = 0; t < 2; ++t) {
        Temp_Dir out;
        EventCCOptions o = Run_Options();
        CMatchLoc job;
        job.event_cc_threads = t == 0 ? 1 : 6;
        ASSERT_EQ(job.CorrelateAllEvents(set.dir.Path(), names, out.Path() + "CC_templates.txt", &o, nullptr), 10);
        reports[t] = Read_Text(out.Path() + "CC_templates.txt");
        matrices[t] = Read_Text(out.Path() + "CC_templates.lm3");
    }
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(matrices[0], matrices[1]);
    EXPECT_NE(reports[0].find("Events[8, 9]\n"), std::string::npos);
}

// A damaged event keeps its index: its pairs share no channel, the others
// are as before, and the status names it.
TEST(CorrelateAllEvents, UnreadableEventKeepsItsPlace)
{
    Event_Set set;
    std::ofstream(set.dir.Path() + "broken.sacs") << "not a SACS file";
    std::vector<std::string> names = {set.names[0], "broken.sacs", set.names[1], "absent.sacs"};
    Temp_Dir out;
    const std::string report = out.Path() + "CC_templates.txt";
    EventCCOptions o = Run_Options();
    CMatchLoc job;
    std::string status;
    EXPECT_EQ(job.CorrelateAllEvents(set.dir.Path(), names, report, &o, &status), 2);
    EXPECT_NE(status.find("2 of 4 events loaded"), std::string::npos) << status;
    EXPECT_NE(status.find("broken.sacs"), std::string::npos) << status;
    EXPECT_NE(status.find("absent.sacs"), std::string::npos) << status;

    const Pair_Map m = Parse_Report(Read_Text(report));
    ASSERT_EQ(m.size(), 6u);
    for (const auto& [key, r] : m) EXPECT_EQ(r.none, key != std::make_pair(0, 2)) << key.first << key.second;

    Temp_Dir alone;
    EXPECT_EQ(job.CorrelateAllEvents(set.dir.Path(), {set.names[0], set.names[1]}, alone.Path() + "r.txt", &o, nullptr), 2);
    EXPECT_EQ(Parse_Report(Read_Text(alone.Path() + "r.txt")).at({0, 1}).lines.size(), m.at({0, 2}).lines.size());
    EXPECT_NEAR(Parse_Report(Read_Text(alone.Path() + "r.txt")).at({0, 1}).mean_h, m.at({0, 2}).mean_h, 1e-9);
}

TEST(CorrelateAllEvents, UnwritableReportLeavesNothing)
{
    Event_Set set;
    Temp_Dir out;
    const std::string report = out.Path() + "no/such/folder/CC_templates.txt";
    EventCCOptions o = Run_Options();
    CMatchLoc job;
    std::string status;
    EXPECT_EQ(job.CorrelateAllEvents(set.dir.Path(), set.names, report, &o, &status), -1);
    EXPECT_NE(status.find(report), std::string::npos) << status;
    EXPECT_NE(status.find("nothing written"), std::string::npos) << status;
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
    // A folder where the report should be: refused, the folder untouched.
    std::filesystem::create_directory(out.Path() + "CC_templates.txt");
    EXPECT_EQ(job.CorrelateAllEvents(set.dir.Path(), set.names, out.Path() + "CC_templates.txt", &o, &status), -1);
    EXPECT_TRUE(std::filesystem::is_empty(out.Path() + "CC_templates.txt"));
}

TEST(FullRunEventCC, SelectionByRangeAndMagnitude)
{
    Event_Set set;
    std::filesystem::create_directory(set.dir.Path() + "sub.sacs");
    std::ofstream(set.dir.Path() + ".hidden_M1.sacs") << "x";
    std::ofstream(set.dir.Path() + "big_M5.5.sacs") << "x";  // outside the window below
    std::ofstream(set.dir.Path() + "note.txt") << "x";
    struct Case {
        long long from, to;
        float mag_max;
        std::vector<std::string> names;  // taken, in order; empty: nothing run
        const char* status_part;
    };
    const std::vector<Case> cases = {
        {1, 100, 8.0f, {"big_M5.5.sacs", "ev0_M1.5.sacs", "ev1_M2.0.sacs", "ev2_M1.8.sacs", "ev3_m120.sacs", "ev4_M3.1.sacs"},
         "Range 1..100 asks for 100 events; 6 event files of "},
        {5, 9, 3.2f, {"ev0_M1.5.sacs", "ev1_M2.0.sacs", "ev2_M1.8.sacs", "ev3_m120.sacs", "ev4_M3.1.sacs"},
         "5 of 5 events loaded"},
        {0, 1, 1.6f, {"ev0_M1.5.sacs", "ev3_m120.sacs"}, "2 of 2 events loaded"},
        {7, 3, 8.0f, {}, "Range 7..3 selects no event; nothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        Temp_Dir out;
        CMatchLoc job;
        job.event_cc_options.fTimeShift = 0.1f;
        job.event_cc_options.fMagMin = 1.0f;
        job.event_cc_options.fMagMax = c.mag_max;
        int loaded = 0;
        const std::string status = job.FullRunEventCC(set.dir.Path(), out.Path(), c.from, c.to, &loaded);
        EXPECT_NE(status.find(c.status_part), std::string::npos) << status;
        if (c.names.empty()) {
            EXPECT_EQ(loaded, -1);
            EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
            continue;
        }
        std::string listed;
        for (const std::string& n : c.names) listed += n + "\n";
        const std::string text = Read_Text(out.Path() + "CC_templates.txt");
        EXPECT_NE(text.find("\"\n" + listed), std::string::npos) << text.substr(0, 400);
        EXPECT_TRUE(std::filesystem::exists(out.Path() + "CC_templates.lm3"));
    }

    CMatchLoc job;
    Temp_Dir out;
    const std::string missing = set.dir.Path() + "nope/";
    const std::string status = job.FullRunEventCC(missing, out.Path(), 1, 10);
    EXPECT_NE(status.find("nope"), std::string::npos) << status;
    EXPECT_NE(status.find("nothing written"), std::string::npos) << status;
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}
