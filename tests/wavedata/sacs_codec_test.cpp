// SACS files: decoding whole images, the raw reader and writers, damaged and
// hostile input, and byte-exact round trips of real SAC data.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "tests/wavedata/sac_test_support.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_raw.h"

namespace {

void Put_Int(std::vector<unsigned char>& b, std::size_t at, std::int32_t v, bool big = false)
{
    auto w = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) b[at + (big ? 3 - k : k)] = static_cast<unsigned char>(w >> (8 * k));
}

std::vector<unsigned char> Count_Bytes(std::int32_t n, bool big = false)
{
    std::vector<unsigned char> b(4);
    Put_Int(b, 0, n, big);
    return b;
}

void Append(std::vector<unsigned char>& to, const std::vector<unsigned char>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void Expect_Same_Records(const std::vector<SacRecord>& got, const std::vector<SacRecord>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(&got[i].header, &want[i].header, sizeof(SacHeader)), 0);
        ASSERT_EQ(got[i].samples.size(), want[i].samples.size());
        for (std::size_t k = 0; k < got[i].samples.size(); ++k)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i].samples[k]), std::bit_cast<std::uint32_t>(want[i].samples[k]));
    }
}

std::size_t Files_In(const std::string& folder)
{
    auto it = std::filesystem::directory_iterator(folder);
    return static_cast<std::size_t>(std::distance(it, std::filesystem::directory_iterator()));
}

// The SACS image is the count followed by the SAC files' own bytes: checked
// against files another program wrote, little- and big-endian.
TEST(SacsCodec, ImageIsTheCountAndTheSacFilesBackToBack)
{
    auto seism = File_Bytes(Sac_Data("seism.sac"));
    auto test = File_Bytes(Sac_Data("test.sac"));
    auto image = Count_Bytes(2);
    Append(image, seism);
    Append(image, test);

    std::vector<SacRecord> records;
    std::string error;
    ASSERT_EQ(Decode_Sacs(image.data(), image.size(), "two.sacs", &records, &error), Sacs_Fault::none) << error;
    ASSERT_EQ(records.size(), 2u);
    Expect_Golden_Sac(records[0], "seism.sac", false);
    Expect_Golden_Sac(records[1], "test.sac", false);

    std::vector<unsigned char> again;
    ASSERT_TRUE(Encode_Sacs(records, &again));
    EXPECT_EQ(again, image);

    // A big-endian image (count and records) decodes to the same values.
    auto big = Count_Bytes(1, true);
    Append(big, File_Bytes(Sac_Data("test_BIGENDIAN.sac")));
    ASSERT_EQ(Decode_Sacs(big.data(), big.size(), "big.sacs", &records, &error), Sacs_Fault::none) << error;
    ASSERT_EQ(records.size(), 1u);
    Expect_Golden_Sac(records[0], "test_BIGENDIAN.sac", false);

    // No records is a valid, empty image.
    auto empty = Count_Bytes(0);
    ASSERT_EQ(Decode_Sacs(empty.data(), empty.size(), "none.sacs", &records, &error), Sacs_Fault::none);
    EXPECT_TRUE(records.empty());
}

// Every golden SAC file through Read_Sac into one SACS file: written, read
// back and written again, the bytes are identical and every header word,
// text and sample survives. Odd bit patterns (a signalling NaN, -0, a
// subnormal) must come back as they went in.
TEST(SacsCodec, RawFilesRoundTripByteExactly)
{
    std::vector<SacRecord> records;
    for (const char* name : kGoldenSacFiles) {
        auto record = Read_Sac(Sac_Data(name));
        ASSERT_TRUE(record) << name;
        records.push_back(std::move(*record));
    }
    SacRecord odd;
    Init_SacHeader(&odd.header, 0.01f, 3, 0.0f);
    odd.samples = {std::bit_cast<float>(0x7f800001u), -0.0f, std::numeric_limits<float>::denorm_min(), 9.0f};
    records.push_back(odd);  // one sample more than npts: only npts are written
    SacRecord none;
    Init_SacHeader(&none.header, 0.01f, 0, 0.0f);
    records.push_back(none);

    Temp_Dir dir;
    std::string first = dir.Path() + "first.sacs", second = dir.Path() + "second.sacs";
    ASSERT_EQ(WriteSacsRaw(first, records), 0);
    std::vector<SacRecord> back(1);
    std::string error;
    ASSERT_EQ(ReadSacsRaw(first, &back, &error), static_cast<int>(records.size())) << error;
    ASSERT_EQ(WriteSacsRaw(second, back), 0);
    EXPECT_EQ(File_Bytes(first), File_Bytes(second));
    EXPECT_EQ(Files_In(dir.Path()), 2u);  // no temporaries left behind

    records[records.size() - 2].samples.resize(3);
    Expect_Same_Records(back, records);
    for (std::size_t i = 0; i < std::size(kGoldenSacFiles); ++i) Expect_Golden_Sac(back[i], kGoldenSacFiles[i], true);
}

struct Damage {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> change;
    Sacs_Fault fault;
    const char* reason;  // a piece of the message
};

// Damaged and hostile images are refused with a message naming the file,
// without allocating by a count from the file, and the raw reader hands over
// nothing.
TEST(SacsCodec, DamagedImagesAreRefused)
{
    const auto seism = File_Bytes(Sac_Data("seism.sac"));  // 1000 samples
    const std::size_t second = 4 + seism.size();        // where record 2 starts
    auto good = Count_Bytes(2);
    Append(good, seism);
    Append(good, seism);
    const Damage cases[] = {
        {"empty file", [](auto& b) { b.clear(); }, Sacs_Fault::header, "too few for the record count"},
        {"count cut short", [](auto& b) { b.resize(3); }, Sacs_Fault::header, "too few for the record count"},
        {"negative count", [](auto& b) { Put_Int(b, 0, -1); }, Sacs_Fault::header, "negative"},
        {"huge count in a small file", [](auto& b) { b.resize(100); Put_Int(b, 0, std::numeric_limits<std::int32_t>::max()); },
         Sacs_Fault::header, "at most 0 SAC headers"},
        {"count beyond the records", [](auto& b) { Put_Int(b, 0, 3); }, Sacs_Fault::header, "record 3 of 3"},
        {"second header cut", [&](auto& b) { b.resize(second + 300); }, Sacs_Fault::header, "record 2 of 2"},
        {"samples cut", [](auto& b) { b.pop_back(); }, Sacs_Fault::data, "only 999 samples"},
        {"negative npts", [&](auto& b) { Put_Int(b, second + offsetof(SacHeader, npts), -5); },
         Sacs_Fault::header, "npts -5 is negative"},
        {"npts past the end", [](auto& b) { Put_Int(b, 4 + offsetof(SacHeader, npts), 1 << 30); },
         Sacs_Fault::data, "record 1 of 2: npts 1073741824"},
        {"zero delta", [&](auto& b) { Put_Int(b, second + offsetof(SacHeader, delta), 0); },
         Sacs_Fault::header, "delta"},
    };
    Temp_Dir dir;
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        c.change(bytes);
        std::string path = dir.Path() + "damaged.sacs";
        Write_Bytes(path, bytes);

        std::vector<SacRecord> records(1);
        std::string error;
        EXPECT_EQ(Decode_Sacs(bytes.data(), bytes.size(), path, &records, &error), c.fault);
        EXPECT_EQ(records.size(), 1u);  // untouched
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;

        error.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadSacsRaw(path, &records, &error), 0);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(records.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        const char* line = c.fault == Sacs_Fault::data ? "Error in reading SAC data for reading " : "Error in reading SAC header for reading ";
        EXPECT_NE(printed.find(line + path + "\n"), std::string::npos) << printed;
    }

    std::vector<SacRecord> records(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadSacsRaw(dir.Path() + "missing.sacs", &records), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error in opening file for reading " + dir.Path() + "missing.sacs\n"),
              std::string::npos);
    EXPECT_TRUE(records.empty());
}

// A failed write leaves the previous file as it was and no temporary.
TEST(SacsCodec, FailedRawWritesKeepTheOldFile)
{
    Temp_Dir dir;
    std::string path = dir.Path() + "keep.sacs";
    std::vector<SacRecord> records(2);
    for (auto& r : records) {
        Init_SacHeader(&r.header, 0.5f, 2, 0.0f);
        r.samples = {1.0f, 2.0f};
    }
    ASSERT_EQ(WriteSacsRaw(path, records), 0);
    const auto before = File_Bytes(path);

    records[1].samples.pop_back();  // npts 2 with one sample
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteSacsRaw(path, records), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in writing SAC data for writing " + path + "\n");
    EXPECT_EQ(File_Bytes(path), before);
    EXPECT_EQ(Files_In(dir.Path()), 1u);

    for (std::string bad : {dir.Path() + "no/such/folder.sacs", dir.Path()}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(WriteSacsRaw(bad, records), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in opening file for writing " + bad + "\n");
    }
}

// Correlation traces: names split by their length, samples from `first`
// times 1e6, start 2000-01-01 12:00 UTC (Julian date 2451545.0, the J2000
// epoch) plus 12312.002 s = 15:25:12.002, whose float second 12.0019999
// must still give 2 ms.
TEST(SacsCodec, BuffersBecomeRecords)
{
    std::vector<float> a{9.0f, 1.0f, -2.5f, 0.25f}, b{9.0f, 3.0f, 4.0f, 5.0f};
    const float* buffers[] = {a.data(), b.data(), a.data(), b.data()};
    const char* names[] = {"XXABCBHZ", "XXABCDBHZ", "XX", nullptr};
    Temp_Dir dir;
    std::string path = dir.Path() + "cc.sacs";
    ASSERT_EQ(Write_SacsBuffers(path, buffers, names, 4, 1, 3, 0.01f, 2451545.0 + 12312.002 / 86400.0), 0);

    std::vector<SacRecord> records;
    ASSERT_EQ(ReadSacsRaw(path, &records), 4);
    struct Names { const char* net; const char* sta; const char* cmp; };
    const Names expected[] = {{"XX", "ABC", "BHZ"}, {"XX", "ABCD", "BHZ"}, {"XX", "", ""}, {"", "", ""}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const SacHeader& h = records[static_cast<std::size_t>(i)].header;
        EXPECT_STREQ(h.knetwk, expected[i].net);
        EXPECT_STREQ(h.kstnm, expected[i].sta);
        EXPECT_STREQ(h.kcmpnm, expected[i].cmp);
        EXPECT_EQ(h.npts, 3);
        EXPECT_EQ(h.delta, 0.01f);
        EXPECT_EQ(h.b, 0.0f);
        EXPECT_FLOAT_EQ(h.e, 0.02f);
        EXPECT_EQ(h.nvhdr, 6);
        EXPECT_EQ(h.nzyear, 2000);
        EXPECT_EQ(h.nzjday, 1);
        EXPECT_EQ(h.nzhour, 15);
        EXPECT_EQ(h.nzmin, 25);
        EXPECT_EQ(h.nzsec, 12);
        EXPECT_EQ(h.nzmsec, 2);
        const auto& src = i % 2 ? b : a;
        EXPECT_EQ(records[static_cast<std::size_t>(i)].samples,
                  (std::vector<float>{src[1] * 1e6f, src[2] * 1e6f, src[3] * 1e6f}));
    }
}

TEST(SacsCodec, BufferWriterRefusesBadArgumentsAndKeepsTheOldFile)
{
    std::vector<float> a(8, 1.0f);
    const float* buffers[] = {a.data(), nullptr};
    const char* names[] = {"XXABCBHZ", "XXABCBHN"};
    Temp_Dir dir;
    std::string path = dir.Path() + "cc.sacs";
    ASSERT_EQ(Write_SacsBuffers(path, buffers, names, 1, 0, 8, 0.01f, 2451545.0), 0);
    const auto before = File_Bytes(path);
    struct Bad {
        const char* what;
        std::string target;
        int n, first, npts;
        float dt;
        int result;
        const char* message;
    };
    const Bad cases[] = {
        {"missing buffer", path, 2, 0, 8, 0.01f, 2, "Error in allocating memory for writing "},
        {"negative npts", path, 1, 0, -1, 0.01f, 1, "Error in allocating memory for writing "},
        {"negative first", path, 1, -1, 4, 0.01f, 1, "Error in allocating memory for writing "},
        {"negative count", path, -3, 0, 8, 0.01f, -3, "Error in writing SAC header for writing "},
        {"zero interval", path, 1, 0, 8, 0.0f, 1, "Error in writing SAC header for writing "},
        {"NaN interval", path, 1, 0, 8, std::nanf(""), 1, "Error in writing SAC header for writing "},
        {"no folder", dir.Path() + "none/cc.sacs", 1, 0, 8, 0.01f, 1, "Error in opening file for writing "},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Write_SacsBuffers(c.target, buffers, names, c.n, c.first, c.npts, c.dt, 2451545.0), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message + c.target + "\n");
        EXPECT_EQ(File_Bytes(path), before);
    }
    EXPECT_EQ(Files_In(dir.Path()), 1u);
}

}  // namespace
