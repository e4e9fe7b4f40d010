// Machine constants against the IEEE values and bit patterns, and the
// physical constants against their published (CODATA 1986) values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

TEST(MachineConstants, DoubleTableIsIeeeBitForBit)
{
    using L = std::numeric_limits<double>;
    const std::uint64_t bits[8] = {std::bit_cast<std::uint64_t>(L::min()),
                                   std::bit_cast<std::uint64_t>(L::max()),
                                   std::bit_cast<std::uint64_t>(L::epsilon() / 2),
                                   std::bit_cast<std::uint64_t>(L::epsilon()),
                                   0x3FD344133FD34413u,
                                   0x7FFFFFFFFFFFFFFFu,
                                   std::bit_cast<std::uint64_t>(L::infinity()),
                                   std::bit_cast<std::uint64_t>(-L::infinity())};
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(nml_dmach(i)), bits[i - 1]) << i;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(nml_d_machine(i)), bits[i - 1]) << i;
    }
    EXPECT_EQ(nml_dmach(5), 0.30102998001990605);
}

TEST(MachineConstants, FloatTableIsIeeeBitForBit)
{
    using L = std::numeric_limits<float>;
    const std::uint32_t bits[8] = {std::bit_cast<std::uint32_t>(L::min()),
                                   std::bit_cast<std::uint32_t>(L::max()),
                                   std::bit_cast<std::uint32_t>(L::epsilon() / 2),
                                   std::bit_cast<std::uint32_t>(L::epsilon()),
                                   std::bit_cast<std::uint32_t>(0.30103f),
                                   0x7FFFFFFFu,
                                   std::bit_cast<std::uint32_t>(L::infinity()),
                                   std::bit_cast<std::uint32_t>(-L::infinity())};
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(nml_amach(i)), bits[i - 1]) << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(nml_f_machine(i)), bits[i - 1]) << i;
    }
}

TEST(MachineConstants, IntegerTableMatchesTheTypes)
{
    const int expected[13] = {8, 2, 15, 32767, 31, std::numeric_limits<int>::max(), 2,
                              std::numeric_limits<float>::digits, std::numeric_limits<float>::min_exponent,
                              std::numeric_limits<float>::max_exponent, std::numeric_limits<double>::digits,
                              std::numeric_limits<double>::min_exponent, std::numeric_limits<double>::max_exponent};
    for (int i = 0; i <= 12; ++i) EXPECT_EQ(nml_i_machine(i), expected[i]) << i;
}

TEST(MachineConstants, BadIndexPostsAndGivesZero)
{
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_dmach(0), 0.0);
    EXPECT_EQ(nml_amach(9), 0.0f);
    EXPECT_EQ(nml_d_machine(9), 0.0);
    EXPECT_EQ(nml_f_machine(0), 0.0f);
    EXPECT_EQ(nml_i_machine(13), 0);
    const auto& p = capture.posted();
    ASSERT_EQ(p.size(), 5u);
    struct Row {
        const char* routine;
        int code;
        int i1, i2, i3;
    } rows[] = {{"nml_dmach", 12009, 0, 0, 0},  {"nml_amach", 12009, 9, 0, 0}, {"l_machine", 132, 1, 8, 9},
                {"l_machine", 132, 1, 8, 0},    {"l_machine", 132, 0, 12, 13}};
    for (std::size_t k = 0; k < p.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p[k].type, NML_TERMINAL);
        EXPECT_EQ(p[k].code, rows[k].code);
        EXPECT_EQ(p[k].routine, rows[k].routine);
        EXPECT_EQ(p[k].ints[1], rows[k].i1);
        if (rows[k].code == 132) {
            EXPECT_EQ(p[k].ints[2], rows[k].i2);
            EXPECT_EQ(p[k].ints[3], rows[k].i3);
            EXPECT_EQ(p[k].strings[1], "n");
        }
    }
}

TEST(MachineConstants, NanTestLooksAtTheBits)
{
    EXPECT_TRUE(nml_is_nan_d(nml_dmach(6)));
    EXPECT_TRUE(nml_is_nan_d(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(nml_is_nan_d(-std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(nml_is_nan_d(nml_dmach(7)));
    EXPECT_FALSE(nml_is_nan_d(nml_dmach(2)));
    EXPECT_TRUE(nml_is_nan_f(nml_amach(6)));
    EXPECT_TRUE(nml_is_nan_f(std::bit_cast<float>(0x7F800001u)));
    EXPECT_FALSE(nml_is_nan_f(nml_amach(8)));
    EXPECT_FALSE(nml_is_nan_f(0.0f));
}

// Published values: CODATA 1986 for the physical constants, definitions for
// c and the pound, and the mathematical constants.
TEST(PhysicalConstants, EqualPublishedValues)
{
    const struct {
        const char* name;
        double value;
    } published[] = {
        {"AMU", 1.6605402e-27},       {"Avogadro", 6.0221367e23},      {"BOLTZMANN", 1.380658e-23},
        {"boltzman", 1.380658e-23},   {"C", 299792458.0},              {"electron charge", 1.60217733e-19},
        {"ELECTRON_MASS", 9.1093897e-31}, {"electronvolt", 1.60217733e-19}, {"FARADAY", 96485.309},
        {"FINESTRUCTURE", 7.29735308e-3}, {"GAS", 8.314510},           {"GRAVITY", 6.67259e-11},
        {"HBAR", 1.05457266e-34},     {"PLANCK", 6.6260755e-34},       {"PROTONMASS", 1.6726231e-27},
        {"RYDBERG", 10973731.534},    {"STEFANBOLTZMANN", 5.67051e-8}, {"standard gravity", 9.80665},
        {"ATM", 101325.0},            {"standard_pressure", 101325.0}, {"WATERTRIPLE", 273.16},
        {"pi", 3.14159265358979324},  {"E", 2.71828182845904524},      {"euler", 0.57721566490153286},
        {"gamma", 0.57721566490153286}, {"CATALAN", 0.91596559417721901}, {"AU", 1.496e11},
    };
    nml_test::ErrorCapture capture;
    for (const auto& c : published) EXPECT_EQ(nml_f_constant(c.name, nullptr), static_cast<float>(c.value)) << c.name;
    EXPECT_TRUE(capture.posted().empty());
}

TEST(PhysicalConstants, NamesIgnoreCaseBlanksAndUnderscores)
{
    for (const char* name : {"speed_light", "Speed Light", "speedlight", "SPEED_ LIGHT"})
        EXPECT_EQ(nml_f_constant(name, nullptr), 2.9979245e+08f) << name;
}

// Conversions with the published unit definitions as oracle.
TEST(PhysicalConstants, ConvertIntoTheCallersUnits)
{
    const struct {
        const char* name;
        const char* unit;
        double expected;
    } cases[] = {
        {"speedlight", "km/hr", 299792458.0 * 3600 / 1000},
        {"C", "mile/hour", 299792458.0 * 3600 / 1609.344},
        {"c", "foot/s", 299792458.0 / 0.3048},
        {"electronmass", "SI", 9.1093897e-31},
        {"electronmass", "si", 9.1093897e-31},
        {"electronmass", "", 9.1093897e-31},
        {"electronmass", "s", 9.1093897e-31},  // a prefix of "SI" reads as SI
        {"electronmass", "g", 9.1093897e-28},
        {"electronmass", "lb", 9.1093897e-31 / 0.45359237},
        {"PLANCK", "J*s", 6.6260755e-34},
        {"PLANCK", "erg*s", 6.6260755e-27},
        {"ATM", "bar", 1.01325},
        {"ATM", "Pascal", 101325.0},
        {"gravity", "cm^3/g/s^2", 6.67259e-8},
        {"GAS", "J/mole/K", 8.314510},
        {"AU", "AU", 1.0},
        {"AU", "parsec", 1.496e11 / 3.0857214e16},
        {"C", "micron/s", 299792458.0e6},
        {"C", "m/ms", 299792458.0e-3},
        {"C", "dkm/s", 29979245.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.unit);
        nml_test::ErrorCapture capture;
        const float v = nml_f_constant(c.name, c.unit);
        EXPECT_NEAR(v / c.expected, 1.0, 4e-7);
        EXPECT_TRUE(capture.posted().empty());
    }
}

TEST(PhysicalConstants, ErrorsNameWhatIsWrongAndGiveNan)
{
    const std::string long_name(60, 'A');
    const std::string long_unit = "m" + std::string(300, ' ');
    const struct {
        const char* name;
        const char* unit;
        int type;
        int code;
        const char* routine;
        const char* s1;
        const char* s2;
    } cases[] = {
        {"nonesuch", nullptr, NML_TERMINAL, 12111, "l_constant", "nonesuch", ""},
        {long_name.c_str(), nullptr, NML_TERMINAL, 12111, "l_constant", long_name.c_str(), ""},
        {"AU", "kg", NML_TERMINAL, 12112, "l_cunit", "m", "kg"},
        {"ELECTRONMASS", "sec", NML_TERMINAL, 12112, "l_cunit", "kg", "sec"},
        {"C", "furlong/s", NML_TERMINAL, 12114, "l_c3nit", "FURLONG", ""},
        {"PLANCK", "eV*s", NML_TERMINAL, 12114, "l_c3nit", "EV", ""},
        {"C", "^2", NML_TERMINAL, 12114, "l_c3nit", "^2", ""},
        {"C", "m/s*1*1*1*1*1*1*1*1*1", NML_TERMINAL, 12114, "l_c3nit", "m/s*1*1*1*1*1*1*1*1*1", ""},
        {"C", long_unit.c_str(), NML_TERMINAL, 12114, "l_c3nit", long_unit.c_str(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name).substr(0, 10) + " in " + (c.unit ? std::string(c.unit).substr(0, 24) : "NULL"));
        nml_test::ErrorCapture capture;
        EXPECT_TRUE(std::isnan(nml_f_constant(c.name, c.unit)));
        ASSERT_EQ(capture.posted().size(), 1u);
        const auto& p = capture.posted()[0];
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.routine, c.routine);
        EXPECT_EQ(p.strings[1], c.s1);
        if (*c.s2) {
            EXPECT_EQ(p.strings[2], c.s2);
        }
    }
}

// Mass and force convert into each other through standard gravity, with a
// warning.
TEST(PhysicalConstants, MassToForceWarns)
{
    nml_test::ErrorCapture capture;
    EXPECT_NEAR(nml_f_constant("AMU", "N") / (1.6605402e-27 * 9.80665), 1.0, 4e-7);
    ASSERT_EQ(capture.posted().size(), 1u);
    EXPECT_EQ(capture.posted()[0].type, NML_WARNING);
    EXPECT_EQ(capture.posted()[0].code, 12113);
    EXPECT_EQ(capture.posted()[0].routine, "l_cunit");
}

}  // namespace
