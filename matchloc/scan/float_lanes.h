// Four floats added lane by lane (GCC and Clang vector extension): the
// stacking loops keep their sums in registers with them, while every lane
// still adds its values in the order the loop gives.
#pragma once

#include <cstring>

using Float_Lanes = float __attribute__((vector_size(16)));

inline Float_Lanes Load_Lanes(const float* p)
{
    Float_Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store_Lanes(float* p, Float_Lanes v)
{
    std::memcpy(p, &v, sizeof v);
}

// Lane-wise larger value (a NaN lane keeps the other operand's value or NaN).
inline Float_Lanes Max_Lanes(Float_Lanes a, Float_Lanes b)
{
    return a > b ? a : b;
}

inline float Highest_Lane(Float_Lanes v)
{
    float best = v[0];
    for (int l = 1; l < 4; ++l) best = v[l] > best ? v[l] : best;
    return best;
}
