// Samples that are not finite numbers (NaN, infinity) in continuous or
// template files count as missing data: a few of them in one channel cost
// that channel those samples only, a run over the first hour of the bundled
// example still finds every event, and the log names the file and how many
// samples were set aside.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "matchloc/match_loc.h"
#include "matchloc/loading/non_finite_samples.h"
#include "tests/matchloc/example_run.h"
#include "tests/support/temp_dir.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_codec.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Puts `values` into the samples of a SAC file from sample `first` on.
void Spoil_Sac(const std::string& path, int first, const std::vector<float>& values)
{
    std::string error;
    std::optional<SacRecord> r = Read_Sac(path, &error);
    ASSERT_TRUE(r) << error;
    std::copy(values.begin(), values.end(), r->samples.begin() + first);
    ASSERT_EQ(Write_Sac(path, r->header, r->samples.data(), 1.0f), 0);
}

// The same for record `record` of a SACS file.
void Spoil_Sacs(const std::string& path, int record, int first, const std::vector<float>& values)
{
    const std::string text = example_run::Read_Text(path);
    std::vector<SacRecord> records;
    std::string error;
    ASSERT_EQ(Decode_Sacs(reinterpret_cast<const unsigned char*>(text.data()), text.size(), path, &records, &error),
              Sacs_Fault::none)
        << error;
    std::vector<float>& x = records[static_cast<std::size_t>(record)].samples;
    std::copy(values.begin(), values.end(), x.begin() + first);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(Encode_Sacs(records, &bytes));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(NonFiniteSamples, CostOnlyThemselvesInARun)
{
    struct Case {
        const char* what;
        const char* file;  // under the data folder
        bool templ;
        int first;
        std::vector<float> values;
        const char* line;  // the log line naming the file
    };
    const Case cases[] = {
        {"ten NaN in one of twelve channels", "continuous/2019010100.XX.KAN.BHZ.sac", false, 20000,
         std::vector<float>(10, kNaN), "2019010100.XX.KAN.BHZ.sac: 10 samples not finite, taken as missing\n"},
        {"three infinities", "continuous/2019010100.XX.LUB.BHN.sac", false, 14480, {kInf, -kInf, kInf},
         "2019010100.XX.LUB.BHN.sac: 3 samples not finite, taken as missing\n"},
        {"NaN in a template", "templates/20181201120000_M2.8.sacs", true, 90, std::vector<float>(4, kNaN),
         "20181201120000_M2.8.sacs: 4 samples not finite, taken as missing\n"},
    };
    // The first hour of the bundled example and the events planted in it.
    std::vector<example::Planted> events;
    for (const example::Planted& e : example::Options().events)
        if (e.origin < 3600) events.push_back(e);
    ASSERT_EQ(events.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_Dir run;
        std::filesystem::copy(example_run::Bundled(), run.Path(), std::filesystem::copy_options::recursive);
        const std::string out = run.Path() + "out/";
        std::filesystem::create_directory(out);
        if (c.templ)
            Spoil_Sacs(run.Path() + c.file, 2, c.first, c.values);
        else
            Spoil_Sac(run.Path() + c.file, c.first, c.values);
        CMatchLoc job;
        ASSERT_EQ(job.Run(example_run::Write_Inp(run.Path(), out, "len_fft= 14"), "2019010100", "2019010101"), 1);
        const std::vector<double> origins = example_run::Catalogue_Origins(out);
        EXPECT_EQ(example_run::Events_Found(events, origins), 3) << example_run::Read_Text(out + "ML_detect.eqt");
        EXPECT_EQ(origins.size(), 3u);
        const std::string log = example_run::Read_Text(out + "ML_2019010100_2019010101.log");
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
}

TEST(NonFiniteSamples, FilledByStraightLinesInTheTracesFromFirstOn)
{
    struct Case {
        std::vector<float> in, want;
    };
    const Case cases[] = {
        {{1, kInf, 3, -kInf, kNaN, 9, 4}, {1, 2, 3, 5, 7, 9, 4}},  // lines between neighbours
        {{kNaN, kNaN, 5, 6}, {5, 5, 5, 6}},                        // nearest at the start
        {{1000, 1002, kNaN}, {1000, 1002, 1002}},                  // and at the end: no step
        {{kNaN, kInf}, {0, 0}},                                    // nothing finite
        {{1, 2, 3}, {1, 2, 3}},
    };
    ZQ_WaveData data;
    auto untouched = std::make_unique<ZQ_WaveTrace>(2);
    untouched->GetData()[0] = kNaN;
    data.AddTrace(std::move(untouched));
    for (const Case& c : cases) {
        auto t = std::make_unique<ZQ_WaveTrace>(static_cast<int>(c.in.size()));
        std::copy(c.in.begin(), c.in.end(), t->GetData());
        data.AddTrace(std::move(t));
    }
    EXPECT_EQ(Fill_Non_Finite(data, 1), 3 + 2 + 1 + 2);
    EXPECT_TRUE(std::isnan(data.GetTrace(0)->GetData()[0])) << "traces before `first` stay";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ZQ_WaveTrace& t = *data.GetTrace(static_cast<int>(i) + 1);
        for (std::size_t k = 0; k < cases[i].want.size(); ++k)
            EXPECT_FLOAT_EQ(t.GetData()[k], cases[i].want[k]) << "case " << i << " sample " << k;
        EXPECT_TRUE(std::isfinite(t.GetMax())) << "statistics follow the filled samples";
    }
    EXPECT_EQ(Fill_Non_Finite(data, 0), 1);
    EXPECT_EQ(Fill_Non_Finite(data, 0), 0);
}

// A short run on its own between finite samples is bridged: its line counts
// as recorded, no stretch marked unrecorded (marked bridged). Runs at a
// trace's ends, longer ones, dense ones, or ones beside the trace's own
// unrecorded stretches are marked; the trace's own stretches stay. A run
// whose judgement depends on samples past an end (within ten samples of
// it), or on an open stretch of the trace's own, is open, counted in its
// samples, also one too dense to bridge whatever lies past the end (a file
// that overlaps may hold its samples); one beside a stretch of the trace's
// own that is not open is not.
TEST(NonFiniteSamples, ALoneShortRunIsBridged)
{
    using Spans = std::vector<ZQ_WaveTrace::Sample_Span>;
    using Opens = std::vector<ZQ_WaveTrace::Open_Stretch>;
    struct Case {
        const char* what;
        std::vector<int> bad;  // samples not finite, of 60
        Spans own;             // the trace's own unrecorded stretches
        Spans want;
        Opens open = {};      // the open ones among them
        Opens own_open = {};  // the trace's own open stretches
    };
    const Case cases[] = {
        {"one sample", {30}, {}, {}},
        {"three samples", {30, 31, 32}, {}, {}},
        {"four samples", {30, 31, 32, 33}, {}, {{30, 34}}},
        {"the first sample", {0}, {}, {{0, 1}}, {{{0, 1}, 1}}},
        {"the last sample", {59}, {}, {{59, 60}}, {{{59, 60}, 1}}},
        {"the last sample and one near it", {55, 59}, {}, {{55, 56}, {59, 60}}, {{{55, 56}, 1}, {{59, 60}, 1}}},
        {"near the end, too dense whatever follows", {50, 52, 54, 56}, {}, {{50, 51}, {52, 53}, {54, 55}, {56, 57}},
         {{{50, 51}, 1}, {{52, 53}, 1}, {{54, 55}, 1}, {{56, 57}, 1}}},
        {"the first sample beside a stretch of the trace's own", {0}, {{1, 3}}, {{0, 3}}},
        {"a sample after an open stretch of the trace's own", {2}, {}, {{0, 3}}, {{{0, 3}, 3}}, {{{0, 2}, 2}}},
        {"a sample near an open stretch of the trace's own", {4}, {}, {{0, 2}, {4, 5}}, {{{0, 2}, 2}, {{4, 5}, 1}},
         {{{0, 2}, 2}}},
        {"one of every two", {20, 22, 24, 26}, {}, {{20, 21}, {22, 23}, {24, 25}, {26, 27}}},
        {"two samples 20 apart", {20, 40}, {}, {}},
        {"one sample beside a stretch of the trace's own", {30}, {{24, 27}}, {{24, 27}, {30, 31}}},
        {"one sample far from a stretch of the trace's own", {45}, {{24, 27}}, {{24, 27}}},
        {"the trace's own short stretch stays", {50}, {{24, 25}}, {{24, 25}, {50, 51}}, {{{50, 51}, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveData data;
        auto t = std::make_unique<ZQ_WaveTrace>(60);
        for (int k = 0; k < 60; ++k) t->GetData()[k] = static_cast<float>(k);
        for (int k : c.bad) t->GetData()[k] = kNaN;
        t->SetUnrecorded(c.own);
        for (const auto& o : c.own_open) t->Mark_Open(o.span, o.missing);
        ZQ_WaveTrace& trace = *data.AddTrace(std::move(t));
        EXPECT_EQ(Fill_Non_Finite(data, 0), static_cast<long long>(c.bad.size()));
        EXPECT_EQ(trace.Unrecorded(), c.want);
        EXPECT_EQ(trace.Open(), c.open);
        for (int k = 1; k < 59; ++k) EXPECT_FLOAT_EQ(trace.GetData()[k], static_cast<float>(k)) << k;
        // Each replaced sample is unrecorded or bridged.
        for (int k : c.bad) {
            auto holds = [k](const Spans& spans) {
                return std::any_of(spans.begin(), spans.end(), [k](const auto& s) { return s.first <= k && k < s.second; });
            };
            Spans bridged;
            for (const auto& b : trace.Bridged()) bridged.push_back(b.span);
            EXPECT_NE(holds(trace.Unrecorded()), holds(bridged)) << k;
        }
    }
}
