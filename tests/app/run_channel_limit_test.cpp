// A window reads at most 600 channels. The example's hour beside a minute of
// data of many more channels of its network, as a batch job runs it: up to
// 600 channels the run completes silently; past them the channels that would
// pass the limit are left out (of other stations than the templates', the
// last ones read), the files that hold them named in the log, and the run
// ends with status 3 and its line naming the window, what it left out and
// the limit. The example's own stations are read either way, whether their
// files come first or last, one file a channel or the network's hour in
// one file: the catalogue is the plain run's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/format_text.h"
#include "tests/app/unattended_example.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_codec.h"
#include "wavedata/sac_trace_build.h"

#if QUORVEL_LIBMSEED
#include "tests/wavedata/seed_libmseed_support.h"
#endif

namespace {

class RunChannelLimit : public UnattendedExample {
protected:
    // A minute from `hour` of 2019-01-01 of the channel `channel` of
    // station `station` of network XX, 10 samples a second.
    static SacRecord Minute_Of(const std::string& station, const char* channel, int hour)
    {
        SacRecord r;
        SacHeader& h = r.header;
        Init_SacHeader(&h, 0.1f, 600, 0.0f);
        h.nzyear = 2019;
        h.nzjday = 1;
        h.nzhour = hour;
        h.nzmin = h.nzsec = h.nzmsec = 0;
        h.idep = 7;
        Put_Sac_Field(h.knetwk, "XX");
        Put_Sac_Field(h.kstnm, station);
        Put_Sac_Field(h.kcmpnm, channel);
        r.samples.resize(600);
        for (std::size_t k = 0; k < r.samples.size(); ++k)
            r.samples[k] = static_cast<float>((k * 7 + static_cast<unsigned char>(station.back())) % 13) - 6.0f;
        return r;
    }

    // The example's files in a folder of the test with a minute of 00h of
    // `channels` more channels beside them (<prefix>001 BHE, BHN, BHZ, then
    // <prefix>002 ..., a file each). Returns the folder.
    std::string Wide_Network(int channels, char prefix)
    {
        const std::string folder = dir.Path() + "wide/";
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "continuous/"))
            std::filesystem::copy(entry.path(), folder + entry.path().filename().string());
        for (int k = 0; k < channels; ++k) {
            const SacRecord r = Minute_Of(Station_Of(k, prefix), kChannels[k % 3], 0);
            // Written plainly, without the saves' flush to the disk.
            std::vector<char> bytes(632 + 4 * r.samples.size());
            Encode_Sac_Header(r.header, reinterpret_cast<unsigned char*>(bytes.data()));
            Encode_Sac_Samples(r.samples.data(), r.samples.size(), 1.0f,
                               reinterpret_cast<unsigned char*>(bytes.data()) + 632);
            std::ofstream(folder + File_Of(k, prefix), std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        return folder;
    }

    static constexpr const char* kChannels[] = {"BHE", "BHN", "BHZ"};
    // The station of the k-th channel (from 0): "Z001" for the first three.
    static std::string Station_Of(int k, char prefix) { return Format_Text("%c%03d", prefix, k / 3 + 1); }
    static std::string File_Of(int k, char prefix)
    {
        return "2019010100.XX." + Station_Of(k, prefix) + "." + kChannels[k % 3] + ".sac";
    }

    // What the log says of each file it began to load whose outcome begins
    // with `what`, by name: the text after "--".
    std::map<std::string, std::string> Outcomes(const std::string& what)
    {
        std::map<std::string, std::string> outcomes;
        std::istringstream in(Read(Log()));
        for (std::string line; std::getline(in, line);) {
            const std::size_t dashes = line.find("--");
            if (line.rfind("\tloading ", 0) == 0 && dashes != std::string::npos &&
                line.compare(dashes + 2, what.size(), what) == 0)
                outcomes[line.substr(9, line.find(' ', 9) - 9)] = line.substr(dashes + 2);
        }
        return outcomes;
    }

    // The numbers the log's "Maximum number of trace (N) reached!" lines give.
    std::vector<int> Maximum_Lines()
    {
        const std::string log = Read(Log());
        std::vector<int> counts;
        const std::string line = "\nMaximum number of trace (";
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            counts.push_back(std::atoi(log.c_str() + at + line.size()));
        return counts;
    }

    // The plain run's catalogue, the line of the window that reached 600
    // channels, and status 0 and nothing said when `why` is null, else
    // status 3 and the line of the window at 00h with `why`.
    void Expect_Ended(const Outcome& run, const std::string& inp, const char* why)
    {
        EXPECT_EQ(Detection_Lines(Read(Out() + "ML_detect.eqt")), Plain_Catalogue());
        EXPECT_EQ(Maximum_Lines(), std::vector<int>{600});
        if (!why) {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            return;
        }
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err,
                  "Run stopped: " + inp + ": the window at 2019_01_01_00:00:00 " + why + " (see " + Log() + ")\n");
    }

    void Fresh_Output()
    {
        std::filesystem::remove_all(Out());
        std::filesystem::create_directories(Out());
    }
};

TEST_F(RunChannelLimit, FilesPastSixHundredChannelsAreNamedAndTheRunStopsWithThree)
{
    struct Case {
        const char* what;
        int channels;  // beside the example's 12
        char prefix;   // of their stations: 'Z' after the example's in name order, 'A' before
        const char* f_naming;
        std::vector<int> left_out;  // the channels (from 0) left out, their files unread
        const char* why;          // the run's line, after the window's time
    };
    const Case cases[] = {
        {"600 channels", 588, 'Z', "YYYYMMDDHH.nt", {}, nullptr},
        {"601 channels", 589, 'Z', "YYYYMMDDHH.nt", {588},
         "left 1 file unread (1 channel left out): its channels would take it past its limit of 600 channels"},
        {"612 channels", 600, 'Z', "YYYYMMDDHH.nt", {588, 589, 590, 591, 592, 593, 594, 595, 596, 597, 598, 599},
         "left 12 files unread (12 channels left out): their channels would take it past its limit of 600 "
         "channels"},
        // The example's files come last and take the place of the others read last.
        {"612 channels, the example's stations last, every file of the hour read", 600, 'A', "YYYYMMDDHH",
         {588, 589, 590, 591, 592, 593, 594, 595, 596, 597, 598, 599},
         "left 12 files unread (12 channels left out): their channels would take it past its limit of 600 "
         "channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.Path() + "wide/");
        Fresh_Output();
        const std::string inp = Inp(Out(), QUORVEL_EXAMPLES "templates/",
                                    {{"path_cont= ", Wide_Network(c.channels, c.prefix)}, {"f_naming= ", c.f_naming}});
        const Outcome run = Run_Hour(inp);
        // A file of one channel past the limit is left unread; one read
        // before the example's files is given up for their channels.
        std::map<std::string, std::string> want;
        const std::string log = Read(Log());
        for (const int k : c.left_out) {
            if (c.prefix == 'Z') {
                want[File_Of(k, c.prefix)] = "left unread: with its 1 new channel the window would hold 601, past its "
                                             "limit of 600 ";
                continue;
            }
            const std::string name = "XX." + Station_Of(k, c.prefix) + "." + kChannels[k % 3];
            EXPECT_NE(log.find("\tfor channels of template stations the window leaves out 1 channel it read before: " +
                               name + "\n"),
                      std::string::npos)
                << name;
        }
        EXPECT_EQ(Outcomes("left unread"), want);
        Expect_Ended(run, inp, c.why);
    }
}

// The network's hour in one file (a SACS file as the "Seed to SACex" tool
// writes, or multiplexed miniSEED): the example's 12 channels last in it
// after `others` stations of one channel each. A file past 600 channels is
// read in part, the example's channels and the first others kept; the
// channels left out are named, of the next hour's file too.
TEST_F(RunChannelLimit, AnHourFileOfMoreThanSixHundredChannelsIsReadInPart)
{
    struct Case {
        const char* what;
        bool mseed;
        int others;       // stations N0001 .. of a BHZ channel each
        const char* outcome;  // of the 00h file: the text after "--"
        const char* why;      // the run's line, after the window's time
    };
    const Case cases[] = {
        {"600 channels in a SACS file", false, 588, "OK! ", nullptr},
        {"601 channels in a SACS file", false, 589,
         "read in part: with its 601 new channels the window would hold 601, past its limit of 600; 1 left out: "
         "XX.N0589.BHZ ",
         "read 2 files in part (1 channel left out): their channels would take it past its limit of 600 channels"},
        {"630 channels in a SACS file", false, 618,
         "read in part: with its 630 new channels the window would hold 630, past its limit of 600; 30 left out: "
         "XX.N0589.BHZ, XX.N0590.BHZ, XX.N0591.BHZ and 27 more ",
         "read 2 files in part (30 channels left out): their channels would take it past its limit of 600 channels"},
#if QUORVEL_LIBMSEED
        {"601 channels in a miniSEED file", true, 589,
         "read in part: with its 601 new channels the window would hold 601, past its limit of 600; 1 left out: "
         "XX.N0589.BHZ ",
         "read 2 files in part (1 channel left out): their channels would take it past its limit of 600 channels"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.Path() + "hour_files/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Fresh_Output();
        const std::string suffix = c.mseed ? "mseed" : "sacs";
        for (const int hour : {0, 1}) {
            std::vector<SacRecord> records;
            for (int s = 1; s <= c.others; ++s) records.push_back(Minute_Of(Format_Text("N%04d", s), "BHZ", hour));
            for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "continuous/")) {
                if (entry.path().filename().string().rfind(Format_Text("20190101%02d.", hour), 0) != 0) continue;
                const std::optional<SacRecord> r = Read_Sac(entry.path().string());
                ASSERT_TRUE(r) << entry.path();
                records.push_back(*r);
            }
            const std::string path = folder + Format_Text("20190101%02d.XX.", hour) + suffix;
            if (!c.mseed) {
                std::vector<unsigned char> bytes;
                ASSERT_TRUE(Encode_Sacs(records, &bytes));
                std::ofstream(path, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                continue;
            }
#if QUORVEL_LIBMSEED
            std::vector<Record> packed;
            for (const SacRecord& r : records) {
                const std::string station(Sac_Text(r.header.kstnm)), channel(Sac_Text(r.header.kcmpnm));
                const Series one{"XX", station.c_str(), "", channel.c_str(), 1546300800.0 + 3600.0 * hour + r.header.b,
                                 1.0 / r.header.delta, {}, r.samples};
                for (Record& each : Pack(one, DE_FLOAT32, 1, 4096)) packed.push_back(std::move(each));
            }
            Write_Records(path, packed);
#endif
        }
        const std::string inp =
            Inp(Out(), QUORVEL_EXAMPLES "templates/", {{"path_cont= ", folder}, {"f_naming= ", "YYYYMMDDHH"}});
        const Outcome run = Run_Hour(inp);
        const std::string log = Read(Log());
        EXPECT_NE(log.find("\tloading 2019010100.XX." + suffix + " "), std::string::npos);
        EXPECT_NE(log.find("--" + std::string(c.outcome) + "\n"), std::string::npos) << c.outcome;
        Expect_Ended(run, inp, c.why);
    }
}

// LUB's 00h BHZ file as a SACS file of 1500 one-sample records, three of
// every four samples missing over its first ten minutes: more pieces than a
// window's channels, all fill. Every other file is read, and the run is the
// one without that file.
TEST_F(RunChannelLimit, AChannelInManyPiecesLeavesTheOtherStationsRead)
{
    const std::string lub = "2019010100.XX.LUB.BHZ";
    auto data_without_lub = [&](const std::string& folder) {
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "continuous/"))
            if (entry.path().filename().string() != lub + ".sac")
                std::filesystem::copy(entry.path(), folder + entry.path().filename().string());
        return folder;
    };
    const std::string pieces = data_without_lub(dir.Path() + "pieces/");
    const std::optional<SacRecord> whole = Read_Sac(QUORVEL_EXAMPLES "continuous/" + lub + ".sac");
    ASSERT_TRUE(whole);
    std::vector<SacRecord> records;
    for (int k = 0; k < 6000; k += 4) {
        SacRecord r;
        r.header = whole->header;
        r.header.npts = 1;
        r.header.b = whole->header.b + static_cast<float>(k) * whole->header.delta;
        r.header.e = r.header.b;
        r.samples = {whole->samples[static_cast<std::size_t>(k)]};
        records.push_back(std::move(r));
    }
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(Encode_Sacs(records, &bytes));
    std::ofstream(pieces + lub + ".sacs", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const Outcome without = Run_Hour(Inp(Out(), QUORVEL_EXAMPLES "templates/",
                                         {{"path_cont= ", data_without_lub(dir.Path() + "without/")}}));
    ASSERT_EQ(without.status, 0) << without.err;
    const std::vector<std::string> want = Detection_Lines(Read(Out() + "ML_detect.eqt"));
    ASSERT_FALSE(want.empty());
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());

    const Outcome run = Run_Hour(Inp(Out(), QUORVEL_EXAMPLES "templates/", {{"path_cont= ", pieces}}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Detection_Lines(Read(Out() + "ML_detect.eqt")), want);
    const std::string log = Read(Log());
    for (const auto& entry : std::filesystem::directory_iterator(pieces)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("2019010100", 0) == 0) {
            EXPECT_NE(log.find("\tloading " + name + " "), std::string::npos) << name;
        }
    }
    EXPECT_EQ(log.find("left unread"), std::string::npos);
}

}  // namespace
