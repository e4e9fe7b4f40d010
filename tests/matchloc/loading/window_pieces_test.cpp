// Joining a channel's pieces of a window keeps what they leave unrecorded:
// their own fill, wherever it lies on the joined axis, and the stretches
// no piece covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "matchloc/loading/non_finite_samples.h"
#include "matchloc/loading/window_pieces.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/seed_series.h"
#include "wavedata/trace_time.h"
#include "wavedata/wave_data.h"

namespace {

using Spans = std::vector<ZQ_WaveTrace::Sample_Span>;
using Opens = std::vector<ZQ_WaveTrace::Open_Stretch>;

constexpr std::int64_t kStart_Us = 1546300800000000LL;  // 2019-01-01 00:00:00
constexpr double kDelta = 0.1;

// One piece of channel XX.LUB BHZ: `n` samples of `value` from sample `at`
// of the axis, `open` of its unrecorded stretches open.
void Add_Piece(ZQ_WaveData& data, int at, int n, const Spans& unrecorded, float value = 1.0f, const Opens& open = {})
{
    auto trace = std::make_unique<ZQ_WaveTrace>(n);
    trace->SetSampleInterval(kDelta);
    std::vector<float> x(static_cast<std::size_t>(n), value);
    std::copy(x.begin(), x.end(), trace->GetData());
    SacHeader& h = Ensure_Sac_Header(*trace);
    Put_Sac_Field(h.knetwk, "XX");
    Put_Sac_Field(h.kstnm, "LUB");
    Put_Sac_Field(h.kcmpnm, "BHZ");
    Set_Trace_Start_Us(trace.get(), kStart_Us + at * 100000LL);
    trace->SetUnrecorded(unrecorded);
    for (const auto& o : open) trace->Mark_Open(o.span, o.missing);
    data.AddTrace(std::move(trace));
}

// The sample k of the channel Add_File writes.
float Value(int k) { return static_cast<float>((k * 37) % 11) - 5.0f; }

// A file of channel XX.LUB BHZ as a window's loader takes it: the samples
// [from, to) of the channel at `rate` samples a second from kStart_Us,
// those of `left_out` left out of its records (gaps between them, as a SEED
// reader places records), and those of `bad` not numbers (filled and marked
// as the loader does), then brought to the window's rate of 10.
void Add_File(ZQ_WaveData& data, int from, int to, const std::vector<int>& left_out, const std::vector<int>& bad,
              int rate = 10)
{
    const std::int64_t us = 1000000 / rate;
    auto holds = [](const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); };
    std::vector<float> pool;
    Seed_Series series;
    for (int k = from; k < to;) {
        int end = k;
        while (end < to && !holds(left_out, end)) ++end;
        if (end > k) {
            float* dest = series.Add_Piece(&pool, kStart_Us + k * us, rate, end - k);
            for (int i = k; i < end; ++i) dest[i - k] = Value(i);
        }
        k = end + 1;
    }
    const int before = data.GetTraceCount();
    std::vector<Seed_Stretch> stretches;
    std::string why;
    ASSERT_TRUE(series.Place(pool, [&] { return data.AddTrace(std::make_unique<ZQ_WaveTrace>()); }, &stretches, &why))
        << why;
    for (const Seed_Stretch& s : stretches) {
        ZQ_WaveTrace& t = *s.trace;
        t.SetSampleInterval(1.0 / rate);
        SacHeader& h = Ensure_Sac_Header(t);
        Put_Sac_Field(h.knetwk, "XX");
        Put_Sac_Field(h.kstnm, "LUB");
        Put_Sac_Field(h.kcmpnm, "BHZ");
        Set_Trace_Start_Us(&t, s.start_us);
        const auto first = static_cast<int>((s.start_us - kStart_Us) / us);
        for (int k : bad)
            if (k >= first && k < first + t.GetSampleCount()) t.GetData()[k - first] = std::numeric_limits<float>::quiet_NaN();
    }
    Fill_Non_Finite(data, before);
    data.Resample(static_cast<float>(kDelta));
}

}  // namespace

TEST(WindowPieces, JoinedChannelKeepsItsPiecesFill)
{
    struct Piece {
        int at, n;
        Spans unrecorded;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;  // the longest is the window's own file
        Spans want;
    };
    const Case cases[] = {
        {"own file wholly fill after a recorded lead", {{0, 10, {}}, {10, 40, {{0, 40}}}}, {{10, 50}}},
        {"own file's last sample fill", {{0, 10, {}}, {10, 40, {{39, 40}}}}, {{49, 50}}},
        {"own file's first sample fill", {{0, 10, {}}, {10, 40, {{0, 1}}}}, {{10, 11}}},
        {"gap between, and fill at the end", {{0, 10, {}}, {15, 40, {{30, 40}}}}, {{10, 15}, {45, 55}}},
        {"lead wholly fill", {{0, 10, {{0, 10}}}, {10, 40, {}}}, {{0, 10}}},
        {"nothing unrecorded", {{0, 10, {}}, {10, 40, {}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveData data;
        for (const Piece& p : c.pieces) Add_Piece(data, p.at, p.n, p.unrecorded);
        ASSERT_TRUE(Join_Window_Pieces(data, -HUGE_VAL, HUGE_VAL));
        const ZQ_WaveTrace* joined = nullptr;
        for (int i = 0; i < data.GetTraceCount(); ++i)
            if (data.GetTrace(i)->GetSampleCount() > 40) joined = data.GetTrace(i);
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(joined->Unrecorded(), c.want);
    }
}

// A gap between two pieces of three samples or fewer, on its own, is
// bridged: it holds the straight line between their edges and is not marked.
// A longer one, or one with more missing samples near it (a piece's own
// fill), stays unrecorded and holds zeros.
TEST(WindowPieces, ShortGapBetweenPiecesHoldsTheLine)
{
    struct Case {
        const char* what;
        int gap;
        Spans own;                // the second piece's own fill
        std::vector<float> want;  // the gap's samples
        Spans unrecorded;
    };
    const Case cases[] = {
        {"one sample", 1, {}, {2.5f}, {}},
        {"three samples", 3, {}, {1.75f, 2.5f, 3.25f}, {}},
        {"four samples", 4, {}, {0.0f, 0.0f, 0.0f, 0.0f}, {{10, 14}}},
        {"one sample, three more missing near it", 1, {{5, 8}}, {0.0f}, {{10, 11}, {16, 19}}},
        {"one sample, three more missing farther", 1, {{10, 13}}, {2.5f}, {{21, 24}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveData data;
        Add_Piece(data, 0, 10, {}, 1.0f);
        Add_Piece(data, 10 + c.gap, 40, c.own, 4.0f);
        ASSERT_TRUE(Join_Window_Pieces(data, -HUGE_VAL, HUGE_VAL));
        ASSERT_EQ(data.GetTraceCount(), 1);
        const ZQ_WaveTrace& joined = *data.GetTrace(0);
        EXPECT_EQ(joined.Unrecorded(), c.unrecorded);
        const std::vector<float> got(joined.GetData() + 10, joined.GetData() + 10 + c.gap);
        EXPECT_EQ(got, c.want);
    }
}

// A stretch at a piece's end that the piece lacks (open) is judged on the
// joined samples as one inside a file: with what lies between the pieces
// and what the next one lacks at its start, one stretch, bridged when it
// holds three missing samples or fewer and recorded samples lie on both
// sides; else it stays unrecorded. Either way it holds the line between
// its edges, as a file's missing samples do, unless the gap between the
// pieces is too long to bridge alone: that keeps its zeros, the piece's
// samples theirs. A piece's open stretch counts as its file counted it,
// however many samples it spans here. The first sample of the axis and the
// last have nothing beyond them: the data's edge, where the pieces'
// samples stay.
TEST(WindowPieces, AStretchAtAPiecesEndIsJudgedOnTheJoinedSamples)
{
    struct Case {
        const char* what;
        Opens first_open;   // of the first piece, 10 samples of 1 from 0
        int gap;            // samples between the pieces
        Opens second_open;  // of the second, 40 samples of 4
        Spans second_own;   // its stretches besides the open ones
        Spans unrecorded;
        int from;                 // these samples from here
        std::vector<float> want;
    };
    const float third = 3.0f / 7.0f;
    const Case cases[] = {
        {"the first piece's last sample", {{{9, 10}, 1}}, 0, {}, {}, {}, 8, {1.0f, 2.5f, 4.0f}},
        {"the second piece's first sample", {}, 0, {{{0, 1}, 1}}, {}, {}, 9, {1.0f, 2.5f, 4.0f}},
        {"both", {{{9, 10}, 1}}, 0, {{{0, 1}, 1}}, {}, {}, 9, {2.0f, 3.0f}},
        {"both and one between", {{{9, 10}, 1}}, 1, {{{0, 1}, 1}}, {}, {}, 9, {1.75f, 2.5f, 3.25f}},
        {"two, one between and one", {{{8, 10}, 2}}, 1, {{{0, 1}, 1}}, {}, {{8, 12}}, 8, {1.6f, 2.2f, 2.8f, 3.4f}},
        {"the first piece's last sample and a gap of five", {{{9, 10}, 1}}, 5, {}, {}, {{9, 15}}, 9,
         {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"the last sample of the axis", {}, 0, {{{39, 40}, 1}}, {}, {{49, 50}}, 49, {4.0f}},
        {"the first sample of the axis", {{{0, 1}, 1}}, 0, {}, {}, {{0, 1}}, 0, {1.0f}},
        {"spread over three samples each by resampling", {{{7, 10}, 1}}, 0, {{{0, 3}, 1}}, {}, {}, 7,
         {1.0f + third, 1.0f + 2 * third, 1.0f + 3 * third, 1.0f + 4 * third, 1.0f + 5 * third, 1.0f + 6 * third}},
        {"two samples each in one sample by resampling", {{{9, 10}, 2}}, 0, {{{0, 1}, 2}}, {}, {{9, 11}}, 9,
         {2.0f, 3.0f}},
        {"beside a stretch the second piece lacks for good", {}, 0, {{{0, 1}, 1}}, {{1, 3}}, {{10, 13}}, 10,
         {4.0f, 4.0f, 4.0f}},
        {"near a stretch the second piece lacks for good", {{{9, 10}, 1}}, 0, {}, {{3, 6}}, {{9, 10}, {13, 16}}, 9,
         {2.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveData data;
        Add_Piece(data, 0, 10, {}, 1.0f, c.first_open);
        Add_Piece(data, 10 + c.gap, 40, c.second_own, 4.0f, c.second_open);
        ASSERT_TRUE(Join_Window_Pieces(data, -HUGE_VAL, HUGE_VAL));
        ASSERT_EQ(data.GetTraceCount(), 1);
        const ZQ_WaveTrace& joined = *data.GetTrace(0);
        EXPECT_EQ(joined.Unrecorded(), c.unrecorded);
        EXPECT_TRUE(joined.Open().empty()) << "judged once";
        const std::vector<float> got(joined.GetData() + c.from,
                                     joined.GetData() + c.from + static_cast<int>(c.want.size()));
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_FLOAT_EQ(got[k], c.want[k]) << "sample " << c.from + k;
    }
}

// Samples missing near the border of two files are judged on the joined
// samples exactly as the same samples missing inside one file: the oracle
// is one file of the channel's 60 samples, the files those before and from
// sample 30. Each stretch is bridged or not as there, whether its own
// judgement or another's near it reaches past the border: also a sample
// its file bridged on its own counts where a stretch across the border is
// judged. Samples not numbers and gaps between records (left out, as a
// SEED reader places records; a gap at the border lies between the files)
// alike; the samples that count as recorded are the same too, also those
// of files at 20 samples a second (samples 0 to 119, the border at 60)
// brought to 10, where a stretch bridged keeps the line its file drew.
// Files at another rate than the window's: the samples they lack near the
// border count as the files counted them, ten of their samples either side
// (twenty of the window's for files at half its rate), also those that no
// sample at a coarser rate takes; so a dense pattern across the border
// stays fill.
TEST(WindowPieces, StretchesNearTheBorderOfFilesAtAnotherRateCountInTheFilesSamples)
{
    struct Case {
        const char* what;
        std::vector<int> bad;  // samples not numbers, of the files
        int rate;
        std::vector<ZQ_WaveTrace::Sample_Span> fill;  // of the 60 joined samples
    };
    const Case cases[] = {
        {"at 5 a second, one of every four across the border", {6, 10, 14, 18, 22}, 5, {{19, 22}, {27, 30}, {35, 38}}},
        {"at 25 a second, the last two and the first two", {73, 74, 75, 76}, 25, {{29, 31}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveData two;
        Add_File(two, 0, 3 * c.rate, {}, c.bad, c.rate);
        Add_File(two, 3 * c.rate, 6 * c.rate, {}, c.bad, c.rate);
        ASSERT_TRUE(Join_Window_Pieces(two, -HUGE_VAL, HUGE_VAL));
        ASSERT_EQ(two.GetTraceCount(), 1);
        EXPECT_EQ(two.GetTrace(0)->Unrecorded(), c.fill);
    }
}

TEST(WindowPieces, StretchesNearTheBorderOfTwoFilesAreJudgedAsInsideOne)
{
    struct Case {
        const char* what;
        std::vector<int> bad;       // samples not numbers
        std::vector<int> left_out;  // samples left out of the records
        int rate = 10;              // of the files
    };
    const Case cases[] = {
        {"the first file's last sample", {29}, {}},
        {"the second file's first sample", {30}, {}},
        {"one of every four across the border", {21, 25, 29, 33, 37}, {}},
        {"the last sample and the first two, one four before", {25, 29, 30, 31}, {}},
        {"none at the ends, two near each", {24, 27, 32, 35}, {}},
        {"two far apart near the border", {24, 40}, {}},
        {"one its file bridged, counted across the border", {15, 22, 31, 32}, {}},
        {"dense inside the first file, far from the border", {5, 7, 9, 11}, {}},
        {"left out, one of every four across the border", {}, {21, 25, 29, 33, 37}},
        {"left out, one its file bridged, counted across", {}, {15, 22, 31, 32}},
        {"left out at the border", {}, {29, 30}},
        {"left out at the border and one each side", {}, {26, 29, 30, 33}},
        {"at 20 a second, one near the first file's end", {54}, {}, 20},
        {"at 20 a second, one left out near the first file's end", {}, {54}, 20},
        {"at 20 a second, one near the first file's end and its last", {57, 59}, {}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveData one, two;
        const int border = 3 * c.rate, end = 6 * c.rate;
        Add_File(one, 0, end, c.left_out, c.bad, c.rate);
        Add_File(two, 0, border, c.left_out, c.bad, c.rate);
        Add_File(two, border, end, c.left_out, c.bad, c.rate);
        ASSERT_TRUE(Join_Window_Pieces(one, -HUGE_VAL, HUGE_VAL));
        ASSERT_TRUE(Join_Window_Pieces(two, -HUGE_VAL, HUGE_VAL));
        ASSERT_EQ(one.GetTraceCount(), 1);
        ASSERT_EQ(two.GetTraceCount(), 1);
        const ZQ_WaveTrace &inside = *one.GetTrace(0), &joined = *two.GetTrace(0);
        ASSERT_EQ(joined.GetSampleCount(), 60);
        EXPECT_EQ(joined.Unrecorded(), inside.Unrecorded());
        for (int k = 0; k < 60; ++k) {
            const bool unrecorded = std::any_of(inside.Unrecorded().begin(), inside.Unrecorded().end(),
                                                [&](const auto& s) { return s.first <= k && k < s.second; });
            if (!unrecorded) {
                EXPECT_NEAR(joined.GetData()[k], inside.GetData()[k], 1e-5) << "sample " << k;
            }
        }
    }
}

// Where two pieces overlap, a sample the earlier one lacks (unrecorded for
// good, open at its end, or bridged, a line in place of a sample that was
// not a number) is taken from the later one where that recorded it; where
// both recorded it, the earlier one's stays, so neighbouring windows see
// the same samples. One that neither recorded is the earlier one's, judged
// on the joined samples. The first piece holds 1 over samples 0 to 59, the
// second 4 from sample 30 on: the samples 30 to 59 as they are joined (1,
// 4, or 2 for 2.5, a line between them).
TEST(WindowPieces, AnEarlierPieceGivesWayWhereItLacksASampleTheLaterRecorded)
{
    struct Case {
        const char* what;
        Spans first_own;
        Opens first_open;
        std::vector<int> first_bad;  // not numbers, filled and marked as a loader does
        Spans second_own;            // in its own samples
        const char* want;            // samples 30 to 59
        Spans unrecorded;
    };
    const Case cases[] = {
        {"both recorded", {}, {}, {}, {}, "111111111111111111111111111111", {}},
        {"the earlier's last four unrecorded", {{56, 60}}, {}, {}, {}, "111111111111111111111111114444", {}},
        {"the earlier's last sample open", {{59, 60}}, {{{59, 60}, 1}}, {}, {}, "111111111111111111111111111114",
         {}},
        {"a sample the earlier bridged", {}, {}, {45}, {}, "111111111111111411111111111111", {}},
        {"a sample the earlier lacks at its end, not a number", {}, {}, {59}, {}, "111111111111111111111111111114",
         {}},
        {"a sample both lack", {{56, 60}}, {}, {}, {{27, 28}}, "111111111111111111111111114144", {{57, 58}}},
        {"the earlier's last sample, which the later lacks too", {}, {}, {59}, {{29, 30}},
         "111111111111111111111111111112", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveData data;
        Add_Piece(data, 0, 60, c.first_own, 1.0f, c.first_open);
        for (int k : c.first_bad) data.GetTrace(0)->GetData()[k] = std::numeric_limits<float>::quiet_NaN();
        Fill_Non_Finite(data, 0);
        Add_Piece(data, 30, 60, c.second_own, 4.0f);
        ASSERT_TRUE(Join_Window_Pieces(data, -HUGE_VAL, HUGE_VAL));
        ASSERT_EQ(data.GetTraceCount(), 1);
        const ZQ_WaveTrace& joined = *data.GetTrace(0);
        EXPECT_EQ(joined.Unrecorded(), c.unrecorded);
        for (int k = 30; k < 60; ++k) {
            const char w = c.want[k - 30];
            EXPECT_FLOAT_EQ(joined.GetData()[k], w == '1' ? 1.0f : w == '4' ? 4.0f : 2.5f) << "sample " << k;
        }
    }
}

// A data set scanned whole whose traces all start at its start has nothing
// to join, yet its traces' stretches near their ends are judged as a
// window's are: with nothing past the ends, where a lone one near an end is
// bridged and one at an end is not.
TEST(WindowPieces, AWholeDataSetJudgesItsStretchesNearTheEndsWithNothingPast)
{
    struct Case {
        const char* what;
        std::vector<int> bad;  // samples not numbers, of 60
        Spans unrecorded;
    };
    const Case cases[] = {
        {"one near the end", {55}, {}},
        {"the last sample", {59}, {{59, 60}}},
        {"the first sample and one near it", {0, 4}, {{0, 1}}},
        {"near the end, one of every three", {50, 53, 56}, {}},
        {"near the end, one of every two", {52, 54, 56, 58}, {{52, 53}, {54, 55}, {56, 57}, {58, 59}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveData data;
        Set_Header_Start_Ms(&data.GetWaveHeader(), kStart_Us / 1000);
        Add_Piece(data, 0, 60, {});
        for (int k : c.bad) data.GetTrace(0)->GetData()[k] = std::numeric_limits<float>::quiet_NaN();
        Fill_Non_Finite(data, 0);
        std::string why;
        ASSERT_TRUE(Join_All_Pieces(data, &why)) << why;
        ASSERT_EQ(data.GetTraceCount(), 1);
        EXPECT_EQ(data.GetTrace(0)->Unrecorded(), c.unrecorded);
    }
}
