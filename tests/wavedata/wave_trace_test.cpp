#include "wavedata/wave_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

// A trace holding `values`, with a SAC copy whose npts/delta start out wrong
// on purpose so every test sees whether an operation wrote them.
std::unique_ptr<ZQ_WaveTrace> Make_Trace(const std::vector<float>& values, double interval = 0.01)
{
    auto t = std::make_unique<ZQ_WaveTrace>(static_cast<int>(values.size()));
    std::copy(values.begin(), values.end(), t->GetData());
    t->GetTraceHeader().SAMPLE_INTERVAL = interval;
    SacHeader sac{};
    sac.npts = -1;
    sac.delta = -1;
    sac.b = 7.5f;
    t->SetSacHeader(&sac);
    return t;
}

std::vector<float> Samples(const ZQ_WaveTrace& t)
{
    return std::vector<float>(t.GetData(), t.GetData() + t.GetSampleCount());
}

std::vector<float> Ramp(int n)
{
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), 0.0f);
    return v;
}

TEST(WaveTrace, ConstructionRoundsCapacityToBlocksOf256)
{
    struct Case {
        int n, npts, capacity;
    } cases[] = {{-3, 0, 0}, {0, 0, 0}, {1, 1, 256}, {256, 256, 256}, {257, 257, 512}};
    for (const Case& c : cases) {
        ZQ_WaveTrace t(c.n);
        EXPECT_EQ(t.GetSampleCount(), c.npts) << c.n;
        EXPECT_EQ(t.GetCapacity(), c.capacity) << c.n;
        EXPECT_EQ(t.GetData() == nullptr, c.capacity == 0) << c.n;
        for (int i = 0; i < c.capacity; ++i) ASSERT_EQ(t.GetData()[i], 0.0f);

        // A buffer for a reader to fill: the same sizes, and what lies beyond
        // the samples is zero all the same.
        ZQ_WaveTrace unfilled(c.n, ZQ_WaveTrace::Unfilled{});
        EXPECT_EQ(unfilled.GetSampleCount(), c.npts) << c.n;
        EXPECT_EQ(unfilled.GetCapacity(), c.capacity) << c.n;
        EXPECT_EQ(unfilled.GetData() == nullptr, c.capacity == 0) << c.n;
        for (int i = c.npts; i < c.capacity; ++i) ASSERT_EQ(unfilled.GetData()[i], 0.0f);
    }
    ZQ_WaveTrace t(10);
    EXPECT_EQ(t.GetSampleInterval(), 0.01);
    EXPECT_EQ(t.GetMax(), 1.0);
    EXPECT_EQ(t.GetMin(), -1.0);
    EXPECT_EQ(t.GetDescalingFactor(), 1.0);
    EXPECT_EQ(t.GetSacHeader(), nullptr);
    EXPECT_EQ(t.GetStation(), nullptr);
}

TEST(WaveTrace, RateAndDelaySamplesGuardTheInterval)
{
    struct Case {
        double interval, delay;
        int rate, delay_samples;
    } cases[] = {
        {0.01, 1.239, 100, 123}, {0.008, -0.05, 125, -6},  // toward zero, not floor
        {0.3, 0, 3, 0},          {0, 5, 0, 0},            {-0.01, 1, 0, 0},
    };
    for (const Case& c : cases) {
        ZQ_WaveTrace t(1);
        t.GetTraceHeader().SAMPLE_INTERVAL = c.interval;
        t.GetTraceHeader().DELAY = c.delay;
        EXPECT_EQ(t.GetSampleRate(), c.rate) << c.interval;
        EXPECT_EQ(t.GetDelaySamples(), c.delay_samples) << c.interval;
    }
}

TEST(WaveTrace, SizeChangesKeepTheSacCountInStep)
{
    auto t = Make_Trace({1, 2, 3, 9});
    ASSERT_TRUE(t->SetSampleCount(3));  // the 9 left behind must not come back
    ASSERT_TRUE(t->SetSize(5));
    EXPECT_EQ(Samples(*t), (std::vector<float>{1, 2, 3, 0, 0}));  // new tail zeroed
    EXPECT_EQ(t->GetCapacity(), 5);
    EXPECT_EQ(t->GetSacHeader()->npts, 5);
    EXPECT_EQ(t->GetSacHeader()->delta, -1.0f);  // the interval did not change

    EXPECT_FALSE(t->SetSize(-1));
    EXPECT_EQ(t->GetSampleCount(), 5);

    // Reserve on a large enough buffer changes nothing but the SAC count.
    t->GetSacHeader()->npts = 0;
    EXPECT_EQ(t->Reserve(4), 5);
    EXPECT_EQ(t->GetSampleCount(), 5);
    EXPECT_EQ(t->GetSacHeader()->npts, 5);
    // On a smaller one it sizes the trace.
    EXPECT_EQ(t->Reserve(9), 9);
    EXPECT_EQ(t->GetSampleCount(), 9);
    EXPECT_EQ(t->GetSacHeader()->npts, 9);

    // Without a buffer it only allocates.
    ZQ_WaveTrace empty(0);
    EXPECT_EQ(empty.Reserve(300), 300);
    EXPECT_EQ(empty.GetSampleCount(), 0);
    ASSERT_NE(empty.GetData(), nullptr);

    ASSERT_TRUE(t->SetSize(0));
    EXPECT_EQ(t->GetData(), nullptr);
    EXPECT_EQ(t->GetSacHeader()->npts, 0);
}

TEST(WaveTrace, AppendJoinsSamplesAndExtremes)
{
    auto a = Make_Trace({1, 2});
    auto b = Make_Trace({3, 4, 5});
    a->GetTraceHeader().minimum = -2;
    a->GetTraceHeader().maximum = 3;
    b->GetTraceHeader().minimum = -1;
    b->GetTraceHeader().maximum = 9;
    ASSERT_TRUE(a->Append(b.get()));
    EXPECT_EQ(Samples(*a), (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(a->GetMin(), -2);
    EXPECT_EQ(a->GetMax(), 9);
    EXPECT_EQ(a->GetSacHeader()->npts, 5);

    ASSERT_TRUE(b->Append(b.get()));  // a trace may be appended to itself
    EXPECT_EQ(Samples(*b), (std::vector<float>{3, 4, 5, 3, 4, 5}));
    EXPECT_FALSE(a->Append(nullptr));
}

TEST(WaveTrace, SamplesAddedOrDroppedAtTheFrontCarryThePicks)
{
    auto t = Make_Trace(Ramp(6));
    t->GetTraceHeader().PICKUP[PICK_P] = 4;
    t->GetTraceHeader().PICKUP[PICK_S] = 1;
    t->DropLeading(2);
    EXPECT_EQ(Samples(*t), (std::vector<float>{2, 3, 4, 5}));
    EXPECT_EQ(t->GetSacHeader()->npts, 4);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_P], 2);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_S], 0);  // fell off the front: no pick

    ASSERT_TRUE(t->Prepend(3, -1));
    EXPECT_EQ(Samples(*t), (std::vector<float>{-1, -1, -1, 2, 3, 4, 5}));
    EXPECT_EQ(t->GetSacHeader()->npts, 7);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_P], 5);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_S], 0);  // none stays none
    t->DropLeading(3);
    EXPECT_FALSE(t->SetSampleCount(t->GetCapacity() + 1));
    EXPECT_TRUE(t->SetSampleCount(3));
    EXPECT_EQ(t->GetSacHeader()->npts, 3);
    t->DropLeading(50);
    EXPECT_EQ(t->GetSampleCount(), 0);
    EXPECT_EQ(t->GetSacHeader()->npts, 0);
}

TEST(WaveTrace, UpdateStatsSkipsTwoSamplesAtEachEnd)
{
    struct Case {
        std::vector<float> samples;
        double scale;
        bool demean;
        double min, max, mean;
        std::vector<float> after;  // samples after the call (empty: unchanged)
    } cases[] = {
        // Sum of samples 2..5 divided by all 8 samples.
        {{100, -100, 1, 2, 3, 6, -50, 70}, 1, false, 1, 6, 1.5, {}},
        {{100, -100, 1, 2, 3, 6, -50, 70}, 2, false, 2, 12, 3, {}},
        {{0, 0, 4, 8, 0, 0}, 0.5, true, 2 - 1, 4 - 1, 0, {-2, -2, 2, 6, -2, -2}},
        // Nothing summed: the start values, scaled and put in order.
        {{5, 6, 7, 8}, 1, false, -1e10, 1e10, 0, {}},
        {{}, 3, true, -3e10, 3e10, 0, {}},
        // A flat trace gets a tiny non-zero range.
        {{2, 2, 2, 2, 2, 2}, 1, false, -1e-20, 1e-20, 4.0 / 6, {}},
    };
    for (const Case& c : cases) {
        auto t = Make_Trace(c.samples);
        t->GetTraceHeader().DESCALING_FACTOR = c.scale;
        t->UpdateStats(c.demean);
        const ZQ_TraceHeader& h = t->GetTraceHeader();
        EXPECT_DOUBLE_EQ(h.minimum, c.min) << c.samples.size();
        EXPECT_DOUBLE_EQ(h.maximum, c.max) << c.samples.size();
        EXPECT_DOUBLE_EQ(h.mean, c.mean) << c.samples.size();
        EXPECT_EQ(Samples(*t), c.after.empty() ? c.samples : c.after);
    }
}

TEST(WaveTrace, ResampleMovesPicksAndSacCopy)
{
    auto t = Make_Trace(Ramp(1000));
    t->GetTraceHeader().PICKUP[PICK_P] = 300;
    t->GetTraceHeader().PICKUP[PICK_S] = 501;
    ASSERT_TRUE(t->Resample(0.02f));
    EXPECT_EQ(t->GetSampleCount(), 500);
    EXPECT_EQ(t->GetCapacity(), 500);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_P], 150);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_S], 250);
    EXPECT_FLOAT_EQ(static_cast<float>(t->GetSampleInterval()), 0.02f);
    EXPECT_EQ(t->GetData()[7], 14.0f);
    EXPECT_EQ(t->GetSacHeader()->npts, 500);
    EXPECT_EQ(t->GetSacHeader()->delta, 0.02f);
    EXPECT_EQ(t->GetSacHeader()->b, 7.5f);

    ASSERT_TRUE(t->Resample(0.01f));  // and back up: interpolated
    EXPECT_EQ(t->GetSampleCount(), 1000);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_P], 300);
    EXPECT_EQ(t->GetData()[3], 3.0f);
    EXPECT_EQ(t->GetSacHeader()->npts, 1000);

    // 0.01 / 0.03 in float is a little above 1/3: 3000 samples still give 9000.
    auto u = Make_Trace(Ramp(3000), 0.03);
    u->GetTraceHeader().PICKUP[PICK_P] = 1000;
    ASSERT_TRUE(u->Resample(0.01f));
    EXPECT_EQ(u->GetSampleCount(), 9000);
    EXPECT_EQ(u->GetTraceHeader().PICKUP[PICK_P], 3000);
}

TEST(WaveTrace, ResampleThatChangesNothing)
{
    // Within 0.0001 s: not even the SAC copy is written.
    auto t = Make_Trace(Ramp(100));
    EXPECT_TRUE(t->Resample(0.01005f));
    EXPECT_EQ(t->GetSampleCount(), 100);
    EXPECT_EQ(t->GetSampleInterval(), 0.01);
    EXPECT_EQ(t->GetSacHeader()->npts, -1);

    // Intervals that cannot be right leave the trace alone.
    for (float bad : {0.0f, -0.02f, NAN}) {
        EXPECT_FALSE(t->Resample(bad)) << bad;
        EXPECT_EQ(Samples(*t), Ramp(100));
        EXPECT_EQ(t->GetSampleInterval(), 0.01);
    }
    t->GetTraceHeader().SAMPLE_INTERVAL = 0;
    EXPECT_FALSE(t->Resample(0.02f));

    // An empty trace takes the interval and stays empty.
    auto e = Make_Trace({});
    EXPECT_TRUE(e->Resample(0.05f));
    EXPECT_EQ(e->GetSampleCount(), 0);
    EXPECT_EQ(e->GetData(), nullptr);
    EXPECT_EQ(e->GetSacHeader()->delta, 0.05f);
    EXPECT_EQ(e->GetSacHeader()->npts, 0);
}

TEST(WaveTrace, DecimateKeepsTheMiddleOfEachGroup)
{
    auto t = Make_Trace(Ramp(10));
    t->GetTraceHeader().PICKUP[PICK_P] = 7;
    t->GetTraceHeader().PICKUP[PICK_S] = 9;
    ASSERT_TRUE(t->Decimate(3));
    EXPECT_EQ(Samples(*t), (std::vector<float>{1, 4, 7}));
    EXPECT_DOUBLE_EQ(t->GetSampleInterval(), 0.03);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_P], 2);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_S], 3);
    EXPECT_EQ(t->GetSacHeader()->npts, 3);
    EXPECT_FLOAT_EQ(t->GetSacHeader()->delta, 0.03f);

    EXPECT_FALSE(t->Decimate(0));
    EXPECT_EQ(Samples(*t), (std::vector<float>{1, 4, 7}));

    auto e = Make_Trace({});
    EXPECT_TRUE(e->Decimate(4));
    EXPECT_EQ(e->GetSampleCount(), 0);
    EXPECT_DOUBLE_EQ(e->GetSampleInterval(), 0.04);
}

TEST(WaveTrace, DecimateByNegativeFactorUpSamples)
{
    // A sine with whole periods in the window is band-limited and periodic,
    // so spectral up-sampling must reproduce the same sine on the finer grid.
    const int n = 64;
    const double pi = 3.141592653589793;
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(std::sin(2 * pi * 3 * i / n));
    auto t = Make_Trace(v);
    ASSERT_TRUE(t->SetSize(n));  // no spare room: the buffer must grow
    t->GetTraceHeader().PICKUP[PICK_P] = 10;
    ASSERT_TRUE(t->Decimate(-3));
    ASSERT_EQ(t->GetSampleCount(), 3 * n);
    for (int j = 0; j < 3 * n; ++j)
        ASSERT_NEAR(t->GetData()[j], std::sin(2 * pi * 3 * j / (3.0 * n)), 1e-5) << j;
    EXPECT_DOUBLE_EQ(t->GetSampleInterval(), 0.01 / 3);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_P], 30);
    EXPECT_EQ(t->GetSacHeader()->npts, 3 * n);
    EXPECT_FLOAT_EQ(t->GetSacHeader()->delta, 0.01f / 3);

    EXPECT_FALSE(t->Decimate(INT_MIN));
    EXPECT_FALSE(t->Decimate(-(1 << 26)));  // longer than the FFT takes
    EXPECT_EQ(t->GetSampleCount(), 3 * n);
    EXPECT_DOUBLE_EQ(t->GetSampleInterval(), 0.01 / 3);
}

TEST(WaveTrace, RemoveMeanClampsItsRange)
{
    std::vector<float> v = Ramp(100);  // mean of 0..99 is 49.5
    auto t = Make_Trace(v);
    t->RemoveMean(-5, 1000000);
    for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(t->GetData()[i], static_cast<float>(i) - 49.5f);
    EXPECT_DOUBLE_EQ(t->GetMin(), 2 - 49.5);  // the statistics were updated
    EXPECT_DOUBLE_EQ(t->GetMax(), 97 - 49.5);

    auto part = Make_Trace({1, 3, 10, 20});
    part->RemoveMean(0, 1);
    EXPECT_EQ(Samples(*part), (std::vector<float>{-1, 1, 8, 18}));

    auto e = Make_Trace({});
    e->RemoveMean(0, 10);
    EXPECT_FALSE(std::isnan(e->GetTraceHeader().mean));
}

}  // namespace

// The unrecorded stretches follow the samples they mark through every
// operation that drops, pads, cuts or rescales samples.
TEST(WaveTrace, UnrecordedStretchesFollowTheirSamples)
{
    using Spans = std::vector<ZQ_WaveTrace::Sample_Span>;
    struct Case {
        const char* what;
        std::function<void(ZQ_WaveTrace&)> op;
        Spans want;
    };
    ZQ_WaveTrace other(10);
    other.SetUnrecorded({{2, 4}});
    const Case cases[] = {
        {"set, unordered and overlapping", [](ZQ_WaveTrace&) {}, {{0, 3}, {10, 16}, {30, 40}}},
        {"first 5 dropped", [](ZQ_WaveTrace& t) { t.DropLeading(5); }, {{5, 11}, {25, 35}}},
        {"4 put in front", [](ZQ_WaveTrace& t) { t.Prepend(4, 1.0f); }, {{0, 7}, {14, 20}, {34, 44}}},
        {"cut to 32", [](ZQ_WaveTrace& t) { t.SetSampleCount(32); }, {{0, 3}, {10, 16}, {30, 32}}},
        {"cut to 20 by size", [](ZQ_WaveTrace& t) { t.SetSize(20); }, {{0, 3}, {10, 16}}},
        {"doubled rate", [](ZQ_WaveTrace& t) { t.Resample(0.005); }, {{0, 6}, {19, 32}, {59, 80}}},
        {"halved rate", [](ZQ_WaveTrace& t) { t.Resample(0.02); }, {{0, 2}, {5, 8}, {15, 20}}},
        {"decimated by 3", [](ZQ_WaveTrace& t) { t.Decimate(3); }, {{0, 1}, {3, 6}, {10, 13}}},
        {"another appended", [&](ZQ_WaveTrace& t) { t.Append(&other); }, {{0, 3}, {10, 16}, {30, 40}, {42, 44}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveTrace t(40);
        t.SetSampleInterval(0.01);
        t.SetUnrecorded({{30, 45}, {10, 14}, {0, 3}, {12, 16}, {-5, 0}});
        c.op(t);
        EXPECT_EQ(t.Unrecorded(), c.want);
    }
}

// Open stretches (samples a file lacks at its ends) follow their samples
// as the other unrecorded stretches do, keep the count of their file's
// samples however many they span, merge with one they meet, and stay
// within the unrecorded stretches; so do bridged ones, apart from them.
// Setting the stretches anew closes them and leaves none bridged.
TEST(WaveTrace, OpenStretchesFollowTheirSamples)
{
    using Opens = std::vector<ZQ_WaveTrace::Open_Stretch>;
    struct Case {
        const char* what;
        std::function<void(ZQ_WaveTrace&)> op;
        Opens want;
        Opens bridged;
    };
    ZQ_WaveTrace other(10);
    other.Mark_Open({0, 1}, 1);
    other.Mark_Bridged({5, 6}, 1);
    const Case cases[] = {
        {"marked", [](ZQ_WaveTrace&) {}, {{{0, 3}, 3}, {{38, 40}, 2}}, {{{20, 22}, 1}}},
        {"first 2 dropped", [](ZQ_WaveTrace& t) { t.DropLeading(2); }, {{{0, 1}, 3}, {{36, 38}, 2}}, {{{18, 20}, 1}}},
        {"4 put in front", [](ZQ_WaveTrace& t) { t.Prepend(4, 1.0f); }, {{{4, 7}, 3}, {{42, 44}, 2}}, {{{24, 26}, 1}}},
        {"cut to 39", [](ZQ_WaveTrace& t) { t.SetSampleCount(39); }, {{{0, 3}, 3}, {{38, 39}, 2}}, {{{20, 22}, 1}}},
        {"cut to 30 by size", [](ZQ_WaveTrace& t) { t.SetSize(30); }, {{{0, 3}, 3}}, {{{20, 22}, 1}}},
        {"cut to 21 by size", [](ZQ_WaveTrace& t) { t.SetSize(21); }, {{{0, 3}, 3}}, {{{20, 21}, 1}}},
        {"doubled rate", [](ZQ_WaveTrace& t) { t.Resample(0.005); }, {{{0, 6}, 3}, {{75, 80}, 2}}, {{{39, 44}, 1}}},
        {"halved rate", [](ZQ_WaveTrace& t) { t.Resample(0.02); }, {{{0, 2}, 3}, {{19, 20}, 2}}, {{{10, 11}, 1}}},
        {"another appended", [&](ZQ_WaveTrace& t) { t.Append(&other); }, {{{0, 3}, 3}, {{38, 41}, 3}},
         {{{20, 22}, 1}, {{45, 46}, 1}}},
        {"one met marked", [](ZQ_WaveTrace& t) { t.Mark_Open({3, 5}, 2); }, {{{0, 5}, 5}, {{38, 40}, 2}},
         {{{20, 22}, 1}}},
        {"a bridged one met marked", [](ZQ_WaveTrace& t) { t.Mark_Bridged({22, 23}, 1); },
         {{{0, 3}, 3}, {{38, 40}, 2}}, {{{20, 23}, 2}}},
        {"stretches set anew", [](ZQ_WaveTrace& t) { t.SetUnrecorded(t.Unrecorded()); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveTrace t(40);
        t.SetSampleInterval(0.01);
        t.SetUnrecorded({{10, 14}});
        t.Mark_Open({38, 40}, 2);
        t.Mark_Open({0, 3}, 3);
        t.Mark_Bridged({20, 22}, 1);
        c.op(t);
        EXPECT_EQ(t.Open(), c.want);
        EXPECT_EQ(t.Bridged(), c.bridged);
        for (const auto& o : t.Open())
            EXPECT_TRUE(std::any_of(t.Unrecorded().begin(), t.Unrecorded().end(), [&](const auto& s) {
                return s.first <= o.span.first && o.span.second <= s.second;
            })) << o.span.first << " " << o.span.second;
    }
    ZQ_WaveTrace t(40);
    t.SetUnrecorded({{0, 5}, {10, 14}});
    t.Mark_Open({0, 3}, 1);
    t.Mark_Open({12, 14}, 2);
    EXPECT_EQ(t.Unrecorded_For_Good(), (std::vector<ZQ_WaveTrace::Sample_Span>{{3, 5}, {10, 12}}));
}

// Every resampled output that takes any part of an unrecorded sample is
// itself unrecorded: NaN marks the fill, and interpolation carries it into
// each output it touches. At a coarser rate so is one that stands for an
// unrecorded sample its mapping leaves out (one from its own position to
// the next output's): a stretch is not lost for falling between the
// outputs. No other output is. Brought up by a whole ratio and back down a
// trace keeps its stretches as they were (a data set that took a channel
// to a finer rate and back at every load widened them by a sample each
// time).
TEST(WaveTrace, ResampledOutputsTouchingFillAreUnrecorded)
{
    struct Case {
        const char* what;
        std::function<bool(ZQ_WaveTrace&)> op;
        bool exact_or_wider = false;  // whole stretches of outputs, some taking none of the fill
    };
    const Case cases[] = {
        {"doubled rate", [](ZQ_WaveTrace& t) { return t.Resample(0.005); }},
        {"rate times 5/2", [](ZQ_WaveTrace& t) { return t.Resample(0.004); }},
        {"rate times 3", [](ZQ_WaveTrace& t) { return t.Resample(0.01 / 3); }},
        {"halved rate", [](ZQ_WaveTrace& t) { return t.Resample(0.02); }},
        {"rate times 2/3", [](ZQ_WaveTrace& t) { return t.Resample(0.015); }},
        {"rate times 2/5", [](ZQ_WaveTrace& t) { return t.Resample(0.025); }},
        {"decimated by 3", [](ZQ_WaveTrace& t) { return t.Decimate(3); }, true},
    };
    const std::vector<ZQ_WaveTrace::Sample_Span> fill{{0, 1}, {7, 8}, {10, 14}, {23, 24}, {39, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> x(40, 1.0f);
        for (const auto& [first, end] : fill) std::fill(x.begin() + first, x.begin() + end, NAN);
        auto t = Make_Trace(x);
        t->SetUnrecorded(fill);
        ASSERT_TRUE(c.op(*t));
        const auto& spans = t->Unrecorded();
        const double step = t->GetSampleInterval() / 0.01;  // native samples an output apart
        for (int j = 0; j < t->GetSampleCount(); ++j) {
            const bool marked = std::any_of(spans.begin(), spans.end(),
                                            [j](const auto& s) { return s.first <= j && j < s.second; });
            bool stands_for_fill = false;
            if (step > 1)
                for (auto k = static_cast<int>(std::floor(j * step + 1e-9)); k < std::floor((j + 1) * step + 1e-9); ++k)
                    stands_for_fill = stands_for_fill || (k < 40 && std::isnan(x[static_cast<std::size_t>(k)]));
            if (std::isnan(t->GetData()[j]) || stands_for_fill) {
                EXPECT_TRUE(marked) << "output " << j << " takes or stands for fill but counts as recorded";
            } else if (!c.exact_or_wider) {
                EXPECT_FALSE(marked) << "output " << j << " takes no fill but counts as unrecorded";
            }
        }
    }
    for (const double finer : {0.005, 0.01 / 3, 0.0025}) {
        SCOPED_TRACE("to " + std::to_string(finer) + " s and back");
        auto t = Make_Trace(std::vector<float>(40, 1.0f));
        t->SetUnrecorded(fill);
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(t->Resample(finer));
            ASSERT_TRUE(t->Resample(0.01));
        }
        EXPECT_EQ(t->Unrecorded(), fill);
    }
}
