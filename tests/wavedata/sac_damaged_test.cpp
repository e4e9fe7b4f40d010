// Damaged and hostile SAC files: every reader refuses them with a message
// naming the file, without crashing or allocating by a header value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "tests/wavedata/sac_test_support.h"
#include "wavedata/sac_file.h"

namespace {

void Set_Word(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int k = 0; k < 4; ++k) bytes[offset + k] = static_cast<unsigned char>(value >> (8 * k));
}

void Set_Npts(std::vector<unsigned char>& b, std::int32_t n)
{
    Set_Word(b, offsetof(SacHeader, npts), static_cast<std::uint32_t>(n));
}

void Set_Delta(std::vector<unsigned char>& b, float d)
{
    std::uint32_t w;
    std::memcpy(&w, &d, 4);
    Set_Word(b, offsetof(SacHeader, delta), w);
}

struct Damage {
    const char* what;
    const char* file_name;
    std::function<void(std::vector<unsigned char>&)> change;
    const char* reason;  // a piece of the message
};

TEST(SacDamaged, EveryReaderRefusesWithTheFileName)
{
    const auto seism = File_Bytes(Sac_Data("seism.sac"));  // 1000 samples, little-endian
    const Damage cases[] = {
        {"empty file", "empty.sac", [](auto& b) { b.clear(); }, "too few"},
        {"truncated header", "short.sac", [](auto& b) { b.resize(300); }, "too few"},
        {"header only", "header.sac", [](auto& b) { b.resize(SAC_HEADER_BYTES); }, "npts 1000"},
        {"npts beyond the data", "cut.sac", [](auto& b) { b.resize(SAC_HEADER_BYTES + 4 * 999 + 3); },
         "only 999 samples"},
        {"negative npts", "neg.sac", [](auto& b) { Set_Npts(b, -5); }, "negative"},
        {"absurd npts", "huge.sac", [](auto& b) { Set_Npts(b, std::numeric_limits<std::int32_t>::max()); },
         "only 1000 samples"},
        {"zero delta", "delta0.sac", [](auto& b) { Set_Delta(b, 0.0f); }, "delta"},
        {"negative delta", "deltaneg.sac", [](auto& b) { Set_Delta(b, -0.01f); }, "delta"},
        {"NaN delta", "deltanan.sac", [](auto& b) { Set_Delta(b, std::nanf("")); }, "delta"},
        {"infinite delta", "deltainf.sac",
         [](auto& b) { Set_Delta(b, std::numeric_limits<float>::infinity()); }, "delta"},
        // Little-endian bytes read as big-endian, with no nvhdr to tell: npts
        // 1000 turns into a negative count.
        {"wrong byte order", "wrong_BIGENDIAN.sac",
         [](auto& b) { Set_Word(b, offsetof(SacHeader, nvhdr), 0); }, "negative"},
    };
    Temp_Dir dir;
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = seism;
        c.change(bytes);
        std::string path = dir.Path() + c.file_name;
        Write_Bytes(path, bytes);

        std::string error;
        EXPECT_FALSE(Read_Sac(path, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;

        error.clear();
        SacRecord record;
        EXPECT_FALSE(Decode_Sac(bytes.data(), bytes.size(), path, &record, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;

        error.clear();
        auto in = platform::Open_Input(path);
        ASSERT_TRUE(in);
        Sac_Byte_Order order;
        EXPECT_FALSE(Read_Sac_Header(*in, &record.header, &order, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(SacDamaged, MissingFileAndFolderAreRefused)
{
    Temp_Dir dir;
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {{dir.Path() + "missing.sac", "No such file"}, {dir.Path(), "it is a folder"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Read_Sac(c.path, &error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Without an error text the message goes to standard error.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Read_Sac(dir.Path() + "missing.sac"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(dir.Path() + "missing.sac"), std::string::npos);
}

TEST(SacDamaged, SampleReadsStopAtTheEndOfTheFile)
{
    auto in = platform::Open_Input(Sac_Data("test.sac"));  // 100 samples
    ASSERT_TRUE(in);
    std::vector<float> out(10, -1.0f);
    EXPECT_EQ(Read_Sac_Samples(*in, Sac_Byte_Order::little, 95, 10, out.data()), 5u);
    EXPECT_EQ(Read_Sac_Samples(*in, Sac_Byte_Order::little, 100, 10, out.data()), 0u);
    EXPECT_EQ(Read_Sac_Samples(*in, Sac_Byte_Order::little, std::numeric_limits<std::uint64_t>::max(), 10,
                               out.data()),
              0u);
}

}  // namespace
