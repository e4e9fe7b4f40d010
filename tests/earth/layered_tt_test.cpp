#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "earth/earth_layehs.h"
#include "earth/layered_tt.h"
#include "earth/travel_time.h"
#include "tests/earth/model_file.h"
#include "tests/support/reference_data.h"

namespace {

struct Layer_Spec {
    double top, vp, vs;
};

// A model of constant-velocity layers, as a model file would give it.
ZQ_Earth_LayEHS Make_Model(const std::vector<Layer_Spec>& specs)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    model.AllocLayers(static_cast<int>(specs.size()) - 1);
    ZQ_EarthLayer* l = model.GetLayers();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        l[i].top_depth = specs[i].top;
        l[i].thickness = i + 1 < specs.size() ? specs[i + 1].top - specs[i].top : 10;
        l[i].vp = l[i].vp_top = l[i].vp_bottom = specs[i].vp;
        l[i].vs = l[i].vs_top = l[i].vs_bottom = specs[i].vs;
        l[i].rho = l[i].rho_top = 2.75;
    }
    return model;
}

const std::vector<Layer_Spec> kCrust = {{0, 5.8, 3.36}, {20, 6.5, 3.75}, {35, 8.0, 4.5}};

double Time(ZQ_LayeredTT& tt, float zs, float zr, float dist, int phase, double* p = nullptr)
{
    double t = -1;
    EXPECT_EQ(tt.GetTime(zs, zr, dist, phase, &t, nullptr, p, nullptr), 1) << tt.Error();
    return t;
}

TEST(LayeredTT, SetModelCopiesTopValues)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    model.SetIASPEI91();
    ZQ_LayeredTT tt;
    ASSERT_EQ(tt.SetModel(&model), 1);
    EXPECT_EQ(tt.GetLayerCount(), 21);
    EXPECT_EQ(tt.GetModelTop(), 0.0f);
    EXPECT_EQ(tt.GetRow(21).thickness, 0.0001);  // the closing layer's 0
    EXPECT_EQ(tt.GetRow(2).vp, 8.04);
    EXPECT_DOUBLE_EQ(tt.GetRow(2).mu, 4.47 * 4.47 * 3.3198);
    EXPECT_DOUBLE_EQ(tt.GetRow(2).vs2_vp2, (4.47 / 8.04) * (4.47 / 8.04));

    ZQ_Earth_LayEHS empty(320000, 320000);
    empty.FreeLayers();
    EXPECT_EQ(tt.SetModel(&empty), 0);
    EXPECT_NE(tt.Error().find("holds no layers"), std::string::npos) << tt.Error();
    double t = 0;
    EXPECT_EQ(tt.GetTime(10, 0, 10, 1, &t, nullptr, nullptr, nullptr), 0);
}

TEST(LayeredTT, SplitsAtTheDepths)
{
    struct Case {
        float zs, zr;
        int source_split, receiver_split, count;
        std::vector<double> thickness;  // rows 0 .. count - 1
    };
    const Case cases[] = {
        {10, 0, 1, 0, 3, {10, 10, 15}},
        {20, 0, 1, 0, 3, {20, 0.01, 15}},  // the boundary at 20 km moves down first
        {50, 0, -1, 0, 2, {20, 15}},          // at or below the deepest top: no split
        {10, 0.00005f, 1, 0, 3, {10, 10, 15}},
        {10, 25, 1, 3, 4, {10, 10, 5, 10}},
        {25, 10, 3, 1, 4, {10, 10, 5, 10}},
    };
    ZQ_Earth_LayEHS model = Make_Model(kCrust);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zs) + " " + std::to_string(c.zr));
        ZQ_LayeredTT tt;
        ASSERT_EQ(tt.SetModel(&model), 1);
        tt.SetDepths(c.zs, c.zr);
        EXPECT_EQ(tt.GetSourceSplit(), c.source_split);
        EXPECT_EQ(tt.GetReceiverSplit(), c.receiver_split);
        ASSERT_EQ(tt.GetLayerCount(), c.count);
        for (int i = 0; i < c.count; ++i) EXPECT_NEAR(tt.GetRow(i).thickness, c.thickness[i], 2e-6);
        EXPECT_EQ(tt.GetRow(c.count).vp, 8.0);  // the deepest layer stays last
    }
}

TEST(LayeredTT, SourceNearABoundaryMovesAboveIt)
{
    ZQ_Earth_LayEHS model = Make_Model(kCrust);
    ZQ_LayeredTT tt;
    ASSERT_EQ(tt.SetModel(&model), 1);
    tt.SetDepths(19.95f, 0);
    for (float dist : {0.0f, 30.0f, 150.0f})
        for (int phase : {1, 2}) EXPECT_EQ(Time(tt, 19.95f, 0, dist, phase), Time(tt, 19.9f, 0, dist, phase));
    // At 20 km the source is in the upper layer: straight up through 5.8 km/s.
    EXPECT_NEAR(Time(tt, 20, 0, 0, 1), 19.9f / 5.8, 1e-9);
}

// Which layers take part must not depend on where the splits fell: a source
// in the deepest layer, and a source with a receiver split too, give the
// times of a model whose deepest layer carries an extra boundary of the same
// velocities further down.
TEST(LayeredTT, DeepSourceKeepsTheDeepestLayer)
{
    ZQ_Earth_LayEHS model = Make_Model(kCrust);
    std::vector<Layer_Spec> deeper = kCrust;
    deeper.push_back({80, 8.0, 4.5});
    ZQ_Earth_LayEHS reference = Make_Model(deeper);
    for (float zs : {40.0f, 60.0f}) {
        ZQ_LayeredTT tt, ref;
        ASSERT_EQ(tt.SetModel(&model), 1);
        ASSERT_EQ(ref.SetModel(&reference), 1);
        tt.SetDepths(zs, 0);
        ref.SetDepths(zs, 0);
        EXPECT_EQ(tt.GetSourceSplit(), -1);
        EXPECT_EQ(ref.GetSourceSplit(), 3);
        for (float dist : {0.0f, 20.0f, 100.0f, 250.0f}) {
            for (int phase : {1, 2}) {
                double p1 = 0, p2 = 0;
                EXPECT_NEAR(Time(tt, zs, 0, dist, phase, &p1), Time(ref, zs, 0, dist, phase, &p2), 1e-9);
                EXPECT_NEAR(p1, p2, 1e-12);
            }
        }
        // Straight up: the last 5 or 25 km run at 8 km/s, not at 6.5.
        EXPECT_NEAR(Time(tt, zs, 0, 0, 1), 20 / 5.8 + 15 / 6.5 + (zs - 35) / 8.0, 1e-9);
    }
    ZQ_LayeredTT both, one;
    ASSERT_EQ(both.SetModel(&model), 1);
    ASSERT_EQ(one.SetModel(&model), 1);
    both.SetDepths(10, 25);
    one.SetDepths(10, 0);
    for (float dist : {5.0f, 80.0f, 200.0f}) EXPECT_EQ(Time(both, 10, 25, dist, 1), Time(one, 10, 25, dist, 1));
}

TEST(LayeredTT, ManyLayers)
{
    std::vector<Layer_Spec> specs;
    for (int i = 0; i < 300; ++i) specs.push_back({static_cast<double>(i), 6.0, 3.5});
    ZQ_Earth_LayEHS model = Make_Model(specs);
    ZQ_LayeredTT tt;
    ASSERT_EQ(tt.SetModel(&model), 1);
    tt.SetDepths(250.5f, 0);
    EXPECT_NEAR(Time(tt, 250.5f, 0, 100, 1), std::hypot(100.0, 250.5) / 6, 1e-4);
    EXPECT_NEAR(Time(tt, 250.5f, 0, 100, 2), std::hypot(100.0, 250.5) / 3.5, 1e-4);
}

// Depths and the model's top depths are in one frame: a first layer that
// begins below 0 does not move the boundaries beneath it.
TEST(LayeredTT, ModelTopDoesNotShiftBoundaries)
{
    std::vector<Layer_Spec> shifted = kCrust;
    shifted[0].top = 2;
    ZQ_Earth_LayEHS a = Make_Model(kCrust), b = Make_Model(shifted);
    ZQ_LayeredTT ta, tb;
    ASSERT_EQ(ta.SetModel(&a), 1);
    ASSERT_EQ(tb.SetModel(&b), 1);
    EXPECT_EQ(tb.GetModelTop(), 2.0f);
    ta.SetDepths(30, 0);
    tb.SetDepths(30, 0);
    for (float dist : {0.0f, 50.0f, 200.0f}) EXPECT_EQ(Time(ta, 30, 0, dist, 1), Time(tb, 30, 0, dist, 1));
}

TEST(LayeredTT, FailuresAreReportedNotTimes)
{
    ZQ_Earth_LayEHS model = Make_Model(kCrust);
    ZQ_LayeredTT tt;
    ASSERT_EQ(tt.SetModel(&model), 1);
    tt.SetDepths(10, 0);
    double t = -7, p = -7;
    EXPECT_EQ(tt.GetTime(10, 0, 50, 3, &t, nullptr, &p, nullptr), 0);
    EXPECT_NE(tt.Error().find("phase 3"), std::string::npos);
    EXPECT_EQ(tt.GetTime(10, 0, -1, 1, &t, nullptr, &p, nullptr), 0);
    EXPECT_EQ(tt.GetTime(NAN, 0, 1, 1, &t, nullptr, &p, nullptr), 0);
    EXPECT_EQ(t, -7);
    EXPECT_EQ(p, -7);

    // No ray reaches that far through this slow model.
    ZQ_Earth_LayEHS slow = Make_Model({{0, 0.1, 0.05}, {1, 0.05, 0.025}});
    ASSERT_EQ(tt.SetModel(&slow), 1);
    tt.SetDepths(1.5f, 0);
    EXPECT_EQ(tt.GetTime(1.5f, 0, 1e9f, 1, &t, nullptr, &p, nullptr), 0);
    EXPECT_NE(tt.Error().find("no P ray found"), std::string::npos) << tt.Error();
    EXPECT_EQ(t, -7);

    ZQ_Earth_LayEHS zero = Make_Model({{0, 5.8, 3.36}, {20, 6.5, 0}});
    EXPECT_EQ(tt.SetModel(&zero), 0);
    ZQ_Earth_LayEHS subnormal = Make_Model({{0, 5.8, 3.36}, {20, 1e-310, 3.75}});
    EXPECT_EQ(tt.SetModel(&subnormal), 0);
    EXPECT_EQ(tt.GetTime(1.5f, 0, 10, 1, &t, nullptr, &p, nullptr), 0);
}

// Every split leaves rows of non-negative thickness that still add up to
// the model: a depth at or beside a boundary, deep in the model or above it.
TEST(LayeredTT, SplitRowsKeepNonNegativeThicknesses)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    model.SetIASPEI91();
    const ZQ_EarthLayer* l = model.GetLayers();
    std::vector<float> depths{-3.0f, -1e-4f};
    for (int i = 0; i <= model.GetLayerCount(); ++i)
        for (double offset : {0.0, 1e-6, 5e-5, 1e-4, 0.0101, 0.3})
            for (double side : {-1.0, 1.0}) {
                float d = static_cast<float>(l[i].top_depth + side * offset);
                depths.push_back(d);
                depths.push_back(std::nextafter(d, 0.0f));
                depths.push_back(std::nextafter(d, 1e4f));
            }
    for (float zs : depths)
        for (float zr : {0.0f, 35.0f, std::nextafter(35.0f, 0.0f), 120.00001f, zs + 1e-3f}) {
            SCOPED_TRACE(testing::Message() << zs << " " << zr);
            ZQ_LayeredTT tt;
            ASSERT_EQ(tt.SetModel(&model), 1);
            tt.SetDepths(zs, zr);
            double sum = 0;
            for (int i = 0; i < tt.GetLayerCount(); ++i) {
                EXPECT_GE(tt.GetRow(i).thickness, 0) << i;
                sum += tt.GetRow(i).thickness;
            }
            // Splits and the nudges of at most 0.01 km per split.
            EXPECT_NEAR(sum, l[model.GetLayerCount()].top_depth, 0.0200001);
        }
}

// No ray is faster than the straight line at the fastest velocity of the
// model, from the source as it is used (0.1 km above a top within 0.1 km).
TEST(LayeredTT, NoTimeBeatsTheStraightRayAtTheFastestVelocity)
{
    ZQ_Earth_LayEHS iasp(320000, 320000);
    iasp.SetIASPEI91();
    const ZQ_Earth_LayEHS models[] = {Make_Model(kCrust), std::move(iasp)};
    for (const ZQ_Earth_LayEHS& model : models) {
        const ZQ_EarthLayer* l = model.GetLayers();
        const int n = model.GetLayerCount() + 1;
        std::vector<float> depths;
        for (int i = 0; i < n && l[i].top_depth < 250; ++i)
            for (double offset : {0.0, 2e-6, 1e-3, 0.05, 0.2, 3.0}) {
                const float d = static_cast<float>(l[i].top_depth + offset);
                depths.push_back(d);
                depths.push_back(std::nextafter(d, 1e4f));
            }
        for (int phase : {1, 2}) {
            double fastest = 0;
            for (int i = 0; i < n; ++i) fastest = std::max(fastest, phase == 1 ? l[i].vp : l[i].vs);
            for (float zs : depths)
                for (float zr : depths) {
                    ZQ_LayeredTT tt;
                    ASSERT_EQ(tt.SetModel(&model), 1);
                    tt.SetDepths(zs, zr);
                    float used = zs;
                    for (int i = 0; i < n; ++i)
                        if (std::fabs(l[i].top_depth - used) < 0.1) used = static_cast<float>(l[i].top_depth - 0.1);
                    for (float dist : {0.0f, 0.01f, 1.0f, 30.0f, 61.0f, 150.0f}) {
                        SCOPED_TRACE(testing::Message() << phase << ": " << zs << " " << zr << " " << dist);
                        double t = -1;
                        // A receiver a hair below the Moho finds no ray to 150 km:
                        // reported as such. A time found must be possible.
                        if (!tt.GetTime(zs, zr, dist, phase, &t, nullptr, nullptr, nullptr)) {
                            EXPECT_NE(tt.Error(), "");
                            continue;
                        }
                        // The shot ray may end 1e-4 km short of the distance.
                        const double straight = std::hypot(double{dist}, double{used} - double{zr});
                        EXPECT_GE(t, (straight - 1e-4) / fastest);
                    }
                }
        }
    }

    // The ray functions themselves, on a model whose depths single precision
    // cannot tell apart.
    for (int phase : {1, 2}) {
        double top[] = {0, 1e8, 1e8 + 5}, slow_p[] = {1 / 6.0, 1 / 7.0, 1 / 8.0}, slow_s[] = {1 / 3.5, 1 / 4.0, 1 / 4.5};
        for (double dist : {0.02, 0.3, 4.0}) {
            SCOPED_TRACE(testing::Message() << phase << ": " << dist);
            int err = 0, layer = 0;
            double angle = 0, p = 0, eta = 0;
            const double t = Travel_Time_Min(dist, 1e8 + 8, 1e8 + 8, phase, top, slow_p, slow_s, 3, &err, &layer,
                                             &angle, &p, &eta, nullptr);
            ASSERT_EQ(err, 0);
            EXPECT_GE(t, (dist - 1e-4) * (phase == 1 ? slow_p[2] : slow_s[2]));
        }
    }
}

struct Taup_Row {
    double depth, dist, p_time, s_time;
};

std::vector<Taup_Row> Read_Taup()
{
    std::vector<Taup_Row> rows;
    std::ifstream in(Reference_File("taup/iasp91_first_arrivals.csv"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        Taup_Row r;
        if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &r.depth, &r.dist, &r.p_time, &r.s_time) == 4)
            rows.push_back(r);
    }
    return rows;
}

// TauP's ray parameter (s/km) of the earliest arrival of each wave (P or S)
// at a depth and distance.
double Taup_Ray_Parameter(double depth, double dist, char wave)
{
    std::ifstream in(Reference_File("taup/iasp91_all_arrivals.csv"));
    std::string line;
    double best_time = 1e30, best_p = -1;
    while (std::getline(in, line)) {
        double z, d, deg, t, p;
        char w;
        char phase[16];
        if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%c,%15[^,],%lf,%lf", &z, &d, &deg, &w, phase, &t, &p) != 7)
            continue;
        if (z == depth && d == dist && w == wave && t < best_time) {
            best_time = t;
            best_p = p;
        }
    }
    return best_p;
}

// First arrivals through the built-in IASPEI91 model against TauP's
// spherical-earth times for the same model. In a sphere the waves that run
// beneath the surface cover a shorter arc than the epicentral distance: for
// the deepest refractor of these distances (the Moho at 35 km) the flat model
// is late by at most dist·35/(6371·v), v = 8.04 km/s for P and 4.47 km/s for
// S. A source on a boundary (20 km) is taken 0.1 km higher, which may shorten
// the path by up to 0.1 km of the upper crust (5.8 and 3.36 km/s). 2 ms cover
// the table's rounding and the ray shooting's tolerance. Flat times are never
// earlier than spherical ones except by that source shift. The ray parameter
// of a wave turning at depth z is r/v there in a sphere, v in a flat model:
// the flat one exceeds TauP's by up to 35/(6371 - 35), plus 0.03% for the
// Moho layer's mean velocity 8.0425 against its top 8.04.
void Expect_Agrees_With_Taup(const ZQ_Earth& model)
{
    const std::vector<Taup_Row> rows = Read_Taup();
    ASSERT_EQ(rows.size(), 48u) << "reference table not found under " << QUORVEL_REFERENCE_DATA;
    const double v_moho[] = {8.04, 4.47}, v_upper[] = {5.8, 3.36};
    for (const Taup_Row& row : rows) {
        ZQ_LayeredTT tt;
        ASSERT_EQ(tt.SetModel(&model), 1);
        tt.SetDepths(static_cast<float>(row.depth), 0);
        const bool moved = row.depth == 0 || row.depth == 20;  // within 0.1 km of a layer top
        for (int phase : {1, 2}) {
            const double reference = phase == 1 ? row.p_time : row.s_time;
            double p = 0;
            const double dt =
                Time(tt, static_cast<float>(row.depth), 0, static_cast<float>(row.dist), phase, &p) - reference;
            const double tolerance =
                row.dist * 35 / (6371 * v_moho[phase - 1]) + (moved ? 0.1 / v_upper[phase - 1] : 0) + 0.002;
            const char* band = row.dist <= 50 ? "<=50 km" : row.dist <= 150 ? "100-150 km" : "200-300 km";
            EXPECT_LE(std::fabs(dt), tolerance) << (phase == 1 ? "P" : "S") << " band " << band
                                                << ", depth " << row.depth << " km, distance " << row.dist;
            if (moved) continue;
            EXPECT_GE(dt, -0.002) << "depth " << row.depth << ", distance " << row.dist;
            const double taup_p = Taup_Ray_Parameter(row.depth, row.dist, phase == 1 ? 'P' : 'S');
            ASSERT_GT(taup_p, 0);
            EXPECT_NEAR(p / taup_p - 1, 0, 35.0 / (6371 - 35) + 0.0003)
                << "depth " << row.depth << ", distance " << row.dist << ", phase " << phase;
        }
    }
}

TEST(LayeredTT, Iaspei91AgreesWithTauP)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    model.SetIASPEI91();
    Expect_Agrees_With_Taup(model);
}

// Layers of no thickness are mere boundaries, whatever their velocities: fast
// ones at the surface, at the Conrad and on the Moho must neither bound the
// rays of the crust nor carry head waves.
TEST(LayeredTT, EmptyLayersStillAgreeWithTauP)
{
    ZQ_Earth_LayEHS iasp(320000, 320000);
    iasp.SetIASPEI91();
    std::vector<ZQ_EarthLayer> layers(iasp.GetLayers(), iasp.GetLayers() + iasp.GetLayerCount() + 1);
    struct Empty {
        int before;
        double vp, vs;
    };
    for (Empty e : {Empty{2, 9.9, 5.6}, Empty{1, 7.5, 4.2}, Empty{0, 9.0, 5.0}}) {
        ZQ_EarthLayer l = layers[e.before];
        l.thickness = 0;
        l.vp = l.vp_top = l.vp_bottom = e.vp;
        l.vs = l.vs_top = l.vs_bottom = e.vs;
        layers.insert(layers.begin() + e.before, l);
    }
    ZQ_Earth_LayEHS model(320000, 320000);
    model.AllocLayers(static_cast<int>(layers.size()) - 1);
    std::copy(layers.begin(), layers.end(), model.GetLayers());
    Expect_Agrees_With_Taup(model);
}

// The model of a detection run that froze while loading its templates: the S
// shooting from below 5 km never ended.
TEST(LayeredTT, ModelFileWithAnEmptyLayer)
{
    const std::string head = "number of layers=4 format=1\n0 1.8 1.0 2.0\n";
    const std::string tail = "5 2.6 1.5 2.3\n40 8.0 4.5 3.3\n";
    Temp_Dir dir;
    ZQ_Earth_LayEHS with(320000, 320000), without(320000, 320000);
    ASSERT_EQ(with.LoadModel(Write_Model_File(dir, "with.mod", head + "5 3.3 1.9 2.4\n" + tail)), 1);
    ASSERT_EQ(without.LoadModel(Write_Model_File(dir, "without.mod", "number of layers=3\n0 1.8 1.0 2.0\n" + tail)), 1);
    for (float zs : {2.0f, 10.0f, 20.0f, 45.0f}) {
        ZQ_LayeredTT a, b;
        ASSERT_EQ(a.SetModel(&with), 1);
        ASSERT_EQ(b.SetModel(&without), 1);
        a.SetDepths(zs, 0);
        b.SetDepths(zs, 0);
        for (float dist : {0.0f, 5.0f, 10.0f, 20.0f, 50.0f, 100.0f}) {
            for (int phase : {1, 2}) {
                SCOPED_TRACE(testing::Message() << "zs " << zs << " dist " << dist << " phase " << phase);
                double pa = 0, pb = 0;
                EXPECT_EQ(Time(a, zs, 0, dist, phase, &pa), Time(b, zs, 0, dist, phase, &pb));
                EXPECT_EQ(pa, pb);
            }
        }
    }
    ZQ_LayeredTT tt;
    ASSERT_EQ(tt.SetModel(&with), 1);
    tt.SetDepths(10, 0);
    EXPECT_NEAR(Time(tt, 10, 0, 0, 1), 5 / 1.8 + 5 / 2.6, 1e-9);
    EXPECT_NEAR(Time(tt, 10, 0, 0, 2), 5 / 1.0 + 5 / 1.5, 1e-9);
    // Beyond 10 km the P times grow again instead of standing still.
    EXPECT_GT(Time(tt, 10, 0, 50, 1), Time(tt, 10, 0, 20, 1) + 30 / 8.0);
}

// The ray parameter is the slope of the travel-time curve: compared with a
// central difference over ±0.1 km. The shooting stops within 1e-4 km of the
// distance, which bounds the time error by p·1e-4 s and the slope error by
// about 2e-4 s/km.
TEST(LayeredTT, RayParameterIsTheTimeDerivative)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    model.SetIASPEI91();
    const double step = 0.1;
    for (float depth : {0.0f, 5.0f, 10.0f, 15.0f, 33.0f, 60.0f}) {
        ZQ_LayeredTT tt;
        ASSERT_EQ(tt.SetModel(&model), 1);
        tt.SetDepths(depth, 0);
        for (float dist : {1.0f, 5.0f, 10.0f, 20.0f, 50.0f, 100.0f, 150.0f, 200.0f, 300.0f}) {
            for (int phase : {1, 2}) {
                double p = 0;
                Time(tt, depth, 0, dist, phase, &p);
                const double slope = (Time(tt, depth, 0, static_cast<float>(dist + step), phase) -
                                      Time(tt, depth, 0, static_cast<float>(dist - step), phase)) /
                                     (2 * step);
                EXPECT_NEAR(p, slope, 2e-4) << "depth " << depth << ", distance " << dist << ", phase " << phase;
            }
        }
    }
}

}  // namespace
