// Green-function tables: reading plain and framed files the test writes,
// refusing damaged ones, and summing a rectangular source from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "earth/earth_layehs.h"

namespace {

struct Table_Spec {
    int layers = 3, nd = 5, ns = 4, nr = 2;
    double r1 = 0, r2 = 8, s1 = 2, s2 = 8, rd1 = 0, rd2 = 10;
    bool framed = false;
    // Value of component c at receiver depth ir, source depth zs, distance index id.
    std::function<double(int c, int ir, double zs, int id)> value = [](int c, int ir, double zs, int id) {
        return c + 100 * ir + 10 * zs + 0.5 * id;
    };
};

class Writer {
public:
    explicit Writer(bool framed) : framed_(framed) {}
    void I32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff));
    }
    void F64(double v)
    {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
    }
    void Mark(int size)
    {
        if (framed_) I32(size);
    }
    std::string bytes;

private:
    bool framed_;
};

std::string Table_Bytes(const Table_Spec& t)
{
    Writer w(t.framed);
    w.Mark(64);
    w.I32(t.layers);
    w.I32(t.nd);
    w.F64(t.r1);
    w.F64(t.r2);
    w.I32(t.ns);
    w.F64(t.s1);
    w.F64(t.s2);
    w.I32(t.nr);
    w.F64(t.rd1);
    w.F64(t.rd2);
    w.Mark(64);
    for (int j = 0; j < t.layers; ++j) {
        w.Mark(32);
        for (double v : {1.0 + j, 6.0 + j, 3.5 + 0.5 * j, 2.7}) w.F64(v);
        w.Mark(32);
    }
    for (int ir = 0; ir < t.nr; ++ir) {
        w.Mark(32);
        for (double v : {ir * 5.0, 3e10, 2e10, 2700.0}) w.F64(v);
        w.Mark(32);
        for (auto [first, count] : {std::pair{0, 10}, std::pair{10, 10}, std::pair{20, 7}})
            for (int is = 0; is < t.ns; ++is)
                for (int c = first; c < first + count; ++c) {
                    w.Mark(8 * t.nd);
                    for (int id = 0; id < t.nd; ++id)
                        w.F64(t.value(c, ir, t.s1 + is * (t.s2 - t.s1) / (t.ns - 1), id));
                    w.Mark(8 * t.nd);
                }
    }
    return w.bytes;
}

std::string Write_File(const std::string& name, const std::string& bytes)
{
    const std::string path = testing::TempDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

TEST(GreenTable, PlainAndFramedFilesRead)
{
    Table_Spec plain;
    Table_Spec framed = plain;
    framed.framed = true;
    for (const Table_Spec& t : {plain, framed}) {
        SCOPED_TRACE(t.framed ? "framed" : "plain");
        ZQ_Earth_LayEHS model(320000, 320000);
        const std::string path = Write_File("green.bin", Table_Bytes(t));
        std::string error;
        ASSERT_EQ(model.LoadGreenFunctions(path, &error), 1) << error;
        EXPECT_EQ(model.GetLayerCount(), 2);
        const ZQ_EarthLayer& l = model.GetLayers()[1];
        EXPECT_EQ(l.thickness, 2);
        EXPECT_DOUBLE_EQ(l.mu, 4 * 4 * 2.7);
        EXPECT_DOUBLE_EQ(l.lambda, 7 * 7 * 2.7 - 2 * l.mu);
        EXPECT_EQ(model.distances, (std::vector<double>{0, 2, 4, 6, 8}));
        EXPECT_EQ(model.source_depth_step, 2);
        EXPECT_EQ(model.receiver_depth_step, 10);
        EXPECT_EQ(model.Table(13, 1, 2, 3), 13 + 100 + 60 + 1.5);
        EXPECT_EQ(model.Table(26, 0, 3, 4), 26 + 80 + 2);
        EXPECT_EQ(model.Table(30, 1, 3, 4), 0);  // never in a file
        EXPECT_EQ(model.GetDescription(), "LEHS: " + path + "\n");
        ZQ_EarthLayer at{};
        model.GetLayerAt(7, &at);
        EXPECT_EQ(at.top_depth, 5);
        EXPECT_DOUBLE_EQ(at.vs, std::sqrt(2e10 / 2700));
    }
}

TEST(GreenTable, DistanceGrids)
{
    struct Case {
        double r1, r2;
        std::vector<double> expected;
    };
    for (const Case& c : {Case{1, 2, {1, 1.5, 2}}, Case{1, -2, {1, 2, 4}}, Case{1, 0.5, {}}, Case{0, -2, {}}}) {
        Table_Spec t;
        t.nd = 3;
        t.r1 = c.r1;
        t.r2 = c.r2;
        ZQ_Earth_LayEHS model(320000, 320000);
        EXPECT_EQ(model.LoadGreenFunctions(Write_File("grid.bin", Table_Bytes(t))), c.expected.empty() ? 0 : 1);
        EXPECT_EQ(model.distances, c.expected);
    }
}

TEST(GreenTable, ManyLayersInAPlainFileAreNotTakenForFraming)
{
    Table_Spec t;
    t.layers = 64;
    ZQ_Earth_LayEHS model(320000, 320000);
    std::string error;
    EXPECT_EQ(model.LoadGreenFunctions(Write_File("many.bin", Table_Bytes(t)), &error), 1) << error;
    EXPECT_EQ(model.GetLayerCount(), 63);
}

TEST(GreenTable, DamagedFilesAreRefusedAndChangeNothing)
{
    ZQ_Earth_LayEHS model(320000, 320000);
    const std::string good = Write_File("good.bin", Table_Bytes(Table_Spec{}));
    ASSERT_EQ(model.LoadGreenFunctions(good), 1);
    const std::string whole = Table_Bytes(Table_Spec{});
    Table_Spec framed;
    framed.framed = true;
    std::string bad_marker = Table_Bytes(framed);
    bad_marker[72 + 4 + 32] ^= 1;  // the first layer record's closing count

    std::string nan = whole;
    const double not_a_number = std::nan("");
    std::memcpy(&nan[nan.size() - 8], &not_a_number, 8);
    const auto patch_i32 = [&](std::size_t at, std::int32_t v) {
        std::string b = whole;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "too short"},
        {"truncated", whole.substr(0, whole.size() - 1), "do not match"},
        {"trailing", whole + "x", "do not match"},
        {"huge distance count", patch_i32(4, 0x7fffffff), "do not match"},
        {"huge counts overflow", patch_i32(44, 0x7fffffff), "do not match"},
        {"no layers", patch_i32(0, 0), "layer count"},
        {"one source depth", patch_i32(24, 1), "source-depth count"},
        {"bad marker", bad_marker, "damaged"},
        {"not a number", nan, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write_File("bad.bin", c.bytes);
        std::string error;
        EXPECT_EQ(model.LoadGreenFunctions(path, &error), 0);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(model.green_path, good);
        EXPECT_EQ(model.Table(13, 1, 2, 3), 13 + 100 + 60 + 1.5);
        EXPECT_EQ(model.GetLayerCount(), 2);
    }
    std::string error;
    EXPECT_EQ(model.LoadGreenFunctions(testing::TempDir() + "missing.bin", &error), 0);
    EXPECT_NE(error.find("missing.bin"), std::string::npos);
}

TEST(GreenTable, RectangleSumsTheTabulatedResponses)
{
    // Responses linear in distance and source depth, so the interpolation is
    // exact: ss_uz = 1 + 0.5 r + 0.25 zs, ds_ur = 2 - 0.1 r, cl_uz = 3.
    Table_Spec t;
    t.nd = 11;
    t.r1 = 0;
    t.r2 = 20;
    t.ns = 5;
    t.s1 = 0;
    t.s2 = 16;
    t.value = [](int c, int, double zs, int id) {
        const double r = 2.0 * id;
        return c == 0 ? 1 + 0.5 * r + 0.25 * zs : c == 11 ? 2 - 0.1 * r : c == 20 ? 3 : 0;
    };
    ZQ_Earth_LayEHS model(320000, 320000);
    ASSERT_EQ(model.LoadGreenFunctions(Write_File("linear.bin", Table_Bytes(t))), 1);
    const double pi = std::numbers::pi;
    double u[12];

    // A point strike-slip source on a vertical fault: one cell of area 1,
    // weight -disl1 sin 2 theta on the strike-slip responses.
    const double x = 3, y = 4, depth = 5, theta = std::atan2(x, y);
    EXPECT_EQ(model.RectSourceDeformation(0, x, y, 0, depth, pi / 2, 0, 0, 0, 0, 2, 0, 0, u), 0);
    EXPECT_NEAR(u[2], 2 * std::sin(2 * theta) * (1 + 0.5 * 5 + 0.25 * depth), 1e-12);
    EXPECT_NEAR(u[0], 0, 1e-12);

    // Dip-slip on a 45-degree fault: the azimuth-free source carries
    // disl2 sin 2 delta, the strike-slip one cos 2 theta (-disl2 sin 2 delta / 2).
    model.RectSourceDeformation(0, x, y, 0, depth, pi / 4, 0, 0, 0, 0, 0, 1.5, 0, u);
    EXPECT_NEAR(u[2], -(1.5 * 3 - 0.75 * std::cos(2 * theta) * (1 + 0.5 * 5 + 0.25 * depth)), 1e-12);

    // Directly above the source: theta 0 and the first distance.
    model.RectSourceDeformation(0, 0, 0, 0, depth, pi / 4, 0, 0, 0, 0, 0, 1.5, 0, u);
    EXPECT_NEAR(u[2], -(1.5 * 3 - 0.75 * (1 + 0.25 * depth)), 1e-12);

    // A fault far wider than the grid is cut into 15 x 15 cells whose areas
    // add up to the fault's.
    model.RectSourceDeformation(0, x, y, 0, 8, pi / 2, 0, 0, 0, 0, 0, 0, 1, u);
    const double point = u[2];
    model.out_of_range = 0;
    model.RectSourceDeformation(0, x, y, 0, 8, pi / 2, 0.05, 0.05, 0.05, 0.05, 0, 0, 1, u);
    EXPECT_NEAR(u[2], point * 0.01, 1e-9);

    // Rows outside the tabulated depths and cells beyond the last distance
    // but one are skipped and counted.
    model.UpdateElastic();
    model.RectSourceDeformation(0, x, y, 0, 30, pi / 2, 0, 0, 0, 0, 1, 0, 0, u);
    EXPECT_EQ(model.out_of_range, 1);
    model.RectSourceDeformation(0, 25, 0, 0, 5, pi / 2, 0, 0, 0, 0, 1, 0, 0, u);
    EXPECT_EQ(model.out_of_range, 2);
    // A row one step below the last source depth takes the last depth.
    model.RectSourceDeformation(0, x, y, 0, 20, pi / 2, 0, 0, 0, 0, 2, 0, 0, u);
    EXPECT_NEAR(u[2], 2 * std::sin(2 * theta) * (1 + 0.5 * 5 + 0.25 * 16), 1e-12);

    EXPECT_EQ(model.PointSourceDeformation(0.5, 1, 2, -3, 4, 0.3, 1, 1, 1, 1, u), 0);
    for (double v : u) EXPECT_EQ(v, 0);
}

}  // namespace
