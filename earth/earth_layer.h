// One layer of a flat-layered earth model.
#pragma once

// A plain record of doubles. Depths and thicknesses in km, velocities in km/s;
// densities in the unit of their source (g/cm³ from model files, the model's
// own density when made by ZQ_Earth::AllocLayers).
struct ZQ_EarthLayer {
    double top_depth;   // depth of the layer's top below the surface
    double thickness;   // the deepest layer's value is only a closing value
    double vp_top, vp_bottom, vp;     // vp: the mean, used by travel times
    double vs_top, vs_bottom, vs;
    double rho_top, rho_bottom, rho;
    double qp_top, qp_bottom, qp;
    double qs_top, qs_bottom, qs;
    double lambda;      // first Lamé constant
    double mu;          // shear modulus
    double medium;      // (lambda + mu) / (lambda + 2 mu)
    double Eta_k;       // carried from model files, not interpreted here
    double Eta_m;
    double Alfa;
};
