#include "matchloc/scan/offset_grid.h"

#include "matchloc/match_loc_params.h"
#include "matchloc/detect/scan_settings_from.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace {

DetectedEvent Event(float time, float cc, int templ)
{
    DetectedEvent e;
    e.fTime = time;
    e.fCC = cc;
    e.nTemplate = templ;
    return e;
}

TEST(Offset_Grid, GridsInNodeOrder)
{
    const std::vector<Grid_Offset> coarse = Coarse_Grid(2.0f, 4.0f);
    ASSERT_EQ(coarse.size(), 125u);
    EXPECT_FLOAT_EQ(coarse[0].dX, -2.0f);
    EXPECT_FLOAT_EQ(coarse[0].dZ, -4.0f);
    EXPECT_FLOAT_EQ(coarse[1].dZ, -2.0f);   // z innermost
    EXPECT_FLOAT_EQ(coarse[5].dY, -1.0f);   // then y
    EXPECT_FLOAT_EQ(coarse[62].dX, 0.0f);   // centre
    EXPECT_FLOAT_EQ(coarse[62].dZ, 0.0f);
    EXPECT_EQ(Fine_Grid(2.0f, 2.0f, 20, 20).size(), 41u * 41u * 41u - 1u);
    EXPECT_EQ(Fine_Grid(2.0f, 2.0f, 1, 1).size(), 26u);
    EXPECT_TRUE(Fine_Grid(2.0f, 2.0f, 0, 1).empty());
}

// Station due east (azimuth 90): moving the event 1 km east brings it 1 km
// closer, so its phase comes earlier; 1 km deeper adds dtdz.
TEST(Offset_Grid, ShiftFollowsTheTravelTime)
{
    Template_Channel ch;
    ch.window_start = 4.0f;
    ch.dtdr = 0.15f;
    ch.dtdz = 0.05f;
    ch.azimuth = 90.0f;
    const double delta = 0.01;
    EXPECT_EQ(Travel_Shift(ch, {}, delta), 400);
    EXPECT_EQ(Travel_Shift(ch, {1.0f, 0.0f, 0.0f}, delta), 385);
    EXPECT_EQ(Travel_Shift(ch, {-1.0f, 0.0f, 0.0f}, delta), 415);
    EXPECT_EQ(Travel_Shift(ch, {0.0f, 1.0f, 0.0f}, delta), 400);  // north: no distance change
    EXPECT_EQ(Travel_Shift(ch, {0.0f, 0.0f, 2.0f}, delta), 410);
    ch.azimuth = 0.0f;  // station due north
    EXPECT_EQ(Travel_Shift(ch, {0.0f, 1.0f, 0.0f}, delta), 385);
}

// Shifts round half up, below zero too (a window starting before the
// origin): floor(t/delta + 0.5), not a truncation toward zero.
TEST(Offset_Grid, ShiftRoundsHalfUpOnBothSides)
{
    struct Case {
        float start;
        int shift;
    } cases[] = {{0.625f, 3}, {0.6f, 2}, {-0.1f, 0}, {-0.2f, -1}, {-0.625f, -2}, {-0.7f, -3}, {-0.125f, 0},
                 // Times of a damaged template header are held at 2^30 samples, not
                 // converted beyond an int.
                 {1e30f, 1 << 30}, {-1e30f, -(1 << 30)}, {std::numeric_limits<float>::infinity(), 1 << 30}};
    for (const Case& c : cases) {
        Template_Channel ch;
        ch.window_start = c.start;
        EXPECT_EQ(Travel_Shift(ch, {}, 0.25), c.shift) << c.start;
        int batch = 0;
        const Grid_Offset centre{};
        Travel_Shifts(ch, &centre, 1, 0.25, 0, &batch, 1);
        EXPECT_EQ(batch, c.shift) << c.start;
    }
}

TEST(Offset_Grid, RecordsWithinFiveSecondsAreOne)
{
    struct Case {
        float second_time;
        float second_cc;
        std::size_t records;
        float kept_time;
    } cases[] = {
        {4.9f, 0.7f, 1, 4.9f},   // higher: replaces
        {4.9f, 0.5f, 1, 0.0f},   // lower: first stays
        {5.0f, 0.7f, 2, 0.0f},   // 5 s apart: two records
    };
    for (const Case& c : cases) {
        std::vector<DetectedEvent> ev;
        bool changed = false;
        EXPECT_EQ(Record_Detection(ev, Event(0.0f, 0.6f, 0), &changed), 0);
        EXPECT_TRUE(changed);
        Record_Detection(ev, Event(c.second_time, c.second_cc, 0), &changed);
        EXPECT_EQ(ev.size(), c.records) << c.second_time;
        EXPECT_FLOAT_EQ(ev[0].fTime, c.kept_time) << c.second_time;
    }
}

// 0 s (0.5) and 6 s (0.6), then another template at 3 s with 0.7: the first
// record takes the 3 s detection; the merge then keeps only that one.
TEST(Offset_Grid, MergeKeepsTheStrongestOfNeighbours)
{
    std::vector<DetectedEvent> ev;
    Record_Detection(ev, Event(0.0f, 0.5f, 0), nullptr);
    Record_Detection(ev, Event(6.0f, 0.6f, 0), nullptr);
    EXPECT_EQ(Record_Detection(ev, Event(3.0f, 0.7f, 1), nullptr), 0);
    EXPECT_EQ(Merge_Across_Templates(ev), 1);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].nTemplate, -1);
    EXPECT_EQ(ev[1].nTemplate, 1);
    EXPECT_FLOAT_EQ(ev[1].fTime, 3.0f);
    EXPECT_FLOAT_EQ(ev[1].fCC, 0.7f);

    std::vector<DetectedEvent> apart{Event(0.0f, 0.5f, 0), Event(5.0f, 0.9f, 1)};
    EXPECT_EQ(Merge_Across_Templates(apart), 0);
}

// Records move as stronger detections replace them, so two can end up
// holding one event: the same time and CC. They are one detection, as any
// two within 5 s are; the origins beside them move with the one kept.
TEST(Offset_Grid, MergeKeepsOneOfTwoEqualRecords)
{
    std::vector<DetectedEvent> ev{Event(2.0f, 0.5f, 0), Event(9.0f, 0.8f, 1), Event(9.0f, 0.8f, 1)};
    std::vector<int> origins{200, 900, 901};
    EXPECT_EQ(Merge_Across_Templates(ev, &origins), 1);
    int kept = 0;
    for (std::size_t i = 0; i < ev.size(); ++i) {
        if (ev[i].nTemplate != 1) continue;
        ++kept;
        EXPECT_FLOAT_EQ(ev[i].fTime, 9.0f);
    }
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(ev[0].nTemplate, 0);
    EXPECT_EQ(origins[0], 200);
}

// A window's records carry their seconds from the chunk start in floats,
// which put two origins 5.0 s apart either side of 5 s depending on where
// the chunk starts (100 samples of 0.05 s from sample 546 are 4.999998 s).
// By origin samples they are two records at every start, at rates whose
// interval a float header holds inexactly too, and a sample closer they are one.
TEST(Offset_Grid, FiveSecondsApartAreTwoWhereverTheChunkStarts)
{
    for (const float interval : {0.05f, 0.01f, 0.02f, 0.1f}) {
        const double delta = interval;
        const int apart = static_cast<int>(std::lround(kMerge_Seconds / delta));
        EXPECT_FALSE(Within_Merge_Distance(apart, delta)) << interval;
        EXPECT_FALSE(Within_Merge_Distance(-apart, delta)) << interval;
        EXPECT_TRUE(Within_Merge_Distance(apart - 1, delta)) << interval;
        for (int first = 0; first < 3000; ++first) {
            for (const int second : {first + apart, first + apart - 1}) {
                std::vector<DetectedEvent> ev;
                std::vector<int> origins;
                for (const auto& [origin, cc, templ] : {std::tuple{first, 0.8f, 0}, std::tuple{second, 0.7f, 1}}) {
                    DetectedEvent e = Event(static_cast<float>(origin * delta), cc, templ);
                    const std::size_t before = ev.size();
                    Record_Detection(ev, e, nullptr, &origins, origin, delta);
                    if (ev.size() > before) origins.push_back(origin);
                }
                const std::size_t filed = ev.size();
                const int removed = Merge_Across_Templates(ev, &origins, delta);
                const bool two = second - first == apart;
                ASSERT_EQ(filed, two ? 2u : 1u) << interval << " s, samples " << first << " and " << second;
                ASSERT_EQ(removed, 0) << interval << " s, samples " << first << " and " << second;
            }
        }
        // Records a sample closer merge, whatever their seconds.
        std::vector<DetectedEvent> ev{Event(0.0f, 0.8f, 0), Event(100.0f, 0.7f, 1)};
        std::vector<int> origins{600, 600 + apart - 1};
        EXPECT_EQ(Merge_Across_Templates(ev, &origins, delta), 1) << interval;
    }
}

TEST(Offset_Grid, MagnitudeFromMedianRatio)
{
    std::vector<float> r{0.1f, 0.05f, 0.2f};
    float m = -9.0f;
    ASSERT_TRUE(Magnitude_From_Ratios(r, 2.1f, m));
    EXPECT_NEAR(m, 1.1f, 1e-6f);
    // Dead channels and a template without peak amplitude are left out.
    std::vector<float> some{0.0f, 0.1f, INFINITY, NAN, 0.1f};
    ASSERT_TRUE(Magnitude_From_Ratios(some, 0.0f, m));
    EXPECT_NEAR(m, -1.0f, 1e-6f);
    std::vector<float> none{0.0f, -1.0f, INFINITY};
    m = 5.0f;
    EXPECT_FALSE(Magnitude_From_Ratios(none, 0.0f, m));
    EXPECT_EQ(m, 5.0f);
}

TEST(Offset_Grid, PeaksNeedBothSignalToNoiseRatios)
{
    const int k1 = 10, k2 = 20, n = 200;
    std::vector<float> s(n, 0.01f);
    // An accepted peak with a shoulder, one whose noise after is too high,
    // and one at the start where the noise before cannot be judged.
    s[100] = 0.6f;
    s[101] = 0.8f;
    s[102] = 0.7f;
    s[5] = 0.9f;
    for (int i = 140; i < 200; ++i) s[i] = 0.3f;
    s[160] = 0.95f;
    std::vector<Stack_Peak> peaks;
    Find_Stack_Peaks(s.data(), n, 0.5f, 5.0f, k1, k2, peaks);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0].position, 5);
    EXPECT_FLOAT_EQ(peaks[0].snr1, 5.0f);
    EXPECT_EQ(peaks[1].position, 101);
    EXPECT_NEAR(peaks[1].snr2, 80.0f, 1e-3f);

    // A zero noise level is no evidence: rejected, never infinite.
    std::vector<float> z(n, 0.0f);
    z[100] = 0.9f;
    peaks.clear();
    Find_Stack_Peaks(z.data(), n, 0.5f, 5.0f, k1, k2, peaks);
    EXPECT_TRUE(peaks.empty());
    EXPECT_FLOAT_EQ(Mean_Abs(0, 3, std::vector<float>{1.0f, -3.0f, 0.0f, 2.0f}.data()), 1.5f);
}

TEST(Offset_Grid, ThresholdByStationCountAndSkipRule)
{
    Scan_Settings s;
    s.CCmi_1sta = 0.9f;
    s.CCmi_2sta = 0.8f;
    s.CCmi_3sta = 0.7f;
    EXPECT_FLOAT_EQ(Detection_Threshold(s, 1), 0.9f);
    EXPECT_FLOAT_EQ(Detection_Threshold(s, 2), 0.8f);
    EXPECT_FLOAT_EQ(Detection_Threshold(s, 5), 0.7f);
    Scan_Template t;
    t.stations = 1;
    t.channels.resize(1);
    EXPECT_FALSE(Template_Scannable(t));
    t.channels.resize(3);
    EXPECT_TRUE(Template_Scannable(t));
}

TEST(Offset_Grid, SettingsFromParameters)
{
    MatchLocParams p;
    p.t_before = 1.0f;
    p.t_after = 3.0f;
    p.len_fft = 65536;
    p.use_fft = 1;
    p.Grid_num_H = 7;
    struct Case {
        float delta;
        int window;
    } cases[] = {{0.05f, 80}, {0.01f, 400}, {0.02f, 200}, {0.03f, 133}};
    for (const Case& c : cases) {
        const Scan_Settings s = Scan_Settings_From(p, c.delta);
        EXPECT_EQ(s.window, c.window) << c.delta;
        EXPECT_EQ(s.chunk_length, 65536);
        EXPECT_TRUE(s.use_fft);
        EXPECT_EQ(s.Grid_num_H, 7);
    }
    EXPECT_EQ(Samples_In(1.0, 0.05f), 20);
}

}  // namespace
