#include "wavedata/sac_source.h"

namespace {

float Defined_Or_Zero(float v) { return v < -12344.0f ? 0.0f : v; }

}  // namespace

double Sac_Source_Height(const SacHeader& h)
{
    return static_cast<double>(Defined_Or_Zero(h.evel)) - 1000.0 * static_cast<double>(Defined_Or_Zero(h.evdp));
}

void Put_Sac_Source(SacHeader* h, const double location[3])
{
    const auto lon = static_cast<float>(location[0]);
    const auto lat = static_cast<float>(location[1]);
    if (h->evlo != lon) h->evlo = lon;
    if (h->evla != lat) h->evla = lat;
    // Compared as the float the header would get, so a height read from this
    // very header is never rewritten by rounding alone.
    if (static_cast<float>(Sac_Source_Height(*h)) != static_cast<float>(location[2])) {
        h->evdp = static_cast<float>(-0.001 * location[2]);
        h->evel = 0.0f;
    }
}
