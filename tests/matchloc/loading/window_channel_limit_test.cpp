// A scan window reads at most 600 channels (network, station, location and
// channel), however many pieces a channel's gaps split it into: a station
// whose file lies in hundreds of pieces leaves the other stations' files
// read. A file that would take the window past 600 channels is read in part
// (the channels the window holds, and new ones while there is room, template
// stations' first), or left unread when none of its channels fits, only its
// own traces taken away; files of channels the window holds are still read,
// those it left out stay out. Each file read in part or left unread is named
// in the log, and the window stops the run (status 3) as one problem; the
// windows after it are read as before, read ahead or not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

// The files whose outcome begins with `what` ("left unread", "read in part").
std::set<std::string> Outcomes_Of(const std::map<std::string, std::string>& outcomes, const std::string& what)
{
    std::set<std::string> names;
    for (const auto& [name, outcome] : outcomes)
        if (outcome.rfind(what, 0) == 0) names.insert(name);
    return names;
}

std::set<std::string> Left_Unread(const std::map<std::string, std::string>& outcomes)
{
    return Outcomes_Of(outcomes, "left unread");
}

// The numbers the log's "Maximum number of trace (N) reached!" lines give.
std::vector<int> Maximum_Lines(const std::string& log)
{
    std::vector<int> counts;
    const std::string line = "\nMaximum number of trace (";
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        counts.push_back(std::atoi(log.c_str() + at + line.size()));
    return counts;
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

    // The network's file of `hour` ("2019010100.XX.sacs", or .mseed, one
    // record a channel as the miniSEED reader gets it): a minute from
    // `from` s of `others` stations N0001 .. and then the template stations
    // S001 .. S006, BHZ each.
    void Write_Network_Hour(int hour, int from, int others, const std::string& suffix)
    {
        std::vector<SacRecord> records;
        for (int s = 1; s <= others; ++s)
            records.push_back(Channel_Record(Format_Text("N%04d", s), "BHZ", hour, from, 60 * kRate));
        for (int s = 0; s < 6; ++s) records.push_back(Channel_Record(Station_Name(s), "BHZ", hour, from, 60 * kRate));
        const std::string path = cont + Format_Text("20190101%02d.XX.", hour) + suffix;
        if (suffix == "sacs") {
            Write_Records(path, records);
            return;
        }
#if QUORVEL_LIBMSEED
        std::vector<Record> packed;
        for (const SacRecord& r : records) {
            const Series one{"XX", r.header.kstnm, "", "BHZ", 1546300800.0 + 3600.0 * hour + r.header.b, kRate, {},
                             r.samples};
            for (Record& each : Pack(one, DE_FLOAT32, 1, 512)) packed.push_back(std::move(each));
        }
        ::Write_Records(path, packed);  // libmseed's records
#endif
    }
    // The kinds of Write_Network_Hour's files: SACS, and miniSEED where
    // libmseed writes it.
    static std::vector<std::string> Network_Suffixes()
    {
#if QUORVEL_LIBMSEED
        return {"sacs", "mseed"};
#else
        return {"sacs"};
#endif
    }

    // Loads the window at 00:00, or at 00:59:00 reading 20 s past its end
    // across the hour, afresh: no problem raised, a new log.
    std::unique_ptr<ZQ_WaveData> Load_Window(bool across_hours)
    {
        job.Outcome().Reset();
        job.OpenLog(dir.Path() + "run.log");
        const double t = Julian_Day(2019, 1, 1, 0, across_hours ? 59 : 0, 0.0f, 0.0f);
        return job.LoadContinuous(t, &p, across_hours ? 20.0 : 0.0);
    }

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
// next hour's, for what the window reads past its end); a file whose
// channels would take it past 600 is read in part, those after it unread.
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
        int in_part = -1;   // the station whose file is read in part
    };
    const Case cases[] = {
        {"210 stations visited one by one", 210, "YYYYMMDDHH.sta.sac", false, false, 600, 200},
        {"210 stations visited once for their network", 210, "YYYYMMDDHH.nt", false, false, 600, 200},
        {"200 stations: 600 channels, none left", 200, "YYYYMMDDHH.sta.sac", false, false, 600, 200},
        {"210 stations' SACS files, the 201st would pass 600 with its three", 210, "YYYYMMDDHH.sta.sac", true, false,
         600, 201, 200},
        {"210 stations, the next hour's files read past the window's end", 210, "YYYYMMDDHH.sta.sac", false, true,
         600, 200},
    };
    Template_Stations(210);
    const char* const components[] = {"BHE", "BHN", "BHZ"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Empty_Continuous();
        const std::vector<int> hours = Hours(c.across_hours);
        std::set<std::string> unread, in_part;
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
                    if (s == c.in_part) in_part.insert(File_Name(hour, st, "", "sacs"));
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
        std::unique_ptr<ZQ_WaveData> data = Load_Window(c.across_hours);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetTraceCount(), c.channels);
        EXPECT_EQ(static_cast<int>(Channels(*data).size()), c.channels);
        if (c.across_hours) {
            EXPECT_EQ(data->GetTrace(0)->GetSampleCount(), 80 * kRate) << "00:59:00 to 01:00:20";
        }

        const std::string log = Log();
        const std::map<std::string, std::string> outcomes = Load_Outcomes(log);
        EXPECT_EQ(Maximum_Lines(log), std::vector<int>{600}) << "once, when the window reached 600";
        EXPECT_EQ(Left_Unread(outcomes), unread) << log.substr(log.size() - std::min<std::size_t>(log.size(), 3000));
        EXPECT_EQ(Outcomes_Of(outcomes, "read in part"), in_part);
        int read = 0;
        for (const auto& [name, outcome] : outcomes) read += outcome.rfind("OK!", 0) == 0;
        EXPECT_EQ(read + static_cast<int>(unread.size() + in_part.size()), static_cast<int>(outcomes.size()));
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
// A miniSEED file past the limit takes away its own traces of the channels
// it leaves out, not those the window held: the miniSEED reader groups every
// trace it holds by station, so the traces of a station listed first land
// before the others' (here S001's, whose channels the window's first file,
// also miniSEED, began with). 598, 599 or 600 channels of the other
// stations' SAC files; the file adds S001's BHE and with it three channels
// of S201 or S001's BHN too.
TEST_F(WindowChannelLimit, AFileReadInPartOrUnreadTakesAwayItsOwnTracesWhereverItsReaderPutThem)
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
        std::vector<const char*> s201_sac;  // S201's channels in SAC files, one an hour each
        std::vector<Mseed_File> mseed;
        std::vector<Channel> left_out;  // of the last miniSEED file
        const char* outcome;            // of that file
    };
    const Case cases[] = {
        {"one visit for the network: S001 and S201 in one file",
         "YYYYMMDDHH.nt",
         false,
         {},
         {{"2019010100.XX.A.mseed", 0, {{"S001", "BHZ"}}},
          {"2019010100.XX.Z.mseed", 0, {{"S001", "BHE"}, {"S201", "BHE"}, {"S201", "BHN"}, {"S201", "BHZ"}}}},
         {{"S201", "BHN"}, {"S201", "BHZ"}},
         "read in part"},
        {"visits by station: S001's next hour",
         "YYYYMMDDHH.sta.sac",
         true,
         {"BHZ"},
         {{"2019010100.XX.S001.mseed", 0, {{"S001", "BHZ"}}},
          {"2019010101.XX.S001.mseed", 1, {{"S001", "BHE"}, {"S001", "BHN"}, {"S001", "BHZ"}}}},
         {{"S001", "BHN"}},
         "read in part"},
        {"visits by station, the window full: S001's next hour of new channels",
         "YYYYMMDDHH.sta.sac",
         true,
         {"BHN", "BHZ"},
         {{"2019010100.XX.S001.mseed", 0, {{"S001", "BHZ"}}},
          {"2019010101.XX.S001.mseed", 1, {{"S001", "BHE"}, {"S001", "BHN"}}}},
         {{"S001", "BHE"}, {"S001", "BHN"}},
         "left unread"},
    };
    Template_Stations(201);
    const char* const components[] = {"BHE", "BHN", "BHZ"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Empty_Continuous();
        auto from = [&](int hour) { return First_Second(c.across_hours, hour); };
        auto key = [](const Channel& ch) { return "XX" + std::string(ch.station) + "_" + ch.channel + "|"; };
        std::set<std::string> want;
        for (const int hour : Hours(c.across_hours)) {
            for (int s = 1; s < 200; ++s)
                for (const char* comp : components) {
                    Write_Record(cont + File_Name(hour, Station_Name(s), comp),
                                 Channel_Record(Station_Name(s), comp, hour, from(hour), 60 * kRate));
                    want.insert("XX" + Station_Name(s) + "_" + comp + "|");
                }
            for (const char* comp : c.s201_sac) {
                Write_Record(cont + File_Name(hour, "S201", comp),
                             Channel_Record("S201", comp, hour, from(hour), 60 * kRate));
                want.insert(key({"S201", comp}));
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
                want.insert(key(ch));
            }
            Write_Records(cont + f.name, records);
        }
        for (const Channel& ch : c.left_out) want.erase(key(ch));
        p.f_naming = c.f_naming;
        p.t_load = 60.0f;
        std::unique_ptr<ZQ_WaveData> data = Load_Window(c.across_hours);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(Channels(*data), want);
        EXPECT_EQ(data->GetTraceCount(), static_cast<int>(want.size())) << "a trace a channel";
        const std::map<std::string, std::string> outcomes = Load_Outcomes(Log());
        for (const auto& [name, outcome] : outcomes) {
            const bool last = name == c.mseed.back().name;
            EXPECT_EQ(outcome.rfind(last ? c.outcome : "OK!", 0), 0u) << name << ": " << outcome;
        }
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

// A network's hour in one file (SACS, or multiplexed miniSEED) of more
// channels than a window reads: the file is read in part, the six template
// stations' channels kept though they come last in it, then the others in
// the file's order up to 600. The rest are named and left out, of the next
// hour's file too. At 600 nothing is left out; the window says it reached
// its limit either way, with the channels it holds.
TEST_F(WindowChannelLimit, AFileOfMoreChannelsThanTheLimitIsReadInPart)
{
    struct Case {
        const char* what;
        int others;         // stations N0001 .. (BHZ each) before the six template stations in the file
        bool across_hours;  // the window 00:59:00 + 60 s reads 20 s past its end from the 01h file
        const char* outcome;       // of the window's own file
        const char* next_outcome;  // of the next hour's file
        const char* why;           // the window's line, after its time
    };
    const Case cases[] = {
        {"601 channels", 595, false,
         "read in part: with its 601 new channels the window would hold 601, past its limit of 600; 1 left out: "
         "XX.N0595.BHZ ",
         nullptr, "read 1 file in part (1 channel left out): its channels would take it past its limit of 600 channels"},
        {"601 channels, the next hour's file read past the window's end", 595, true,
         "read in part: with its 601 new channels the window would hold 601, past its limit of 600; 1 left out: "
         "XX.N0595.BHZ ",
         "read in part: with its 1 new channel the window would hold 601, past its limit of 600; 1 left out: "
         "XX.N0595.BHZ ",
         "read 2 files in part (1 channel left out): their channels would take it past its limit of 600 channels"},
        {"630 channels", 624, false,
         "read in part: with its 630 new channels the window would hold 630, past its limit of 600; 30 left out: "
         "XX.N0595.BHZ, XX.N0596.BHZ, XX.N0597.BHZ and 27 more ",
         nullptr,
         "read 1 file in part (30 channels left out): its channels would take it past its limit of 600 channels"},
        {"600 channels", 594, false, "OK! ", nullptr, nullptr},
    };
    Template_Stations(6);
    for (const Case& c : cases) {
        for (const std::string& suffix : Network_Suffixes()) {
            SCOPED_TRACE(std::string(c.what) + " in a " + suffix + " file");
            Empty_Continuous();
            for (const int hour : Hours(c.across_hours))
                Write_Network_Hour(hour, First_Second(c.across_hours, hour), c.others, suffix);
            p.f_naming = "YYYYMMDDHH";
            p.t_load = c.across_hours ? 60.0f : 3600.0f;
            std::unique_ptr<ZQ_WaveData> data = Load_Window(c.across_hours);
            ASSERT_NE(data, nullptr);
            std::set<std::string> want;
            for (int s = 0; s < 6; ++s) want.insert("XX" + Station_Name(s) + "_BHZ|");
            for (int s = 1; s <= std::min(c.others, 594); ++s) want.insert(Format_Text("XXN%04d_BHZ|", s));
            EXPECT_EQ(Channels(*data), want);
            EXPECT_EQ(data->GetTraceCount(), static_cast<int>(want.size())) << "a trace a channel";
            if (c.across_hours && data->GetTraceCount() > 0) {
                EXPECT_EQ(data->GetTrace(0)->GetSampleCount(), 80 * kRate) << "00:59:00 to 01:00:20";
            }

            const std::string log = Log();
            const std::map<std::string, std::string> outcomes = Load_Outcomes(log);
            auto outcome_of = [&](const std::string& name) {
                const auto at = outcomes.find(name);
                return at == outcomes.end() ? std::string("(not loaded)") : at->second;
            };
            EXPECT_EQ(outcome_of("2019010100.XX." + suffix), c.outcome);
            if (c.next_outcome) {
                EXPECT_EQ(outcome_of("2019010101.XX." + suffix), c.next_outcome);
            }
            EXPECT_EQ(Maximum_Lines(log), std::vector<int>{600}) << "once, when the window reached 600";
            if (!c.why) {
                EXPECT_EQ(job.Outcome().Status(), Run_Status::completed) << job.Outcome().Reason();
                continue;
            }
            EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
            EXPECT_EQ(job.Outcome().Problems(), 1);
            const std::string window = c.across_hours ? "2019_01_01_00:59:00" : "2019_01_01_00:00:00";
            EXPECT_EQ(job.Outcome().Reason(), "the window at " + window + " " + c.why);
            EXPECT_NE(log.find(" " + job.Outcome().Reason() + "\n"), std::string::npos)
                << "the window's line in the log";
        }
    }
}

// The files of 200 other stations (A001 .., three channels each) come
// before those of six template stations and fill the window; each channel
// of a template station then takes the place of the other stations' channel
// read last, so the window holds the template stations' channels and the
// first 594 others, as if the template stations' files were read first. The
// files of the channels given up count as left unread.
TEST_F(WindowChannelLimit, ChannelsOfTemplateStationsTakeThePlaceOfOthersReadLast)
{
    struct Case {
        const char* what;
        const char* f_naming;
        bool sacs;  // a SACS file a station, else a SAC file a channel
        const char* why;
    };
    const Case cases[] = {
        {"a SAC file a channel, one visit for the network", "YYYYMMDDHH.nt", false,
         "left 6 files unread (6 channels left out): their channels would take it past its limit of 600 channels"},
        {"a SACS file a station, one visit for all", "YYYYMMDDHH", true,
         "left 2 files unread (6 channels left out): their channels would take it past its limit of 600 channels"},
    };
    Template_Stations(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Empty_Continuous();
        std::set<std::string> want;
        for (int s = 1; s <= 200; ++s) {
            const std::string st = Format_Text("A%03d", s);
            std::vector<SacRecord> records;
            for (const char* comp : kComponents) {
                records.push_back(Channel_Record(st, comp, 0, 0, 60 * kRate));
                if (!c.sacs) Write_Record(cont + File_Name(0, st, comp), records.back());
                if (s <= 198) want.insert("XX" + st + "_" + comp + "|");
            }
            if (c.sacs) Write_Records(cont + File_Name(0, st, "", "sacs"), records);
        }
        for (int s = 0; s < 6; ++s) {
            const SacRecord r = Channel_Record(Station_Name(s), "BHZ", 0, 0, 60 * kRate);
            if (c.sacs)
                Write_Records(cont + File_Name(0, Station_Name(s), "", "sacs"), std::vector<SacRecord>{r});
            else
                Write_Record(cont + File_Name(0, Station_Name(s), "BHZ"), r);
            want.insert("XX" + Station_Name(s) + "_BHZ|");
        }
        p.f_naming = c.f_naming;
        p.t_load = 3600.0f;
        std::unique_ptr<ZQ_WaveData> data = Load_Window(false);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(Channels(*data), want);
        EXPECT_EQ(data->GetTraceCount(), 600);

        const std::string log = Log();
        EXPECT_EQ(Left_Unread(Load_Outcomes(log)), std::set<std::string>{}) << "each file was read when it came";
        // The channels given up, the last read first, each named once.
        const char* const given_up[] = {"XX.A200.BHZ", "XX.A200.BHN", "XX.A200.BHE",
                                        "XX.A199.BHZ", "XX.A199.BHN", "XX.A199.BHE"};
        for (const char* name : given_up) {
            const std::string line = "\tfor channels of template stations the window leaves out 1 channel it read before: " +
                                     std::string(name) + "\n";
            EXPECT_NE(log.find(line), std::string::npos) << name;
        }
        EXPECT_EQ(Maximum_Lines(log), std::vector<int>{600});
        EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
        EXPECT_EQ(job.Outcome().Reason(), std::string("the window at 2019_01_01_00:00:00 ") + c.why);
    }
}

// A run that cuts or reports has no templates: a file past the limit keeps
// its first 600 channels in its own order.
TEST_F(WindowChannelLimit, WithoutTemplatesAFileKeepsItsFirstChannels)
{
    for (const std::string& suffix : Network_Suffixes()) {
        SCOPED_TRACE(suffix);
        Empty_Continuous();
        Write_Network_Hour(0, 0, 595, suffix);
        p.f_naming = "YYYYMMDDHH";
        p.run_flat = 2;
        std::unique_ptr<ZQ_WaveData> data = Load_Window(false);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetTraceCount(), 600);
        EXPECT_EQ(Channels(*data).count("XXN0595_BHZ|"), 1u);
        EXPECT_EQ(Channels(*data).count("XXS006_BHZ|"), 0u);
        EXPECT_EQ(Load_Outcomes(Log())["2019010100.XX." + suffix],
                  "read in part: with its 601 new channels the window would hold 601, past its limit of 600; 1 left "
                  "out: XX.S006.BHZ ");
        EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
    }
}
