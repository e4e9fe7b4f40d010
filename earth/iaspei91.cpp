// The IASPEI91 upper mantle, built into the program for runs whose own model
// file cannot be read.
#include "earth/earth_model.h"

namespace {

struct Iasp_Row {
    double top, vp_top, vp_bottom, vs_top, vs_bottom, rho_top, rho_bottom;
};

// km, km/s, g/cm³.
constexpr Iasp_Row kIaspei91[] = {
    {0, 5.8, 5.8, 3.36, 3.36, 2.72, 2.72},
    {20, 6.5, 6.5, 3.75, 3.75, 2.92, 2.92},
    {35, 8.04, 8.045, 4.47, 4.485, 3.3198, 3.3455},
    {77, 8.045, 8.05, 4.485, 4.5, 3.3455, 3.3713},
    {120, 8.05, 8.175, 4.5, 4.509, 3.3713, 3.3985},
    {165, 8.175, 8.3, 4.509, 4.518, 3.3985, 3.4258},
    {210, 8.3, 8.4825, 4.522, 4.609, 3.4258, 3.4561},
    {260, 8.4825, 8.665, 4.609, 4.696, 3.4561, 3.4864},
    {310, 8.665, 8.8475, 4.696, 4.783, 3.4864, 3.5167},
    {360, 8.8475, 9.03, 4.783, 4.87, 3.5167, 3.547},
    {410, 9.36, 9.528, 5.07, 5.176, 3.7557, 3.8175},
    {460, 9.528, 9.696, 5.176, 5.282, 3.8175, 3.8793},
    {510, 9.696, 9.864, 5.282, 5.388, 3.8793, 3.941},
    {560, 9.864, 10.032, 5.388, 5.494, 3.941, 4.0028},
    {610, 10.032, 10.2, 5.494, 5.6, 4.0028, 4.0646},
    {660, 10.2, 10.9229, 5.6, 6.0797, 4.0646, 4.401},
    {710, 10.9229, 11.0558, 6.0797, 6.2095, 4.401, 4.4305},
    {760, 11.0558, 11.144, 6.2095, 6.2474, 4.4305, 4.4596},
    {809.5, 11.144, 11.23, 6.2474, 6.2841, 4.4596, 4.4885},
    {859, 11.23, 11.314, 6.2841, 6.3199, 4.4885, 4.5173},
    {908.5, 11.314, 11.396, 6.3199, 6.3546, 4.5173, 4.5459},
    {958, 11.396, 11.396, 6.3546, 6.3546, 4.5459, 4.5459},
};

constexpr int kRows = static_cast<int>(sizeof kIaspei91 / sizeof kIaspei91[0]);

}  // namespace

void ZQ_Earth::SetIASPEI91()
{
    FreeLayers();
    AllocLayers(kRows - 1);
    name = "IASPE91: IASPEI91 earth model";
    ZQ_EarthLayer* layers = GetLayers();
    for (int i = 0; i < kRows; ++i) {
        const Iasp_Row& row = kIaspei91[i];
        ZQ_EarthLayer& layer = layers[i];
        layer.top_depth = row.top;
        layer.thickness = i + 1 < kRows ? kIaspei91[i + 1].top - row.top : 0;
        layer.vp_top = row.vp_top;
        layer.vp_bottom = row.vp_bottom;
        layer.vp = (row.vp_top + row.vp_bottom) / 2;
        layer.vs_top = row.vs_top;
        layer.vs_bottom = row.vs_bottom;
        layer.vs = (row.vs_top + row.vs_bottom) / 2;
        layer.rho_top = row.rho_top;
        layer.rho_bottom = row.rho_bottom;
        layer.rho = (row.rho_top + row.rho_bottom) / 2;
        layer.qp_top = layer.qp_bottom = layer.qp = 1000;
        layer.qs_top = layer.qs_bottom = layer.qs = 800;
        layer.Alfa = 1.0;
    }
}
