#include "wavedata/seg2_writer.h"
#include "wavedata/text_writer.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/text_file.h"

namespace {

// A reader written from the SEG-2 revision 1 layout: little-endian blocks,
// strings as uint16 length (counting itself and the terminator), text,
// terminator, the list ended by a zero length.
struct Seg2_Trace {
    int descriptor_size = 0;
    std::uint32_t data_bytes = 0;
    std::uint32_t samples = 0;
    int format = 0;
    std::map<std::string, std::string> strings;
    std::vector<double> values;
};
struct Seg2_File {
    int id = 0, revision = 0, pointer_bytes = 0, traces = 0;
    std::map<std::string, std::string> strings;
    std::vector<Seg2_Trace> trace;
};

std::uint32_t U16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint8_t>(b.at(at)) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b.at(at + 1))) << 8;
}
std::uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

std::size_t Read_Strings(const std::string& b, std::size_t at, std::map<std::string, std::string>* out)
{
    for (;;) {
        const std::uint32_t len = U16(b, at);
        if (len == 0) return at + 2;
        EXPECT_GE(len, 3u);
        EXPECT_EQ(b.at(at + len - 1), '\0');  // the length counts the terminator
        const std::string text = b.substr(at + 2, len - 3);
        EXPECT_EQ(text.find('\0'), std::string::npos);
        const std::size_t sp = text.find(' ');
        (*out)[text.substr(0, sp)] = sp == std::string::npos ? "" : text.substr(sp + 1);
        at += len;
    }
}

Seg2_File Parse(const std::string& b)
{
    Seg2_File f;
    f.id = static_cast<int>(U16(b, 0));
    f.revision = static_cast<int>(U16(b, 2));
    f.pointer_bytes = static_cast<int>(U16(b, 4));
    f.traces = static_cast<int>(U16(b, 6));
    EXPECT_EQ(b.at(8), 1);
    EXPECT_EQ(b.at(9), 0);
    EXPECT_EQ(b.at(11), 1);
    EXPECT_EQ(b.at(12), '\n');
    Read_Strings(b, 32 + static_cast<std::size_t>(f.pointer_bytes), &f.strings);
    for (int i = 0; i < f.traces; ++i) {
        const std::size_t at = U32(b, 32 + 4 * static_cast<std::size_t>(i));
        Seg2_Trace t;
        EXPECT_EQ(U16(b, at), 0x4422u);
        t.descriptor_size = static_cast<int>(U16(b, at + 2));
        t.data_bytes = U32(b, at + 4);
        t.samples = U32(b, at + 8);
        t.format = static_cast<std::uint8_t>(b.at(at + 12));
        // The samples follow the descriptor block, whose size the block
        // gives; past the string list it holds only padding zeros.
        const std::size_t strings_end = Read_Strings(b, at + 32, &t.strings);
        const std::size_t data = at + static_cast<std::size_t>(t.descriptor_size);
        EXPECT_LE(strings_end, data);
        for (std::size_t k = strings_end; k < data; ++k) EXPECT_EQ(b.at(k), '\0');
        for (std::uint32_t j = 0; j < t.samples; ++j) {
            if (t.format == 1) t.values.push_back(static_cast<std::int16_t>(U16(b, data + 2 * j)));
            else if (t.format == 2) t.values.push_back(static_cast<std::int32_t>(U32(b, data + 4 * j)));
            else {
                const std::uint32_t bits = U32(b, data + 4 * j);
                float v;
                std::memcpy(&v, &bits, 4);
                t.values.push_back(v);
            }
        }
        f.trace.push_back(t);
    }
    return f;
}

// A data set of traces with the given sample counts; sample j of trace i is
// i * 1000 + j * 0.5.
void Fill(ZQ_WaveData& data, const std::vector<int>& counts)
{
    data.GetWaveHeader().ACQUISITION_DATE = "2013/04/20";
    data.GetWaveHeader().ACQUISITION_TIME = "08:02:47";
    data.GetWaveHeader().TIME_SEC_USEC.sec = 70000;
    data.GetWaveHeader().TIME_SEC_USEC.usec = 123456;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        auto t = std::make_unique<ZQ_WaveTrace>();
        EXPECT_TRUE(t->SetSize(counts[i]));
        for (int j = 0; j < counts[i]; ++j) t->GetData()[j] = static_cast<float>(i) * 1000.0f + static_cast<float>(j) * 0.5f;
        t->GetTraceHeader().LINE_ID = "ST" + std::to_string(i) + ":BHZ";
        data.AddTrace(std::move(t));
    }
}

}  // namespace

TEST(Seg2Writer, StructureFollowsTheStandard)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    Fill(data, {1000, 1000, 1000});
    const std::string path = dir.Path() + "/a.sg2";
    ASSERT_EQ(Write_Seg2(path, &data.GetWaveHeader(), data.GetTraceList(), 0, 0, 4), 1);
    const Seg2_File f = Parse(Read_All(path));
    EXPECT_EQ(f.id, 0x3A55);
    EXPECT_EQ(f.revision, 1);
    EXPECT_EQ(f.pointer_bytes, 12);
    EXPECT_EQ(f.traces, 3);
    EXPECT_EQ(f.strings.at("ACQUISITION_DATE"), "2013/04/20");
    EXPECT_EQ(f.strings.at("TIME_SEC_USEC"), "70000 123456");
    EXPECT_EQ(f.strings.count("ROTATION"), 1u);
    EXPECT_EQ(f.strings.count("INSTRUMENT"), 0u);
    ASSERT_EQ(f.trace.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const Seg2_Trace& t = f.trace[static_cast<std::size_t>(i)];
        EXPECT_EQ(t.data_bytes, 4000u);
        EXPECT_EQ(t.samples, 1000u);
        EXPECT_EQ(t.format, 4);
        EXPECT_EQ(t.strings.at("CHANNEL_NUMBER"), std::to_string(i));
        EXPECT_EQ(t.strings.at("LINE_ID"), "ST" + std::to_string(i) + ":BHZ");
        EXPECT_EQ(t.strings.size(), 16u);  // NOTE appears once, as the map's key
        EXPECT_EQ(t.values[999], i * 1000 + 499.5);
    }
    EXPECT_EQ(data.GetTrace(0)->GetTraceHeader().sample_format, 4);
}

TEST(Seg2Writer, DescriptorBlocksAreWholeWords)
{
    // Texts of every length modulo 4 give string lists of every length.
    for (const char* file : {"a.seg", "a.sg2"}) {
        SCOPED_TRACE(file);
        Temp_Dir dir;
        ZQ_WaveData data;
        Fill(data, {7, 8, 9, 10});
        for (int i = 0; i < 4; ++i) data.GetTrace(i)->GetTraceHeader().LINE_ID = std::string(static_cast<std::size_t>(i + 5), 'L');
        const std::string path = dir.Path() + "/" + file;
        ASSERT_EQ(Write_Seg2(path, &data.GetWaveHeader(), data.GetTraceList(), 0, 0, 1), 1);
        const std::string b = Read_All(path);
        const Seg2_File f = Parse(b);
        ASSERT_EQ(f.trace.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const std::size_t at = U32(b, 32 + 4 * static_cast<std::size_t>(i));
            EXPECT_EQ(U16(b, at + 2) % 4, 0u) << "trace " << i << ": " << U16(b, at + 2);
            const Seg2_Trace& t = f.trace[static_cast<std::size_t>(i)];
            EXPECT_EQ(t.strings.at("LINE_ID"), std::string(static_cast<std::size_t>(i + 5), 'L'));
            ASSERT_EQ(t.values.size(), static_cast<std::size_t>(7 + i));
            for (int j = 0; j < 7 + i; ++j)  // int16, truncated
                EXPECT_EQ(t.values[static_cast<std::size_t>(j)], static_cast<double>(i * 1000 + j / 2)) << j;
        }
    }
}

TEST(Seg2Writer, IntegerFormatsTruncateAndBasicKeywords)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    Fill(data, {5});
    float* x = data.GetTrace(0)->GetData();
    x[0] = -1.7f;
    x[1] = 2.9f;
    x[2] = 1e9f;  // beyond int16: saturates
    x[3] = -1e12f;
    const std::string path = dir.Path() + "/a.seg";
    ASSERT_EQ(Write_Seg2(path, &data.GetWaveHeader(), data.GetTraceList(), 0, 0, 1), 1);
    Seg2_File f = Parse(Read_All(path));
    EXPECT_EQ(f.strings.size(), 5u);
    ASSERT_EQ(f.trace.size(), 1u);
    EXPECT_EQ(f.trace[0].strings.size(), 9u);
    EXPECT_EQ(f.trace[0].data_bytes, 10u);
    EXPECT_EQ(f.trace[0].values, (std::vector<double>{-1, 2, 32767, -32768, 2}));

    ASSERT_EQ(Write_Seg2(path, &data.GetWaveHeader(), data.GetTraceList(), 0, 0, 2), 1);
    f = Parse(Read_All(path));
    EXPECT_EQ(f.trace[0].values, (std::vector<double>{-1, 2, 1000000000, -2147483648.0, 2}));
}

TEST(Seg2Writer, PicksAreRelativeToFirst)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    Fill(data, {300});
    data.GetTrace(0)->GetTraceHeader().PICKUP[PICK_P] = 150;
    data.GetTrace(0)->GetTraceHeader().PICKUP[PICK_S] = 0;
    const std::string path = dir.Path() + "/a.sg2";
    ASSERT_EQ(Write_Seg2(path, &data.GetWaveHeader(), data.GetTraceList(), 100, 50, 4), 1);
    const Seg2_File f = Parse(Read_All(path));
    EXPECT_EQ(f.trace[0].strings.at("PICKUP"), "50 0");
    EXPECT_EQ(f.trace[0].samples, 50u);
    EXPECT_EQ(f.trace[0].values[0], 50.0);

    const std::string txt = dir.Path() + "/a.txt";
    ASSERT_EQ(Write_WaveText(txt, &data.GetWaveHeader(), data.GetTraceList(), 100, 50), 1);
    const auto lines = Lines(Read_All(txt));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PICKUP 150"), lines.end());
}

TEST(Seg2Writer, UnwritablePathKeepsNothing)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    Fill(data, {10});
    EXPECT_EQ(Write_Seg2(dir.Path() + "/no/such/a.sg2", &data.GetWaveHeader(), data.GetTraceList(), 0, 0, 4), 0);
    EXPECT_EQ(Write_WaveText(dir.Path() + "/no/a.txt", &data.GetWaveHeader(), data.GetTraceList(), 0, 0), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
}

TEST(TextWriter, KeywordTextLinesAndRoundTrip)
{
    struct { int n; std::vector<std::size_t> widths; } cases[] = {{18, {9, 9}}, {10, {9, 1}}, {9, {9}}};
    for (const auto& c : cases) {
        Temp_Dir dir;
        ZQ_WaveData data;
        Fill(data, {c.n});
        const std::string path = dir.Path() + "/a.txt";
        ASSERT_EQ(Write_WaveText(path, &data.GetWaveHeader(), data.GetTraceList(), 0, 0), 1);
        const auto lines = Lines(Read_All(path));
        const auto at = std::find(lines.begin(), lines.end(), "SAMPLES " + std::to_string(c.n));
        ASSERT_NE(at, lines.end());
        ASSERT_EQ(static_cast<std::size_t>(lines.end() - at - 1), c.widths.size()) << c.n;
        std::vector<float> back;
        for (std::size_t l = 0; l < c.widths.size(); ++l) {
            std::istringstream in(*(at + 1 + static_cast<std::ptrdiff_t>(l)));
            std::size_t k = 0;
            for (float v; in >> v; ++k) back.push_back(v);
            EXPECT_EQ(k, c.widths[l]);
        }
        EXPECT_EQ(back, std::vector<float>(data.GetTrace(0)->GetData(), data.GetTrace(0)->GetData() + c.n));
    }
}

TEST(TextWriter, KeywordDescalingFactorKeepsItsValue)
{
    for (double factor : {1e-9, 1.234567e-6, 0.5, 3.0e7}) {
        Temp_Dir dir;
        ZQ_WaveData data;
        Fill(data, {3});
        data.GetTrace(0)->GetTraceHeader().DESCALING_FACTOR = factor;
        const std::string path = dir.Path() + "/a.txt";
        ASSERT_EQ(Write_WaveText(path, &data.GetWaveHeader(), data.GetTraceList(), 0, 0), 1);
        const auto lines = Lines(Read_All(path));
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.rfind("DESCALING_FACTOR ", 0) == 0; });
        ASSERT_NE(at, lines.end());
        EXPECT_NEAR(std::stod(at->substr(17)), factor, 1e-6 * factor) << *at;
    }
}

TEST(TextWriter, TabTableHasARowForEverySampleAndNoneWithoutTraces)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "/a.txt";
    ZQ_WaveData none;
    none.GetWaveHeader().ACQUISITION_DATE = "2013/04/20";
    ASSERT_EQ(Write_WaveTextTab(path, &none.GetWaveHeader(), none.GetTraceList(), 0, 0), 1);
    auto lines = Lines(Read_All(path));
    EXPECT_EQ(lines.at(0), "TXT-TAB\t0\t0");
    EXPECT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines.back(), "SAMPLES");

    // Longer than a million samples: every one gets its row.
    ZQ_WaveData data;
    Fill(data, {1000005});
    ASSERT_EQ(Write_WaveTextTab(path, &data.GetWaveHeader(), data.GetTraceList(), 0, 0), 1);
    lines = Lines(Read_All(path));
    EXPECT_EQ(lines.at(0), "TXT-TAB\t1\t1000005");
    ASSERT_EQ(lines.size(), 21u + 1000005u);
    EXPECT_EQ(lines.back(), "1000004\t500002.000000");
}

TEST(TextWriter, TabTableTakesTheShortestTrace)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    Fill(data, {500, 400, 600});
    const std::string path = dir.Path() + "/a.txt";
    ASSERT_EQ(Write_WaveTextTab(path, &data.GetWaveHeader(), data.GetTraceList(), 0, 0), 1);
    const auto lines = Lines(Read_All(path));
    EXPECT_EQ(lines[0], "TXT-TAB\t3\t400");
    EXPECT_EQ(lines[8], "LAPSE\t70000.123456");
    EXPECT_EQ(lines[20], "SAMPLES\t400\t400\t400");
    ASSERT_EQ(lines.size(), 21u + 400u);
    EXPECT_EQ(lines[21 + 399], "  399\t199.500000\t1199.500000\t2199.500000");
}

TEST(SaveFile, ChoosesTheWriterByTheEnding)
{
    Temp_Dir dir;
    ZQ_WaveData data;
    Fill(data, {20, 20, 20});
    data.modification_count = 3;
    data.seg2_format = 2;
    EXPECT_EQ(data.SaveFile(dir.Path() + "/x.dat", 1, 0, 0), 1);
    EXPECT_EQ(data.modification_count, 0);
    const Seg2_File f = Parse(Read_All(dir.Path() + "/x.sg2"));
    EXPECT_EQ(f.trace.at(1).format, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/x.dat"));

    EXPECT_EQ(data.SaveFile(dir.Path() + "/k.TXT", 1, 0, 0), 1);
    EXPECT_EQ(Lines(Read_All(dir.Path() + "/k.TXT")).at(0), "ACQUISITION_DATE 2013/04/20");
    EXPECT_EQ(data.SaveFile(dir.Path() + "/t.txt", 0, 0, 0), 1);
    EXPECT_EQ(Lines(Read_All(dir.Path() + "/t.txt")).at(0), "TXT-TAB\t3\t20");
    EXPECT_EQ(data.SaveFile(dir.Path() + "/g.gse", 0, 0, 0), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/201304200802.GSE"));
    EXPECT_EQ(data.SaveFile(dir.Path() + "/s.Sac", 0, 0, 0), 1);  // files written / 3
    int sac_files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        sac_files += e.path().extension() == ".sac";
    EXPECT_EQ(sac_files, 3);
}
