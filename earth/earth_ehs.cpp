#include "earth/earth_ehs.h"

#include <cmath>
#include <cstdio>

#include "platform/format_text.h"

ZQ_Earth_EHS::ZQ_Earth_EHS(double lambda_pa, double mu_pa, double density_kg_m3)
{
    lambda = lambda_pa;
    mu = mu_pa;
    density = density_kg_m3;
    AllocLayers(1);
    UpdateElastic();
}

void ZQ_Earth_EHS::UpdateElastic()
{
    out_of_range = 0;
    medium_const = (lambda + mu) / (lambda + 2 * mu);
    poisson = (lambda / 2) / (lambda + mu);
    young_modulus = mu * (3 * lambda + 2 * mu) / (lambda + mu);
    bulk_modulus = young_modulus / (3 * (1 - 2 * poisson));
    inv_mu = 1 / mu;
    mu_by_lambda_mu = mu / (lambda + mu);
    inv_lambda_mu = 1 / (lambda + mu);
    lambda_2mu = lambda + 2 * mu;
    lambda_2mu_by_lambda_mu = lambda_2mu * inv_lambda_mu;
    lambda_2mu_by_lambda_mu_mu = lambda_2mu_by_lambda_mu * inv_mu;

    ZQ_EarthLayer* layers = GetLayers();
    if (!layers || GetLayerCount() < 1) return;
    layers[0].vp = std::sqrt(lambda_2mu / density);
    layers[0].vs = std::sqrt(mu / density);
    layers[0].Alfa = 1.0;
    layers[1] = layers[0];
}

std::string ZQ_Earth_EHS::GetDescription() const
{
    const char* format = "HEHS: Lamda=%.2GPa, G=%.2fGPa, Ro=%.0fkg/m^3\n";
    // Formatted whole: %f of a huge constant has hundreds of digits.
    return Format_Text(format, lambda * 1e-9, mu * 1e-9, density);
}

int ZQ_Earth_EHS::GetLayerAt(double /*depth*/, ZQ_EarthLayer* out) const
{
    out->top_depth = 0;
    out->lambda = lambda;
    out->mu = mu;
    out->medium = medium_const;
    out->rho = density;
    out->Eta_k = 0;
    out->Eta_m = 0;
    out->Alfa = 1.0;
    return 0;
}
