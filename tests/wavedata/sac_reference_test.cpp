#include "wavedata/sac_prepare.h"
#include "wavedata/trace_time.h"

#include <gtest/gtest.h>

#include <array>

namespace {

std::array<int, 6> Nz(const SacHeader& h) { return {h.nzyear, h.nzjday, h.nzhour, h.nzmin, h.nzsec, h.nzmsec}; }

}  // namespace

// Every way of stamping a SAC reference time lands on the same fields.
TEST(SacReference, DateMillisecondsAndJulianDateStampAlike)
{
    // J2000.0: JD 2451545.0 is 2000-01-01 12:00:00 UTC, 946728000 s after 1970.
    SacHeader h{};
    Set_Sac_Reference_Time(&h, 2451545.0);
    EXPECT_EQ(Nz(h), (std::array<int, 6>{2000, 1, 12, 0, 0, 0}));
    Set_Sac_Reference_Ms(&h, 946728000000 + 7003);
    EXPECT_EQ(Nz(h), (std::array<int, 6>{2000, 1, 12, 0, 7, 3}));

    // 7.003 and 12.002 are stored just below as floats: rounding, not
    // truncation, keeps their last millisecond.
    DateTimeRec t;
    t.year = 2016;
    t.month = 3;
    t.day = 1;
    t.hour = 23;
    t.minute = 59;
    const struct {
        float second;
        int nzsec, nzmsec;
    } cases[] = {{7.003f, 7, 3}, {12.002f, 12, 2}, {59.999f, 59, 999}, {0.0f, 0, 0}};
    for (const auto& c : cases) {
        t.second = c.second;
        Set_Sac_Reference_Date(&h, t);
        EXPECT_EQ(Nz(h), (std::array<int, 6>{2016, 61, 23, 59, c.nzsec, c.nzmsec})) << c.second;
    }
}
