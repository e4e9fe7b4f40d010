#include "wavedata/sac_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>

#include "signal/date_time.h"
#include "tests/wavedata/sac_test_support.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_reader.h"

namespace {

std::string Trimmed(std::string s)
{
    s = s.substr(0, s.find('\0'));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::vector<std::string> Files_In(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Expects the file read back to hold the golden values of `golden`, but for
// the words the writer sets (`written`, compared within `tolerance`), and
// the golden samples.
void Expect_Golden_But(const SacRecord& record, const std::string& golden,
                       const std::map<std::string, double>& written)
{
    SCOPED_TRACE(golden);
    Flat_Json json(Sac_Data(golden) + ".json");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record.header);
    auto words = json.Object("header_all");
    for (int i = 0; i < SAC_FLOAT_WORDS + SAC_INT_WORDS; ++i) {
        const auto& [name, value] = words[static_cast<std::size_t>(i)];
        double got;
        if (i < SAC_FLOAT_WORDS) {
            float f;
            std::memcpy(&f, bytes + 4 * i, 4);
            got = f;
        } else {
            std::int32_t n;
            std::memcpy(&n, bytes + 4 * i, 4);
            got = n;
        }
        auto over = written.find(name);
        if (over != written.end())
            EXPECT_NEAR(got, over->second, 1e-4) << name;
        else
            EXPECT_EQ(got, static_cast<float>(std::stod(value))) << name;
    }
    // Texts: those the writer sets are compared as texts, the others keep
    // their bytes (the reader's terminator in the last byte aside).
    std::size_t offset = 4 * (SAC_FLOAT_WORDS + SAC_INT_WORDS);
    for (const auto& [name, expected] : json.Object("header_strings_raw")) {
        const std::string got(reinterpret_cast<const char*>(bytes) + offset, expected.size());
        if (name == "kstnm" || name == "knetwk" || name == "kcmpnm" || name == "kinst")
            EXPECT_EQ(Trimmed(got), Trimmed(expected.substr(0, 7))) << name;
        else
            EXPECT_EQ(got.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1)) << name;
        offset += expected.size();
    }
    EXPECT_EQ(Sha256_F64le(record.samples), json.At("traces[0].sha256_f64le"));
}

TEST(SacWriters, WrittenFilesReadBackAsTheGoldenValues)
{
    struct Case {
        const char* file;
        const char* written_name;  // in a folder without the data's date
    } cases[] = {
        {"test.sac", "1978_07_18_08_00_00000_-12345.STA_Q.sac"},
        {"test_BIGENDIAN.sac", "1978_07_18_08_00_00000_-12345.STA_Q.sac"},
        {"seism.sac", "1981_03_29_10_38_14000_-12345.CDV_Q.sac"},
        {"LMOW.BHE.SAC", "2001_04_10_00_23_00465_-12345.LMOW_BHE.sac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Temp_Dir dir;
        ZQ_WaveDataSAC data;
        ASSERT_EQ(data.LoadFile(Sac_Data(c.file), 1), 1);
        EXPECT_EQ(Write_SacFiles(dir.Path(), &data, 0, 100000, -1), 0);  // one file: 1 / 3
        ASSERT_EQ(Files_In(dir.Path()), std::vector<std::string>{c.written_name});
        std::string error;
        auto back = Read_Sac(dir.Path() + c.written_name, &error);
        ASSERT_TRUE(back) << error;

        Flat_Json json(Sac_Data(c.file) + ".json");
        auto g = [&](const char* name) { return json.Number(std::string("header_all.") + name); };
        std::map<std::string, double> written = {
            {"idep", 7}, {"user0", 0},         // magnitude of the trace
            {"stdp", 0},  // evel and evdp stay: the source did not move
            {"o", g("o") < -12340 ? 0 : g("o")},  // as Read_Sac gives it
            {"e", g("b") + (g("npts") - 1) * g("delta")},
            {"t1", g("t1") > 0 ? g("t1") : -12345}, {"t2", g("t2") > 0 ? g("t2") : -12345}};
        if (std::string(c.file) == "LMOW.BHE.SAC") written.insert({{"cmpinc", 0}, {"cmpaz", 90}});
        Expect_Golden_But(*back, c.file, written);
    }
}

TEST(SacWriters, NamesFollowTheFolderAndTheFirstSampleKeepsItsTime)
{
    Temp_Dir dir;
    ZQ_WaveDataSAC data;
    ASSERT_EQ(data.LoadFile(Sac_Data("LMOW.BHE.SAC"), 1), 1);  // 100 samples at 100 Hz from 00:23:00.465
    const std::string dated = dir.Path() + "20010410/", plain = dir.Path() + "out/";
    std::filesystem::create_directory(dated);
    std::filesystem::create_directory(plain);

    struct Case {
        const std::string* folder;
        int first, count;
        const char* name;
        int npts;
    } cases[] = {
        {&dated, 0, 1000, "-12345.LMOW.BHE.sac", 100},
        {&plain, 10, 50, "2001_04_10_00_23_00565_-12345.LMOW_BHE.sac", 50},
        {&plain, 95, 50, "2001_04_10_00_23_01415_-12345.LMOW_BHE.sac", 5},
    };
    const auto original = Read_Sac(Sac_Data("LMOW.BHE.SAC"));
    ASSERT_TRUE(original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write_SacFiles(*c.folder, &data, c.first, c.count, -1);
        auto back = Read_Sac(*c.folder + c.name);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->header.npts, c.npts);
        for (int i = 0; i < c.npts; ++i)
            ASSERT_EQ(back->samples[static_cast<std::size_t>(i)], original->samples[static_cast<std::size_t>(c.first + i)]);
        // The first written sample lies at the instant of sample `first`.
        const SacHeader& h = back->header;
        const double t0 = Julian_Day(h.nzyear, 1, h.nzjday, h.nzhour, h.nzmin,
                                     static_cast<float>(h.nzsec + h.nzmsec * 0.001), 0) + h.b / 86400.0;
        const double expected = Julian_Day(2001, 1, 100, 0, 23, 0.465f, 0) + c.first * 0.01 / 86400.0;
        EXPECT_NEAR((t0 - expected) * 86400.0, 0.0, 1e-3);
    }
    // The trace's SAC copy still describes the whole trace.
    EXPECT_EQ(data.GetTrace(0)->GetSacHeader()->npts, 100);
}

TEST(SacWriters, CountsOnlyFilesWrittenAndKeepsNamesInTheFolder)
{
    Temp_Dir dir;
    ZQ_WaveDataSAC data;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(data.LoadFile(Sac_Data("LMOW.BHE.SAC"), 0), 1);
    data.GetTrace(1)->GetStation()->station = "../x";
    data.GetTrace(2)->GetTraceHeader().channel = "B/Z";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Write_SacFiles(dir.Path() + "missing/", &data, 0, 100, -1), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error in opening file for writing"), std::string::npos);
    EXPECT_EQ(Write_SacFiles(dir.Path(), &data, 0, 100, -1), 1);
    EXPECT_EQ(Files_In(dir.Path()), (std::vector<std::string>{"2001_04_10_00_23_00465_-12345.LMOW_BHE.sac",
                                                              "2001_04_10_00_23_00465_-12345.LMOW_B_Z.sac",
                                                              "2001_04_10_00_23_00465_-12345.___x_BHE.sac"}));
    EXPECT_EQ(Write_SacFiles(dir.Path(), nullptr, 0, 0, -1), 0);
}

// Each file that cannot be written is told to the caller with its trace,
// path, errno and message, by both writers, and not on standard error; a
// selected trace that failed is not marked saved.
TEST(SacWriters, FilesNotWrittenAreToldWithTheirReason)
{
    Temp_Dir dir;
    ZQ_WaveDataSAC data;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(data.LoadFile(Sac_Data("LMOW.BHE.SAC"), 0), 1);
    data.GetTrace(1)->GetTraceHeader().channel = "BHZ";
    const std::string folder = dir.Path() + "missing/";
    std::vector<Sac_Write_Failure> failed;
    testing::internal::CaptureStderr();
    Write_SacFiles(folder, &data, 0, 100, -1, &failed);
    const std::int16_t indices[] = {1};
    EXPECT_EQ(Write_SacSelected(folder, &data, 0, 100, indices, 1, &failed), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the caller reports
    ASSERT_EQ(failed.size(), 3u);
    const int traces[] = {0, 1, 1};
    for (std::size_t k = 0; k < failed.size(); ++k) {
        EXPECT_EQ(failed[k].trace, traces[k]);
        EXPECT_EQ(failed[k].path.rfind(folder, 0), 0u) << failed[k].path;
        EXPECT_EQ(failed[k].error, ENOENT) << failed[k].path;
        EXPECT_EQ(failed[k].message, "Error in opening file for writing " + failed[k].path);
    }
    EXPECT_EQ(data.GetTrace(1)->GetTraceHeader().NOTE.View().find("saved to sac"), std::string_view::npos);

    failed.clear();
    EXPECT_EQ(Write_SacSelected(dir.Path(), &data, 0, 100, indices, 1, &failed), 1);
    EXPECT_TRUE(failed.empty());
}

TEST(SacWriters, SelectedTracesAreWrittenOnce)
{
    Temp_Dir dir;
    ZQ_WaveDataSAC data;
    ASSERT_EQ(data.LoadFile(Sac_Data("LMOW.BHE.SAC"), 0), 1);
    ASSERT_EQ(data.LoadFile(Sac_Data("seism.sac"), 0), 1);
    data.GetTrace(0)->GetTraceHeader().PICKUP[PICK_P] = 20;
    const SacHeader copy = *data.GetTrace(0)->GetSacHeader();
    const std::int16_t indices[] = {0, 7, -1, 0};
    EXPECT_EQ(Write_SacSelected(dir.Path(), &data, 0, 60, indices, 4), 1);
    EXPECT_EQ(Write_SacSelected(dir.Path(), &data, 0, 60, indices, 4), 0);
    // General header of seism.sac: 1981/03/29 10:38:14.
    const std::string name = "1981_03_29_10_38_14000_-12345LMOW_BHE.sac";
    EXPECT_EQ(Files_In(dir.Path()), std::vector<std::string>{name});
    EXPECT_EQ(data.GetTrace(0)->GetTraceHeader().NOTE.Str(), "saved to sac");
    EXPECT_EQ(std::memcmp(&copy, data.GetTrace(0)->GetSacHeader(), sizeof copy), 0);
    auto back = Read_Sac(dir.Path() + name);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->header.npts, 60);
    EXPECT_EQ(back->header.b, 0.0f);
    EXPECT_FLOAT_EQ(back->header.t1, 0.2f);
    EXPECT_EQ(back->header.idep, 7);
    EXPECT_EQ(back->header.cmpaz, 90.0f);
    EXPECT_EQ(Trimmed(std::string(back->header.kstnm, 8)), "LMOW");
}

}  // namespace
