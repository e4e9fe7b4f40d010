#include "wavedata/sample_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/format_text.h"

namespace {

constexpr std::int64_t kMidnight_Us = 1546300800000000;  // 2019-01-01 00:00 UTC

// A trace whose every sample holds its own time: seconds after midnight.
std::unique_ptr<ZQ_WaveTrace> Ramp(int rate, std::int64_t start_us, int count)
{
    auto t = std::make_unique<ZQ_WaveTrace>(count);
    t->SetSampleInterval(1.0 / rate);
    for (int k = 0; k < count; ++k)
        t->GetData()[k] = static_cast<float>(static_cast<double>(start_us - kMidnight_Us) * 1e-6 + k / double(rate));
    return t;
}

// Brought onto the grid, a file's samples count on its own grid of whole
// samples from midnight, their timing offset of under half a sample
// dropped (as a window drops it for files at its rate); the trace starts at
// the grid's first instant at or after its first sample, and each sample
// there is what the file held at that instant: its sample at or before it
// (a coarser rate) or the line between the two around it (a finer one); no
// sample lies past the file's last. So two files of the same samples cut
// at other places give the same samples on the grid.
TEST(SampleGrid, SamplesGoOntoTheGridAtTheirTimes)
{
    struct Case {
        int rate, sps;
        std::int64_t lag_us;  // of the file's first sample after a whole second
    };
    const Case cases[] = {{50, 20, 0},  {50, 20, 7000},  {50, 20, 20000}, {50, 20, 30000}, {50, 10, 13000},
                          {10, 20, 0},  {10, 20, 30000}, {20, 10, 3000},  {20, 10, 55000}, {100, 40, 2500},
                          {40, 100, 12500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Format_Text("%d Hz to %d Hz, first sample %lld us after the second", c.rate, c.sps,
                                 static_cast<long long>(c.lag_us)));
        const std::int64_t start = kMidnight_Us + 3600000000LL + c.lag_us;
        const int count = 20 * c.rate;
        const auto trace = Ramp(c.rate, start, count);
        ZQ_WaveTrace& t = *trace;
        const Sample_Grid grid(kMidnight_Us, c.sps);
        std::int64_t first = 0;
        ASSERT_TRUE(grid.Resample(t, start, &first));
        EXPECT_EQ(t.GetSampleInterval(), 1.0 / c.sps);
        // The file's first sample on its own grid, and the grid's first
        // instant at or after it.
        const double own = 3600.0 + std::floor(static_cast<double>(c.lag_us) * 1e-6 * c.rate + 0.5) / c.rate;
        const double at0 = std::ceil(own * c.sps - 1e-9) / c.sps;
        EXPECT_EQ(first, kMidnight_Us + std::llround(at0 * 1e6));
        int within = 0;
        for (int j = 0; (at0 - own + j / double(c.sps)) * c.rate < (c.rate > c.sps ? count : count - 1 + 1e-9); ++j)
            ++within;
        EXPECT_EQ(t.GetSampleCount(), within);
        const double true_first = static_cast<double>(start - kMidnight_Us) * 1e-6;
        for (int j = 0; j < t.GetSampleCount(); ++j) {
            const double p = (at0 - own + j / double(c.sps)) * c.rate;  // among the file's samples
            const double want = true_first + (c.rate > c.sps ? std::floor(p + 1e-6) : p) / c.rate;
            ASSERT_NEAR(t.GetData()[j], want, 2e-4) << "sample " << j;
        }
    }
}

// A sample the grid's coarser rate leaves out still counts: a stretch the
// file lacks marks the sample at the grid whose share of the file's samples
// holds it, and only those. Brought to another rate again, the trace's
// stretches come from the file's own samples.
TEST(SampleGrid, StretchesAFileLacksMarkTheSamplesThatStandForThem)
{
    const std::int64_t start = kMidnight_Us + 7000;
    const auto trace = Ramp(50, start, 1000);
    ZQ_WaveTrace& t = *trace;
    t.SetUnrecorded({{101, 102}, {203, 204}, {500, 504}});
    const Sample_Grid grid(kMidnight_Us, 20);
    std::int64_t first = 0;
    ASSERT_TRUE(grid.Resample(t, start, &first));
    // The grid's sample j (at first + 50 ms j) stands for the file's samples
    // from its instant to the next one's.
    // File samples before the grid's first: the file's start counts on its
    // own grid (7 ms is under half a sample).
    const double lead = static_cast<double>(first - kMidnight_Us) * 1e-6 * 50;
    std::vector<ZQ_WaveTrace::Sample_Span> want;
    for (const auto& [a, e] : std::vector<std::pair<int, int>>{{101, 102}, {203, 204}, {500, 504}}) {
        int from = -1, to = -1;
        for (int j = 0; j < t.GetSampleCount(); ++j) {
            const auto lo = static_cast<int>(std::floor(lead + j * 2.5 + 1e-9)), hi = static_cast<int>(std::floor(lead + (j + 1) * 2.5 + 1e-9));
            if (lo < e && hi > a) {
                if (from < 0) from = j;
                to = j + 1;
            }
        }
        want.emplace_back(from, to);
    }
    EXPECT_EQ(t.Unrecorded(), want);
    ASSERT_NE(t.Native(), nullptr);
    EXPECT_EQ(t.Native()->count, 1000);
    EXPECT_EQ(t.Native()->fixed, (std::vector<ZQ_WaveTrace::Sample_Span>{{101, 102}, {203, 204}, {500, 504}}));
    ASSERT_TRUE(t.Resample(0.02));
    ASSERT_TRUE(t.Resample(0.05));
    EXPECT_EQ(t.Unrecorded(), want);
}

}  // namespace
