// Homogeneous elastic half-space given by its Lamé constants and density.
#pragma once

#include <string>

#include "earth/earth_model.h"

class ZQ_Earth_EHS : public ZQ_Earth {
public:
    // lambda and mu in Pa, density in kg/m³. The model holds two identical
    // layers whose mean velocities follow from the constants.
    ZQ_Earth_EHS(double lambda_pa, double mu_pa, double density_kg_m3);

    int GetModelType() const override { return 1; }

    // "HEHS: Lamda=%.2GPa, G=%.2fGPa, Ro=%.0fkg/m^3\n" with lambda and mu in GPa.
    std::string GetDescription() const override;

    // The half-space is the same at every depth: writes top depth 0, lambda,
    // mu, the medium constant, the mean density, Eta_k 0, Eta_m 0 and Alfa 1
    // into *out and leaves its other fields alone. Returns 0.
    int GetLayerAt(double depth, ZQ_EarthLayer* out) const override;

    // Derives every elastic constant from lambda, mu and density, resets the
    // out-of-range count, sets layer 0's mean velocities and copies layer 0
    // over layer 1. Needs the two layers the constructor made.
    virtual void UpdateElastic();

    double mu_by_lambda_mu = 0;       // mu / (lambda + mu)
    double inv_lambda_mu = 0;         // 1 / (lambda + mu)
    double inv_mu = 0;                // 1 / mu
    double lambda_2mu = 0;            // lambda + 2 mu
    double lambda_2mu_by_lambda_mu = 0;     // (lambda + 2 mu) / (lambda + mu)
    double lambda_2mu_by_lambda_mu_mu = 0;  // that value / mu
};
