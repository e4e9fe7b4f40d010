// First-arrival P and S travel times through a layered earth model.
#pragma once

#include <string>
#include <vector>

#include "earth/earth_model.h"

// One layer row: the layer's top values.
struct ZQ_TTRow {
    double thickness;  // km, at least 0.0001
    double vp, vs, rho, qp, qs;
    double mu;         // vs² × rho
    double vs2_vp2;    // (vs / vp)²
};

// Use: SetModel, SetDepths once, then any number of GetTime calls.
class ZQ_LayeredTT {
public:
    ZQ_LayeredTT() = default;

    // Copies the model's layers: rows of top values, and per layer the
    // slownesses of the mean velocities and the top depth. Returns 1; returns 0
    // with Error() set and the object unusable when the model has no layers, a
    // mean velocity that is not positive or whose slowness is not finite, a
    // top depth beyond the Earth's radius, or top depths that decrease.
    int SetModel(const ZQ_Earth* model);

    // Makes a row boundary at `depth` (km) by splitting the row that holds it;
    // a boundary already within 0.0001 km of it is first moved down a little.
    // The index of the row that then begins at the depth is kept as the source
    // split index (which = 0) or the receiver split index (any other value),
    // -1 when the depth lies at or below the top of the deepest layer. Row
    // thicknesses stay non-negative: a depth above the model's top splits
    // at the top.
    void SplitAtDepth(float depth, int which);

    // Splits at the source depth and, when it exceeds 0.0001 km, at the
    // receiver depth, the shallower first.
    void SetDepths(float source_depth, float receiver_depth);

    // First-arrival time (s) of phase 1 (P) or 2 (S) from a source at depth zs
    // to a receiver at depth zr (km) `dist` km apart, through all the layers
    // SetModel copied; depths are in the frame of the model's top depths. A
    // source within 0.1 km of a layer top is taken 0.1 km above it. Outputs:
    // take-off angle (degrees from the downward vertical), ray parameter
    // (s/km) and vertical slowness (s/km); any may be null.
    // Returns 1; returns 0 with the outputs untouched and Error() set when no
    // ray was found, the phase is neither 1 nor 2, the distance is negative or
    // a value is not finite, or no model was set.
    int GetTime(float zs, float zr, float dist, int phase, double* time, double* angle, double* p,
                double* eta);

    // Why the last SetModel or GetTime failed.
    const std::string& Error() const { return error_; }

    float GetModelTop() const { return model_top_; }
    int GetSourceSplit() const { return source_split_; }
    int GetReceiverSplit() const { return receiver_split_; }
    // The model's n plus one per split made: rows 0 .. GetLayerCount() exist.
    int GetLayerCount() const { return count_; }
    const ZQ_TTRow& GetRow(int i) const { return rows_.at(static_cast<std::size_t>(i)); }

private:
    float model_top_ = 0;
    int source_split_ = 0;
    int receiver_split_ = 0;
    int count_ = 0;
    std::vector<ZQ_TTRow> rows_;
    // Per layer of the model as SetModel copied it; splits do not change them.
    std::vector<double> slow_p_;
    std::vector<double> slow_s_;
    std::vector<double> top_;
    std::string error_;
};
