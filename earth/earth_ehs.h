// Homogeneous elastic half-space given by its Lamé constants and density.
#pragma once

#include <string>

#include "earth/earth_model.h"
#include "earth/okada_terms.h"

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

    void StrainToStress(const double strain[6], double stress[6]) const override;

    // Boussinesq's and Cerruti's solutions. At the origin itself, where they
    // are singular, all twelve results are 0.
    void VerticalPointLoad(double F, double x, double y, double z, double out[12]) const override;
    void HorizontalPointLoad(double F, double x, double y, double z, double out[12]) const override;

    // A block x1 .. x2, y1 .. y2 of the given height acting as one vertical
    // point force of its volume times 0.098 at the origin. Returns 1.
    virtual int BoxLoad(double x, double y, double z, double x1, double x2, double y1, double y2, double height,
                        double out[12]);

    // The half-space has no tables: returns 0 and leaves *error alone.
    int LoadGreenFunctions(const std::string& path, std::string* error = nullptr) override;

    // Okada's point source at depth `depth` below the origin; dip in radians;
    // potencies: strike-slip, dip-slip, tensile, inflation. A point above the
    // surface is moved to z = -0.001. Returns 1 (and zeros) at the source
    // itself, else 0.
    int PointSourceDeformation(double alpha, double x, double y, double z, double depth, double dip, double pot1,
                               double pot2, double pot3, double pot4, double out[12]) override;

    // Okada's rectangular source spanning -L1 .. L2 along strike and -W1 .. W2
    // up-dip of its reference point at depth `depth`; dislocations strike-slip,
    // dip-slip, tensile. Returns the number of real-source corners that lie on
    // a fault edge. Where the solution is singular (a station on a corner)
    // the results are zeros and the count at least 1.
    int RectSourceDeformation(double alpha, double x, double y, double z, double depth, double dip, double L1,
                              double L2, double W1, double W2, double disl1, double disl2, double disl3,
                              double out[12]) override;

    // Ten rows at depths 0, 10000, .., 90000 with the half-space's Vp, Vs and
    // Vp/Vs; four columns. Returns 1; 0 without layers or plot.
    int PlotModel(ZQ_PlotData* plot) override;
    // Nothing to refine in a half-space: returns 0.
    int PlotModelRefined(ZQ_PlotData* /*plot*/, int /*a*/, int /*b*/) override { return 0; }

    // The working constants of the dislocation solutions.
    void SetDislocationMedium(double alpha, double dip);
    void SetPointGeometry(double x, double y, double d);
    void SetRectGeometry(double xi, double et, double q, double sd, double cd);
    void PointPartA(double x, double y, double d, double pot1, double pot2, double pot3, double pot4,
                    double out[12]) const;
    void PointPartB(double x, double y, double d, double z, double pot1, double pot2, double pot3, double pot4,
                    double out[12]) const;
    void PointPartC(double x, double y, double d, double z, double pot1, double pot2, double pot3, double pot4,
                    double out[12]) const;
    void RectPartA(double xi, double et, double q, double disl1, double disl2, double disl3, double out[12]) const;
    void RectPartB(double xi, double et, double q, double disl1, double disl2, double disl3, double out[12]) const;
    void RectPartC(double xi, double et, double q, double z, double disl1, double disl2, double disl3,
                   double out[12]) const;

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

    OkadaMedium okada_medium;
    OkadaPointGeometry okada_point;
    OkadaRectGeometry okada_rect;
};
