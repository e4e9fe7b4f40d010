#include "wavedata/align_start_time.h"

#include <gtest/gtest.h>

#include "tests/wavedata/wave_data_test_support.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/trace_time.h"

namespace {

TEST(AlignStartTime, TracesOfOwnStartsMoveByWholeSamplesWithinTheirDataAndKeepTheirTimes)
{
    struct Case {
        const char* what;
        std::int64_t late_us;  // own start after the data set's
        int front;             // samples put in front
        double b;              // first sample after the data set's start, s
    } cases[] = {
        {"same start", 0, 0, 0.0},
        {"2.4 samples later", 24000, 2, 0.004},
        {"0.6 samples later", 6000, 1, -0.004},
        {"later than its own data", 50000000, 0, 50.0},
    };
    const std::int64_t base = 1546300800000000 + 123000;  // 2019-01-01 00:00:00.123
    ZQ_WaveData data;
    Set_Header_Start_Ms(&data.GetWaveHeader(), base / 1000);
    for (const Case& c : cases) {
        ZQ_WaveTrace* t = Add_Trace(data, Ramp_Values(1000, 1), "BHZ", nullptr, 0.01);
        Ensure_Sac_Header(*t);
        Set_Trace_Start_Us(t, base + c.late_us);
    }
    ASSERT_EQ(Align_StartTime(&data, 0, 100, -1.0), 4);
    std::int64_t header = 0;
    ASSERT_TRUE(Header_Start_Us(data.GetWaveHeader(), &header));
    EXPECT_EQ(header, base);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const ZQ_WaveTrace& t = *data.GetTrace(i);
        ASSERT_EQ(t.GetSampleCount(), 1000 + c.front);
        EXPECT_EQ(t.GetData()[c.front], 1.0f);
        const SacHeader& h = *t.GetSacHeader();
        EXPECT_NEAR(h.b, c.b, 1e-6);
        EXPECT_EQ(h.npts, t.GetSampleCount());
        // The first original sample still lies at its own time.
        std::int64_t start = 0;
        ASSERT_TRUE(Sac_Start_Us(h, &start));
        EXPECT_NEAR(static_cast<double>(start + c.front * 10000), static_cast<double>(base + c.late_us), 1.0);
        EXPECT_NEAR(static_cast<double>(Trace_Start_Us(t)), static_cast<double>(start), 1.0);
    }
}

}  // namespace
