// A window reads at most 600 channels. The example's hour beside a minute of
// data of many more stations of its network, all read in one visit
// (f_naming YYYYMMDDHH.nt), as a batch job runs it: up to 600 channels the
// run completes silently; past them the files that would pass the limit
// (the last ones in name order) are left unread and named in the log, and
// the run ends with status 3 and its line naming the window and the limit.
// The example's own stations are read either way: the catalogue is the
// plain run's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/format_text.h"
#include "tests/app/unattended_example.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_codec.h"
#include "wavedata/sac_trace_build.h"

namespace {

class RunChannelLimit : public UnattendedExample {
protected:
    // The example's files in a folder of the test with a minute of 00h of
    // `stations` more stations (Z001 .., three channels each, 10 samples a
    // second) beside them. Returns the folder.
    std::string Wide_Network(int stations)
    {
        const std::string folder = dir.Path() + "wide/";
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "continuous/"))
            std::filesystem::copy(entry.path(), folder + entry.path().filename().string());
        for (int s = 1; s <= stations; ++s) {
            for (const char* channel : {"BHE", "BHN", "BHZ"}) {
                SacHeader h;
                Init_SacHeader(&h, 0.1f, 600, 0.0f);
                h.nzyear = 2019;
                h.nzjday = 1;
                h.nzhour = h.nzmin = h.nzsec = h.nzmsec = 0;
                h.idep = 7;
                Put_Sac_Field(h.knetwk, "XX");
                Put_Sac_Field(h.kstnm, Format_Text("Z%03d", s));
                Put_Sac_Field(h.kcmpnm, channel);
                std::vector<float> x(600);
                for (std::size_t k = 0; k < x.size(); ++k) x[k] = static_cast<float>((k * 7 + s) % 13) - 6.0f;
                // Written plainly, without the saves' flush to the disk.
                std::vector<char> bytes(632 + 4 * x.size());
                Encode_Sac_Header(h, reinterpret_cast<unsigned char*>(bytes.data()));
                Encode_Sac_Samples(x.data(), x.size(), 1.0f, reinterpret_cast<unsigned char*>(bytes.data()) + 632);
                std::ofstream(folder + File_Of(s, channel), std::ios::binary)
                    .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
        }
        return folder;
    }

    static std::string File_Of(int station, const char* channel)
    {
        return Format_Text("2019010100.XX.Z%03d.%s.sac", station, channel);
    }
};

TEST_F(RunChannelLimit, FilesPastSixHundredChannelsAreNamedAndTheRunStopsWithThree)
{
    struct Case {
        const char* what;
        int stations;        // beside the example's 4 of 3 channels
        int unread_from;     // the first station whose files are left unread (none past `stations`)
    };
    const Case cases[] = {
        {"600 channels", 196, 197},
        {"612 channels", 200, 197},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.Path() + "wide/");
        std::filesystem::remove_all(Out());
        std::filesystem::create_directories(Out());
        const std::string inp = Inp(Out(), QUORVEL_EXAMPLES "templates/",
                                    {{"path_cont= ", Wide_Network(c.stations)}, {"f_naming= ", "YYYYMMDDHH.nt"}});
        const Outcome run = Run_Hour(inp);
        EXPECT_EQ(Detection_Lines(Read(Out() + "ML_detect.eqt")), Plain_Catalogue());
        const std::string log = Read(Log());
        std::set<std::string> unread, want;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("\tloading ", 0) == 0 && line.find("--left unread: ") != std::string::npos)
                unread.insert(line.substr(9, line.find(' ', 9) - 9));
        for (int s = c.unread_from; s <= c.stations; ++s)
            for (const char* channel : {"BHE", "BHN", "BHZ"}) want.insert(File_Of(s, channel));
        EXPECT_EQ(unread, want);
        if (want.empty()) {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            continue;
        }
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, "Run stopped: " + inp + ": the window at 2019_01_01_00:00:00 left " +
                               std::to_string(want.size()) +
                               " files unread: their channels would take it past its limit of 600 channels (see " +
                               Log() + ")\n");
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
