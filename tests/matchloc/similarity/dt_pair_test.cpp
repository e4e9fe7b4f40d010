#include "matchloc/similarity/dt_pair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "wavedata/init_sac_header.h"

namespace {

constexpr float kDelta = 0.01f;
constexpr int kNpts = 2000;
constexpr float kPPick = 5.0f, kSPick = 10.0f;

// A Hann-tapered 6 Hz wave of three cycles from `at` s, times `amplitude`,
// plus a 13 Hz one times `other` (a second wave that lowers the match).
std::vector<float> Wave(double at, double amplitude, double other = 0.0)
{
    std::vector<float> x(kNpts, 0.0f);
    for (int k = 0; k < 50; ++k) {
        const int i = static_cast<int>(std::lround(at / kDelta)) + k;
        const double taper = 0.5 * (1.0 - std::cos(2.0 * M_PI * k / 50));
        x[static_cast<std::size_t>(i)] = static_cast<float>(
            taper * (amplitude * std::sin(2.0 * M_PI * 6.0 * k * kDelta) + other * std::sin(2.0 * M_PI * 13.0 * k * kDelta)));
    }
    return x;
}

SacRecord Trace(const char* channel, std::vector<float> samples)
{
    SacRecord r;
    Init_SacHeader(&r.header, kDelta, kNpts, 0.0f);
    r.header.t1 = kPPick;
    r.header.t2 = kSPick;
    r.header.dist = 20.0f;
    r.header.evla = 35.0f;
    r.header.evlo = 139.0f;
    std::memcpy(r.header.knetwk, "XY      ", 8);
    std::memcpy(r.header.kstnm, "ST01    ", 8);
    std::memcpy(r.header.kcmpnm, channel, 3);
    r.samples = std::move(samples);
    return r;
}

}  // namespace

// Event 2 arrives 0.1 s later; its E wave is inverted (the station lies
// near a nodal plane for that motion), its N wave has the right polarity but
// matches less well. The E row's best positive CC is a side lobe above the N
// row's true peak: the S line is the N row's, at the planted time, and the
// side lobe is logged. With both horizontals alike the line stays the same.
TEST(DtPair, SideLobeOfOneHorizontalLeavesTheSLineToTheOther)
{
    struct Case {
        const char* what;
        double e_polarity, n_other;
        const char* s_phase;  // the row whose line is written
        bool lobe_logged;
    };
    const Case cases[] = {
        {"E inverted, N weaker", -1.0, 0.7, "S h", true},
        {"E inverted, N matches", -1.0, 0.0, "S h", false},
        {"same polarity, N weaker", 1.0, 0.7, "S v", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dt_Event e1, e2;
        e1.id = 1;
        e2.id = 2;
        e1.loaded = e2.loaded = true;
        e1.traces = {Trace("BHE", Wave(kSPick, 1.0)), Trace("BHN", Wave(kSPick, 1.0)), Trace("BHZ", Wave(kPPick, 1.0))};
        e2.traces = {Trace("BHE", Wave(kSPick + 0.1, c.e_polarity)), Trace("BHN", Wave(kSPick + 0.1, 1.0, c.n_other)),
                     Trace("BHZ", Wave(kPPick + 0.1, 1.0))};
        DtCCOptions o;
        o.minNumLink = 0;
        const Dt_Pair_Result r = Correlate_Dt_Events(e1, e2, o);
        EXPECT_NE(r.dt.find("XYST01 -0.1000 1.000 P\n"), std::string::npos) << r.dt;
        // The S line: the planted shift, DT = tt1 - tt2, from the row named.
        const std::size_t at = r.dt.find(std::string(" ") + c.s_phase + "\n");
        ASSERT_NE(at, std::string::npos) << r.dt << r.log;
        const std::size_t line = r.dt.rfind('\n', at) + 1;
        EXPECT_EQ(r.dt.substr(line, 15), "XYST01 -0.1000 ") << r.dt;
        EXPECT_EQ(r.s_lines, 1) << r.dt;
        EXPECT_EQ(r.log.find("S v: CC -1.00 outweighs 0.84 (opposite polarity), no line\n") != std::string::npos,
                  c.lobe_logged)
            << r.log;
    }
}
