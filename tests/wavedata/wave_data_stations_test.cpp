#include "wave_data_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

std::string Channels(const ZQ_WaveData& data)
{
    std::string s;
    for (int i = 0; i < data.GetTraceCount(); ++i) s += data.GetTrace(i)->GetChannelName() + " ";
    return s;
}

TEST(WaveData, RotateOnlyCompleteGroups)
{
    // Expected R and T for azimuth 30 degrees: numpy,
    // E*sin(radians(30)) + N*cos(radians(30)) and E*cos(...) - N*sin(...).
    const std::vector<float> e{1, 2, -3}, n{4, 0.5f, 2};
    const std::vector<float> r{3.96410162f, 1.4330127f, 0.23205081f};
    const std::vector<float> t{-1.1339746f, 1.48205081f, -3.59807621f};

    ZQ_WaveData data;
    CStationObj* st = data.AddStation(std::make_unique<CStationObj>("XX", "A"));
    st->azimuth = 30;
    Add_Trace(data, {9}, "BHX", st);  // cannot start a group: removed
    Add_Trace(data, e, "BHE", st);
    Add_Trace(data, n, "BHN", st);
    Give_Sac(*Add_Trace(data, {0, 0, 0}, "BHZ", st), 0, 1);
    Add_Trace(data, e, "BHE", st);  // cut off by the end: stays
    Add_Trace(data, n, "BHN", st);

    data.GetTrace(2)->SetSacHeader(data.GetTrace(3)->GetSacHeader());
    EXPECT_EQ(data.RotateToRT(), 1);
    EXPECT_EQ(Channels(data), "BHR BHT BHZ BHE BHN ");
    EXPECT_EQ(data.GetWaveHeader().trace_count, 5);
    EXPECT_EQ(data.GetTrace(1)->GetSacHeader()->kcmpnm[2], 'T');
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(data.GetTraceData(0)[k], r[k], 1e-5);
        EXPECT_NEAR(data.GetTraceData(1)[k], t[k], 1e-5);
    }
    EXPECT_EQ(Samples_Of(*data.GetTrace(3)), e);
    EXPECT_EQ(data.RotateToRT(), 0);  // already radial

    EXPECT_EQ(data.RotateToEN(), 1);
    // The unrotated E, N tail cannot start an R, T, Z group: removed.
    EXPECT_EQ(Channels(data), "BHE BHN BHZ ");
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(data.GetTraceData(0)[k], e[k], 1e-5);
        EXPECT_NEAR(data.GetTraceData(1)[k], n[k], 1e-5);
    }
}

TEST(WaveData, RotateLeavesGroupsWithoutStationAndDropsBrokenOnes)
{
    ZQ_WaveData data;
    Add_Trace(data, {1}, "BHE");
    Add_Trace(data, {2}, "BHN");
    Add_Trace(data, {3}, "BHZ");  // no station: not turned
    Add_Trace(data, {4}, "BHE");
    Add_Trace(data, {5}, "BHZ");  // E without N: the E goes
    Add_Trace(data, {6}, "BHE");
    Add_Trace(data, {7}, "BHN");
    Add_Trace(data, {8}, "BHE");  // E, N without Z: both go
    Add_Trace(data, {9}, "BHE");
    EXPECT_EQ(data.RotateToRT(), 0);
    // After the first group: E(4) lost, Z(5) cannot start a group, E(6) N(7)
    // lost, the last E is cut off by the end.
    EXPECT_EQ(Channels(data), "BHE BHN BHZ BHE ");
    EXPECT_EQ(data.GetTraceData(0)[0], 1.0f);
    EXPECT_EQ(data.GetTraceData(3)[0], 9.0f);
}

TEST(WaveData, SortComponentsAtListedPositions)
{
    ZQ_WaveData data;
    for (const char* ch : {"BHZ", "HHX", "BHN", "BHE", "BHT"}) Add_Trace(data, {0}, ch);
    const int three[] = {0, 2, 3};
    data.SortComponents(three);
    EXPECT_EQ(Channels(data), "BHE HHX BHN BHZ BHT ");
    const int two[] = {3, 4};  // Z, T: only the one exchange
    data.SortComponents(two);
    EXPECT_EQ(Channels(data), "BHE HHX BHN BHT BHZ ");
    const int bad[] = {0, 9};
    data.SortComponents(bad);
    EXPECT_EQ(Channels(data), "BHE HHX BHN BHT BHZ ");
}

TEST(WaveData, GroupByStationKeepsEveryTrace)
{
    ZQ_WaveData data;
    CStationObj* a = data.AddStation(std::make_unique<CStationObj>("XX", "A"));
    CStationObj* b = data.AddStation(std::make_unique<CStationObj>("XX", "B"));
    CStationObj stray("YY", "S");  // not in the list
    Add_Trace(data, {0}, "HHZ", a);  // before `first`: stays in place
    Add_Trace(data, {1}, "BHZ", b);
    Add_Trace(data, {2}, "BHZ", a);
    Add_Trace(data, {3}, "BHN", &stray);
    Add_Trace(data, {4}, "BHN", b);
    Add_Trace(data, {5}, "BHE", b);
    Add_Trace(data, {6}, "BHE", a);
    Add_Trace(data, {7}, "BHE", nullptr);
    data.GroupByStation(1);
    std::string order;
    for (int i = 0; i < data.GetTraceCount(); ++i) {
        order += std::to_string(static_cast<int>(data.GetTraceData(i)[0]));
        EXPECT_EQ(data.GetTrace(i)->GetTraceHeader().channel_number, i);
    }
    // A: 2, 6 (two traces, not sorted); B: 5, 4, 1 (E, N, Z); then 3 and 7.
    EXPECT_EQ(order, "02654137");
    EXPECT_EQ(data.GetWaveHeader().trace_count, 8);
}

// The groups follow the station list, not the order the stations were
// made in; only a group of exactly three is ordered by component.
TEST(WaveData, GroupByStationFollowsTheList)
{
    ZQ_WaveData data;
    CStationObj* a = data.AddStation(std::make_unique<CStationObj>("XX", "A"));
    CStationObj* b = data.AddStation(std::make_unique<CStationObj>("XX", "B"));
    CStationObj* c = data.AddStation(std::make_unique<CStationObj>("XX", "C"));
    std::swap(data.GetStationList()[0], data.GetStationList()[2]);  // C, B, A
    Add_Trace(data, {0}, "BHZ", a);
    Add_Trace(data, {1}, "BHZ", b);
    Add_Trace(data, {2}, "BHN", a);
    Add_Trace(data, {3}, "HHZ", c);
    Add_Trace(data, {4}, "BHE", a);
    Add_Trace(data, {5}, "BHN", b);
    Add_Trace(data, {6}, "HHE", a);
    Add_Trace(data, {7}, "BHE", b);
    data.GroupByStation(0);
    std::string order;
    for (int i = 0; i < data.GetTraceCount(); ++i) order += std::to_string(static_cast<int>(data.GetTraceData(i)[0]));
    // C: 3; B: 7, 5, 1 (E, N, Z); A: four traces in their order, 0, 2, 4, 6.
    EXPECT_EQ(order, "37510246");
}

TEST(WaveData, UpdateStationsKeepsBestPicksAndDropsUnused)
{
    ZQ_WaveData data;
    CStationObj* a = data.AddStation(std::make_unique<CStationObj>("XX", "A  "));
    data.AddStation(std::make_unique<CStationObj>("XX", "UNUSED"));
    CStationObj* c = data.AddStation(std::make_unique<CStationObj>("XX", "C"));
    const float p_quality[3] = {5, 9, 7}, s_quality[3] = {8, 1, 2};
    for (int k = 0; k < 3; ++k) {
        ZQ_WaveTrace* t = Add_Trace(data, {0}, "BHZ", a);
        t->GetTraceHeader().DESCALING_FACTOR = 2;
        Give_Sac(*t, 0, 1);
        SacHeader* sac = t->GetSacHeader();
        std::memcpy(sac->kcmpnm, "BHE\0\0\0\0", 8);
        sac->user3 = p_quality[k];
        sac->user4 = s_quality[k];
        sac->t1 = 10.0f + static_cast<float>(k);
        sac->t2 = 20.0f + static_cast<float>(k);
        sac->user1 = 100.0f + static_cast<float>(k);
        sac->user2 = 200.0f + static_cast<float>(k);
    }
    Add_Trace(data, {0}, "SHZ", c);  // fewer than three traces: no pick summary
    c->p_time = 42;
    data.SetCurrentStation(1);

    data.UpdateStations(1);
    ASSERT_EQ(data.GetStationList().size(), 2u);
    EXPECT_EQ(data.GetCurrentStation(), nullptr);  // the deleted station is not kept
    EXPECT_EQ(a->key, "XXA");
    EXPECT_EQ(a->used, 1);
    EXPECT_EQ(a->channel.View(), "BHE");  // from the SAC copy
    EXPECT_EQ(a->p_time, 11);
    EXPECT_EQ(a->p_amplitude, 202);
    EXPECT_EQ(a->best_p_quality, 9);
    EXPECT_EQ(a->s_time, 20);
    EXPECT_EQ(a->s_amplitude, 400);
    EXPECT_EQ(a->best_s_quality, 8);
    EXPECT_EQ(c->channel.View(), "SHZ");
    EXPECT_EQ(c->p_time, 42);
}

TEST(WaveData, SortStations)
{
    ZQ_WaveData data;
    const float dist[] = {30, 10, 20, 5};
    const float az[] = {1, 4, 3, 2};
    for (int i = 0; i < 4; ++i) {
        CStationObj* s = data.AddStation(std::make_unique<CStationObj>("XX", std::to_string(i)));
        s->distance = dist[i];
        s->azimuth = az[i];
    }
    auto order = [&] {
        std::string o;
        for (const auto& s : data.GetStationList()) o += s->station;
        return o;
    };
    data.SortStations(2);
    EXPECT_EQ(order(), "3120");
    data.SortStations(0);
    EXPECT_EQ(order(), "0321");
}

TEST(WaveData, MakeSacHeaderDefaults)
{
    SacHeader h;
    std::memset(&h, 0x55, sizeof h);
    EXPECT_EQ(ZQ_WaveData::MakeSacHeader(&h, 0.5f, 11, 2), &h);
    EXPECT_EQ(h.delta, 0.5f);
    EXPECT_EQ(h.b, 2.0f);
    EXPECT_EQ(h.e, 7.0f);
    EXPECT_EQ(h.o, 0.0f);
    EXPECT_EQ(h.depmin, SAC_UNDEF_F);
    EXPECT_EQ(h.unused12, SAC_UNDEF_F);
    EXPECT_EQ(h.nvhdr, 6);
    EXPECT_EQ(h.npts, 11);
    EXPECT_EQ(h.iftype, 1);
    EXPECT_EQ(h.iztype, 11);
    EXPECT_EQ(h.leven, 1);
    EXPECT_EQ(h.idep, SAC_UNDEF_I);
    EXPECT_EQ(h.unused27, SAC_UNDEF_I);
    EXPECT_EQ(std::memcmp(h.kstnm, "-12345 \0", 8), 0);
    EXPECT_EQ(std::memcmp(h.kinst, "-12345 \0", 8), 0);
    EXPECT_EQ(std::memcmp(h.kevnm, "-12345         \0", 16), 0);
}

TEST(WaveData, BuildSacHeaders)
{
    ZQ_WaveData data;
    data.GetWaveHeader().ACQUISITION_DATE = "2021/03/02";
    data.GetWaveHeader().ACQUISITION_TIME = "04:05:06.250";
    data.GetWaveHeader().TIME_SEC_USEC.usec = 1500;  // + 1.5 ms
    CStationObj* st = data.AddStation(std::make_unique<CStationObj>("XX ", "ABC  "));
    st->longitude = 10;
    st->latitude = 1;
    st->p_amplitude = 5;
    ZQ_WaveTrace* t = Add_Trace(data, Ramp_Values(100), "BHZ", st, 0.01);
    t->GetTraceHeader().DELAY = 1.5;
    t->GetTraceHeader().SOURCE_LOCATION[0] = 10;
    t->GetTraceHeader().SOURCE_LOCATION[1] = 0;
    t->GetTraceHeader().SOURCE_LOCATION[2] = -8000;  // 8 km deep
    t->GetTraceHeader().magnitude = 2.5;
    ZQ_WaveTrace* lone = Add_Trace(data, Ramp_Values(10), "HHN", nullptr);
    ZQ_WaveTrace* had = Add_Trace(data, Ramp_Values(10), "HHE", st);
    Give_Sac(*had, 0, 1);
    had->GetSacHeader()->user0 = 77;

    EXPECT_EQ(data.BuildSacHeaders(), 0);
    EXPECT_EQ(st->key, "XXABC");
    EXPECT_EQ(st->p_amplitude, 0);
    const SacHeader* s = t->GetSacHeader();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nzyear, 2021);
    EXPECT_EQ(s->nzjday, 61);
    EXPECT_EQ(s->nzhour, 4);
    EXPECT_EQ(s->nzmin, 5);
    EXPECT_EQ(s->nzsec, 6);
    EXPECT_EQ(s->nzmsec, 252);  // 250 ms of the text + 1.5 ms, half up
    EXPECT_EQ(std::string(s->knetwk), "XX");
    EXPECT_EQ(std::string(s->kstnm), "ABC");
    EXPECT_EQ(std::string(s->kcmpnm), "BHZ");
    EXPECT_EQ(std::string(s->kuser0), "mag");
    EXPECT_EQ(s->user0, 2.5f);
    EXPECT_EQ(s->b, 1.5f);
    EXPECT_FLOAT_EQ(s->e, 2.5f);
    EXPECT_EQ(s->npts, 100);
    EXPECT_EQ(s->idep, 7);
    EXPECT_EQ(s->evdp, 8.0f);
    // One degree of latitude on the 6367445 m sphere, due north.
    EXPECT_NEAR(s->dist, 6367.445 * 3.141592653589793 / 180, 0.01);
    EXPECT_NEAR(s->az, 0, 0.01);

    const SacHeader* l = lone->GetSacHeader();
    ASSERT_NE(l, nullptr);  // made even without a station
    EXPECT_EQ(std::memcmp(l->kstnm, "-12345 \0", 8), 0);
    EXPECT_EQ(l->dist, SAC_UNDEF_F);
    EXPECT_EQ(had->GetSacHeader()->user0, 77);  // existing copies stay
}

}  // namespace
