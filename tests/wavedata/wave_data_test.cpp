#include "wave_data_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

TEST(WaveData, TraceAccessAndRemoval)
{
    ZQ_WaveData data;
    EXPECT_EQ(data.GetTrace(-1), nullptr);
    EXPECT_EQ(data.GetTrace(0), nullptr);
    EXPECT_EQ(data.RemoveTrace(0), 0);
    EXPECT_EQ(data.GetTraceData(3), nullptr);
    EXPECT_EQ(data.GetTraceSampleCount(3), 0);
    EXPECT_EQ(data.GetWaveHeader().TIMEUNITS.View(), "Time(sec)");

    for (int i = 0; i < 3; ++i) Add_Trace(data, Ramp_Values(5, static_cast<float>(10 * i)));
    EXPECT_EQ(data.GetTraceCount(), 3);
    EXPECT_EQ(data.GetWaveHeader().trace_count, 3);
    EXPECT_EQ(data.GetTrace(2)->GetTraceHeader().channel_number, 2);
    EXPECT_EQ(data.GetTrace(3), nullptr);

    EXPECT_EQ(data.RemoveTrace(3), 0);
    EXPECT_EQ(data.RemoveTrace(1), 2);
    EXPECT_EQ(data.GetWaveHeader().trace_count, 2);
    EXPECT_EQ(data.GetTraceData(1)[0], 20.0f);
    EXPECT_EQ(data.modification_count, 1);

    data.AddStation(std::make_unique<CStationObj>("XX", "A"));
    data.Clear(true);
    EXPECT_EQ(data.GetTraceCount(), 0);
    EXPECT_EQ(data.GetWaveHeader().trace_count, 0);
    EXPECT_EQ(data.GetStationList().size(), 1u);
    data.Clear(false);
    EXPECT_TRUE(data.GetStationList().empty());

    EXPECT_EQ(data.LoadFile("any.sac", 1), 0);  // the base class reads no format
    EXPECT_EQ(data.LoadTimeWindow("any.sac", 1, 0, 1), 0);
    EXPECT_EQ(data.GetFileTypeName(), "Waveform File");
}

TEST(WaveData, StatsOfAppendedTracesOnly)
{
    ZQ_WaveData data;
    Add_Trace(data, Ramp_Values(10));
    data.GetTrace(0)->GetTraceHeader().maximum = 123;  // stands for earlier stats
    Add_Trace(data, Ramp_Values(10));
    data.UpdateStats(false, 1);
    EXPECT_EQ(data.GetTrace(0)->GetMax(), 123);
    EXPECT_EQ(data.GetTrace(1)->GetMax(), 7);
    data.UpdateStats(false);
    EXPECT_EQ(data.GetTrace(0)->GetMax(), 7);
}

TEST(WaveData, ResampleInPlace)
{
    ZQ_WaveData data;
    ZQ_WaveTrace* t = Add_Trace(data, Ramp_Values(1000), "BHZ", nullptr, 0.02);
    Give_Sac(*t, 0, 19.98f);
    t->GetTraceHeader().PICKUP[PICK_P] = 300;
    t->GetTraceHeader().PICKUP[PICK_S] = 401;

    data.Resample(0.0199f);  // within 1 %: untouched
    EXPECT_EQ(t->GetSampleCount(), 1000);
    EXPECT_EQ(t->GetSampleInterval(), 0.02);

    data.Resample(0.01f);
    ASSERT_EQ(t->GetSampleCount(), 2000);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_P], 600);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_S], 802);
    EXPECT_FLOAT_EQ(static_cast<float>(t->GetSampleInterval()), 0.01f);
    EXPECT_EQ(t->GetSacHeader()->npts, 2000);
    EXPECT_EQ(t->GetSacHeader()->delta, 0.01f);
    EXPECT_FLOAT_EQ(t->GetData()[3], 1.5f);  // interpolated between the old samples 1 and 2
    EXPECT_EQ(t->GetData()[1999], 999.0f);

    data.Resample(0.04f);
    EXPECT_EQ(t->GetSampleCount(), 500);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_P], 150);
    EXPECT_EQ(t->GetData()[2], 4.0f);

    data.Resample(-1);
    EXPECT_EQ(t->GetSampleCount(), 500);
    ZQ_WaveData empty;
    empty.Resample(0.01f);  // display defaults of an empty set
    EXPECT_EQ(empty.GetCurrentStation(), nullptr);
}

// The unrecorded stretches of a trace the set resamples stay on the samples
// they mark: NaN marks the fill, and every output that takes any part of it
// lies in a stretch (both directions, a capacity that holds the grown trace
// or not).
TEST(WaveData, ResampleCarriesTheUnrecordedStretches)
{
    struct Case {
        const char* what;
        double from;
        float to;
        int reserve;
    };
    const Case cases[] = {
        {"halved rate", 0.01, 0.02f, 0}, {"doubled rate", 0.02, 0.01f, 0}, {"doubled rate, room kept", 0.02, 0.01f, 200},
        {"rate times 2/5", 0.01, 0.025f, 0}, {"rate times 5/2", 0.025, 0.01f, 0},
    };
    const std::vector<ZQ_WaveTrace::Sample_Span> fill{{0, 1}, {7, 8}, {30, 34}, {58, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQ_WaveData data;
        std::vector<float> x(60, 1.0f);
        for (const auto& [first, end] : fill) std::fill(x.begin() + first, x.begin() + end, NAN);
        ZQ_WaveTrace* t = Add_Trace(data, x, "BHZ", nullptr, c.from);
        if (c.reserve > 0) {
            ASSERT_TRUE(t->SetSize(c.reserve));
            ASSERT_TRUE(t->SetSampleCount(60));
        }
        t->SetUnrecorded(fill);
        data.Resample(c.to);
        ASSERT_NE(t->GetSampleCount(), 60);
        const auto& spans = t->Unrecorded();
        int touched = 0;
        for (int j = 0; j < t->GetSampleCount(); ++j) {
            const bool nan = std::isnan(t->GetData()[j]);
            const bool marked = std::any_of(spans.begin(), spans.end(),
                                            [j](const auto& s) { return s.first <= j && j < s.second; });
            touched += nan;
            EXPECT_TRUE(!nan || marked) << "output " << j << " takes fill but counts as recorded";
        }
        EXPECT_GT(touched, 0);
    }
}

// The set resamples open stretches as a trace resamples itself: the same
// samples, the same counts, up and down, with room for the grown trace or
// without.
TEST(WaveData, ResampleCarriesOpenStretchesAsATraceDoes)
{
    const std::vector<ZQ_WaveTrace::Open_Stretch> open{{{0, 2}, 2}, {{57, 60}, 3}};
    for (const double to : {0.004, 0.005, 0.02, 0.025}) {
        for (const int reserve : {0, 400}) {
            SCOPED_TRACE(std::to_string(to) + " s, room for " + std::to_string(reserve));
            ZQ_WaveData data;
            ZQ_WaveTrace* t = Add_Trace(data, std::vector<float>(60, 1.0f), "BHZ", nullptr, 0.01);
            ZQ_WaveTrace alone(60);
            alone.SetSampleInterval(0.01);
            if (reserve > 0) {
                ASSERT_TRUE(t->SetSize(reserve));
                ASSERT_TRUE(t->SetSampleCount(60));
            }
            for (ZQ_WaveTrace* trace : {t, &alone}) {
                trace->SetUnrecorded({{30, 34}});
                for (const auto& o : open) trace->Mark_Open(o.span, o.missing);
            }
            data.Resample(static_cast<float>(to));
            ASSERT_TRUE(alone.Resample(static_cast<float>(to)));
            ASSERT_EQ(t->GetSampleCount(), alone.GetSampleCount());
            EXPECT_EQ(t->Unrecorded(), alone.Unrecorded());
            EXPECT_EQ(t->Open(), alone.Open());
            ASSERT_EQ(t->Open().size(), 2u);
            EXPECT_EQ(t->Open()[1].span.second, t->GetSampleCount());
        }
    }
}

// Long traces brought to the finest rate of the set by whole rate ratios:
// native sample i lands on sample k*i with its value, and the interval is
// the true one, so the end of a day lies where it should to 1 us.
TEST(WaveData, ResampleToFinestKeepsLongTracesExact)
{
    struct Case {
        double native, finest;  // rates, Hz
        int n;                  // native samples
        int up, down;           // finest / native rate
    };
    const Case cases[] = {
        {40, 200, 3457440, 5, 1},       // a day and 36 s
        {20, 200, 1728720, 10, 1},      // the same day
        {20, 100, 20 * 3600 * 46, 5, 1},  // 46 hours
        {40, 100, 3457440, 5, 2},
        {200, 40, 17287200, 1, 5},     // the other way round: every 5th sample
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.native) + " -> " + std::to_string(c.finest) + " Hz");
        std::vector<float> values(static_cast<std::size_t>(c.n));
        for (int i = 0; i < c.n; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>((i * 7919LL) % 20011 - 10000);
        ZQ_WaveData data;
        ZQ_WaveTrace* t = Add_Trace(data, values, "BHZ", nullptr, 1.0 / c.native);
        Add_Trace(data, Ramp_Values(100), "BHN", nullptr, 1.0 / c.finest);
        if (c.finest > c.native)
            data.ResampleToFinest();
        else
            data.Resample(static_cast<float>(1.0 / c.finest));  // a float interval, as callers pass it
        const long long m = static_cast<long long>(c.n) * c.up / c.down;
        ASSERT_EQ(t->GetSampleCount(), m);
        EXPECT_NEAR(1.0 / t->GetSampleInterval(), c.finest, 1e-12 * c.finest);
        // The last sample's time from the new interval and from the native one.
        if (c.up % c.down == 0) {
            EXPECT_NEAR(static_cast<double>(m - c.up) * t->GetSampleInterval(), (c.n - 1) / c.native, 1e-6);
        }
        const float* x = t->GetData();
        for (int i = 0; i < c.n; ++i) {
            if ((static_cast<long long>(i) * c.up) % c.down != 0) continue;
            ASSERT_EQ(x[static_cast<long long>(i) * c.up / c.down], values[static_cast<std::size_t>(i)]) << i;
        }
    }
}

TEST(WaveData, ShiftSamples)
{
    struct Case {
        int n, shift;
        int npts;
        float first;      // first sample afterwards
        float first_old;  // value of old sample 0 afterwards, at its new place
        int pick;         // P pick 30 afterwards
    } cases[] = {
        {400, 10, 410, 9.5f, 0, 40},   // mean of the first 20 samples 0..19
        {400, -10, 390, 10, -1, 20},
        {400, -500, 0, 0, -1, 0},
        {5, 10, 15, 0, 0, 40},         // too short for npts/20: the first sample
        {0, 10, 10, 0, 0, 40},
    };
    for (const Case& c : cases) {
        ZQ_WaveData data;
        ZQ_WaveTrace* t = Add_Trace(data, Ramp_Values(c.n));
        Add_Trace(data, Ramp_Values(3));
        t->GetTraceHeader().PICKUP[PICK_P] = 30;
        Give_Sac(*t, 0, 10);
        data.ShiftSamples(c.shift, 0, 0);
        ASSERT_EQ(t->GetSampleCount(), c.npts) << c.n << " " << c.shift;
        EXPECT_EQ(t->GetSacHeader()->npts, c.npts);
        if (c.npts > 0) {
            EXPECT_FLOAT_EQ(t->GetData()[0], c.first) << c.n << " " << c.shift;
        }
        if (c.shift > 0 && c.n > 0) {
            EXPECT_EQ(t->GetData()[c.shift - 1], c.first);
            EXPECT_EQ(t->GetData()[c.shift], c.first_old);
        }
        EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_P], c.pick) << c.n << " " << c.shift;
        EXPECT_EQ(data.GetTrace(1)->GetSampleCount(), 3);  // outside first..last
    }
}

TEST(WaveData, CutWindowStaysInsideTheData)
{
    // 100 samples at 0.1 s from b = 0 (e = 9.9). 0.1f is a little above 0.1,
    // so 2 s / delta is a little below 20: still sample 20.
    struct Case {
        float t1, t2, e;
        int npts;
        float b, first;
    } cases[] = {
        {-1, 20, 9.9f, 100, 0, 0},    // t1 not above b, t2 not below e: nothing
        {2, 5, 9.9f, 30, 2, 20},
        {50, 60, 9.9f, 0, 50, 0},      // window after the data
        {-5, -1, 9.9f, 0, 0, 0},       // window before the data
        {0, 30, 500, 100, 0, 0},       // e beyond the data
    };
    for (const Case& c : cases) {
        ZQ_WaveData data;
        ZQ_WaveTrace* t = Add_Trace(data, Ramp_Values(100), "BHZ", nullptr, 0.1);
        Give_Sac(*t, 0, c.e);
        t->GetTraceHeader().PICKUP[PICK_P] = 40;
        Add_Trace(data, Ramp_Values(7));  // no SAC copy: left alone
        EXPECT_EQ(data.CutWindow(c.t1, c.t2), 2);
        ASSERT_EQ(t->GetSampleCount(), c.npts) << c.t1 << " " << c.t2;
        EXPECT_EQ(t->GetSacHeader()->npts, c.npts);
        EXPECT_EQ(t->GetSacHeader()->b, c.b);
        EXPECT_EQ(t->GetTraceHeader().DELAY, c.b);
        if (c.npts > 0) {
            EXPECT_EQ(t->GetData()[0], c.first);
        }
        EXPECT_EQ(data.GetTrace(1)->GetSampleCount(), 7);
    }
    ZQ_WaveData data;
    ZQ_WaveTrace* t = Add_Trace(data, Ramp_Values(100), "BHZ", nullptr, 0.1);
    Give_Sac(*t, 0, 9.9f);
    t->GetTraceHeader().PICKUP[PICK_P] = 40;
    data.CutWindow(2, 5);
    EXPECT_EQ(t->GetTraceHeader().PICKUP[PICK_P], 20);  // still on sample 40's value
    EXPECT_EQ(t->GetSacHeader()->e, 5.0f);
}

TEST(WaveData, AlignTraceGroup)
{
    // Z starts 1 s after E and N; N is the shortest after the cut.
    std::vector<std::unique_ptr<ZQ_WaveTrace>> group;
    auto make = [&](const char* ch, int n, double begin_s) {
        auto t = std::make_unique<ZQ_WaveTrace>(n);
        std::iota(t->GetData(), t->GetData() + n, 0.0f);
        t->GetTraceHeader().channel = ch;
        t->GetTraceHeader().SAMPLE_INTERVAL = 0.1;
        t->GetTraceHeader().TIME_BEGIN = 2450000.5 + begin_s / 86400.0;
        group.push_back(std::move(t));
    };
    make("BHZ", 100, 1.0);
    make("BHN", 80, 0.0);
    make("BHE", 200, 0.0);
    ZQ_WaveData::AlignTraceGroup(group);
    EXPECT_EQ(group[0]->GetChannelName(), "BHE");
    EXPECT_EQ(group[1]->GetChannelName(), "BHN");
    EXPECT_EQ(group[2]->GetChannelName(), "BHZ");
    for (const auto& t : group) {
        EXPECT_EQ(t->GetSampleCount(), 70) << t->GetChannelName();
        EXPECT_DOUBLE_EQ(t->GetTraceHeader().TIME_BEGIN, 2450000.5 + 1.0 / 86400.0);
    }
    EXPECT_EQ(group[0]->GetData()[0], 10.0f);  // 1 s dropped
    EXPECT_EQ(group[2]->GetData()[0], 0.0f);
}

TEST(WaveData, AppendData)
{
    ZQ_WaveData a, b, c;
    Add_Trace(a, {1, 2});
    Add_Trace(b, {3});
    Add_Trace(c, {4});
    Add_Trace(c, {5});
    EXPECT_EQ(a.AppendData(&c), 0);
    EXPECT_EQ(a.AppendData(nullptr), 0);
    EXPECT_EQ(a.GetTrace(0)->GetSampleCount(), 2);
    EXPECT_EQ(a.AppendData(&b), 1);
    EXPECT_EQ(Samples_Of(*a.GetTrace(0)), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(a.modification_count, 1);
}

// RMS of the second half, after the filter has settled.
double Tail_Rms(const ZQ_WaveTrace& t)
{
    double sum = 0;
    int n = t.GetSampleCount();
    for (int i = n / 2; i < n; ++i) sum += double(t.GetData()[i]) * t.GetData()[i];
    return std::sqrt(sum / (n - n / 2));
}

TEST(WaveData, BandPassFollowsEachTracesInterval)
{
    // 5 Hz lies inside 1..10 Hz, 0.2 Hz and 40 Hz outside. The second set of
    // traces has half the interval: a filter designed for the first would put
    // its band at 2..20 Hz there.
    ZQ_WaveData data;
    const double pi = 3.141592653589793;
    for (double dt : {0.01, 0.005}) {
        for (double f : {5.0, 0.2, 40.0}) {
            std::vector<float> v(static_cast<std::size_t>(60 / dt));
            for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(std::sin(2 * pi * f * static_cast<double>(i) * dt));
            Add_Trace(data, v, "BHZ", nullptr, dt);
        }
    }
    data.BandPass(1.0f, 10.0f);
    for (int i = 0; i < data.GetTraceCount(); i += 3) {
        const double in_band = Tail_Rms(*data.GetTrace(i));
        EXPECT_NEAR(in_band, std::sqrt(0.5), 0.03) << i;
        EXPECT_LT(Tail_Rms(*data.GetTrace(i + 1)), 0.01) << i;
        EXPECT_LT(Tail_Rms(*data.GetTrace(i + 2)), 0.03) << i;
    }
}

TEST(WaveData, DisplayDefaults)
{
    ZQ_WaveData data;
    CStationObj* s = data.AddStation(std::make_unique<CStationObj>("XX", "A"));
    for (int i = 0; i < 3; ++i) {
        ZQ_WaveTrace* t = Add_Trace(data, Ramp_Values(1000), "BHZ", i == 1 ? s : nullptr);
        t->GetTraceHeader().maximum = 1.5;
        t->GetTraceHeader().minimum = -0.5;
        t->GetTraceHeader().DELAY = 2;
    }
    data.SetDisplayDefaults();
    const ZQ_ViewLayout& l = data.layout;
    EXPECT_EQ(l.shown_count, 1000);
    EXPECT_EQ(l.x_scale, 15.0f);  // 16.384 to a multiple of 5 below
    EXPECT_EQ(l.trace_height, 3000);
    EXPECT_EQ(l.draw_height, 9000);
    EXPECT_EQ(l.amplitude_step, 1.0f);  // range 2: 5 * 1 exceeds it
    EXPECT_EQ(l.amplitude_scale, 1000.0f);
    EXPECT_EQ(l.earliest_delay, 0.0f);
    EXPECT_FLOAT_EQ(l.end_time, 12.0f);
    EXPECT_EQ(data.GetCurrentStation(), s);
    EXPECT_EQ(data.GetCurrentStationFirstTrace(), 1);
}

}  // namespace
