// Turning horizontal components between east/north and radial/transverse.
//
// Both directions walk the trace list expecting groups of three (E, N, Z or
// R, T, Z). A trace that cannot start a group is removed; a first letter not
// followed by the second loses the first trace, a pair not followed by Z
// loses both; a group cut off by the end of the list stays as it is and ends
// the walk. A complete group is turned by the azimuth of its Z trace's
// station; a group whose Z trace has no station is left unturned.
#include "wavedata/component_order.h"
#include "wavedata/vector2d.h"
#include "wavedata/wave_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

void Set_Component(ZQ_WaveTrace& t, char letter)
{
    t.GetTraceHeader().channel.Put(2, letter);
    if (SacHeader* sac = t.GetSacHeader()) sac->kcmpnm[2] = letter;
}

// Walks the groups `first`, `second`, 'Z' and calls turn(a, b, degrees) on
// the first two traces of each complete group; returns the number turned.
template <class Turn>
int Rotate_Groups(ZQ_WaveData& data, char first, char second, Turn turn)
{
    int groups = 0;
    int i = 0;
    while (i < data.GetTraceCount()) {
        if (Component_Letter(*data.GetTrace(i)) != first) {
            data.RemoveTrace(i);
            continue;
        }
        if (i + 1 >= data.GetTraceCount()) break;
        if (Component_Letter(*data.GetTrace(i + 1)) != second) {
            data.RemoveTrace(i);
            continue;
        }
        if (i + 2 >= data.GetTraceCount()) break;
        if (Component_Letter(*data.GetTrace(i + 2)) != 'Z') {
            data.RemoveTrace(i);
            data.RemoveTrace(i);
            continue;
        }
        if (const CStationObj* st = data.GetTrace(i + 2)->GetStation()) {
            turn(*data.GetTrace(i), *data.GetTrace(i + 1), static_cast<double>(st->azimuth));
            ++groups;
        }
        i += 3;
    }
    return groups;
}

}  // namespace

int ZQ_WaveData::RotateToRT()
{
    if (traces_.empty() || Component_Letter(*traces_.front()) == 'R') return 0;
    return Rotate_Groups(*this, 'E', 'N', [](ZQ_WaveTrace& e, ZQ_WaveTrace& n, double degrees) {
        const double th = degrees * std::numbers::pi / 180.0;
        const double s = std::sin(th), c = std::cos(th);
        const int count = std::min(e.GetSampleCount(), n.GetSampleCount());
        float* x = e.GetData();
        float* y = n.GetData();
        for (int k = 0; k < count; ++k) {
            const double east = x[k], north = y[k];
            x[k] = static_cast<float>(east * s + north * c);
            y[k] = static_cast<float>(east * c - north * s);
        }
        Set_Component(e, 'R');
        Set_Component(n, 'T');
    });
}

int ZQ_WaveData::RotateToEN()
{
    if (traces_.empty() || Component_Letter(*traces_.front()) == 'E') return 0;
    return Rotate_Groups(*this, 'R', 'T', [](ZQ_WaveTrace& r, ZQ_WaveTrace& t, double degrees) {
        // The radial direction in (east, north), and the transverse one a
        // quarter turn clockwise from it.
        const ZQ_Vector2D radial(90.0 - degrees);
        ZQ_Vector2D transverse(radial);
        transverse.TurnClockwise();
        const int count = std::min(r.GetSampleCount(), t.GetSampleCount());
        float* x = r.GetData();
        float* y = t.GetData();
        for (int k = 0; k < count; ++k) {
            const double rad = x[k], tra = y[k];
            x[k] = static_cast<float>(rad * radial.x + tra * transverse.x);
            y[k] = static_cast<float>(rad * radial.y + tra * transverse.y);
        }
        Set_Component(r, 'E');
        Set_Component(t, 'N');
    });
}
