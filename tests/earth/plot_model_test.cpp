// Velocity profiles of earth models as plot data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "earth/earth_ehs.h"
#include "earth/earth_layehs.h"
#include "earth/plot_data.h"

namespace {

struct Layer_Values {
    double top, thickness, vp_top, vp_bottom, vs_top, vs_bottom, rho, qp, qs;
};

// Water over a crust with a velocity gradient over a mantle half-space.
void Set_Layers(ZQ_Earth& model, const std::vector<Layer_Values>& values)
{
    model.AllocLayers(static_cast<int>(values.size()) - 1);
    for (std::size_t j = 0; j < values.size(); ++j) {
        const Layer_Values& v = values[j];
        ZQ_EarthLayer& l = model.GetLayers()[j];
        l.top_depth = v.top;
        l.thickness = v.thickness;
        l.vp_top = v.vp_top;
        l.vp_bottom = v.vp_bottom;
        l.vs_top = v.vs_top;
        l.vs_bottom = v.vs_bottom;
        l.rho_top = l.rho_bottom = v.rho;
        l.qp_top = l.qp_bottom = v.qp;
        l.qs_top = l.qs_bottom = v.qs;
    }
}

std::vector<double> Column(ZQ_PlotData& plot, int c)
{
    return std::vector<double>(plot.GetColumns()[c], plot.GetColumns()[c] + plot.GetColumnVars()[c].count);
}

TEST(PlotModel, LayersBecomeStepsWithTheTwoWayTime)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    Set_Layers(model, {{0, 3, 1.5, 1.5, 0, 0, 1.0, 100, 0},
                       {3, 10, 5, 6, 3, 3.5, 2.6, 500, 200},
                       {13, 0, 8, 8, 4.5, 4.5, 3.3, 1000, 800}});
    model.name = "three";
    ZQ_PlotData plot;
    ASSERT_EQ(model.PlotModel(&plot), 1);
    EXPECT_EQ(plot.columns_used, 8);
    EXPECT_EQ(plot.filled, 1);
    EXPECT_EQ(plot.title, "Model: three");
    EXPECT_EQ(Column(plot, 0), (std::vector<double>{0, 3, 3, 13, 13, 23}));
    EXPECT_EQ(Column(plot, 1), (std::vector<double>{1.5, 1.5, 5, 6, 8, 8}));
    EXPECT_EQ(Column(plot, 3), (std::vector<double>{0, 0, 5.0 / 3, 6 / 3.5, 8 / 4.5, 8 / 4.5}));  // fluid: 0
    EXPECT_EQ(Column(plot, 6), (std::vector<double>{0, 0, 200, 200, 800, 800}));
    // 3 km of water at 1.5 km/s and 10 km at 5 km/s, down and up.
    EXPECT_EQ(Column(plot, 7), (std::vector<double>{0, 4, 4, 8, 8, 8}));
    const ZQ_Var1D* vars = plot.GetColumnVars();
    EXPECT_EQ(vars[0].name, "Dep");
    EXPECT_EQ(vars[0].max, 30);
    EXPECT_EQ(vars[3].name, "Vp/fVs");
    EXPECT_EQ(vars[7].name, "TWT");
    EXPECT_EQ(vars[7].max, 10);
    EXPECT_EQ(vars[5].display_b, 2);
}

TEST(PlotModel, Iaspei91Profile)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    model.SetIASPEI91();
    ZQ_PlotData plot;
    ASSERT_EQ(model.PlotModel(&plot), 1);
    const std::vector<double> depth = Column(plot, 0);
    ASSERT_EQ(depth.size(), 44u);
    EXPECT_EQ(depth.back(), 968);
    EXPECT_EQ(plot.GetColumnVars()[0].max, 1000);
    EXPECT_EQ(Column(plot, 1).front(), 5.8);
}

TEST(PlotModel, RefinedProfileSampledEveryHalfKilometre)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    Set_Layers(model, {{0, 1, 5, 6, 3, 3.5, 2.6, 500, 200},
                       {1, 1.2, 6, 7.2, 3.5, 4.1, 2.8, 600, 300},
                       {2.2, 0, 8, 8, 4.5, 4.5, 3.3, 1000, 800}});
    model.name = "grad";
    ZQ_PlotData plot;
    ASSERT_EQ(model.PlotModelRefined(&plot, 3, 7), 1);
    EXPECT_EQ(plot.title, "Refined by spline(3, 7): grad");
    EXPECT_EQ(plot.columns_used, 11);
    EXPECT_GE(plot.GetRowCapacity(), 400);
    // ceil(1 / 0.5) = 2 and ceil(1.2 / 0.5) = 3 samples; the closing layer none.
    const std::vector<double> depth{0, 0.5, 1, 1.4, 1.8}, vp{5, 5.5, 6, 6.4, 6.8};
    const std::vector<double> got_depth = Column(plot, 0), sampled = Column(plot, 6), smoothed = Column(plot, 1);
    ASSERT_EQ(got_depth.size(), 5u);
    ASSERT_EQ(sampled.size(), 5u);
    std::vector<double> mean = vp;
    for (int pass = 0; pass < 4; ++pass) {
        const std::vector<double> before = mean;
        for (std::size_t j = 1; j + 1 < mean.size(); ++j) mean[j] = (before[j - 1] + before[j] + before[j + 1]) / 3;
    }
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(got_depth[i], depth[i], 1e-6);
        EXPECT_NEAR(sampled[i], vp[i], 1e-6);
        EXPECT_NEAR(smoothed[i], mean[i], 1e-6);
    }
    EXPECT_NEAR(Column(plot, 7)[4], 3.9, 1e-6);  // Vs, unsmoothed copy
    EXPECT_EQ(plot.GetColumnVars()[6].name, "Vp~");
    EXPECT_EQ(plot.GetColumnVars()[3].unit, "kg/cm^3");
}

TEST(PlotModel, HalfSpaceFillsANeverSizedSet)
{
    ZQ_Earth_EHS model(30e9, 30e9, 2700);
    model.name = "hs";
    ZQ_PlotData plot;
    ASSERT_EQ(model.PlotModel(&plot), 1);
    EXPECT_EQ(plot.columns_used, 4);
    EXPECT_EQ(Column(plot, 0).back(), 90000);
    EXPECT_DOUBLE_EQ(Column(plot, 1)[5], std::sqrt(90e9 / 2700));
    EXPECT_DOUBLE_EQ(Column(plot, 3)[9], std::sqrt(3.0));
    EXPECT_EQ(plot.GetColumnVars()[3].name, "fVp/fVs");
    EXPECT_EQ(model.PlotModelRefined(&plot, 1, 2), 0);
}

}  // namespace
