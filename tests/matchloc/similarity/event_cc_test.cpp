// Comparing two events: pairing, lags, windows, the station summary and the
// text of a pair's block.
#include "matchloc/similarity/event_cc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "matchloc/match_loc.h"
#include "tests/matchloc/event_cc_synthetic.h"
#include "tests/support/temp_dir.h"

using namespace event_cc_test;

namespace {

std::vector<Event_Channel> Channels(const std::vector<SacRecord>& records)
{
    std::vector<Event_Channel> out;
    for (const SacRecord& r : records) out.push_back({&r.header, r.samples.data(), static_cast<int>(r.samples.size())});
    return out;
}

// Two stations, E N Z each, 1200 samples, P at 2 s, S at 3 s.
std::vector<SacRecord> Base_Event(unsigned seed = 1)
{
    std::vector<SacRecord> e;
    for (const char* sta : {"ST1", "ST2"})
        for (const char* cha : {"HHE", "HHN", "HHZ"})
            e.push_back(Record("XX", sta, cha, 2.0f, 3.0f, Burst(1200, 200, seed++)));
    return e;
}

// Event 1's waveforms moved by delays[station] samples, picks unchanged.
std::vector<SacRecord> Shifted(const std::vector<SacRecord>& e, std::vector<int> delays, float gain = 1.0f,
                               float noise = 0.0f)
{
    std::vector<SacRecord> out = e;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].samples = Copy_Shifted(e[i].samples, delays[i / 3], gain, noise, static_cast<unsigned>(i + 77));
    return out;
}

EventCCOptions Options(float shift = 0.1f, int refs = 2)
{
    EventCCOptions o;
    o.fTimeShift = shift;  // 10 lags each way at 0.01 s
    o.nNumRefSta = refs;
    return o;
}

}  // namespace

TEST(EventCCOptions, DefaultsLeaveTheBandPassCorners)
{
    EventCCOptions o;
    o.fTimeShift = 9.0f;
    o.nCompFlags = 0;
    o.fIIRfL = 1.0f;
    o.fIIRfH = 5.0f;
    EXPECT_EQ(Init_EventCCOptions(&o), &o);
    EXPECT_FLOAT_EQ(o.fTimeShift, 2.0f);
    EXPECT_FLOAT_EQ(o.fWindowFactor, 2.5f);
    EXPECT_FLOAT_EQ(o.fCCStation, 0.9f);
    EXPECT_FLOAT_EQ(o.fMagMin, 0.0f);
    EXPECT_FLOAT_EQ(o.fMagMax, 8.0f);
    EXPECT_EQ(o.nNumRefSta, 3);
    EXPECT_EQ(o.nCompFlags, 7);
    EXPECT_FLOAT_EQ(o.fIIRfL, 1.0f);
    EXPECT_FLOAT_EQ(o.fIIRfH, 5.0f);
    CMatchLoc job;
    EXPECT_FLOAT_EQ(job.event_cc_options.fTimeShift, 2.0f);
    EXPECT_FALSE(job.event_cc_options.fIIRfL < job.event_cc_options.fIIRfH);  // no band-pass by default
}

// Event 2 is event 1 delayed by 3 samples at ST1 and advanced by 4 at ST2,
// where the north channel is silent in both: exact values, hence the whole
// block verbatim.
TEST(CompareEvents, ShiftedCopyGivesTheLagsAndTheBlockText)
{
    std::vector<SacRecord> e1 = Base_Event();
    std::fill(e1[4].samples.begin(), e1[4].samples.end(), 0.0f);
    const std::vector<SacRecord> e2 = Shifted(e1, {3, -4});

    const Event_Pair_CC r = Compare_Events(Channels(e1), Channels(e2), Options());
    EXPECT_EQ(Format_Event_Pair(r),
              "1.0000 +003 \"XXST1\"\n"
              "0.6667 -004 \"XXST2\"\n"
              "CC_mean_h = 0.8333, CC_mean_a = 0.8333, CC_max =1.0000, CC_min = 0.6667, numSta=1 /2\n");

    const Event_Pair_CC one_ref = Compare_Events(Channels(e1), Channels(e2), Options(0.1f, 1));
    EXPECT_EQ(Format_Event_Pair(one_ref),
              "1.0000 +003 \"XXST1\"\n"
              "0.6667 -004 \"XXST2\"\n"
              "CC_mean_h = 1.0000, CC_mean_a = 0.8333, CC_max =1.0000, CC_min = 0.6667, numSta=1 /2 !Similar events\n");
}

TEST(CompareEvents, NoCommonChannel)
{
    const std::vector<SacRecord> e1 = Base_Event();
    std::vector<SacRecord> e2 = Base_Event();
    for (SacRecord& r : e2) Set_Text(r.header.knetwk, "YY");
    std::vector<SacRecord> lower = Base_Event();
    for (SacRecord& r : lower) Set_Text(r.header.kcmpnm, "hh" + std::string(1, r.header.kcmpnm[2]));
    for (const auto* other : {&e2, &lower}) {
        const Event_Pair_CC r = Compare_Events(Channels(e1), Channels(*other), Options());
        EXPECT_TRUE(r.stations.empty());
        EXPECT_EQ(Format_Event_Pair(r), "CC_mean = 0.0 (0.0, 0.0), numSta= 0 / 0\n");
    }
}

// Each case changes the pair (event 1, event 1 shifted by +2/-1) or the
// options and states what the comparison must then find, station by station.
TEST(CompareEvents, OptionsAndDamagedInputTable)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<SacRecord>&, std::vector<SacRecord>&, EventCCOptions&)> change;
        std::vector<float> cc;  // best CCs of ST1 and ST2 (-1: below 1, above 0.5)
        std::vector<int> lags;
        int similar;
        float mean_h;  // NaN: not checked
    };
    const float partial = -1.0f;
    const float any = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"defaults of the pair", [](auto&, auto&, auto&) {}, {1, 1}, {2, -1}, 2, 1.0f},
        {"flags 4 keep Z, and an R trace is always taken",
         [](auto& a, auto& b, auto& o) {
             o.nCompFlags = 4;
             Set_Text(a[1].header.kcmpnm, "HHR");
             Set_Text(b[1].header.kcmpnm, "HHR");
             b[0].samples.assign(b[0].samples.size(), 5.0f);  // E left out, so its damage does not count
         },
         {1, 1}, {2, -1}, 2, 1.0f},
        {"shift below one sample: no lag tried",
         [](auto&, auto&, auto& o) { o.fTimeShift = 0.005f; },
         {0, 0}, {0, 0}, 0, 0.0f},
        {"a best equal to fCCStation is not similar",
         [](auto&, auto&, auto& o) { o.fCCStation = 1.0f; },
         {1, 1}, {2, -1}, 0, 1.0f},
        {"more reference stations than stations average all",
         [](auto& a, auto&, auto& o) {
             o.nNumRefSta = 5;
             a[4].samples.assign(a[4].samples.size(), 0.0f);
         },
         {1, 2.0f / 3.0f}, {2, -1}, 2, (1.0f + 2.0f / 3.0f) / 2.0f},
        {"a station without one channel in event 2 keeps the others in place",
         [](auto&, auto& b, auto&) { b.erase(b.begin() + 1); },
         {1, 1}, {2, -1}, 2, 1.0f},
        {"no P pick: that pair counts 0",
         [](auto& a, auto&, auto&) { a[3].header.t1 = -12345.0f; },
         {1, 2.0f / 3.0f}, {2, -1}, 2, any},
        {"P pick beyond the samples or before them, S pick missing",
         [](auto& a, auto& b, auto&) {
             a[0].header.t1 = 1e9f;
             b[1].header.t1 = -50.0f;
             a[2].header.t2 = -12345.0f;
         },
         {0, 1}, {0, -1}, 1, any},
        {"different sample intervals are not compared",
         [](auto& a, auto&, auto&) { a[5].header.delta = 0.02f; },
         {1, 2.0f / 3.0f}, {2, -1}, 2, any},
        {"non-finite samples give 0, never NaN",
         [](auto& a, auto&, auto&) {
             a[3].samples[300] = std::numeric_limits<float>::quiet_NaN();
             a[4].samples[250] = std::numeric_limits<float>::infinity();
         },
         {1, 1.0f / 3.0f}, {2, -1}, 1, any},
        {"noisy copy: below 1",
         [](auto& a, auto& b, auto&) {
             b = Shifted(a, {2, -1}, 3.0f, 400.0f);
         },
         {partial, partial}, {2, -1}, 2, any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SacRecord> a = Base_Event();
        std::vector<SacRecord> b = Shifted(a, {2, -1});
        EventCCOptions o = Options(0.1f, 2);
        o.fCCStation = 0.5f;
        c.change(a, b, o);
        const Event_Pair_CC r = Compare_Events(Channels(a), Channels(b), o);
        ASSERT_EQ(r.stations.size(), 2u);
        EXPECT_GE(r.stations[0].cc, r.stations[1].cc);
        for (const Station_CC& st : r.stations) {
            SCOPED_TRACE(st.name);
            const std::size_t s = st.name == "XXST1" ? 0 : 1;
            EXPECT_EQ(st.name, s == 0 ? "XXST1" : "XXST2");
            if (c.cc[s] == partial) {
                EXPECT_GT(st.cc, 0.5f);
                EXPECT_LT(st.cc, 0.9999f);
            } else {
                EXPECT_NEAR(st.cc, c.cc[s], 1e-5);
            }
            EXPECT_EQ(st.lag, c.lags[s]);
        }
        EXPECT_EQ(r.similar, c.similar);
        if (!std::isnan(c.mean_h)) {
            EXPECT_NEAR(r.cc_mean_h, c.mean_h, 1e-5);
        }
        EXPECT_EQ(Format_Event_Pair(r).find("nan"), std::string::npos);
    }
}

// A flat signal correlates 1 at every lag: the earliest lag tried wins.
TEST(CompareEvents, EqualMeansKeepTheEarliestLag)
{
    std::vector<SacRecord> e;
    e.push_back(Record("XX", "ST1", "HHZ", 2.0f, 3.0f, std::vector<float>(1200, 7.0f)));
    const Event_Pair_CC r = Compare_Events(Channels(e), Channels(e), Options());
    ASSERT_EQ(r.stations.size(), 1u);
    EXPECT_EQ(r.stations[0].lag, -10);
    EXPECT_FLOAT_EQ(r.stations[0].cc, 1.0f);
}

// Event 1 holds a channel twice, event 2 once: one pair, the second copy
// finds nothing left to pair with.
TEST(CompareEvents, DuplicateChannelsPairOnce)
{
    std::vector<SacRecord> a = Base_Event();
    a.push_back(a[0]);
    a.back().samples.assign(a.back().samples.size(), 1.0f);
    const Event_Pair_CC r = Compare_Events(Channels(a), Channels(Base_Event()), Options());
    ASSERT_EQ(r.stations.size(), 2u);
    EXPECT_FLOAT_EQ(r.stations[0].cc, 1.0f);
    EXPECT_FLOAT_EQ(r.stations[1].cc, 1.0f);
}

// Through the job: flags 0 become 7 in the caller's record, a missing event
// gives -1, the loaded files give CC_mean_h.
TEST(CorrelateEvents, ThroughTheJobAndFiles)
{
    Temp_Dir dir;
    const std::vector<SacRecord> e1 = Base_Event();
    const std::string f1 = dir.Path() + "a.sacs", f2 = dir.Path() + "b.sacs";
    ASSERT_EQ(WriteSacsRaw(f1, e1), 0);
    ASSERT_EQ(WriteSacsRaw(f2, Shifted(e1, {3, -4})), 0);

    CMatchLoc job;
    EventCCOptions o = Options();
    o.nCompFlags = 0;
    ZQ_WaveDataSAC_Ex a, b;
    ASSERT_EQ(a.ReadSacsRaw(f1), 6);
    ASSERT_EQ(b.ReadSacsRaw(f2), 6);
    EXPECT_FLOAT_EQ(job.CorrelateEvents(&a, &b, &o, nullptr), 1.0f);
    EXPECT_EQ(o.nCompFlags, 7);
    EXPECT_FLOAT_EQ(job.CorrelateEvents(&a, nullptr, &o, nullptr), -1.0f);

    std::string status;
    EXPECT_FLOAT_EQ(job.CorrelateEventFiles(f1, f2, &o, nullptr, &status), 1.0f);
    EXPECT_NE(status.find("1.0000 +003 \"XXST1\"\n"), std::string::npos) << status;
    EXPECT_NE(status.find("1.0000 -004 \"XXST2\"\n"), std::string::npos) << status;

    job.event_cc_options.fTimeShift = 0.1f;
    float cc = 0.0f;
    EXPECT_EQ(job.TestRunEventCC(f1, f2, &cc).find("CC_mean_h = 1.0000"), 20u * 2);
    EXPECT_FLOAT_EQ(cc, 1.0f);
    const std::string missing = dir.Path() + "none.sacs";
    const std::string why = job.TestRunEventCC(f1, missing, &cc);
    EXPECT_FLOAT_EQ(cc, -1.0f);
    EXPECT_NE(why.find(missing), std::string::npos) << why;
}

TEST(EventNameMagnitude, Table)
{
    const struct {
        const char* name;
        float m;
    } cases[] = {
        {"2021_M3.2_a.sacs", 3.2f}, {"ev_m250.sacs", 2.5f},   {"plain.sacs", 0.1f},
        {"ev_M12_m300.sacs", 3.0f}, {"ev_M9.95.sacs", 0.1f},  {"ev_Mx_m120.sacs", 1.2f},
    };
    for (const auto& c : cases) EXPECT_NEAR(Event_Name_Magnitude(c.name), c.m, 1e-6) << c.name;
}
