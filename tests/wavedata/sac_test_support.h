// Shared pieces of the SAC tests: file bytes, and the comparison of a decoded
// file with the golden JSON that an independent reader wrote for it.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/flat_json.h"
#include "tests/support/reference_data.h"
#include "tests/support/temp_dir.h"
#include "wavedata/sac_codec.h"

inline std::string Sac_Data(const std::string& name)
{
    return Reference_File("sac/" + name);
}

inline const char* const kGoldenSacFiles[] = {"test.sac", "test_BIGENDIAN.sac", "seism.sac",
                                              "LMOW.BHE.SAC"};

inline std::vector<unsigned char> File_Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void Write_Bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// SHA-256 (by sha256sum) of the samples as little-endian float64, the form
// the golden files give.
inline std::string Sha256_F64le(const std::vector<float>& samples)
{
    Temp_Dir dir;
    std::vector<unsigned char> bytes;
    for (float s : samples) {
        auto w = std::bit_cast<std::uint64_t>(static_cast<double>(s));
        for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<unsigned char>(w >> (8 * k)));
    }
    Write_Bytes(dir.Path() + "samples", bytes);
    std::FILE* pipe = popen(("sha256sum '" + dir.Path() + "samples'").c_str(), "r");
    char hex[65] = {};
    if (!pipe || std::fread(hex, 1, 64, pipe) != 64) hex[0] = '\0';
    if (pipe) pclose(pipe);
    return hex;
}

// Expects `record` to hold every header word, text and sample of the golden
// JSON of `golden` (a file name in the shared sac folder). With
// `read_sac_changes` the expectation first gets Read_Sac's two changes: a
// blank fourth character of kcmpnm becomes a terminator, an undefined o 0.
inline void Expect_Golden_Sac(const SacRecord& record, const std::string& golden, bool read_sac_changes)
{
    SCOPED_TRACE(golden);
    Flat_Json json(Sac_Data(golden) + ".json");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record.header);

    // ObsPy lists the header words in file order: 70 floats, then 40 ints.
    auto words = json.Object("header_all");
    ASSERT_GE(words.size(), static_cast<std::size_t>(SAC_FLOAT_WORDS + SAC_INT_WORDS));
    for (int i = 0; i < SAC_FLOAT_WORDS; ++i) {
        auto expected = static_cast<float>(std::stod(words[i].second));
        if (read_sac_changes && words[i].first == "o" && expected < -12340.0f) expected = 0.0f;
        float got;
        std::memcpy(&got, bytes + 4 * i, 4);
        EXPECT_EQ(got, expected) << words[i].first;
    }
    for (int i = 0; i < SAC_INT_WORDS; ++i) {
        const auto& [name, value] = words[SAC_FLOAT_WORDS + i];
        std::int32_t got;
        std::memcpy(&got, bytes + 4 * (SAC_FLOAT_WORDS + i), 4);
        EXPECT_EQ(got, std::stol(value)) << name;
    }

    // The 23 text fields as stored, 8 bytes each but kevnm 16.
    auto texts = json.Object("header_strings_raw");
    ASSERT_EQ(texts.size(), 23u);
    std::size_t offset = 4 * (SAC_FLOAT_WORDS + SAC_INT_WORDS);
    for (auto [name, expected] : texts) {
        std::size_t length = name == "kevnm" ? 16 : 8;
        ASSERT_EQ(expected.size(), length) << name;
        if (read_sac_changes && name == "kcmpnm" && expected[3] == ' ') expected[3] = '\0';
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + offset, length), expected) << name;
        offset += length;
    }
    EXPECT_EQ(offset, static_cast<std::size_t>(SAC_HEADER_BYTES));

    ASSERT_EQ(record.samples.size(), static_cast<std::size_t>(json.Number("traces[0].npts")));
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(record.samples[k], static_cast<float>(json.Number("traces[0].first5[" + std::to_string(k) + "]")));
        EXPECT_EQ(record.samples[record.samples.size() - 5 + k],
                  static_cast<float>(json.Number("traces[0].last5[" + std::to_string(k) + "]")));
    }
    EXPECT_EQ(Sha256_F64le(record.samples), json.At("traces[0].sha256_f64le"));
}
