#include "earth/earth_layehs.h"


namespace {

struct Component {
    const char* name;
    const char* unit;
};

// ss_: strike-slip, ds_: dip-slip, cl_: the azimuth-free source, op_: never filled.
constexpr Component kComponentTable[ZQ_Earth_LayEHS::kComponents] = {
    {"ss_uz", "m"},      {"ss_ur", "m"},     {"ss_ut", "m"},      {"ss_ezz", ""},     {"ss_err", ""},
    {"ss_ett", ""},      {"ss_ezr", ""},     {"ss_ert", ""},      {"ss_etz", ""},     {"ss_duz/dr", ""},
    {"ds_uz", "m"},      {"ds_ur", "m"},     {"ds_ut", "m"},      {"ds_ezz", ""},     {"ds_err", ""},
    {"ds_ett", ""},      {"ds_ezr", ""},     {"ds_ert", ""},      {"ds_etz", ""},     {"ds_duz/dr", ""},
    {"cl_uz", "m"},      {"cl_ur", "m"},     {"cl_ezz", "m"},     {"cl_err", ""},     {"cl_ett", ""},
    {"cl_ezr", ""},      {"cl_duz/dr", ""},  {"op_uz", "m"},      {"op_ur", "m"},     {"op_ezz", "m"},
    {"op_err", ""},      {"op_ett", ""},     {"op_ezr", ""},      {"op_duz/dr", ""},
};

}  // namespace

ZQ_Earth_LayEHS::ZQ_Earth_LayEHS(double lambda_pa, double mu_pa) : ZQ_Earth_EHS(lambda_pa, mu_pa, 3000)
{
    for (int i = 0; i < kComponents; ++i) {
        component_name[i] = kComponentTable[i].name;
        component_unit[i] = kComponentTable[i].unit;
    }
    name = "LEHS";
}

void ZQ_Earth_LayEHS::FreeLayers()
{
    ZQ_Earth::FreeLayers();
    name = "LEHS";
    for (std::vector<double>& table : tables) {
        table.clear();
        table.shrink_to_fit();
    }
    receiver_media.clear();
    distances.clear();
    source_depth_count = 0;
    distance_count = 0;
    receiver_depth_count = 0;
}

std::string ZQ_Earth_LayEHS::GetDescription() const { return "LEHS: " + green_path + "\n"; }

int ZQ_Earth_LayEHS::GetLayerAt(double depth, ZQ_EarthLayer* out) const
{
    // Media come in increasing depth: the last qualifying one is the medium
    // the depth lies in.
    const ZQ_EarthLayer* found = nullptr;
    for (const ZQ_EarthLayer& medium : receiver_media)
        if (medium.top_depth <= depth) found = &medium;
    if (found) *out = *found;
    return 0;
}
