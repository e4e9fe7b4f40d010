#include "earth/earth_model.h"

#include <algorithm>

void ZQ_Earth::FreeLayers()
{
    layers_.clear();
    layers_.shrink_to_fit();
    layer_count_ = 0;
}

int ZQ_Earth::AllocLayers(int n)
{
    FreeLayers();
    if (n < 0) return -1;
    ZQ_EarthLayer blank{};
    blank.lambda = lambda;
    blank.mu = mu;
    blank.rho = density;
    layers_.assign(static_cast<std::size_t>(n) + 1, blank);
    layer_count_ = n;
    return n;
}

int ZQ_Earth::GetVelocityBounds(float* vmax, float* vlow1, float* vlow2) const
{
    if (layers_.empty()) return 0;
    double vp_max = layers_[0].vp_top;
    double vs_min = layers_[0].vs_top;
    for (const ZQ_EarthLayer& layer : layers_) {
        vp_max = std::max(vp_max, layer.vp_top);
        vs_min = std::min(vs_min, layer.vs_top);
    }
    *vmax = static_cast<float>(vp_max);
    *vlow1 = static_cast<float>(0.8 * vs_min);
    *vlow2 = static_cast<float>(0.6 * vs_min);
    return 1;
}
