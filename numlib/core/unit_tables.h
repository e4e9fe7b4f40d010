// The constant and unit tables behind nml_f_constant.
#pragma once

namespace nml::detail {

struct ConstantEntry {
    const char* name;
    float value;
    const char* unit;
};

// Exponents of metre, kilogram, second, ampere, kelvin, and the factor to them.
struct UnitEntry {
    const char* name;
    int exponents[5];
    float factor;
};

inline constexpr int kConstantCount = 30;
inline constexpr int kUnitCount = 82;
extern const ConstantEntry kConstants[kConstantCount];
extern const UnitEntry kUnits[kUnitCount];

}  // namespace nml::detail
