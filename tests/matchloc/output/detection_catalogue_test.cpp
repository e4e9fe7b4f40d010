#include "matchloc/output/detection_catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "signal/date_time.h"
#include "tests/support/temp_dir.h"
#include "tests/matchloc/catalogue_example.h"

namespace {

const char* const HEADER_ZONE_8 =
    "! time zone:  8.00\n"
    "! Detected event by Matching Filtering and Korvane\n"
    "! \n"
    "yyyy mm dd hh MM ss.ss +nn.nnnn +eee.eeee ddd.dd m.mm CC SNR1 SNR2 numTrc Mtempl dX dY dZ Wave_C Wave_T\n";

// The documented example detection.
std::string Line_Of(const Catalogue_Entry& e)
{
    std::string line, error;
    EXPECT_TRUE(Catalogue_Line(e, &line, &error)) << error;
    return line;
}

std::string Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write_File(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Detection_Catalogue, ExampleLineAndHeaderByteForByte)
{
    EXPECT_EQ(Line_Of(Example_Entry()),
              "2019 01 05 13 07 42.57 030.1234 0102.5678 010.50 1.23 0.46 12.3 09.9 07 2.50 01.2345 -0.5000 00.0000 "
              "\"2019_01_05_13:00:00\" \"templ_001.sacs\"\n");
    EXPECT_EQ(Catalogue_Header(8.0f), HEADER_ZONE_8);
    EXPECT_EQ(Catalogue_Header(-5.5f).substr(0, 19), "! time zone: -5.50\n");
}

TEST(Detection_Catalogue, LineEdgeCases)
{
    struct Case {
        const char* what;
        void (*change)(Catalogue_Entry&);
        const char* expected;
    } cases[] = {
        {"seconds that would print 60.00 carry into the next minute",
         [](Catalogue_Entry& e) { e.origin = Julian_Day(2019, 12, 31, 23, 59, 59.996f, 0.0f); },
         "2020 01 01 00 00 00.00 030.1234"},
        {"unmeasured magnitude", [](Catalogue_Entry& e) { e.has_magnitude = false; e.magnitude = NAN; },
         "2019 01 05 13 07 42.57 030.1234 0102.5678 010.50 -12345.00 0.46"},
        {"southern and western location, negative magnitude",
         [](Catalogue_Entry& e) { e.latitude = -3.5f; e.longitude = -70.25f; e.magnitude = -1.5f; },
         "2019 01 05 13 07 42.57 -03.5000 -070.2500 010.50 -1.50 0.46"},
        {"quote and line end in a name cannot break the line",
         [](Catalogue_Entry& e) { e.wave_t = "a\"b\nc"; }, nullptr},
    };
    for (const Case& c : cases) {
        Catalogue_Entry e = Example_Entry();
        c.change(e);
        const std::string line = Line_Of(e);
        if (c.expected)
            EXPECT_EQ(line.substr(0, std::string(c.expected).size()), c.expected) << c.what;
        else
            EXPECT_EQ(line.substr(line.size() - 8), "\"a_b_c\"\n") << c.what;
    }
}

TEST(Detection_Catalogue, NonFiniteValueIsRefusedAndNamed)
{
    Catalogue_Entry e = Example_Entry();
    e.snr2 = INFINITY;
    std::string line = "old", error;
    EXPECT_FALSE(Catalogue_Line(e, &line, &error));
    EXPECT_TRUE(line.empty());
    EXPECT_NE(error.find("SNR2"), std::string::npos) << error;
}

TEST(Detection_Catalogue, OffsetsAndLocation)
{
    DetectedEvent centre;
    centre.fCC = 0.995f;
    const Grid_Offset kept = Catalogue_Offset(centre, 0.1f, 0.2f);
    EXPECT_EQ(kept.dX, 0.0f);
    EXPECT_EQ(kept.dY, 0.0f);
    EXPECT_EQ(kept.dZ, 0.0f);

    DetectedEvent node;
    node.fCC = 0.98f;  // below 0.99: even the centre is spread over its cell
    node.fDX = 1.0f;
    node.fDY = -0.4f;
    node.nTemplate = 2;
    node.dOrigin = 2458484.5 + 3600.25 / 86400.0;
    const Grid_Offset d = Catalogue_Offset(node, 0.1f, 0.2f);
    EXPECT_LE(std::fabs(d.dX - 1.0f), 0.05f);
    EXPECT_LE(std::fabs(d.dY + 0.4f), 0.05f);
    EXPECT_LE(std::fabs(d.dZ), 0.1f);
    EXPECT_FALSE(d.dX == 1.0f && d.dY == -0.4f && d.dZ == 0.0f);

    // 1 km north is 0.008998237 degrees; 1 km east at 60 N is twice that.
    float lat = 0, lon = 0, depth = 0;
    Catalogue_Location(60.0f, 100.0f, 8.0f, {1.0f, 1.0f, -2.5f}, &lat, &lon, &depth);
    EXPECT_NEAR(lat, 60.008998, 2e-6);
    EXPECT_NEAR(lon, 100.017996, 4e-6);
    EXPECT_FLOAT_EQ(depth, 5.5f);
}

// The spread of a detection's offsets depends on the detection alone: the
// same template and origin (to the 0.01 s written) give the same offsets,
// whatever was catalogued before it; another template or origin others.
TEST(Detection_Catalogue, OffsetsOfADetectionAreTheSameInEveryRun)
{
    DetectedEvent e;
    e.fCC = 0.8f;
    e.fDX = 0.5f;
    e.nTemplate = 1;
    e.dOrigin = 2458484.5 + 7200.2 / 86400.0;
    const Grid_Offset first = Catalogue_Offset(e, 0.1f, 0.2f);
    DetectedEvent other = e;
    other.dOrigin += 5.0 / 86400.0;
    (void)Catalogue_Offset(other, 0.1f, 0.2f);
    DetectedEvent again = e;
    again.dOrigin += 1e-9;  // a window computing the origin a hair apart
    const Grid_Offset second = Catalogue_Offset(again, 0.1f, 0.2f);
    EXPECT_EQ(first.dX, second.dX);
    EXPECT_EQ(first.dY, second.dY);
    EXPECT_EQ(first.dZ, second.dZ);
    const Grid_Offset moved = Catalogue_Offset(other, 0.1f, 0.2f);
    other = e;
    other.nTemplate = 2;
    const Grid_Offset templ = Catalogue_Offset(other, 0.1f, 0.2f);
    EXPECT_FALSE(moved.dX == first.dX && moved.dY == first.dY && moved.dZ == first.dZ);
    EXPECT_FALSE(templ.dX == first.dX && templ.dY == first.dY && templ.dZ == first.dZ);
}

// The example detection found from a template at the example's location;
// its location worked out in Python (math.cos, float64).
TEST(Detection_Catalogue, EntryOfADetection)
{
    DetectedEvent event;
    event.dOrigin = Example_Entry().origin;
    event.fCC = 0.456f;
    event.fSNR1 = 12.34f;
    event.fSNR2 = 9.87f;
    event.nPairs = 7;
    event.fMag = 1.23f;
    event.bMag = true;
    event.nTemplate = 4;
    SacHeader templ0{};
    templ0.evla = 30.1234f;
    templ0.evlo = 102.5678f;
    templ0.evdp = 10.5f;
    templ0.user0 = 2.5f;
    const Catalogue_Entry e =
        Catalogue_Entry_Of(event, templ0, {1.2345f, -0.5f, 0.0f}, "2019_01_05_13:00:00", "templ_001.sacs");
    EXPECT_EQ(Line_Of(e),
              "2019 01 05 13 07 42.57 030.1189 0102.5806 010.50 1.23 0.46 12.3 09.9 07 2.50 01.2345 -0.5000 00.0000 "
              "\"2019_01_05_13:00:00\" \"templ_001.sacs\"\n");
}

TEST(Detection_Catalogue, HeaderOnlyForFilesBelowTenBytes)
{
    Temp_Dir dir;
    const std::string path = Catalogue_Path(dir.Path());
    EXPECT_EQ(path, dir.Path() + "ML_detect.eqt");
    const std::string line = Line_Of(Example_Entry());
    struct Case {
        const char* before;  // nullptr: no file yet
        bool header;
    } cases[] = {{nullptr, true}, {"123456789", true}, {"1234567890", false}};
    for (const Case& c : cases) {
        std::remove(path.c_str());
        if (c.before) Write_File(path, c.before);
        std::string error;
        ASSERT_TRUE(Append_Catalogue_Lines(path, 8.0f, line + line, &error)) << error;
        const std::string expected =
            std::string(c.before ? c.before : "") + (c.header ? HEADER_ZONE_8 : "") + line + line;
        EXPECT_EQ(Read_File(path), expected) << (c.before ? c.before : "new file");
    }
}

TEST(Detection_Catalogue, FailuresAreReportedAndLeaveTheFileAsItWas)
{
    Temp_Dir dir;
    const std::string path = Catalogue_Path(dir.Path());
    Write_File(path, "1234567890");
    // Another run holds the lock through every attempt.
    const int holder = open(path.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
    std::string error;
    EXPECT_FALSE(Append_Catalogue_Lines(path, 8.0f, "line\n", &error, {2, 2}));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("held by another run"), std::string::npos) << error;
    EXPECT_EQ(Read_File(path), "1234567890");
    close(holder);
    EXPECT_TRUE(Append_Catalogue_Lines(path, 8.0f, "line\n", &error, {2, 2}));

    const std::string missing = dir.Path() + "no_such_folder/ML_detect.eqt";
    error.clear();
    EXPECT_FALSE(Append_Catalogue_Lines(missing, 8.0f, "line\n", &error, {2, 1}));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// A fault that another attempt cannot mend fails at once: a run whose output
// went away does not spend half a second per attempt on every chunk. A lock
// held by another run is waited for.
int waits = 0;
void Count_Wait(int) { ++waits; }

TEST(Detection_Catalogue, OnlyFaultsThatCanPassAreTriedAgain)
{
    Temp_Dir dir;
    std::filesystem::create_directory(dir.Path() + "folder.eqt");
    // A full device of the test's own: other tests lock /dev/full itself at
    // the same time, which would read as a catalogue held by another run.
    if (mknod((dir.Path() + "full.eqt").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        std::filesystem::create_symlink("/dev/full", dir.Path() + "full.eqt");
    struct Case {
        const char* what;
        std::string path;
        const char* fault;
    };
    const Case cases[] = {
        {"folder missing", dir.Path() + "gone/ML_detect.eqt", "No such file or directory"},
        {"catalogue is a folder", dir.Path() + "folder.eqt", "Is a directory"},
        {"disk full", dir.Path() + "full.eqt", "No space left on device"},
    };
    for (const Case& c : cases) {
        waits = 0;
        std::string error;
        EXPECT_FALSE(Append_Catalogue_Lines(c.path, 8.0f, "line\n", &error, {10, 500, Count_Wait})) << c.what;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(waits, 0) << c.what;
    }

    const std::string path = Catalogue_Path(dir.Path());
    const int holder = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(holder, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
    waits = 0;
    std::string error;
    EXPECT_FALSE(Append_Catalogue_Lines(path, 8.0f, "line\n", &error, {3, 4, Count_Wait}));
    EXPECT_NE(error.find("held by another run"), std::string::npos) << error;
    EXPECT_EQ(waits, 3 * 4);
    close(holder);
}

// Eight processes append chunks of 1..20 detection lines to one new catalogue
// at once: one header, every line whole, every chunk in one piece, none lost.
TEST(Detection_Catalogue, ConcurrentProcessesShareOneCatalogue)
{
    Temp_Dir dir;
    const std::string path = Catalogue_Path(dir.Path());
    constexpr int processes = 8, chunks = 60;
    const auto chunk_size = [](int p, int c) { return 1 + (p * 7 + c * 13) % 20; };

    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(gate[1]);
            char byte;
            while (read(gate[0], &byte, 1) > 0) {}  // all start together once the gate closes
            Catalogue_Entry e = Example_Entry();
            int failed = 0;
            for (int c = 0; c < chunks; ++c) {
                std::string block, line, error;
                for (int l = 0; l < chunk_size(p, c); ++l) {
                    e.wave_c = "p" + std::to_string(p);
                    e.wave_t = "c" + std::to_string(c) + "_l" + std::to_string(l) + std::string(200, 'x');
                    if (!Catalogue_Line(e, &line, &error)) failed = 1;
                    block += line;
                }
                if (!Append_Catalogue_Lines(path, 8.0f, block, &error)) failed = 1;
            }
            _exit(failed);
        }
        children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::string text = Read_File(path);
    ASSERT_EQ(text.substr(0, std::string(HEADER_ZONE_8).size()), HEADER_ZONE_8);
    std::istringstream in(text.substr(std::string(HEADER_ZONE_8).size()));
    const std::string example = Line_Of(Example_Entry());
    const std::size_t columns = example.find('"');
    const std::string prefix = example.substr(0, columns);
    std::map<std::pair<int, int>, int> lines_of_chunk;
    std::string line;
    int p = -1, c = -1, l = -1, expected_next = 0;
    while (std::getline(in, line)) {
        ASSERT_EQ(line.substr(0, columns), prefix) << line;
        int lp = -1, lc = -1, ll = -1;
        ASSERT_EQ(std::sscanf(line.c_str() + columns, "\"p%d\" \"c%d_l%d", &lp, &lc, &ll), 3) << line;
        ASSERT_EQ(line.substr(line.size() - 201), std::string(200, 'x') + "\"") << line;
        if (ll == 0) {
            ASSERT_EQ(expected_next, 0) << "chunk p" << p << " c" << c << " interrupted";
            p = lp;
            c = lc;
        } else {
            ASSERT_TRUE(lp == p && lc == c && ll == l + 1) << "foreign line inside a chunk: " << line;
        }
        l = ll;
        ++lines_of_chunk[{lp, lc}];
        expected_next = (ll + 1 < chunk_size(lp, lc)) ? ll + 1 : 0;
    }
    EXPECT_EQ(expected_next, 0);
    ASSERT_EQ(lines_of_chunk.size(), static_cast<std::size_t>(processes * chunks));
    for (const auto& [key, count] : lines_of_chunk) EXPECT_EQ(count, chunk_size(key.first, key.second));
}

}  // namespace
