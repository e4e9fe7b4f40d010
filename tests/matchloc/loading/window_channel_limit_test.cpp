// A scan window reads at most 600 channels (network, station, location and
// channel), however many pieces a channel's gaps split it into: a station
// whose file lies in hundreds of pieces leaves the other stations' files
// read. A file that would take the window past 600 channels is left unread
// whole, only its own traces taken away; files of channels the window holds
// are still read. Each file left unread is named in the log, and the window
// stops the run (status 3) as one problem; the windows after it are read as
// before, read ahead or not.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "matchloc/match_loc.h"
#include "platform/format_text.h"
#include "tests/matchloc/example_run.h"
#include "tests/matchloc/match_loc_test_support.h"
#include "tests/support/temp_dir.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/seed_reader.h"

#if QUORVEL_LIBMSEED
#include "tests/wavedata/seed_libmseed_support.h"
#endif

namespace {

constexpr int kRate = 2;  // samples per second of the generated files

std::string Station_Name(int s) { return Format_Text("S%03d", s + 1); }

// A record of `station` and `channel` from `from` s after `hour` of
// 2019-01-01 on, `npts` samples at kRate.
SacRecord Channel_Record(const std::string& station, const char* channel, int hour, double from, int npts)
{
    SacRecord r;
    Init_SacHeader(&r.header, 1.0f / kRate, npts, static_cast<float>(from));
    Set_Reference(&r.header, 2019, 1, 1, hour, 0);
    r.header.idep = 7;
    Put_Text(r.header.knetwk, "XX");
    Put_Text(r.header.kstnm, station.c_str());
    Put_Text(r.header.kcmpnm, channel);
    for (int k = 0; k < npts; ++k) r.samples.push_back(static_cast<float>(100.0 * std::sin(0.7 * (from * kRate + k))));
    return r;
}

// Hundreds of files: written plainly, without the saves' flush to the disk.
void Write_Record(const std::string& path, const SacRecord& r)
{
    std::vector<unsigned char> bytes(632 + 4 * r.samples.size());
    Encode_Sac_Header(r.header, bytes.data());
    Encode_Sac_Samples(r.samples.data(), r.samples.size(), 1.0f, bytes.data() + 632);
    Write_File(path, bytes);
}

void Write_Records(const std::string& path, const std::vector<SacRecord>& records)
{
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(Encode_Sacs(records, &bytes)) << path;
    Write_File(path, bytes);
}

// "2019010100.XX.S001.BHE.sac" and the like.
std::string File_Name(int hour, const std::string& station, const std::string& channel, const char* suffix = "sac")
{
    return Format_Text("20190101%02d.XX.%s.%s%s%s", hour, station.c_str(), channel.c_str(), channel.empty() ? "" : ".",
                       suffix);
}

// What the log says of each file it began to load, by name: the text after
// "--" ("OK! ", "failed! ", ...).
std::map<std::string, std::string> Load_Outcomes(const std::string& log)
{
    std::map<std::string, std::string> outcomes;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("\tloading ", 0) != 0) continue;
        const std::string name = line.substr(9, line.find(' ', 9) - 9);
        const std::size_t dashes = line.find("--");
        outcomes[name] = dashes == std::string::npos ? std::string() : line.substr(dashes + 2);
    }
    return outcomes;
}

std::set<std::string> Left_Unread(const std::map<std::string, std::string>& outcomes)
{
    std::set<std::string> names;
    for (const auto& [name, outcome] : outcomes)
        if (outcome.rfind("left unread", 0) == 0) names.insert(name);
    return names;
}

// The channels of `data`: network, station, location and channel.
std::set<std::string> Channels(const ZQ_WaveData& data)
{
    std::set<std::string> keys;
    for (int i = 0; i < data.GetTraceCount(); ++i) {
        const SacHeader& h = *data.GetTrace(i)->GetSacHeader();
        keys.insert(Channel_Key(h) + "|" + Channel_Location(h));
    }
    return keys;
}

class WindowChannelLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
        cont = dir.Path() + "cont/";
        std::filesystem::create_directory(cont);
        p.path_cont = cont;
        p.f_naming = "YYYYMMDDHH.sta.sac";
        p.f_naming_code = 2;
        p.sampl_rate = kRate;
        p.tz_seed_fn = 0;
        p.t_load = 3600;
        job.OpenLog(dir.Path() + "run.log");
    }

    // Template stations S001 .. of `count` (one BHZ record each, within
    // 60 km of the event): the job visits the files of each in turn.
    void Template_Stations(int count)
    {
        std::vector<SacRecord> records;
        for (int s = 0; s < count; ++s) {
            SacRecord r;
            Init_SacHeader(&r.header, 0.05f, 200, -5.0f);
            SacHeader& h = r.header;
            Set_Reference(&h, 2018, 12, 1, 12, 0);
            h.idep = 7;
            h.evla = 30.0f;
            h.evlo = 102.0f;
            h.evdp = 10.0f;
            h.user0 = 2.0f;
            Put_Text(h.kuser0, "mag");
            const double angle = 2.0 * std::numbers::pi * s / count;
            h.stla = static_cast<float>(30.0 + 0.5 * std::cos(angle));
            h.stlo = static_cast<float>(102.0 + 0.5 * std::sin(angle));
            Put_Text(h.knetwk, "XX");
            Put_Text(h.kstnm, Station_Name(s).c_str());
            Put_Text(h.kcmpnm, "BHZ");
            for (int k = 0; k < 200; ++k) r.samples.push_back(static_cast<float>(100.0 * std::sin(0.3 * k + s)));
            records.push_back(std::move(r));
        }
        Write_Records(dir.Path() + "t.sacs", records);
        ZQ_WaveDataSAC_Ex templ;
        ASSERT_EQ(templ.LoadFile(dir.Path() + "t.sacs", 1), 1);
        job.Model().SetIASPEI91();
        p.Rmx = 150;
        ASSERT_EQ(job.PrepareTemplate(&templ, &p), count);
    }

    // An empty folder of continuous files for the next case.
    void Empty_Continuous()
    {
        std::filesystem::remove_all(cont);
        std::filesystem::create_directory(cont);
    }

    // The hours of a case's files, with the window 00:59:00 + 60 s reading
    // across the hour or 00h alone.
    static std::vector<int> Hours(bool across_hours)
    {
        return across_hours ? std::vector<int>{0, 1} : std::vector<int>{0};
    }
    // The second after `hour` its files begin: 00h's hold its last minute
    // when the window reads across the hour.
    static int First_Second(bool across_hours, int hour) { return across_hours && hour == 0 ? 3540 : 0; }

    std::string Log()
    {
        job.FlushLog();
        return example_run::Read_Text(dir.Path() + "run.log");
    }

    Temp_Dir dir;
    std::string cont;
    MatchLocParams p;
    CMatchLoc job;
};

}  // namespace

// One station's hour file with three of every four samples missing, as
// miniSEED (a record for each sample) or as SACS (a record for each), lies
// in more than 600 pieces; the five stations after it are read whole.
TEST_F(WindowChannelLimit, AStationInManyPiecesLeavesTheOthersRead)
{
    struct Case {
        const char* what;
        const char* name;
        bool mseed;
    };
    const Case cases[] = {
#if QUORVEL_LIBMSEED
        {"miniSEED", "2019010100.XX.S001.BHZ.mseed", true},
#endif
        {"SACS", "2019010100.XX.S001.sacs", false},
    };
    Template_Stations(6);
    const char* const components[] = {"BHE", "BHN", "BHZ"};
    for (int s = 1; s < 6; ++s)
        for (const char* c : components)
            Write_Record(cont + File_Name(0, Station_Name(s), c),
                         Channel_Record(Station_Name(s), c, 0, 0, 3600 * kRate));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Case& other : cases) std::filesystem::remove(cont + other.name);
        std::vector<SacRecord> pieces;
        for (int k = 0; k < 3600 * kRate; k += 4)
            pieces.push_back(Channel_Record("S001", "BHZ", 0, static_cast<double>(k) / kRate, 1));
        if (c.mseed) {
#if QUORVEL_LIBMSEED
            std::ofstream out(cont + c.name, std::ios::binary);
            for (const SacRecord& r : pieces) {
                const Series one{"XX", "S001", "", "BHZ", 1546300800.0 + r.header.b, kRate,
                                 {static_cast<std::int32_t>(r.samples[0])}};
                for (const Record& bytes : Pack(one, DE_FLOAT32, 1, 512))
                    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
#endif
        } else {
            Write_Records(cont + c.name, pieces);
        }
        // The file alone: more pieces than the window's channels.
        std::unique_ptr<ZQ_WaveData> alone;
        if (c.mseed)
            alone = std::make_unique<ZQ_WaveDataSeed>();
        else
            alone = std::make_unique<ZQ_WaveDataSAC_Ex>();
        ASSERT_EQ(alone->LoadFile(cont + c.name, 1), 1);
        ASSERT_GT(alone->GetTraceCount(), 600);

        job.Outcome().Reset();
        std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(Julian_Day(2019, 1, 1, 0, 0, 0.0f, 0.0f), &p);
        ASSERT_NE(data, nullptr);
        std::set<std::string> want = {"XXS001_BHZ|"};
        for (int s = 1; s < 6; ++s)
            for (const char* comp : components) want.insert("XX" + Station_Name(s) + "_" + comp + "|");
        EXPECT_EQ(Channels(*data), want);
        EXPECT_EQ(data->GetTraceCount(), 16) << "a trace a channel";
        EXPECT_EQ(job.Outcome().Status(), Run_Status::completed) << job.Outcome().Reason();
        EXPECT_TRUE(Left_Unread(Load_Outcomes(Log())).empty());
    }
}

// 630 channels: which files a window leaves unread, by the way it visits
// them. Files of the channels it holds are still read past the limit (the
// next hour's, for what the window reads past its end), and a file whose
// channels would take it past 600 is left unread whole, not in part.
TEST_F(WindowChannelLimit, FilesPastTheLimitAreLeftUnreadNamedAndStopTheRun)
{
    struct Case {
        const char* what;
        int stations;
        const char* f_naming;
        bool sacs;          // one SACS file a station (the first holding BHZ alone), else a SAC file a channel
        bool across_hours;  // the window 00:59:00 + 60 s reads 20 s past its end from the 01h files
        int channels;       // the window holds
        int unread_from;    // the first station (from 0) whose files are left unread
    };
    const Case cases[] = {
        {"210 stations visited one by one", 210, "YYYYMMDDHH.sta.sac", false, false, 600, 200},
        {"210 stations visited once for their network", 210, "YYYYMMDDHH.nt", false, false, 600, 200},
        {"200 stations: 600 channels, none left", 200, "YYYYMMDDHH.sta.sac", false, false, 600, 200},
        {"210 stations' SACS files, the 201st would pass 600 with its three", 210, "YYYYMMDDHH.sta.sac", true, false,
         598, 200},
        {"210 stations, the next hour's files read past the window's end", 210, "YYYYMMDDHH.sta.sac", false, true,
         600, 200},
    };
    Template_Stations(210);
    const char* const components[] = {"BHE", "BHN", "BHZ"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Empty_Continuous();
        const std::vector<int> hours = Hours(c.across_hours);
        std::set<std::string> unread;
        for (int s = 0; s < c.stations; ++s) {
            const std::string st = Station_Name(s);
            for (const int hour : hours) {
                const int from = First_Second(c.across_hours, hour);
                if (c.sacs) {
                    std::vector<SacRecord> records;
                    for (const char* comp : components)
                        if (s > 0 || std::string(comp) == "BHZ")
                            records.push_back(Channel_Record(st, comp, hour, from, 60 * kRate));
                    Write_Records(cont + File_Name(hour, st, "", "sacs"), records);
                    if (s >= c.unread_from) unread.insert(File_Name(hour, st, "", "sacs"));
                    continue;
                }
                for (const char* comp : components) {
                    Write_Record(cont + File_Name(hour, st, comp), Channel_Record(st, comp, hour, from, 60 * kRate));
                    if (s >= c.unread_from) unread.insert(File_Name(hour, st, comp));
                }
            }
        }
        p.f_naming = c.f_naming;
        p.t_load = c.across_hours ? 60.0f : 3600.0f;
        job.Outcome().Reset();
        job.OpenLog(dir.Path() + "run.log");
        const double t = Julian_Day(2019, 1, 1, 0, c.across_hours ? 59 : 0, 0.0f, 0.0f);
        std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(t, &p, c.across_hours ? 20.0 : 0.0);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetTraceCount(), c.channels);
        EXPECT_EQ(static_cast<int>(Channels(*data).size()), c.channels);
        if (c.across_hours) {
            EXPECT_EQ(data->GetTrace(0)->GetSampleCount(), 80 * kRate) << "00:59:00 to 01:00:20";
        }

        const std::string log = Log();
        const std::map<std::string, std::string> outcomes = Load_Outcomes(log);
        EXPECT_EQ(Left_Unread(outcomes), unread) << log.substr(log.size() - std::min<std::size_t>(log.size(), 3000));
        int read = 0;
        for (const auto& [name, outcome] : outcomes) read += outcome.rfind("OK!", 0) == 0;
        EXPECT_EQ(read + static_cast<int>(unread.size()), static_cast<int>(outcomes.size()));
        EXPECT_EQ(static_cast<int>(outcomes.size()), c.stations * static_cast<int>(hours.size()) * (c.sacs ? 1 : 3));
        if (unread.empty()) {
            EXPECT_EQ(job.Outcome().Status(), Run_Status::completed) << job.Outcome().Reason();
            continue;
        }
        EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
        EXPECT_EQ(job.Outcome().Problems(), 1) << "one problem for the window";
        const std::string window = c.across_hours ? "2019_01_01_00:59:00" : "2019_01_01_00:00:00";
        const std::string& why = job.Outcome().Reason();
        EXPECT_NE(why.find(window), std::string::npos) << why;
        EXPECT_NE(why.find(std::to_string(unread.size()) + " files"), std::string::npos) << why;
        EXPECT_NE(why.find("600 channels"), std::string::npos) << why;
        EXPECT_NE(log.find(" " + why + "\n"), std::string::npos) << "the window's line in the log";
    }
}

#if QUORVEL_LIBMSEED
// A miniSEED file past the limit takes away its own traces, not those the
// window held: the miniSEED reader groups every trace it holds by station,
// so the traces of a station listed first land before the others' (here
// S001's, whose channels the window's first file, also miniSEED, began
// with). 598 or 599 channels of the other stations' SAC files; the file
// adds S001's BHE and with it three channels of S201 or S001's BHN too.
TEST_F(WindowChannelLimit, AFileLeftUnreadTakesAwayItsOwnTracesWhereverItsReaderPutThem)
{
    struct Channel {
        const char* station;
        const char* channel;
    };
    struct Mseed_File {
        const char* name;
        int hour;
        std::vector<Channel> channels;
    };
    struct Case {
        const char* what;
        const char* f_naming;
        bool across_hours;  // the window 00:59:00 + 60 s reads 20 s past its end from the 01h files
        bool s201_sac;      // S201 has a SAC file of BHZ an hour
        std::vector<Mseed_File> mseed;
        const char* unread;
    };
    const Case cases[] = {
        {"one visit for the network: S001 and S201 in one file",
         "YYYYMMDDHH.nt",
         false,
         false,
         {{"2019010100.XX.A.mseed", 0, {{"S001", "BHZ"}}},
          {"2019010100.XX.Z.mseed", 0, {{"S001", "BHE"}, {"S201", "BHE"}, {"S201", "BHN"}, {"S201", "BHZ"}}}},
         "2019010100.XX.Z.mseed"},
        {"visits by station: S001's next hour",
         "YYYYMMDDHH.sta.sac",
         true,
         true,
         {{"2019010100.XX.S001.mseed", 0, {{"S001", "BHZ"}}},
          {"2019010101.XX.S001.mseed", 1, {{"S001", "BHE"}, {"S001", "BHN"}, {"S001", "BHZ"}}}},
         "2019010101.XX.S001.mseed"},
    };
    Template_Stations(201);
    const char* const components[] = {"BHE", "BHN", "BHZ"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Empty_Continuous();
        auto from = [&](int hour) { return First_Second(c.across_hours, hour); };
        std::set<std::string> want = {"XXS001_BHZ|"};
        for (const int hour : Hours(c.across_hours)) {
            for (int s = 1; s < 200; ++s)
                for (const char* comp : components) {
                    Write_Record(cont + File_Name(hour, Station_Name(s), comp),
                                 Channel_Record(Station_Name(s), comp, hour, from(hour), 60 * kRate));
                    want.insert("XX" + Station_Name(s) + "_" + comp + "|");
                }
            if (c.s201_sac) {
                Write_Record(cont + File_Name(hour, "S201", "BHZ"),
                             Channel_Record("S201", "BHZ", hour, from(hour), 60 * kRate));
                want.insert("XXS201_BHZ|");
            }
        }
        for (const Mseed_File& f : c.mseed) {
            std::vector<Record> records;
            for (const Channel& ch : f.channels) {
                const SacRecord r = Channel_Record(ch.station, ch.channel, f.hour, from(f.hour), 60 * kRate);
                const Series one{"XX", ch.station, "", ch.channel, 1546300800.0 + 3600.0 * f.hour + r.header.b, kRate,
                                 {}, r.samples};
                const std::vector<Record> packed = Pack(one, DE_FLOAT32, 1, 512);
                records.insert(records.end(), packed.begin(), packed.end());
            }
            Write_Records(cont + f.name, records);
        }
        p.f_naming = c.f_naming;
        p.t_load = 60.0f;
        job.Outcome().Reset();
        job.OpenLog(dir.Path() + "run.log");
        const double t = Julian_Day(2019, 1, 1, 0, c.across_hours ? 59 : 0, 0.0f, 0.0f);
        std::unique_ptr<ZQ_WaveData> data = job.LoadContinuous(t, &p, c.across_hours ? 20.0 : 0.0);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(Channels(*data), want);
        EXPECT_EQ(data->GetTraceCount(), static_cast<int>(want.size())) << "a trace a channel";
        const std::string log = Log();
        EXPECT_EQ(Left_Unread(Load_Outcomes(log)), std::set<std::string>{c.unread});
        EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
    }
}
#endif

// Every window over the limit is named, one problem each, and the windows
// after one are read as before, whether they are read ahead of the scan or
// not.
TEST_F(WindowChannelLimit, EveryWindowOverTheLimitIsOneProblemReadAheadOrNot)
{
    Template_Stations(210);
    const char* const components[] = {"BHE", "BHN", "BHZ"};
    std::set<std::string> unread;
    for (int hour = 0; hour < 2; ++hour)
        for (int s = 0; s < 210; ++s)
            for (const char* comp : components) {
                Write_Record(cont + File_Name(hour, Station_Name(s), comp),
                             Channel_Record(Station_Name(s), comp, hour, 0, 60 * kRate));
                if (s >= 200) unread.insert(File_Name(hour, Station_Name(s), comp));
            }
    p.run_flat = 2;
    p.scan_start = {2019, 1, 1, 0};
    p.scan_end = {2019, 1, 1, 2};
    std::string first_log;
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read in turn");
        job.Outcome().Reset();
        job.OpenLog(dir.Path() + "run.log");
        job.prefetch_windows = ahead;
        EXPECT_EQ(job.RunTimeWindows({}, 0, &p), 2);
        EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
        EXPECT_EQ(job.Outcome().Problems(), 2);
        EXPECT_NE(job.Outcome().Reason().find("2019_01_01_00:00:00"), std::string::npos) << job.Outcome().Reason();
        const std::string log = Log();
        const std::map<std::string, std::string> outcomes = Load_Outcomes(log);
        EXPECT_EQ(Left_Unread(outcomes), unread);
        EXPECT_EQ(outcomes.size(), 2u * 630u);
        EXPECT_NE(log.find("the window at 2019_01_01_01:00:00"), std::string::npos);
        std::string lines;  // of the loading, without its times
        for (const auto& [name, outcome] : outcomes) lines += name + " " + outcome + "\n";
        if (!ahead) first_log = lines;
        EXPECT_EQ(lines, first_log);
    }
}
