#include <gtest/gtest.h>

#include <cmath>

#include "earth/earth_layehs.h"

namespace {

TEST(EarthModel, LayeredHalfSpaceAsTheJobMakesIt)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    EXPECT_EQ(model.density, 3000);
    EXPECT_EQ(model.GetLayerCount(), 1);
    ASSERT_NE(model.GetLayers(), nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(model.GetLayers()[i].vp, std::sqrt(320.0), 1e-12);
        EXPECT_NEAR(model.GetLayers()[i].vs, std::sqrt(320.0 / 3), 1e-12);
        EXPECT_EQ(model.GetLayers()[i].Alfa, 1.0);
    }
    EXPECT_EQ(model.name, "LEHS");
    EXPECT_EQ(model.GetModelType(), 2);
    EXPECT_EQ(model.GetDescription(), "LEHS: \n");
    EXPECT_EQ(model.component_count, 34);
    EXPECT_EQ(model.component_name[9], "ss_duz/dr");
    EXPECT_EQ(model.component_name[22], "cl_ezz");
    EXPECT_EQ(model.component_unit[22], "m");
    EXPECT_EQ(model.component_unit[23], "");
    EXPECT_EQ(model.V_Love, 3.5f);
    EXPECT_EQ(model.V_Rayl, 3.1f);
}

TEST(EarthModel, HalfSpaceElasticConstants)
{
    ZQ_Earth_EHS model(30e9, 30e9, 2700);
    EXPECT_EQ(model.GetModelType(), 1);
    EXPECT_NEAR(model.poisson, 0.25, 1e-15);
    EXPECT_NEAR(model.young_modulus, 75e9, 1e-3);
    EXPECT_NEAR(model.bulk_modulus, 50e9, 1e-3);
    EXPECT_NEAR(model.medium_const, 2.0 / 3, 1e-15);
    EXPECT_NEAR(model.lambda_2mu_by_lambda_mu_mu, 1.5 / 30e9, 1e-25);
    // "%.2GPa" is the conversion %.2G followed by "Pa".
    EXPECT_EQ(model.GetDescription(), "HEHS: Lamda=30Pa, G=30.00GPa, Ro=2700kg/m^3\n");

    // The half-space writes only its elastic fields.
    ZQ_EarthLayer out{};
    out.top_depth = 7;
    out.vp = 6;
    EXPECT_EQ(model.GetLayerAt(12.5, &out), 0);
    EXPECT_EQ(out.top_depth, 0);
    EXPECT_EQ(out.vp, 6);
    EXPECT_EQ(out.lambda, 30e9);
    EXPECT_EQ(out.rho, 2700);
    EXPECT_EQ(out.Alfa, 1.0);
}

TEST(EarthModel, AllocLayersAndVelocityBounds)
{
    ZQ_Earth_EHS model(1e9, 2e9, 2500);
    EXPECT_EQ(model.AllocLayers(21), 21);
    ASSERT_EQ(model.GetLayerCount(), 21);
    for (int i = 0; i <= 21; ++i) {
        const ZQ_EarthLayer& layer = model.GetLayers()[i];
        EXPECT_EQ(layer.lambda, 1e9);
        EXPECT_EQ(layer.mu, 2e9);
        EXPECT_EQ(layer.rho, 2500);
        EXPECT_EQ(layer.vp, 0);
        EXPECT_EQ(layer.top_depth, 0);
    }

    model.AllocLayers(2);
    const double vs[] = {3.0, 3.5, 4.0}, vp[] = {5.0, 6.0, 8.0};
    for (int i = 0; i < 3; ++i) {
        model.GetLayers()[i].vs_top = vs[i];
        model.GetLayers()[i].vp_top = vp[i];
    }
    float vmax = 0, vlow1 = 0, vlow2 = 0;
    EXPECT_EQ(model.GetVelocityBounds(&vmax, &vlow1, &vlow2), 1);
    EXPECT_FLOAT_EQ(vmax, 8.0f);
    EXPECT_FLOAT_EQ(vlow1, 2.4f);
    EXPECT_FLOAT_EQ(vlow2, 1.8f);

    // A negative count cannot make a layer array.
    EXPECT_EQ(model.AllocLayers(-1), -1);
    EXPECT_EQ(model.GetLayers(), nullptr);
    EXPECT_EQ(model.GetVelocityBounds(&vmax, &vlow1, &vlow2), 0);
}

TEST(EarthModel, LayeredHalfSpaceDropsTablesWithItsLayers)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    model.green_path = "g.bin";
    model.source_depth_count = 3;
    model.tables[5].assign(12, 1.0);
    model.distances.assign(4, 2.0);
    ZQ_EarthLayer medium{};
    for (double depth : {0.0, 5.0, 10.0}) {
        medium.top_depth = depth;
        medium.vp = 4 + depth;
        model.receiver_media.push_back(medium);
    }
    // The deepest medium at or above the depth.
    ZQ_EarthLayer out{};
    out.vp = -1;
    model.GetLayerAt(-1, &out);
    EXPECT_EQ(out.vp, -1);
    model.GetLayerAt(5, &out);
    EXPECT_EQ(out.vp, 9);
    model.GetLayerAt(7.5, &out);
    EXPECT_EQ(out.vp, 9);
    model.GetLayerAt(100, &out);
    EXPECT_EQ(out.vp, 14);

    model.SetIASPEI91();  // drops everything through the overridden FreeLayers
    EXPECT_EQ(model.name, "IASPE91: IASPEI91 earth model");
    EXPECT_TRUE(model.tables[5].empty());
    EXPECT_TRUE(model.distances.empty());
    EXPECT_TRUE(model.receiver_media.empty());
    EXPECT_EQ(model.source_depth_count, 0);
    model.FreeLayers();
    model.FreeLayers();
    EXPECT_EQ(model.name, "LEHS");
    EXPECT_EQ(model.GetLayers(), nullptr);
    EXPECT_EQ(model.GetLayerCount(), 0);
}

}  // namespace
