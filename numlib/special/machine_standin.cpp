// Machine constants until the core library provides them.
#include "numlib/special/machine_standin.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "numlib/core/nml_error.h"

namespace {

template <class T, class Bits>
T All_Bits_Nan(Bits bits)
{
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <class T>
T Mach(int i, const char* name)
{
    using L = std::numeric_limits<T>;
    switch (i) {
        case 1: return L::min();
        case 2: return L::max();
        case 3: return L::epsilon() / 2;
        case 4: return L::epsilon();
        case 5: return sizeof(T) == sizeof(double) ? T(0.30102998001990605) : T(0.30103001f);
        case 6:
            if constexpr (sizeof(T) == sizeof(double)) {
                return All_Bits_Nan<T>(std::uint64_t{0x7FFFFFFFFFFFFFFF});
            } else {
                return All_Bits_Nan<T>(std::uint32_t{0x7FFFFFFF});
            }
        case 7: return L::infinity();
        case 8: return -L::infinity();
        default:
            nml_err_push_name(name);
            nml_err_param_int(1, i);
            nml_err_post(NML_TERMINAL, 12009);
            nml_err_pop_name(name);
            return 0;
    }
}

}  // namespace

extern "C" {

double nml_dmach(int i) { return Mach<double>(i, "nml_dmach"); }
float nml_amach(int i) { return Mach<float>(i, "nml_amach"); }

}  // extern "C"
