#include "earth/layered_tt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "earth/travel_time.h"

int ZQ_LayeredTT::SetModel(const ZQ_Earth* model)
{
    rows_.clear();
    slow_p_.clear();
    slow_s_.clear();
    top_.clear();
    count_ = 0;
    source_split_ = receiver_split_ = 0;
    const ZQ_EarthLayer* layers = model ? model->GetLayers() : nullptr;
    if (!layers) {
        error_ = "the velocity model holds no layers";
        return 0;
    }
    const int n = model->GetLayerCount();
    for (int i = 0; i <= n; ++i) {
        const ZQ_EarthLayer& layer = layers[i];
        // Slownesses must be finite too: a subnormal velocity has none.
        if (!(layer.vp > 0 && layer.vs > 0 && std::isfinite(layer.vp) && std::isfinite(layer.vs) &&
              std::isfinite(1 / layer.vp) && std::isfinite(1 / layer.vs) &&
              std::fabs(layer.top_depth) <= ZQ_Earth::kRadiusKm) ||
            (i > 0 && layer.top_depth < layers[i - 1].top_depth)) {
            char text[120];
            std::snprintf(text, sizeof text, "layer %d of the velocity model is not usable for travel times", i);
            error_ = text;
            rows_.clear();
            slow_p_.clear();
            slow_s_.clear();
            top_.clear();
            return 0;
        }
        ZQ_TTRow row;
        row.thickness = std::max(layer.thickness, 0.0001);
        row.vp = layer.vp_top;
        row.vs = layer.vs_top;
        row.rho = layer.rho_top;
        row.qp = layer.qp_top;
        row.qs = layer.qs_top;
        row.mu = layer.vs_top * layer.vs_top * layer.rho_top;
        row.vs2_vp2 = layer.vp_top != 0 ? layer.vs_top * layer.vs_top / (layer.vp_top * layer.vp_top) : 0;
        rows_.push_back(row);
        slow_p_.push_back(1 / layer.vp);
        slow_s_.push_back(1 / layer.vs);
        top_.push_back(layer.top_depth);
    }
    count_ = n;
    model_top_ = static_cast<float>(layers[0].top_depth);
    error_.clear();
    return 1;
}

void ZQ_LayeredTT::SplitAtDepth(float depth, int which)
{
    int index = -1;
    // Depths are summed in double: in single precision the rounding of a
    // deep bottom can exceed a thin row.
    double bottom = top_.empty() ? 0 : top_[0];
    // The deepest row has no bottom and is never split.
    for (int i = 0; i < count_; ++i) {
        double& thickness = rows_[i].thickness;
        bottom += thickness;
        if (std::fabs(bottom - depth) < 0.0001) {
            double nudge = std::min(0.01 * thickness, 0.01);
            thickness += nudge;
            bottom += nudge;
        }
        if (depth < bottom) {
            rows_.insert(rows_.begin() + i + 1, rows_[i]);
            // A depth above the model's top splits at the top.
            const double below = std::min(bottom - depth, rows_[i].thickness);
            rows_[i].thickness -= below;
            rows_[i + 1].thickness = below;
            index = i + 1;
            ++count_;
            break;
        }
    }
    if (which == 0)
        source_split_ = index;
    else
        receiver_split_ = index;
}

void ZQ_LayeredTT::SetDepths(float source_depth, float receiver_depth)
{
    const bool receiver = receiver_depth > 0.0001f;
    if (receiver_depth > source_depth) {
        SplitAtDepth(source_depth, 0);
        if (receiver) SplitAtDepth(receiver_depth, 1);
    } else {
        if (receiver) SplitAtDepth(receiver_depth, 1);
        SplitAtDepth(source_depth, 0);
    }
}

int ZQ_LayeredTT::GetTime(float zs, float zr, float dist, int phase, double* time, double* angle,
                          double* p, double* eta)
{
    const char* wave = phase == 1 ? "P" : phase == 2 ? "S" : nullptr;
    if (top_.empty()) {
        error_ = "no velocity model set for travel times";
        return 0;
    }
    if (!wave) {
        error_ = "phase " + std::to_string(phase) + " is neither 1 (P) nor 2 (S)";
        return 0;
    }
    if (!std::isfinite(zs) || !std::isfinite(zr) || !std::isfinite(dist) || dist < 0) {
        error_ = "travel time asked for an invalid depth or distance";
        return 0;
    }
    const float asked_zs = zs;
    // Every layer SetModel copied takes part, whatever splits were made.
    const int layers = static_cast<int>(top_.size());
    for (int i = 0; i < layers; ++i)
        if (std::fabs(top_[i] - zs) < 0.1) zs = static_cast<float>(top_[i] - 0.1);

    int err = 0, layer = 0;
    double a = 0, pp = 0, e = 0;
    double t = Travel_Time_Min(dist, zs, zr, phase, top_.data(), slow_p_.data(), slow_s_.data(),
                               layers, &err, &layer, &a, &pp, &e, nullptr);
    if (err) {
        char text[160];
        std::snprintf(text, sizeof text, "no %s ray found from %.3f km to %.3f km depth over %.3f km",
                      wave, asked_zs, zr, dist);
        error_ = text;
        return 0;
    }
    if (time) *time = t;
    if (angle) *angle = a;
    if (p) *p = pp;
    if (eta) *eta = e;
    return 1;
}
