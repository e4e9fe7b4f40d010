// Clustering of the events of an event-similarity report: the listing's
// text, the partitions against SciPy's complete linkage, and bad reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "matchloc/match_loc.h"
#include "matchloc/similarity/cluster_listing.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Read_Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write_Text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// One pair block of a report; no CC: the pair shares no channel.
struct Pair_Block {
    int i, j;
    std::optional<std::string> cc;  // CC_mean_h as the report prints it
};

// A report as the event-similarity command lays it out, with one station
// line per pair (the reader must pass over them).
std::string Report_Text(const std::vector<std::string>& names, const std::vector<Pair_Block>& pairs,
                        const char* eol = "\n", int header_count = -1)
{
    std::string t;
    auto line = [&](const std::string& s) { t += s + eol; };
    line("Cross-Correlation of events waveforms in /data/events/");
    line("Number of events=" + std::to_string(header_count < 0 ? names.size() : std::size_t(header_count)) +
         ", number of refference stations=3");
    line("SAC path=\"/data/events/\"");
    for (const auto& n : names) line(n);
    for (const auto& p : pairs) {
        line("Events[" + std::to_string(p.i) + ", " + std::to_string(p.j) + "]");
        if (p.cc) {
            line(*p.cc + " +003 \"XXSTA1\"");
            line("CC_mean_h = " + *p.cc + ", CC_mean_a = " + *p.cc + ", CC_max =" + *p.cc + ", CC_min = " + *p.cc +
                 ", numSta=1 /1 !Similar events");
        } else {
            line("CC_mean = 0.0 (0.0, 0.0), numSta= 0 / 0");
        }
        line("");
    }
    return t;
}

std::vector<std::string> Names(int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("2021_05_" + std::to_string(10 + i) + "_M2." + std::to_string(i % 10) + ".sacs");
    return names;
}

// Labels renumbered by first appearance, so two labellings of the same
// partition compare equal.
std::vector<int> Canonical(const std::vector<int>& labels)
{
    std::map<int, int> seen;
    std::vector<int> out;
    for (int l : labels) out.push_back(seen.emplace(l, int(seen.size())).first->second);
    return out;
}

std::vector<int> Parse_Brackets(const std::string& line)
{
    EXPECT_TRUE(line.size() >= 2 && line.front() == '[' && line.back() == ']') << line;
    std::vector<int> v;
    std::stringstream s(line.substr(1, line.size() - 2));
    std::string item;
    while (std::getline(s, item, ',')) v.push_back(std::stoi(item));
    return v;
}

// The listing read back: the cut's labels (from the cluster and single
// lines), its cluster sizes in listed order, and the k = 1 .. n cuts.
struct Listing {
    std::vector<std::string> lines;
    int clusters = 0;
    std::vector<int> cut;
    std::vector<int> listed_sizes;
    std::vector<std::vector<int>> all_cuts;
};

Listing Parse_Listing(const std::string& text, const std::vector<std::string>& names)
{
    Listing l;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) l.lines.push_back(line);
    const int n = int(names.size());
    l.cut.assign(n, -1);
    EXPECT_EQ(std::sscanf(l.lines.at(3).c_str(), "CCth=%*f Number of clusters=%d", &l.clusters), 1);
    std::size_t at = 4;
    int c = 0, m = 0, e = 0;
    while (std::sscanf(l.lines.at(at).c_str(), "Cluster: %d, Number of events=%d", &c, &m) == 2) {
        l.listed_sizes.push_back(m);
        int previous = -1;
        for (int r = 0; r < m; ++r) {
            const std::string& member = l.lines.at(++at);
            EXPECT_EQ(std::sscanf(member.c_str(), "%d,", &e), 1) << member;
            EXPECT_GT(e, previous) << "members ascending";
            previous = e;
            EXPECT_EQ(member, std::to_string(e) + ", \"" + names.at(e) + "\"");
            l.cut.at(e) = c;
        }
        ++at;
    }
    int singles = 0;
    EXPECT_EQ(std::sscanf(l.lines.at(at).c_str(), "Single event cluster: %d", &singles), 1) << l.lines.at(at);
    for (int r = 0; r < singles; ++r) {
        EXPECT_EQ(std::sscanf(l.lines.at(++at).c_str(), "%d, %d", &c, &e), 2);
        l.cut.at(e) = c;
        l.listed_sizes.push_back(1);
    }
    EXPECT_EQ(l.lines.at(++at), "====All cluster==================");
    while (++at < l.lines.size()) l.all_cuts.push_back(Parse_Brackets(l.lines[at]));
    return l;
}

TEST(ClusterEvents, ListingTextOfThreeEvents)
{
    // CC 0.97 for (0,1), 0.50 for (0,2), 0.40 for (1,2) at the default 0.95:
    // events 0 and 1 form one cluster, event 2 stays alone. The cluster
    // numbers are the clustering library's own.
    const auto names = Names(3);
    const std::vector<Pair_Block> pairs = {{0, 1, "0.9700"}, {0, 2, "0.5000"}, {1, 2, "0.4000"}};
    for (const char* eol : {"\n", "\r\n"}) {
        Temp_Dir dir;
        const std::string report = dir.Path() + "CC_templates.txt";
        Write_Text(report, Report_Text(names, pairs, eol));
        CMatchLoc job;
        std::string status;
        ASSERT_EQ(job.ClusterEvents(report, Cluster_Listing_Path(report), nullptr, &status), 3) << status;
        EXPECT_EQ(Read_Text(dir.Path() + "CC_templates_cluster.txt"),
                  "WFCC file=\"" + report + "\"\n"
                  "SAC path=\"/data/events/\"\n"
                  "Number of events=3\n"
                  "CCth=0.95 Number of clusters=2\n"
                  "Cluster: 1, Number of events=2\n"
                  "0, \"" + names[0] + "\"\n"
                  "1, \"" + names[1] + "\"\n"
                  "Single event cluster: 1\n"
                  "0, 2\n"
                  "====All cluster==================\n"
                  "[0,0,0]\n"
                  "[1,1,0]\n"
                  "[0,1,2]\n");
    }
}

// Where the tree is cut: a CC that only equals the threshold (at the
// report's four decimals) keeps two events apart whether the threshold's
// float lies above or below its decimal value; a higher CC joins them.
TEST(ClusterEvents, ThresholdIsExclusive)
{
    struct Case {
        const char* cc;
        float threshold;
        int clusters;
    } cases[] = {
        {"0.9500", 0.95f, 2}, {"0.9501", 0.95f, 1}, {"0.8500", 0.85f, 2}, {"0.8501", 0.85f, 1},
        {"1.0000", 1.0f, 2},  {"0.9999", 1.0f, 2},  {"0.0000", 0.0f, 2},  {"0.1000", 0.0f, 1},
    };
    for (const Case& c : cases) {
        Temp_Dir dir;
        const std::string report = dir.Path() + "r.txt";
        const auto names = Names(2);
        Write_Text(report, Report_Text(names, {{0, 1, c.cc}}));
        CMatchLoc job;
        ClusterOptions options;
        Init_ClusterOptions(&options)->fCCRepEvt = c.threshold;
        ASSERT_EQ(job.ClusterEvents(report, Cluster_Listing_Path(report), &options), 2);
        const Listing l = Parse_Listing(Read_Text(dir.Path() + "r_cluster.txt"), names);
        EXPECT_EQ(l.clusters, c.clusters) << c.cc << " at " << c.threshold;
    }
}

// Events the header counts but no pair block mentions (their files were not
// loaded) and pairs without a common channel are as far apart as possible:
// they do not join a cluster of similar events.
TEST(ClusterEvents, EventsWithoutBlocksStayApart)
{
    Temp_Dir dir;
    const std::string report = dir.Path() + "CC_templates.txt";
    const auto names = Names(5);
    Write_Text(report, Report_Text(names, {{0, 1, "0.9800"}, {0, 2, "0.9700"}, {1, 2, "0.9900"}}));
    CMatchLoc job;
    ASSERT_EQ(job.ClusterEvents(report, Cluster_Listing_Path(report), nullptr), 5);
    const Listing l = Parse_Listing(Read_Text(dir.Path() + "CC_templates_cluster.txt"), names);
    EXPECT_EQ(l.clusters, 3);
    EXPECT_EQ(Canonical(l.cut), (std::vector<int>{0, 0, 0, 1, 2}));
    EXPECT_EQ(l.listed_sizes, (std::vector<int>{3, 1, 1}));
}

// Four groups of six events, similar within (CC 0.85 .. 0.999) and not
// across (0.05 .. 0.6), every CC distinct so the tree is unique; one pair
// shares no channel. SciPy's complete linkage on the same 1 - CC distances
// must give the same partition at the threshold and at every k.
TEST(ClusterEvents, PartitionsEqualScipyCompleteLinkage)
{
    const int n = 24;
    const float threshold = 0.9f;
    std::mt19937 random(20260512);
    std::set<int> used;
    auto draw = [&](int lo, int hi) {  // distinct CCs in units of 1e-4, never the threshold itself
        std::uniform_int_distribution<int> pick(lo, hi);
        for (;;) {
            const int v = pick(random);
            if (v != 9000 && used.insert(v).second) return v;
        }
    };
    std::vector<Pair_Block> pairs;
    std::vector<double> condensed;  // SciPy's order: (0,1), (0,2), ..., (n-2,n-1)
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            if (i == 2 && j == 20) {
                pairs.push_back({i, j, std::nullopt});
                condensed.push_back(1.0);
                continue;
            }
            const int v = i / 6 == j / 6 ? draw(8500, 9990) : draw(500, 6000);
            char cc[16];
            std::snprintf(cc, sizeof cc, "%.4f", v * 1e-4);
            pairs.push_back({i, j, std::string(cc)});
            condensed.push_back(1.0 - std::strtod(cc, nullptr));
        }

    Temp_Dir dir;
    const std::string report = dir.Path() + "CC_templates.txt";
    const auto names = Names(n);
    Write_Text(report, Report_Text(names, pairs));
    CMatchLoc job;
    ClusterOptions options;
    Init_ClusterOptions(&options)->fCCRepEvt = threshold;
    std::string status;
    ASSERT_EQ(job.ClusterEvents(report, Cluster_Listing_Path(report), &options, &status), n) << status;
    const Listing l = Parse_Listing(Read_Text(dir.Path() + "CC_templates_cluster.txt"), names);

    // The oracle: SciPy's linkage, cut by distance (no CC equals the
    // threshold, so <= and < agree) and into k clusters.
    std::ofstream(dir.Path() + "oracle.py") <<
        "import sys\n"
        "import numpy as np\n"
        "from scipy.cluster.hierarchy import linkage, fcluster, cut_tree\n"
        "v = open(sys.argv[1]).read().split()\n"
        "n, t = int(v[0]), float(v[1])\n"
        "Z = linkage(np.array([float(x) for x in v[2:]]), method='complete')\n"
        "rows = [fcluster(Z, t, criterion='distance')]\n"
        "rows += [cut_tree(Z, n_clusters=k)[:, 0] for k in range(1, n + 1)]\n"
        "open(sys.argv[2], 'w').write(''.join(' '.join(map(str, r)) + '\\n' for r in rows))\n";
    {
        std::ofstream in(dir.Path() + "distances.txt");
        in.precision(17);
        in << n << ' ' << 1.0 - 0.9 << '\n';
        for (double d : condensed) in << d << '\n';
    }
    const std::string command = std::string(QUORVEL_SYSTEM_PYTHON) + " " + dir.Path() + "oracle.py " + dir.Path() +
                                "distances.txt " + dir.Path() + "scipy.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream scipy(dir.Path() + "scipy.txt");
    std::vector<std::vector<int>> rows;
    for (std::string line; std::getline(scipy, line);) {
        std::stringstream s(line);
        rows.emplace_back(std::istream_iterator<int>(s), std::istream_iterator<int>());
    }
    ASSERT_EQ(rows.size(), std::size_t(n + 1));

    EXPECT_EQ(Canonical(l.cut), Canonical(rows[0]));
    EXPECT_EQ(l.clusters, int(std::set<int>(rows[0].begin(), rows[0].end()).size()));
    EXPECT_GT(l.clusters, 4) << "the threshold splits some groups: the test would be weak otherwise";
    EXPECT_TRUE(std::is_sorted(l.listed_sizes.rbegin(), l.listed_sizes.rend())) << "largest first";
    ASSERT_EQ(l.all_cuts.size(), std::size_t(n));
    for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(Canonical(l.all_cuts[k - 1]), Canonical(rows[k])) << "k = " << k;
        EXPECT_EQ(std::set<int>(l.all_cuts[k - 1].begin(), l.all_cuts[k - 1].end()).size(), std::size_t(k));
    }
}

// A report that cannot be used gives 0 and a message naming the file and
// the fault; an older listing stays as it was and nothing else is left.
TEST(ClusterEvents, BadReportsWriteNothing)
{
    const auto names = Names(3);
    const std::string header = "Cross-Correlation of events waveforms in /d/\n";
    const std::string good_start = header + "Number of events=3, number of refference stations=3\nSAC path=\"/d/\"\n" +
                                   names[0] + "\n" + names[1] + "\n" + names[2] + "\n";
    struct Case {
        const char* what;
        std::optional<std::string> text;  // none: the report does not exist
        const char* message;
    } cases[] = {
        {"missing report", std::nullopt, "r.txt: No such file"},
        {"empty file", "", "no event count"},
        {"no events", header + "Number of events=0, number of refference stations=3\nSAC path=\"/d/\"\n", "holds no events"},
        {"count unreadable", header + "Number of events=x\nSAC path=\"/d/\"\n", "line 2: no event count"},
        {"too many events", header + "Number of events=40000\nSAC path=\"/d/\"\n", "more than 32767"},
        {"names missing", header + "Number of events=3\nSAC path=\"/d/\"\na.sacs\nb.sacs\n", "lists 2 of 3 event names"},
        {"pair unreadable", good_start + "Events[0 1]\n", "line 7: unreadable pair"},
        {"damaged pair line quoted short and escaped", good_start + "Events[\x1b[2J" + std::string(5000, 'x') + "\n",
         "line 7: unreadable pair \"Events[\\x1B[2Jxxx"},
        {"pair beyond count", good_start + "Events[0, 7]\n", "line 7: pair 0, 7 outside"},
        {"pair descending", good_start + "Events[1, 0]\n", "not ascending"},
        {"CC before pair", good_start + "CC_mean_h = 0.5000, CC_mean_a = 0.5\n", "CC_mean line before any pair"},
        {"CC not a number", good_start + "Events[0, 1]\nCC_mean_h = nan, CC_mean_a = 0.5\n", "line 8: unreadable CC_mean_h"},
        {"CC above 1", good_start + "Events[0, 1]\nCC_mean_h = 1.5000, CC_mean_a = 0.5\n", "outside -1 .. 1"},
    };
    for (const Case& c : cases) {
        Temp_Dir dir;
        const std::string report = dir.Path() + "r.txt";
        const std::string listing = Cluster_Listing_Path(report);
        if (c.text) Write_Text(report, *c.text);
        Write_Text(listing, "older listing\n");
        CMatchLoc job;
        std::string status;
        EXPECT_EQ(job.ClusterEvents(report, listing, nullptr, &status), 0) << c.what;
        EXPECT_NE(status.find(report), std::string::npos) << c.what << ": " << status;
        EXPECT_NE(status.find(c.message), std::string::npos) << c.what << ": " << status;
        EXPECT_LT(status.size(), 400u) << c.what;
        EXPECT_EQ(Read_Text(listing), "older listing\n") << c.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), c.text ? 2 : 1) << c.what;
    }
}

TEST(ClusterEvents, ListingThatCannotBeWritten)
{
    Temp_Dir dir;
    const std::string report = dir.Path() + "CC_templates.txt";
    Write_Text(report, Report_Text(Names(2), {{0, 1, "0.9700"}}));
    std::filesystem::create_directory(dir.Path() + "taken");
    const std::string listings[] = {dir.Path() + "no/such/folder/x.txt", dir.Path() + "taken"};
    for (const std::string& listing : listings) {
        CMatchLoc job;
        std::string status;
        EXPECT_EQ(job.ClusterEvents(report, listing, nullptr, &status), 0);
        EXPECT_EQ(status, listing + ": cannot be created");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "taken"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(ClusterEvents, ThresholdThatIsNotANumber)
{
    Temp_Dir dir;
    const std::string report = dir.Path() + "CC_templates.txt";
    Write_Text(report, Report_Text(Names(2), {{0, 1, "0.9700"}}));
    CMatchLoc job;
    job.cluster_options.fCCRepEvt = std::numeric_limits<float>::quiet_NaN();
    std::string status;
    EXPECT_EQ(job.ClusterEvents(report, Cluster_Listing_Path(report), nullptr, &status), 0);
    EXPECT_EQ(status, "CC Rep.Evt is not a number");
    EXPECT_FALSE(std::filesystem::exists(Cluster_Listing_Path(report)));
}

}  // namespace
