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

    // Reads a Green-function table file (plain, or framed with a byte count
    // before and after each record). Returns 1 when the whole file was read
    // and holds what its counts promise; 0 otherwise, with the model as it
    // was and *error, when given, naming the file and the fault. The model
    // then holds the file's layers (layer count = records - 1).
    int LoadGreenFunctions(const std::string& path, std::string* error = nullptr) override;

    // The layered model offers no point source: zeros, returns 0.
    int PointSourceDeformation(double alpha, double x, double y, double z, double depth, double dip, double pot1,
                               double pot2, double pot3, double pot4, double out[12]) override;

    // Sums the tabulated responses over at most 15 x 15 cells of the
    // rectangle. Results: ux, uy, uz, then the strain tensor exx, exy, exz,
    // exy, eyy, eyz, exz, eyz, ezz. Cells outside the tables are skipped and
    // counted in out_of_range. Returns 0; zeros without tables.
    int RectSourceDeformation(double alpha, double x, double y, double z, double depth, double dip, double L1,
                              double L2, double W1, double W2, double disl1, double disl2, double disl3,
                              double out[12]) override;

    // Two rows per layer (its top and bottom values at its top and at the
    // next top, the last layer 10 km thick): depth, Vp, Vs, Vp/Vs, density,
    // Qp, Qs and the two-way vertical P time. Returns 1; 0 without layers.
    int PlotModel(ZQ_PlotData* plot) override;
    // The layers sampled every 0.5 km, values linear from top to bottom:
    // depth, then Vp, Vs, density, Qp and Qs smoothed (three-point mean, four
    // passes), then the same five as sampled; a and b only name the plot.
    // Returns 1; 0 without layers or when the profile does not fit in memory.
    int PlotModelRefined(ZQ_PlotData* plot, int a, int b) override;

    // Table value of component c at receiver depth ir, source depth is and
    // distance id.
    double Table(int c, int ir, int is, int id) const
    {
        const std::size_t at = (static_cast<std::size_t>(ir) * static_cast<std::size_t>(source_depth_count) +
                                static_cast<std::size_t>(is)) * static_cast<std::size_t>(distance_count) +
                               static_cast<std::size_t>(id);
        return tables[static_cast<std::size_t>(c)][at];
    }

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
