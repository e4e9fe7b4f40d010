// Plotting variables: attributes, range, mean, smoothing and plot values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "earth/plot_var1d.h"

namespace {

ZQ_Var1D Attached(std::vector<double>& values, int kind, int log_mode = 0)
{
    const int numbers = kind <= 0 ? 1 : kind == 1 ? 2 : 3;
    ZQ_Var1D v;
    v.Attach("x", "m", values.data(), nullptr, static_cast<int>(values.size()) / numbers, kind, 0, 1, 1, log_mode, 0);
    return v;
}

TEST(PlotVar, NameCarriesTheLogModePrefix)
{
    const std::pair<int, const char*> cases[] = {{0, "Vp"}, {1, "log, Vp"}, {2, "ln, Vp"}};
    for (auto [mode, name] : cases) {
        ZQ_Var0D v;
        v.SetAttributes("Vp", "km/s", 0, 1, 2, 3, mode, 7);
        EXPECT_EQ(v.name, name);
        EXPECT_EQ(v.unit, "km/s");
        EXPECT_EQ(v.log_mode, mode);
        EXPECT_EQ(v.flags, 7);
    }
}

TEST(PlotVar, RangeOfRealComplexAndVectorValues)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        int kind;
        double min, max;
    };
    const Case cases[] = {
        {"equal values", {5, 5, 5}, 0, 5, 6},
        {"real", {-2, 7, 3}, 0, -2, 7},
        {"complex magnitudes", {3, 4, 0, 1}, 1, 1, 5},
        // Every number of a 3-vector counts, and elements are three apart.
        {"3-vector magnitudes", {0, 0, 2, 0, 0, 7}, 2, 2, 7},
        {"no values", {}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values = c.values;
        ZQ_Var1D v = Attached(values, c.kind);
        v.FindRange();
        EXPECT_DOUBLE_EQ(v.min, c.min);
        EXPECT_DOUBLE_EQ(v.max, c.max);
    }
}

TEST(PlotVar, AttachFindsTheRangeOnlyWhenNoneIsGiven)
{
    std::vector<double> values{2, 9};
    ZQ_Var1D given;
    given.Attach("a", "", values.data(), nullptr, 2, 0, 0, 50, 1, 0, 0);
    EXPECT_EQ(given.max, 50);
    ZQ_Var1D found;
    found.AttachAuto("a", "", values.data(), nullptr, 2, 0, 0, 0);
    EXPECT_EQ(found.min, 2);
    EXPECT_EQ(found.max, 9);
}

TEST(PlotVar, CountsBeyondTheAttachedValuesAreNeverRead)
{
    std::vector<double> buffer{1, 2, 3, 100, -100};
    ZQ_Var1D v;
    v.Attach("a", "", buffer.data(), nullptr, 3, 0, 0, 1, 1, 0, 0);
    v.Setup(5, 0, 0, "a", "", 0);
    EXPECT_EQ(v.min, 1);
    EXPECT_EQ(v.max, 3);
    EXPECT_DOUBLE_EQ(v.GetMean(), 2);
}

TEST(PlotVar, MeanAndItsRemoval)
{
    std::vector<double> real{1, 2, 6};
    ZQ_Var1D r = Attached(real, 0);
    EXPECT_EQ(r.RemoveMean(), 3);
    EXPECT_EQ(real, (std::vector<double>{-2, -1, 3}));

    std::vector<double> complex{3, 4, 6, 8};
    ZQ_Var1D c = Attached(complex, 1);
    EXPECT_DOUBLE_EQ(c.GetMean(), 7.5);
    EXPECT_EQ(c.RemoveMean(), 0);
    EXPECT_EQ(complex, (std::vector<double>{3, 4, 6, 8}));
}

TEST(PlotVar, SmoothKeepsTheEndsAndEachNumberApart)
{
    struct Case {
        std::vector<double> values;
        int kind, passes;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {{0, 0, 4, 0, 0}, 0, 1, {0, 1, 2, 1, 0}},
        {{0, 0, 4, 0, 0}, 0, 2, {0, 1, 1.5, 1, 0}},
        {{0, 0, 4, 8, 0, 0}, 1, 1, {0, 0, 2, 4, 0, 0}},
        {{0, 0, 0, 4, 8, 12, 0, 0, 0}, 2, 1, {0, 0, 0, 2, 4, 6, 0, 0, 0}},
        {{1, 9}, 0, 3, {1, 9}},
    };
    for (const Case& c : cases) {
        std::vector<double> values = c.values;
        Attached(values, c.kind).Smooth(c.passes, 0);
        EXPECT_EQ(values, c.expected);
    }
}

TEST(PlotVar, NiceRangeRoundsToTheLeadingDecade)
{
    std::vector<double> values{0.37, 4, 8.2};
    ZQ_Var1D v = Attached(values, 0);
    v.SetNiceRange(3, "Vp", "km/s", 4);
    EXPECT_NEAR(v.min, 0.3, 1e-12);
    EXPECT_NEAR(v.max, 9, 1e-12);
    EXPECT_EQ(v.id, 4);
}

TEST(PlotVar, PlotValuesScaledNormalisedAndLogarithmic)
{
    std::vector<double> values{1, 2, 4};
    ZQ_Var1D v = Attached(values, 0);
    v.scale = 2;
    v.ComputePlotValues(1, 1);
    EXPECT_EQ(v.plot_values, (std::vector<double>{0.25, 0.5, 1}));
    EXPECT_EQ(v.scaled_min, 0.25f);
    EXPECT_EQ(v.scaled_max, 1.0f);
    EXPECT_EQ(v.floor, -3.0f);

    std::vector<double> decades{0.001, 1, 1000};
    ZQ_Var1D lg = Attached(decades, 0, 1);
    lg.ComputePlotValues(1, 0);
    EXPECT_EQ(lg.scaled_min, -3.0f);
    EXPECT_EQ(lg.scaled_max, 3.0f);
    EXPECT_EQ(lg.floor, -30.0f);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(lg.plot_values[i], std::log10(decades[i]));

    std::vector<double> vec{0, 3, 4, 0, 0, 0};
    ZQ_Var1D v3 = Attached(vec, 2);
    v3.ComputePlotValues(0, 0);
    EXPECT_EQ(v3.plot_values, (std::vector<double>{5, 0}));
}

TEST(PlotVar, ZerosStayFiniteInLogAndNormalisedPlots)
{
    std::vector<double> zeros{0, 0, 0};
    ZQ_Var1D lg = Attached(zeros, 0, 2);
    lg.min = 0;
    lg.max = 0;
    lg.ComputePlotValues(0, 1);
    for (double p : lg.plot_values) EXPECT_EQ(p, -30);
    EXPECT_EQ(lg.scaled_min, -30.0f);
    EXPECT_EQ(lg.scaled_max, -28.0f);

    ZQ_Var1D flat = Attached(zeros, 0);
    flat.min = flat.max = 0;
    flat.ComputePlotValues(0, 1);
    for (double p : flat.plot_values) EXPECT_EQ(p, 0);
    EXPECT_TRUE(std::isfinite(flat.scaled_min));
}

}  // namespace
