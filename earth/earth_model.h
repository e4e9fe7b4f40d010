// Abstract flat-layered earth model: a named list of layers with the model's
// elastic constants, the velocity-model file reader and the built-in IASPEI91
// model.
#pragma once

#include <string>
#include <vector>

#include "earth/earth_layer.h"

class ZQ_PlotData;

class ZQ_Earth {
public:
    // Mean radius of the Earth (km): no layer top of a model lies farther
    // from the surface.
    static constexpr double kRadiusKm = 6371;

    ZQ_Earth() = default;
    virtual ~ZQ_Earth() = default;
    ZQ_Earth(const ZQ_Earth&) = default;
    ZQ_Earth& operator=(const ZQ_Earth&) = default;

    // Hooke's law: stress from strain (xx, yy, zz and the three shear terms).
    // The two arrays may be the same.
    virtual void StrainToStress(const double strain[6], double stress[6]) const = 0;

    // 0 for the abstract model; subclasses give 1 and 2.
    virtual int GetModelType() const { return 0; }

    // Drops the layers: no layer array, layer count 0. Safe to call repeatedly.
    virtual void FreeLayers();

    // Replaces the layers (through FreeLayers, so subclasses drop what hangs on
    // them) by n + 1 zeroed layers 0 .. n whose lambda, mu and mean density are
    // the model's. Returns n; a negative n leaves the model empty and returns -1.
    virtual int AllocLayers(int n);

    // One line describing the model, ending in a newline.
    virtual std::string GetDescription() const = 0;

    // Copies the medium at `depth` (km) into *out as the subclass defines it.
    // Returns 0.
    virtual int GetLayerAt(double depth, ZQ_EarthLayer* out) const = 0;

    // Reads a binary Green-function table file. Returns 1 when the whole file
    // was read; 0 otherwise, with the model as it was and *error, when given,
    // naming the file and the fault.
    virtual int LoadGreenFunctions(const std::string& path, std::string* error = nullptr) = 0;

    // Displacement and its nine derivatives (ux, uy, uz, their d/dx, their
    // d/dy, their d/dz) at (x, y, z <= 0) caused by
    // a surface point force at the origin, vertical (F > 0 pushes down) or
    // horizontal (along +x).
    virtual void VerticalPointLoad(double F, double x, double y, double z, double out[12]) const = 0;
    virtual void HorizontalPointLoad(double F, double x, double y, double z, double out[12]) const = 0;

    // Deformation at (x, y, z) by a buried point source (four potencies) or a
    // rectangular dislocation; see the subclasses for the return values.
    virtual int PointSourceDeformation(double alpha, double x, double y, double z, double depth, double dip,
                                       double pot1, double pot2, double pot3, double pot4, double out[12]) = 0;
    virtual int RectSourceDeformation(double alpha, double x, double y, double z, double depth, double dip,
                                      double L1, double L2, double W1, double W2, double disl1, double disl2,
                                      double disl3, double out[12]) = 0;

    // Fill `plot` with the model's velocity profile. Return 1, or 0 when the
    // model offers no such plot.
    virtual int PlotModel(ZQ_PlotData* plot) = 0;
    virtual int PlotModelRefined(ZQ_PlotData* plot, int a, int b) = 0;

    // Over all layers: *vmax = the largest top P velocity; with vsmin the
    // smallest top S velocity, *vlow1 = 0.8 vsmin and *vlow2 = 0.6 vsmin.
    // Returns 1; 0 with the outputs untouched when the model has no layers.
    virtual int GetVelocityBounds(float* vmax, float* vlow1, float* vlow2) const;

    // Reads a velocity-model text file (LF or CRLF; comment lines skipped in
    // the layer part). Returns 1 when the whole model was read. Returns 0 when
    // the file cannot be opened (layers kept), and 0 when its layer-count line
    // is missing, the declared count is below 1, a layer line is missing or
    // unreadable, or a layer is not physical or its top lies farther from the
    // surface than the Earth's radius (model left empty); *error, when
    // given, then names the file, the line and the fault. The caller decides
    // whether to fall back to SetIASPEI91.
    int LoadModel(const std::string& path, std::string* error = nullptr);

    // Replaces the layers by the built-in 22-layer IASPEI91 upper mantle.
    void SetIASPEI91();

    // The layer array (layers 0 .. GetLayerCount()), null when the model is empty.
    ZQ_EarthLayer* GetLayers() { return layers_.empty() ? nullptr : layers_.data(); }
    const ZQ_EarthLayer* GetLayers() const { return layers_.empty() ? nullptr : layers_.data(); }

    // n: the index of the deepest layer (the model holds n + 1 layers); 0 when
    // the model is empty, which GetLayers() tells apart.
    int GetLayerCount() const { return layer_count_; }

    std::string name;
    double medium_const = 0;   // (lambda + mu) / (lambda + 2 mu)
    double poisson = 0;        // lambda / (2 (lambda + mu))
    double lambda = 0;         // Pa
    double mu = 0;             // Pa
    double bulk_modulus = 0;   // E / (3 (1 - 2 nu))
    double young_modulus = 0;  // mu (3 lambda + 2 mu) / (lambda + mu)
    double density = 0;        // kg/m³
    int out_of_range = 0;      // sub-sources skipped by the tabulated deformation
    float surface_elevation = 0;  // km
    float V_Love = 3.5f;          // km/s
    float V_Rayl = 3.1f;          // km/s

private:
    int layer_count_ = 0;
    std::vector<ZQ_EarthLayer> layers_;
};
