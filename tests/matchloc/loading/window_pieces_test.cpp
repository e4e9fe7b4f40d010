// Joining a channel's pieces of a window keeps what they leave unrecorded:
// their own fill, wherever it lies on the joined axis, and the stretches
// no piece covers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "matchloc/loading/window_pieces.h"
#include "wavedata/sac_trace_build.h"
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
