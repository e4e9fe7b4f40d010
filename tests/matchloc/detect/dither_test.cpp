// The dither of a sample depends on its channel and time alone: windows that
// read a channel from different starts, in any order, give a sample they
// share the same dither; another channel gets other values.
#include "matchloc/detect/dither.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "wavedata/sac_trace_build.h"
#include "wavedata/trace_time.h"

namespace {

constexpr std::int64_t kHour_Us = 1546304400LL * 1000000;  // 2019-01-01 01:00 UTC

// A window of `n` zero samples at 20 per second of each station in `stations`,
// from `start_us`.
std::unique_ptr<ZQ_WaveData> Window(std::int64_t start_us, int n, std::initializer_list<const char*> stations)
{
    auto data = std::make_unique<ZQ_WaveData>();
    Set_Header_Start_Ms(&data->GetWaveHeader(), Floor_Ms(start_us));
    for (const char* station : stations) {
        auto trace = std::make_unique<ZQ_WaveTrace>(n);
        trace->SetSampleInterval(0.05);
        SacHeader& h = Ensure_Sac_Header(*trace);
        Put_Sac_Field(h.knetwk, "XX");
        Put_Sac_Field(h.kstnm, station);
        Put_Sac_Field(h.kcmpnm, "BHZ");
        Set_Trace_Start_Us(trace.get(), start_us);
        data->AddTrace(std::move(trace));
    }
    return data;
}

}  // namespace

TEST(Dither, ASampleGetsTheSameDitherInEveryWindowThatReadsIt)
{
    // Windows 600 and 3000 samples into the hour, in either order.
    auto late = Window(kHour_Us + 3000LL * 50000, 4000, {"LUB", "QSP"});
    auto early = Window(kHour_Us + 600LL * 50000, 4000, {"QSP", "LUB"});
    Dither_Samples(*late);
    Dither_Samples(*early);
    const float* late_lub = late->GetTrace(0)->GetData();
    const float* early_lub = early->GetTrace(1)->GetData();
    const float* early_qsp = early->GetTrace(0)->GetData();
    int differ = 0;
    for (int k = 0; k < 1600; ++k) {
        ASSERT_EQ(late_lub[k], early_lub[k + 2400]) << k;
        EXPECT_LE(std::fabs(late_lub[k]), 1e-8f);
        differ += early_lub[k] != early_qsp[k];
    }
    EXPECT_GT(differ, 1500);
    // Not one value for all samples.
    int same = 0;
    for (int k = 1; k < 1600; ++k) same += late_lub[k] == late_lub[k - 1];
    EXPECT_LT(same, 10);
}

// Channels told apart by any of network, station, channel or location get
// their own dither, also where their names run together alike (XX + ABC and
// XXA + BC).
TEST(Dither, EveryChannelGetsItsOwnDither)
{
    const struct Channel {
        const char *network, *station, *channel, *location;
    } channels[] = {{"XX", "ABC", "BHZ", ""},   {"XXA", "BC", "BHZ", ""}, {"YY", "ABC", "BHZ", ""},
                    {"XX", "ABC", "BHZ", "00"}, {"XX", "ABC", "BHZ", "10"}, {"XX", "AB", "CBHZ", ""},
                    {"XX", "ABC", "BHN", ""}};
    constexpr int kSamples = 64;
    auto data = std::make_unique<ZQ_WaveData>();
    Set_Header_Start_Ms(&data->GetWaveHeader(), kHour_Us / 1000);
    for (const Channel& c : channels) {
        auto trace = std::make_unique<ZQ_WaveTrace>(kSamples);
        trace->SetSampleInterval(0.05);
        SacHeader& h = Ensure_Sac_Header(*trace);
        Put_Sac_Field(h.knetwk, c.network);
        Put_Sac_Field(h.kstnm, c.station);
        Put_Sac_Field(h.kcmpnm, c.channel);
        Put_Sac_Field(h.khole, c.location);
        Set_Trace_Start_Us(trace.get(), kHour_Us);
        data->AddTrace(std::move(trace));
    }
    Dither_Samples(*data);
    for (int a = 0; a < data->GetTraceCount(); ++a) {
        for (int b = a + 1; b < data->GetTraceCount(); ++b) {
            int same = 0;
            const float* x = data->GetTrace(a)->GetData();
            const float* y = data->GetTrace(b)->GetData();
            for (int k = 0; k < kSamples; ++k) same += x[k] == y[k];
            EXPECT_LT(same, kSamples / 4) << channels[a].network << "." << channels[a].station << "."
                                          << channels[a].channel << "." << channels[a].location << " and "
                                          << channels[b].network << "." << channels[b].station << "."
                                          << channels[b].channel << "." << channels[b].location;
        }
    }
}
