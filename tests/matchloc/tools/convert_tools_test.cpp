#include "matchloc/tools/convert_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "matchloc/tools/hour_pieces.h"
#include "matchloc/tools/piece_writer.h"
#include "tests/support/reference_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_raw.h"
#include "wavedata/trace_time.h"

namespace fs = std::filesystem;

namespace {

void Set_Text(char (&field)[8], const char* text)
{
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, text, std::min(std::strlen(text), sizeof field));
}

SacHeader Make_Header(float delta, int npts, int year, int jday, int hour, int minute)
{
    SacHeader h;
    Init_SacHeader(&h, delta, npts, 0.0f);
    h.nzyear = year;
    h.nzjday = jday;
    h.nzhour = hour;
    h.nzmin = minute;
    h.nzsec = 0;
    h.nzmsec = 0;
    Set_Text(h.knetwk, "XX");
    Set_Text(h.kstnm, "STA");
    Set_Text(h.kcmpnm, "BHZ");
    return h;
}

std::vector<float> Ramp(int n, float offset)
{
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = offset + static_cast<float>(i);
    return s;
}

void Write_File(const std::string& path, const SacHeader& h, const std::vector<float>& s)
{
    std::vector<unsigned char> bytes(sizeof(SacHeader) + 4 * s.size());
    Encode_Sac_Header(h, bytes.data());
    Encode_Sac_Samples(s.data(), s.size(), 1.0f, bytes.data() + sizeof(SacHeader));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void Write_Text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Microseconds from 1970 of a UTC day of year and time, by the civil
// calendar (days from 1970-01-01 of 1 January, then the day of year).
std::int64_t Utc_Us(int year, int jday, int hour, int minute, double second)
{
    std::int64_t days = 0;
    for (int y = 1970; y < year; ++y) days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    days += jday - 1;
    return ((days * 24 + hour) * 60 + minute) * 60'000'000LL + std::llround(second * 1e6);
}

// A source sample seen in an hour piece: its value is its index on one time
// line of `delta` s from `origin_us`.
struct Piece_Check {
    std::vector<bool> seen;    // by value
    int pieces = 0;
    int misplaced = 0;         // samples not at their source time, or not in order
};

// Reads every SAC file below `folder` on its own: each sample's value must
// be its index and its time (reference time + b + k delta) the index's time.
Piece_Check Check_Pieces(const std::string& folder, std::int64_t origin_us, double delta, std::size_t count)
{
    Piece_Check c;
    c.seen.assign(count, false);
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::optional<SacRecord> piece = Read_Sac(e.path().string());
        if (!piece) {
            ++c.misplaced;
            continue;
        }
        ++c.pieces;
        const SacHeader& h = piece->header;
        const std::int64_t start =
            Utc_Us(h.nzyear, h.nzjday, h.nzhour, h.nzmin, h.nzsec + h.nzmsec * 1e-3) + std::llround(h.b * 1e6);
        for (std::size_t k = 0; k < piece->samples.size(); ++k) {
            const float v = piece->samples[k];
            const double at = static_cast<double>(origin_us) + v * delta * 1e6;
            // b is a float of seconds past the hour: a few hundred us.
            if (v < 0 || v >= static_cast<float>(count) || v != piece->samples[0] + static_cast<float>(k) ||
                std::fabs(static_cast<double>(start) + static_cast<double>(k) * delta * 1e6 - at) > 1000.0) {
                ++c.misplaced;
                continue;
            }
            c.seen[static_cast<std::size_t>(v)] = true;
        }
    }
    return c;
}

// First index not in any piece of [first, last); -1 when all are.
long First_Missing(const Piece_Check& c, std::size_t first, std::size_t last)
{
    for (std::size_t i = first; i < last; ++i)
        if (!c.seen[i]) return static_cast<long>(i);
    return -1;
}

bool Mentions(const Convert_Report& r, const std::string& what)
{
    for (const std::string& m : r.messages)
        if (m.find(what) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(SeedToSAC, RealVolumeGivesHourNamedFileWithSourceSamples)
{
    Temp_Dir in, out;
    fs::copy_file(Reference_File("seed/arclink_full.seed"), in.Path() + "a.seed");
    Write_Text(in.Path() + "b.seed", "not a volume at all");
    Convert_Report r = Seed_To_SAC(in.Path(), "*.seed", out.Path());
    EXPECT_EQ(r.status, "Seed -> SACs ended!\n" + std::to_string(r.files_written) + " traces of 1 Seed files written as " +
                            std::to_string(r.files_written) + " SAC files; 1 Seed files and 0 traces passed over\n");
    EXPECT_EQ(r.files_read, 1);
    EXPECT_TRUE(Mentions(r, "b.seed: not SEED data"));
    // Starts 19:59:42 (minute above 30): named with hour 20.
    std::optional<SacRecord> sac = Read_Sac(out.Path() + "20091025/2009102520.GR.FUR.BHE.sac");
    ASSERT_TRUE(sac);
    ASSERT_EQ(sac->header.npts, 1910);
    EXPECT_EQ(sac->header.nzjday, 298);
    EXPECT_EQ(sac->header.nzhour, 19);
    // Golden first samples (ObsPy); the mean removal shifts all by one value.
    const float golden[5] = {-1222, -1256, -1144, -1294, -1383};
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(sac->samples[static_cast<std::size_t>(i)] - sac->samples[0], golden[i] - golden[0], 1e-2);
}

TEST(SeedToSAC, MiniSeedBeforeHalfPastKeepsItsHour)
{
    Temp_Dir in, out;
    fs::copy_file(Reference_File("mseed/test.mseed"), in.Path() + "test.mseed");
    Convert_Report r = Seed_To_SAC(in.Path(), "*.mseed", out.Path());
    EXPECT_EQ(r.files_written, 1);
    // Starts 02:13:22 (ObsPy golden): hour 02, day 149 of 2003.
    std::optional<SacRecord> sac = Read_Sac(out.Path() + "20030529/2003052902.NL.HGN.BHZ.sac");
    ASSERT_TRUE(sac);
    EXPECT_EQ(sac->header.npts, 11947);
    EXPECT_EQ(sac->header.nzjday, 149);
    const float golden[5] = {2787, 2776, 2774, 2780, 2783};
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(sac->samples[static_cast<std::size_t>(i)] - sac->samples[0], golden[i] - golden[0], 1e-2);
}

TEST(SeedToSAC, EachFileIsDatedByItsOwnTrace)
{
    // test.mseed (NL.HGN BHZ from 2003-05-29 02:13:22) twice in one file; the
    // copy's records become channel BHN a day and five hours later (the
    // big-endian day of year at byte 22, the hour at byte 24).
    std::ifstream in_file(Reference_File("mseed/test.mseed"), std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in_file), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 8192u);
    std::vector<unsigned char> later = bytes;
    for (std::size_t record = 0; record < later.size(); record += 4096) {
        std::memcpy(&later[record + 15], "BHN", 3);
        ASSERT_EQ(later[record + 22], 0);
        ASSERT_EQ(later[record + 23], 149);
        later[record + 23] = 150;
        ASSERT_EQ(later[record + 24], 2);
        later[record + 24] = 7;
    }
    Temp_Dir in, out;
    {
        std::ofstream file(in.Path() + "two.mseed", std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.write(reinterpret_cast<const char*>(later.data()), static_cast<std::streamsize>(later.size()));
    }
    Convert_Report r = Seed_To_SAC(in.Path(), "*.mseed", out.Path());
    EXPECT_EQ(r.files_written, 2);
    struct Expected {
        const char* path;
        int jday, hour;
    };
    for (const Expected& e : {Expected{"20030529/2003052902.NL.HGN.BHZ.sac", 149, 2},
                              Expected{"20030530/2003053007.NL.HGN.BHN.sac", 150, 7}}) {
        SCOPED_TRACE(e.path);
        std::optional<SacRecord> sac = Read_Sac(out.Path() + e.path);
        ASSERT_TRUE(sac);
        EXPECT_EQ(sac->header.npts, 11947);
        EXPECT_EQ(sac->header.nzjday, e.jday);
        EXPECT_EQ(sac->header.nzhour, e.hour);
    }
}

TEST(SACToSACs, GroupsByKeyKeepsFilesOfFailedGroupsAndNeverOverwrites)
{
    Temp_Dir dir;
    const std::string d = dir.Path();
    SacHeader h = Make_Header(0.01f, 50, 2016, 1, 0, 0);
    // 22-character keys (fifth character '_'); a group larger than any old list.
    for (int i = 0; i < 600; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "ABCD_2016_01_01_00_00_%04d.sac", i);
        Write_File(d + name, h, Ramp(50, static_cast<float>(i)));
    }
    Write_File(d + "20160101.XX.STA1.BHE.sac", h, Ramp(50, 1000));
    Write_File(d + "20160101.XX.STA1.BHN.sac", h, Ramp(50, 2000));
    Write_File(d + "20160101.XX.BAD0.BHE.sac", h, Ramp(50, 0));
    Write_Text(d + "20160101.XX.BAD0.BHZ.sac", "damaged");
    Write_File(d + "20160101.XX.OLD0.BHZ.sac", h, Ramp(50, 0));
    Write_Text(d + "20160101.XX.OLD0..sacs", "an earlier container");

    Convert_Report r = SAC_To_SACs(d);
    EXPECT_EQ(r.files_written, 2);
    EXPECT_TRUE(Mentions(r, "BAD0.BHZ.sac: not a readable SAC file: 7 bytes are too few"));
    EXPECT_TRUE(Mentions(r, "OLD0..sacs: exists already, 1 SAC files kept"));

    std::vector<SacRecord> records;
    ASSERT_EQ(ReadSacsRaw(d + "ABCD_2016_01_01_00_00_.sacs", &records), 600);
    for (int i = 0; i < 600; ++i) EXPECT_EQ(records[static_cast<std::size_t>(i)].samples[7], static_cast<float>(i + 7));
    ASSERT_EQ(ReadSacsRaw(d + "20160101.XX.STA1..sacs", &records), 2);
    EXPECT_EQ(records[1].samples[0], 2000.0f);
    EXPECT_FALSE(fs::exists(d + "20160101.XX.STA1.BHE.sac"));
    EXPECT_FALSE(fs::exists(d + "ABCD_2016_01_01_00_00_0599.sac"));
    // Failed or blocked groups keep every source; the earlier container stays.
    EXPECT_TRUE(fs::exists(d + "20160101.XX.BAD0.BHE.sac"));
    EXPECT_TRUE(fs::exists(d + "20160101.XX.BAD0.BHZ.sac"));
    EXPECT_TRUE(fs::exists(d + "20160101.XX.OLD0.BHZ.sac"));
    EXPECT_EQ(fs::file_size(d + "20160101.XX.OLD0..sacs"), std::string("an earlier container").size());
    EXPECT_FALSE(fs::exists(d + "20160101.XX.BAD0..sacs"));
}

TEST(ConvertHourPieces, LeapDayTraceCutIntoHoursWithSourceSamples)
{
    Temp_Dir in, out;
    // Day 366 of 2016 from 00:00 at 1 sample per second, 5 s into the next day.
    const int npts = 86405;
    fs::create_directories(in.Path() + "2016/20161231");
    std::vector<float> s = Ramp(npts, 0);
    Write_File(in.Path() + "2016/20161231/20161231.XX.STA.BHZ.sac",
               Make_Header(1.0f, npts, 2016, 366, 0, 0), s);
    Write_Text(in.Path() + "2016/20161231/20161231.XX.BAD.BHZ.sac", "damaged");
    Convert_Report r = DaySAC_To_HourSAC(in.Path() + "2016/", out.Path(), 1, 366, {});
    EXPECT_TRUE(Mentions(r, "BAD.BHZ.sac: not a readable SAC file"));
    EXPECT_EQ(r.files_written, 24);
    EXPECT_NE(r.status.find("20161231/: 1 SAC files have been comverted to SAC file\n"), std::string::npos);
    EXPECT_NE(r.status.find("2016 completed\n"), std::string::npos);
    for (int hour = 0; hour < 24; ++hour) {
        char name[64];
        std::snprintf(name, sizeof name, "20161231/20161231%02d.XX.STA.BHZ.sac", hour);
        std::optional<SacRecord> piece = Read_Sac(out.Path() + name);
        ASSERT_TRUE(piece) << name;
        EXPECT_EQ(piece->header.npts, hour < 23 ? 3700 : npts - 82800) << name;
        EXPECT_EQ(piece->header.nzhour, hour);
        EXPECT_EQ(piece->header.nzjday, 366);
        EXPECT_EQ(piece->samples[0], static_cast<float>(hour * 3600));
        EXPECT_EQ(piece->samples.back(), s[static_cast<std::size_t>(hour * 3600 + piece->header.npts - 1)]);
    }
}

TEST(ConvertHourPieces, FirstPieceRunsToNextHourAndBadTargetIsReported)
{
    Temp_Dir out;
    std::vector<float> s = Ramp(7200, 0);
    SacHeader h = Make_Header(1.0f, 7200, 2015, 32, 0, 20);
    Convert_Report r;
    Piece_Writer writer(&r);
    EXPECT_EQ(Cut_Hour_Pieces(h, s.data(), "ramp", out.Path(), &writer, &r), 3);
    std::optional<SacRecord> first = Read_Sac(out.Path() + "20150201/2015020100.XX.STA.BHZ.sac");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->header.npts, 2500);
    std::optional<SacRecord> second = Read_Sac(out.Path() + "20150201/2015020101.XX.STA.BHZ.sac");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->samples[0], 2400.0f);
    EXPECT_EQ(second->header.nzmin, 0);

    // Header texts cannot lead out of the folder; an output that is a file fails by name.
    Set_Text(h.kstnm, "../..");
    Write_Text(out.Path() + "plain", "x");
    EXPECT_EQ(Cut_Hour_Pieces(h, s.data(), "ramp", out.Path() + "plain", &writer, &r), 0);
    EXPECT_TRUE(Mentions(r, "plain/20150201/: cannot create folder"));
    Convert_Report r2;
    Piece_Writer writer2(&r2);
    EXPECT_EQ(Cut_Hour_Pieces(h, s.data(), "ramp", out.Path() + "x", &writer2, &r2), 3);
    EXPECT_TRUE(fs::exists(out.Path() + "x/20150201/2015020100.XX._____.BHZ.sac"));
}

// An unevenly sampled file carries its x values after the samples, a
// spectral one its second component: a container keeps only the samples,
// so such a group keeps its SAC files and gets no container.
TEST(SACToSACs, FilesHoldingMoreThanTheirSamplesAreKept)
{
    Temp_Dir dir;
    const std::string d = dir.Path();
    SacHeader h = Make_Header(0.01f, 50, 2016, 1, 0, 0);
    Write_File(d + "20160101.XX.EVEN.BHZ.sac", h, Ramp(50, 0));
    SacHeader uneven = h;
    uneven.leven = 0;
    uneven.iftype = 1;
    std::vector<float> y_and_x = Ramp(100, 0);  // 50 y values, then 50 x values
    Write_File(d + "20160101.XX.UNEV.BHZ.sac", uneven, y_and_x);
    // Write_File writes the header's npts from the header: 50 samples, then 50 more.
    Convert_Report r = SAC_To_SACs(d);
    EXPECT_EQ(r.files_written, 1);
    EXPECT_TRUE(Mentions(r, "UNEV.BHZ.sac: 200 bytes past its samples")) << r.messages.size();
    EXPECT_TRUE(fs::exists(d + "20160101.XX.EVEN..sacs"));
    EXPECT_FALSE(fs::exists(d + "20160101.XX.EVEN.BHZ.sac"));
    ASSERT_TRUE(fs::exists(d + "20160101.XX.UNEV.BHZ.sac"));
    EXPECT_EQ(fs::file_size(d + "20160101.XX.UNEV.BHZ.sac"), 632u + 400u);
    EXPECT_FALSE(fs::exists(d + "20160101.XX.UNEV..sacs"));
}

TEST(SACToSACs, RealFilesOfEveryByteOrderKeepTheirSamples)
{
    Temp_Dir dir;
    const std::vector<std::string> names = {"LMOW.BHE.SAC", "seism.sac", "test.sac", "test_BIGENDIAN.sac"};
    std::vector<SacRecord> sources;
    for (const std::string& name : names) {
        std::optional<SacRecord> s = Read_Sac(Reference_File("sac/" + name));
        ASSERT_TRUE(s) << name;
        sources.push_back(*s);
        fs::copy_file(Reference_File("sac/" + name), dir.Path() + name);
    }
    Convert_Report r = SAC_To_SACs(dir.Path());
    EXPECT_EQ(r.files_written, 4);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::vector<SacRecord> records;
        ASSERT_EQ(ReadSacsRaw(dir.Path() + names[i] + ".sacs", &records), 1) << names[i];
        EXPECT_EQ(records[0].samples, sources[i].samples) << names[i];
        EXPECT_FALSE(fs::exists(dir.Path() + names[i]));
    }
}

// Every sample of a day trace lies in an hour piece at its own time, at any
// rate: below 10 Hz the 1000-sample bound of the cut outlasted the 100 s the
// pieces overlap (a 1 Hz trace to 23:14:59 lost 23:01:40 on).
TEST(ConvertHourPieces, EverySampleLiesInAPieceAtAnyRate)
{
    struct Case {
        float delta;
        int hour, minute, second;
        int npts;
    };
    const Case cases[] = {
        {1.0f, 0, 0, 0, 83700},     // 00:00:00 to 23:14:59
        {2.0f, 20, 59, 59, 2000},   // the first hour ends before the second sample
        {0.5f, 21, 10, 0, 19000},
        {0.2f, 22, 0, 0, 17000},    // 5 Hz
        {0.1f, 23, 30, 0, 11000},   // runs into the next day
        {0.01f, 22, 45, 0, 500000},
        {10.0f, 3, 0, 0, 1000},     // 1000 samples over 2 h 46 min
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delta) + " s from " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
        Temp_Dir in, out;
        fs::create_directories(in.Path() + "2019/20190301");
        SacHeader h = Make_Header(c.delta, c.npts, 2019, 60, c.hour, c.minute);
        h.nzsec = c.second;
        Write_File(in.Path() + "2019/20190301/20190301.XX.STA.BHZ.sac", h, Ramp(c.npts, 0));
        Convert_Report r = DaySAC_To_HourSAC(in.Path() + "2019/", out.Path(), 60, 61, {});
        EXPECT_NE(r.status.find("20190301/: 1 SAC files have been comverted to SAC file\n"), std::string::npos)
            << r.status;
        const Piece_Check check = Check_Pieces(out.Path(), Utc_Us(2019, 60, c.hour, c.minute, c.second),
                                               Decimal_Interval(c.delta), static_cast<std::size_t>(c.npts));
        EXPECT_EQ(check.misplaced, 0);
        EXPECT_EQ(check.pieces, r.files_written);
        EXPECT_EQ(First_Missing(check, 0, static_cast<std::size_t>(c.npts)), -1);
    }
}

// A trace too short for any piece is named, not dropped without a word.
TEST(ConvertHourPieces, TraceBelowThePieceMinimumIsReported)
{
    struct Case {
        float delta;
        int npts;
    };
    for (const Case c : {Case{1.0f, 999}, Case{0.005f, 1999}}) {  // 999 samples; 9.995 s
        SCOPED_TRACE(c.npts);
        Temp_Dir in, out;
        fs::create_directories(in.Path() + "2019/20190301");
        Write_File(in.Path() + "2019/20190301/20190301.XX.STA.BHZ.sac", Make_Header(c.delta, c.npts, 2019, 60, 5, 0),
                   Ramp(c.npts, 0));
        Convert_Report r = DaySAC_To_HourSAC(in.Path() + "2019/", out.Path(), 60, 60, {});
        EXPECT_EQ(r.files_written, 0);
        EXPECT_TRUE(Mentions(r, "20190301.XX.STA.BHZ.sac: " + std::to_string(c.npts) + " samples"));
        EXPECT_NE(r.status.find("20190301/: 0 SAC files have been comverted"), std::string::npos) << r.status;
    }
}

// Two pieces of one channel in one hour: a piece that meets the earlier one
// on its sample grid is joined to it (a day file running past midnight and
// the next day's file), one that does not goes beside it under a further
// name; neither replaces the other, and the messages say which happened.
TEST(ConvertHourPieces, PiecesOfOneHourAreJoinedOrKeptBesideEachOther)
{
    struct Source {
        const char* day_folder;
        int jday, hour, minute;
        int first, npts;  // on the time line of 10 Hz from 2019-03-01 22:00
    };
    struct Case {
        const char* what;
        std::vector<Source> sources;
        const char* message;
    };
    const Case cases[] = {
        {"a day file to 00:05 and the next day from 00:04",
         {{"20190301", 60, 22, 0, 0, 75000}, {"20190302", 61, 0, 4, 74400, 51600}},
         "20190302/2019030200.XX.STA.BHZ.sac: joined with the piece of the same channel"},
        {"the later of two overlapping traces read first",
         {{"20190301", 60, 22, 30, 18000, 24000}, {"20190301", 60, 22, 0, 0, 21000}},
         "20190301/2019030122.XX.STA.BHZ.sac: joined with the piece of the same channel"},
        {"two traces in hour 22 with a gap",
         {{"20190301", 60, 22, 0, 0, 6000}, {"20190301", 60, 22, 30, 18000, 12000}},
         "2019030122.XX.STA.BHZ.sac: taken by a piece of this run that this one does not meet; written as"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir in, out;
        std::size_t count = 0;
        int n = 0;
        for (const Source& s : c.sources) {
            fs::create_directories(in.Path() + "2019/" + s.day_folder);
            Write_File(in.Path() + "2019/" + s.day_folder + "/" + s.day_folder + ".XX.STA.BHZ." +
                           std::to_string(++n) + ".sac",
                       Make_Header(0.1f, s.npts, 2019, s.jday, s.hour, s.minute), Ramp(s.npts, static_cast<float>(s.first)));
            count = std::max(count, static_cast<std::size_t>(s.first + s.npts));
        }
        Convert_Report r = DaySAC_To_HourSAC(in.Path() + "2019/", out.Path(), 60, 61, {});
        EXPECT_TRUE(Mentions(r, c.message)) << r.messages.size();
        const Piece_Check check = Check_Pieces(out.Path(), Utc_Us(2019, 60, 22, 0, 0), 0.1, count);
        EXPECT_EQ(check.misplaced, 0);
        for (const Source& s : c.sources)
            EXPECT_EQ(First_Missing(check, static_cast<std::size_t>(s.first), static_cast<std::size_t>(s.first + s.npts)),
                      -1);
    }
}

// A piece named by an hour begins within a sample of that hour (at the
// trace's first sample in its first hour), whatever b the source has and
// however its float interval rounds: a run that reads the hour's file finds
// the hour in it.
TEST(ConvertHourPieces, EachPieceBeginsInTheHourOfItsName)
{
    struct Case {
        const char* what;
        float delta;
        float b;  // first sample, seconds after the 00:00 reference
        int npts;
    };
    const Case cases[] = {
        {"20 Hz from midnight", 0.05f, 0.0f, 6 * 72000},
        {"40 Hz from midnight", 0.025f, 0.0f, 5 * 144000},
        {"100 Hz starting 2 h after its reference", 0.01f, 7200.0f, 3 * 360000},
        {"10 Hz starting 01:30:00.5 after its reference", 0.1f, 5400.5f, 3 * 36000},
        {"1 Hz a little after midnight", 1.0f, 0.25f, 4 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir in, out;
        fs::create_directories(in.Path() + "2019/20190301");
        SacHeader h = Make_Header(c.delta, c.npts, 2019, 60, 0, 0);
        h.b = c.b;
        Write_File(in.Path() + "2019/20190301/20190301.XX.STA.BHZ.sac", h, Ramp(c.npts, 0));
        Convert_Report r = DaySAC_To_HourSAC(in.Path() + "2019/", out.Path(), 60, 60, {});
        const std::int64_t first_us = Utc_Us(2019, 60, 0, 0, 0) + std::llround(static_cast<double>(c.b) * 1e6);
        const Piece_Check check =
            Check_Pieces(out.Path(), first_us, Decimal_Interval(c.delta), static_cast<std::size_t>(c.npts));
        EXPECT_EQ(check.misplaced, 0);
        EXPECT_EQ(First_Missing(check, 0, static_cast<std::size_t>(c.npts)), -1);
        ASSERT_GT(r.files_written, 0);
        for (const auto& e : fs::directory_iterator(out.Path() + "20190301")) {
            const std::string name = e.path().filename().string();
            SCOPED_TRACE(name);
            std::optional<SacRecord> piece = Read_Sac(e.path().string());
            ASSERT_TRUE(piece);
            const int hour = std::stoi(name.substr(8, 2));
            const std::int64_t hour_us = Utc_Us(2019, 60, hour, 0, 0);
            const std::int64_t start_us = first_us + std::llround(piece->samples[0] * Decimal_Interval(c.delta) * 1e6);
            // Within a sample of the hour, or the trace's first sample.
            const std::int64_t at = std::max(hour_us, first_us);
            const std::int64_t sample_us = std::llround(Decimal_Interval(c.delta) * 1e6);
            EXPECT_GT(start_us, at - sample_us) << start_us - at;
            EXPECT_LT(start_us, at + sample_us) << start_us - at;
        }
    }
}

// Two locations of one station and channel (00 and 10, as many stations
// record) share an hour's name but are two channels: neither is joined into
// the other, and every sample of each stays with its own header.
TEST(ConvertHourPieces, PiecesOfTwoLocationsAreNeverJoined)
{
    Temp_Dir in, out;
    fs::create_directories(in.Path() + "2019/20190301");
    const int npts = 2 * 36000;  // two hours at 10 Hz from 22:00
    for (const char* location : {"00", "10"}) {
        SacHeader h = Make_Header(0.1f, npts, 2019, 60, 22, 0);
        Set_Text(h.khole, location);
        // Location 00 holds 0, 1, ...; location 10 holds -1, -2, ...
        std::vector<float> s = Ramp(npts, 0);
        if (location[0] == '1')
            for (float& v : s) v = -1.0f - v;
        Write_File(in.Path() + "2019/20190301/20190301.XX.STA." + location + ".BHZ.sac", h, s);
    }
    Convert_Report r = DaySAC_To_HourSAC(in.Path() + "2019/", out.Path(), 60, 60, {});
    std::vector<bool> seen[2] = {std::vector<bool>(npts), std::vector<bool>(npts)};
    for (const auto& e : fs::recursive_directory_iterator(out.Path())) {
        if (!e.is_regular_file()) continue;
        SCOPED_TRACE(e.path().filename().string());
        std::optional<SacRecord> piece = Read_Sac(e.path().string());
        ASSERT_TRUE(piece);
        const int loc = std::string(piece->header.khole, 2) == "10" ? 1 : 0;
        for (const float v : piece->samples) {
            const float index = loc == 0 ? v : -1.0f - v;
            ASSERT_TRUE(index >= 0 && index < npts) << "a sample of the other location: " << v;
            seen[loc][static_cast<std::size_t>(index)] = true;
        }
    }
    for (int loc = 0; loc < 2; ++loc) {
        SCOPED_TRACE(loc);
        EXPECT_EQ(std::find(seen[loc].begin(), seen[loc].end(), false) - seen[loc].begin(), npts);
    }
}

// Days converted one run at a time (the dialog's first and last day): the
// next day's first hour piece is joined to the one the day before left
// there, and a run done again leaves the files as they were.
TEST(ConvertHourPieces, DaysConvertedInSeparateRunsKeepEverySample)
{
    Temp_Dir in, out;
    // On one 10 Hz time line from 2019-03-01 22:00: day 60 runs to 00:05 of
    // day 61, whose file begins 00:04.
    const int day1 = 75000, day2_first = 74400, day2 = 51600;
    for (const auto& [folder, jday, hour, minute, first, npts] :
         {std::tuple{"20190301", 60, 22, 0, 0, day1}, std::tuple{"20190302", 61, 0, 4, day2_first, day2}}) {
        fs::create_directories(in.Path() + "2019/" + folder);
        Write_File(in.Path() + "2019/" + folder + "/" + folder + ".XX.STA.BHZ.sac",
                   Make_Header(0.1f, npts, 2019, jday, hour, minute), Ramp(npts, static_cast<float>(first)));
    }
    const std::string hour0 = out.Path() + "20190302/2019030200.XX.STA.BHZ.sac";
    const std::size_t count = day2_first + day2;
    auto all_there = [&] {
        const Piece_Check check = Check_Pieces(out.Path(), Utc_Us(2019, 60, 22, 0, 0), 0.1, count);
        EXPECT_EQ(check.misplaced, 0);
        EXPECT_EQ(First_Missing(check, 0, count), -1);
        EXPECT_FALSE(fs::exists(out.Path() + "20190302/2019030200.XX.STA.BHZ.2.sac"));
    };
    DaySAC_To_HourSAC(in.Path() + "2019/", out.Path(), 60, 60, {});
    Convert_Report r = DaySAC_To_HourSAC(in.Path() + "2019/", out.Path(), 61, 61, {});
    EXPECT_TRUE(Mentions(r, "2019030200.XX.STA.BHZ.sac: joined with the piece of the same channel an earlier run wrote"));
    all_there();
    const std::string joined = Read_All(hour0);
    for (const auto& [first, last] : {std::pair{61, 61}, std::pair{60, 61}, std::pair{60, 60}}) {
        SCOPED_TRACE(std::to_string(first) + " to " + std::to_string(last) + " again");
        DaySAC_To_HourSAC(in.Path() + "2019/", out.Path(), first, last, {});
        all_there();
        EXPECT_TRUE(Read_All(hour0) == joined) << "the hour file changed";
    }
}

// The same samples at the same times are cut into the same pieces however
// the header splits their start into reference time and b.
TEST(ConvertHourPieces, PiecesDependOnSampleTimesNotOnTheirHeadersSplit)
{
    struct Start {
        int hour, second, msec;
        float b;
    };
    const std::pair<Start, Start> cases[] = {
        {{0, 0, 0, 0.008f}, {0, 0, 8, 0.0f}},          // b within a sample
        {{0, 0, 0, 7200.5f}, {2, 0, 500, 0.0f}},       // b of hours
        {{3, 0, 0, -1800.25f}, {2, 29, 750, 1770.0f}},  // negative b
    };
    const int npts = 3 * 36000 + 777;  // 10 Hz
    for (const auto& [one, other] : cases) {
        std::map<std::string, std::pair<float, float>> cut[2];
        int k = 0;
        for (const Start& s : {one, other}) {
            Temp_Dir in, out;
            fs::create_directories(in.Path() + "2019/20190301");
            SacHeader h = Make_Header(0.1f, npts, 2019, 60, s.hour, s.second / 60);
            h.nzsec = s.second % 60;
            h.nzmsec = s.msec;
            h.b = s.b;
            Write_File(in.Path() + "2019/20190301/20190301.XX.STA.BHZ.sac", h, Ramp(npts, 0));
            DaySAC_To_HourSAC(in.Path() + "2019/", out.Path(), 60, 60, {});
            for (const auto& e : fs::recursive_directory_iterator(out.Path())) {
                if (!e.is_regular_file()) continue;
                std::optional<SacRecord> piece = Read_Sac(e.path().string());
                ASSERT_TRUE(piece);
                cut[k][e.path().filename().string()] = {piece->samples.front(), piece->samples.back()};
            }
            ++k;
        }
        EXPECT_EQ(cut[0], cut[1]) << one.b << " and " << other.b;
    }
}

// Whatever a file left under an hour's name holds (damaged bytes, times no
// archive has), this run's piece replaces it.
TEST(ConvertHourPieces, OddFilesUnderAnHoursNameAreReplaced)
{
    struct Case {
        const char* what;
        int year, jday;
        float b;
        bool damaged;
    };
    const Case cases[] = {
        {"damaged", 2019, 60, 0.0f, true},
        {"year two billion", 2000000000, 60, 0.0f, false},
        {"day two billion", 2019, 2000000000, 0.0f, false},
        {"b not a number", 2019, 60, std::nanf(""), false},
        {"b of 1e30 s", 2019, 60, 1e30f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir in, out;
        fs::create_directories(in.Path() + "2019/20190301");
        fs::create_directories(out.Path() + "20190301");
        Write_File(in.Path() + "2019/20190301/20190301.XX.STA.BHZ.sac", Make_Header(0.1f, 20000, 2019, 60, 22, 30),
                   Ramp(20000, 0));
        const std::string hour22 = out.Path() + "20190301/2019030122.XX.STA.BHZ.sac";
        if (c.damaged) {
            Write_Text(hour22, "not a SAC file");
        } else {
            SacHeader h = Make_Header(0.1f, 5000, c.year, c.jday, 22, 0);
            h.b = c.b;
            Write_File(hour22, h, Ramp(5000, 1e6f));
        }
        DaySAC_To_HourSAC(in.Path() + "2019/", out.Path(), 60, 60, {});
        std::optional<SacRecord> piece = Read_Sac(hour22);
        ASSERT_TRUE(piece);
        // 22:30 to 23:00 and 100 s of this run's source, nothing of the odd file.
        EXPECT_NEAR(piece->header.npts, 19000, 1);
        EXPECT_EQ(piece->samples.front(), 0.0f);
        EXPECT_EQ(piece->samples.back(), static_cast<float>(piece->header.npts - 1));
    }
}
