// Layered elastic half-space: the detection job's velocity model, and the
// holder of tabulated Green functions of a layered medium.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "earth/earth_ehs.h"

class ZQ_Earth_LayEHS : public ZQ_Earth_EHS {
public:
    static constexpr int kComponents = 34;

    // A half-space of density 3000 kg/m³ named "LEHS", without tables.
    ZQ_Earth_LayEHS(double lambda_pa, double mu_pa);

    int GetModelType() const override { return 2; }

    // The layers, then the tables, distances and receiver media; the name goes
    // back to "LEHS".
    void FreeLayers() override;

    // "LEHS: %s\n" with the Green-function path.
    std::string GetDescription() const override;

    // Copies the deepest receiver medium whose top lies at or above `depth`
    // into *out; leaves *out unchanged when none qualifies. Returns 0.
    int GetLayerAt(double depth, ZQ_EarthLayer* out) const override;

    // Source-depth grid of the tables.
    int source_depth_count = 0;
    double source_depth_first = 0, source_depth_last = 0, source_depth_step = 0;
    // Distances (km) of the tables.
    int distance_count = 0;
    std::vector<double> distances;
    // Receiver-depth grid of the tables.
    int receiver_depth_count = 0;
    double receiver_depth_first = 0, receiver_depth_last = 0, receiver_depth_step = 0;
    std::string green_path;
    // Each table holds [receiver depth][source depth][distance], flattened in
    // that order; empty when not loaded.
    std::array<std::vector<double>, kComponents> tables;
    std::array<std::string, kComponents> component_name;
    std::array<std::string, kComponents> component_unit;
    int component_count = kComponents;
    // One medium per receiver depth, in table order.
    std::vector<ZQ_EarthLayer> receiver_media;
};
