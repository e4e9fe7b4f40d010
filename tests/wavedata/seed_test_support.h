// Helpers of the SEED reader tests: golden JSON comparison and time texts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/flat_json.h"
#include "tests/support/reference_data.h"
#include "wavedata/seed_reader.h"
#include "wavedata/seed_record.h"
#include "wavedata/trace_time.h"

inline std::string Seed_Data(const std::string& name) { return Reference_File(name); }

// Seconds since 1970 of "YYYY-MM-DDThh:mm:ss.ffffffZ".
inline double Iso_Seconds(const std::string& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%lfZ", &y, &mo, &d, &h, &mi, &s);
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const long days = Seed_Days_Before_Year(y) + before[mo - 1] + (mo > 2 && leap ? 1 : 0) + d - 1;
    return static_cast<double>(days) * 86400.0 + h * 3600.0 + mi * 60.0 + s;
}

inline double Trace_Start_Seconds(const ZQ_WaveTrace& t) { return static_cast<double>(Trace_Start_Us(t)) * 1e-6; }

// The trace of the container with this identity, or null.
inline const ZQ_WaveTrace* Find_Seed_Trace(const ZQ_WaveDataSeed& data, const std::string& net,
                                           const std::string& sta, const std::string& loc,
                                           const std::string& cha)
{
    for (int i = 0; i < data.GetTraceCount(); ++i) {
        const ZQ_WaveTrace* t = data.GetTrace(i);
        const CStationObj* st = t->GetStation();
        if (st && st->network == net && st->station == sta && data.GetLocation(t) == loc &&
            t->GetChannelName() == cha)
            return t;
    }
    return nullptr;
}

// Every golden trace (ObsPy splits channels at gaps) must sit inside our
// trace of its channel at the sample its start time gives, with its samples.
inline void Expect_Golden_Seed(const ZQ_WaveDataSeed& data, const std::string& json_file)
{
    const Flat_Json golden(json_file);
    std::vector<std::string> channels;
    for (int i = 0;; ++i) {
        const std::string p = "traces[" + std::to_string(i) + "].";
        std::string net;
        try {
            net = golden.At(p + "network");
        } catch (const std::out_of_range&) {
            break;
        }
        SCOPED_TRACE(json_file + " " + p);
        const ZQ_WaveTrace* t =
            Find_Seed_Trace(data, net, golden.At(p + "station"), golden.At(p + "location"), golden.At(p + "channel"));
        ASSERT_NE(t, nullptr);
        const double rate = golden.Number(p + "sampling_rate");
        EXPECT_NEAR(1.0 / t->GetSampleInterval(), rate, rate * 1e-6);
        const double offset = (Iso_Seconds(golden.At(p + "starttime")) - Trace_Start_Seconds(*t)) * rate;
        const long first = std::lround(offset);
        EXPECT_NEAR(offset, static_cast<double>(first), 0.01);
        const long npts = std::lround(golden.Number(p + "npts"));
        ASSERT_GE(first, 0);
        ASSERT_LE(first + npts, t->GetSampleCount());
        const float* x = t->GetData() + first;
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(x[k], static_cast<float>(golden.Number(p + "first5[" + std::to_string(k) + "]")));
            EXPECT_EQ(x[npts - 5 + k], static_cast<float>(golden.Number(p + "last5[" + std::to_string(k) + "]")));
        }
        double sum = 0, sumsq = 0, lo = x[0], hi = x[0];
        for (long k = 0; k < npts; ++k) {
            sum += x[k];
            sumsq += static_cast<double>(x[k]) * x[k];
            lo = std::min<double>(lo, x[k]);
            hi = std::max<double>(hi, x[k]);
        }
        EXPECT_NEAR(sum, golden.Number(p + "sum"), 1e-9 * std::fabs(golden.Number(p + "sumsq")) + 1e-9);
        EXPECT_NEAR(sumsq, golden.Number(p + "sumsq"), 1e-9 * golden.Number(p + "sumsq"));
        EXPECT_EQ(lo, golden.Number(p + "min"));
        EXPECT_EQ(hi, golden.Number(p + "max"));
    }
}
