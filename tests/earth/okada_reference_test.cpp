// The point and rectangular dislocation sources against Okada's published
// check values and against values computed by his own routines
// (shared data "okada/okada_reference.json", described in its README).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "earth/earth_ehs.h"
#include "earth/okada_rect_math.h"
#include "tests/support/flat_json.h"
#include "tests/support/reference_data.h"

namespace {

const char* const kOutputs[12] = {"ux", "uy", "uz", "uxx", "uyx", "uzx", "uxy", "uyy", "uzy", "uxz", "uyz", "uzz"};

struct Okada_Case {
    std::string id, routine, source, digits;
    int iret = 0;
    std::map<std::string, double> in;
    std::map<std::string, double> out;  // only the entries given
};

std::vector<Okada_Case> Read_Cases()
{
    const Flat_Json json(Reference_File("okada/okada_reference.json"));
    std::vector<Okada_Case> cases;
    for (std::size_t i = 0;; ++i) {
        const std::string at = "cases[" + std::to_string(i) + "]";
        const auto fields = json.Object(at);
        if (fields.empty()) break;
        Okada_Case c;
        for (const auto& [key, value] : fields) {
            if (key == "id") c.id = value;
            if (key == "routine") c.routine = value;
            if (key == "source") c.source = value;
            if (key == "printed_digits") c.digits = value;
            if (key == "iret") c.iret = std::stoi(value);
            if (key.rfind("inputs.", 0) == 0) c.in[key.substr(7)] = std::stod(value);
            if (key.rfind("outputs.", 0) == 0) c.out[key.substr(8)] = std::stod(value);
        }
        cases.push_back(c);
    }
    return cases;
}

const std::vector<Okada_Case>& Cases()
{
    static const std::vector<Okada_Case> cases = Read_Cases();
    return cases;
}

// The project's call for a case; the rectangle's extents from Okada's.
int Evaluate(const Okada_Case& c, double out[12])
{
    ZQ_Earth_EHS model(30e9, 30e9, 2700);
    const std::map<std::string, double>& in = c.in;
    if (c.routine == "DC3D0")
        return model.PointSourceDeformation(in.at("alpha"), in.at("x"), in.at("y"), in.at("z"), in.at("depth"),
                                            in.at("dip_rad"), in.at("pot1"), in.at("pot2"), in.at("pot3"),
                                            in.at("pot4"), out);
    return model.RectSourceDeformation(in.at("alpha"), in.at("x"), in.at("y"), in.at("z"), in.at("depth"),
                                       in.at("dip_rad"), -in.at("al1"), in.at("al2"), -in.at("aw1"), in.at("aw2"),
                                       in.at("disl1"), in.at("disl2"), in.at("disl3"), out);
}

double Largest(const std::map<std::string, double>& out)
{
    double m = 0;
    for (const auto& [name, value] : out) m = std::max(m, std::fabs(value));
    return m;
}

// Within 1e-12 relative, or 1e-13 of the case's largest output.
void Expect_Close(const double got[12], const std::map<std::string, double>& want)
{
    const double largest = Largest(want);
    for (int i = 0; i < 12; ++i) {
        const double ref = want.at(kOutputs[i]);
        EXPECT_NEAR(got[i], ref, 1e-12 * std::fabs(ref) + 1e-13 * largest) << kOutputs[i];
    }
}

// Whether the station lies on a corner of the rectangle.
bool On_Corner(const Okada_Case& c)
{
    const std::map<std::string, double>& in = c.in;
    double sd = std::sin(in.at("dip_rad")), cd = std::cos(in.at("dip_rad"));
    if (std::fabs(cd) < 1e-6) {  // vertical, as the sources take it
        cd = 0;
        sd = sd > 0 ? 1 : -1;
    }
    const double d = in.at("depth") + in.at("z");
    const double p = in.at("y") * cd + d * sd, q = in.at("y") * sd - d * cd;
    const double x = in.at("x");
    const bool on_end = x == in.at("al1") || x == in.at("al2");
    const bool on_side = p == in.at("aw1") || p == in.at("aw2");
    return q == 0 && on_end && on_side;
}

double Round_As_Printed(double v, const std::string& digits)
{
    if (digits == "4 decimals") return std::round(v * 1e4) / 1e4;
    if (v == 0) return 0;
    const double scale = std::pow(10.0, 3 - std::floor(std::log10(std::fabs(v))));
    return std::round(v * scale) / scale;
}

TEST(OkadaReference, DataSetIsThere)
{
    ASSERT_EQ(Cases().size(), 75u) << "okada_reference.json not found under " << QUORVEL_REFERENCE_DATA;
}

TEST(OkadaReference, PublishedValuesToThePrintedDigits)
{
    for (const Okada_Case& c : Cases()) {
        if (c.source != "table") continue;
        SCOPED_TRACE(c.id);
        double out[12];
        EXPECT_EQ(Evaluate(c, out), 0);
        for (int i = 0; i < 12; ++i) {
            const auto printed = c.out.find(kOutputs[i]);
            if (printed == c.out.end()) continue;
            if (printed->second == 0) {
                EXPECT_LE(std::fabs(out[i]), 1e-14) << kOutputs[i];
            } else {
                EXPECT_NEAR(Round_As_Printed(out[i], c.digits), printed->second, 1e-6 * std::fabs(printed->second))
                    << kOutputs[i] << " = " << out[i];
            }
        }
    }
}

TEST(OkadaReference, ComputedValuesToFullPrecision)
{
    for (const Okada_Case& c : Cases()) {
        if (c.source != "computed" || c.iret != 0) continue;
        SCOPED_TRACE(c.id);
        double out[12];
        EXPECT_EQ(Evaluate(c, out), 0);
        Expect_Close(out, c.out);
    }
}

// Where Okada's routines return an error code and zeros, the project does
// what its own contract says.
TEST(OkadaReference, SingularAndOutsideStations)
{
    const std::vector<Okada_Case>& cases = Cases();
    for (const Okada_Case& c : cases) {
        if (c.source != "computed" || c.iret == 0) continue;
        SCOPED_TRACE(c.id);
        double out[12];
        const int result = Evaluate(c, out);
        if (c.iret == 2) {
            // Above the surface: moved to z = -0.001, the companion case.
            const std::string companion = c.id.substr(0, c.id.size() - 4) + "zm0.001";
            const auto below = std::find_if(cases.begin(), cases.end(),
                                            [&](const Okada_Case& o) { return o.id == companion; });
            ASSERT_NE(below, cases.end()) << companion;
            EXPECT_EQ(result, 0);
            Expect_Close(out, below->out);
        } else if (c.routine == "DC3D0") {
            // The station at the point source.
            EXPECT_EQ(result, 1);
            for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], 0) << kOutputs[i];
        } else {
            // On an edge, a corner or a surface trace: counted. On a corner
            // nothing is defined: zeros.
            EXPECT_GE(result, 1);
            for (int i = 0; i < 12; ++i) {
                EXPECT_TRUE(std::isfinite(out[i])) << kOutputs[i];
                if (On_Corner(c)) {
                    EXPECT_EQ(out[i], 0) << kOutputs[i];
                }
            }
        }
    }
}

// Stations near the extension of an edge behind them, where R + xi (or
// R + eta) nearly vanishes: the same formulas in long double, whose rounding
// is 2^11 times finer, stand for the exact values. The data set leaves these
// stations out; its stations on the extension lines are the limits.
TEST(OkadaReference, NearTheExtensionOfAnEdge)
{
    for (const char* id : {"R-dip90-extension-strike", "R-dip90-extension-dip", "R-dip0-extension-strike"}) {
        const auto found = std::find_if(Cases().begin(), Cases().end(), [&](const Okada_Case& c) { return c.id == id; });
        ASSERT_NE(found, Cases().end()) << id;
        const std::map<std::string, double>& in = found->in;
        const double on_line_largest = Largest(found->out);
        for (int axis = 0; axis < 3; ++axis)
            for (double offset : {1e-3, -1e-3, 1e-4, -1e-4, 1.5e-5, -1.5e-5, 1e-6, -1e-6}) {
                SCOPED_TRACE(testing::Message() << id << ", axis " << axis << ", offset " << offset);
                double at[3] = {in.at("x"), in.at("y"), in.at("z")};
                at[axis] += offset;
                double got[12];
                ZQ_Earth_EHS model(30e9, 30e9, 2700);
                model.RectSourceDeformation(in.at("alpha"), at[0], at[1], at[2], in.at("depth"), in.at("dip_rad"),
                                            -in.at("al1"), in.at("al2"), -in.at("aw1"), in.at("aw2"), in.at("disl1"),
                                            in.at("disl2"), in.at("disl3"), got);
                okada::Medium<long double> m;
                okada::Rect_Geometry<long double> g;
                long double fine[12];
                okada::Rect_Source<long double>(m, g, in.at("alpha"), at[0], at[1], at[2], in.at("depth"),
                                                in.at("dip_rad"), -in.at("al1"), in.at("al2"), -in.at("aw1"),
                                                in.at("aw2"), in.at("disl1"), in.at("disl2"), in.at("disl3"), fine);
                long double largest = 0;
                for (long double v : fine) largest = std::max(largest, std::fabs(v));
                for (int i = 0; i < 12; ++i) {
                    EXPECT_NEAR(got[i], static_cast<double>(fine[i]), 1e-7 * static_cast<double>(largest))
                        << kOutputs[i];
                    // The field is smooth across the line: near it, the value on it.
                    EXPECT_NEAR(got[i], found->out.at(kOutputs[i]), 10 * std::fabs(offset) * on_line_largest)
                        << kOutputs[i];
                }
            }
    }
}

}  // namespace
