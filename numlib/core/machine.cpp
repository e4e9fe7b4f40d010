// Machine constants from fixed bit patterns, so every platform reports the
// same IEEE values whatever its headers say.
#include "numlib/core/nml_machine.h"

#include "numlib/core/machine_tables.h"
#include "numlib/core/post_error.h"

#include <bit>
#include <cstdint>

namespace nml::detail {

const double kDoubleMachine[8] = {
    std::bit_cast<double>(std::uint64_t{0x0010000000000000}),  // 2^-1022
    std::bit_cast<double>(std::uint64_t{0x7FEFFFFFFFFFFFFF}),  // largest
    std::bit_cast<double>(std::uint64_t{0x3CA0000000000000}),  // 2^-53
    std::bit_cast<double>(std::uint64_t{0x3CB0000000000000}),  // 2^-52
    std::bit_cast<double>(std::uint64_t{0x3FD344133FD34413}),  // log10 2 as stored
    std::bit_cast<double>(std::uint64_t{0x7FFFFFFFFFFFFFFF}),  // NaN
    std::bit_cast<double>(std::uint64_t{0x7FF0000000000000}),  // +inf
    std::bit_cast<double>(std::uint64_t{0xFFF0000000000000}),  // -inf
};

const float kFloatMachine[8] = {
    std::bit_cast<float>(std::uint32_t{0x00800000}),  // 2^-126
    std::bit_cast<float>(std::uint32_t{0x7F7FFFFF}),  // largest
    std::bit_cast<float>(std::uint32_t{0x33800000}),  // 2^-24
    std::bit_cast<float>(std::uint32_t{0x34000000}),  // 2^-23
    std::bit_cast<float>(std::uint32_t{0x3E9A209B}),  // nearest float to log10 2
    std::bit_cast<float>(std::uint32_t{0x7FFFFFFF}),  // NaN
    std::bit_cast<float>(std::uint32_t{0x7F800000}),  // +inf
    std::bit_cast<float>(std::uint32_t{0xFF800000}),  // -inf
};

const int kIntMachine[13] = {8, 2, 15, 32767, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};

namespace {

void post_range(int low, int high, int n)
{
    nml_err_push_name("l_machine");
    nml_err_param_string(1, "n");
    nml_err_param_int(1, low);
    nml_err_param_int(2, high);
    nml_err_param_int(3, n);
    nml_err_post(kTerminal, 132);
    nml_err_pop_name("l_machine");
}

}  // namespace

void l_machine_d(int n, double* result)
{
    if (n < 1 || n > 8) return post_range(1, 8, n);
    *result = kDoubleMachine[n - 1];
}

void l_machine_f(int n, float* result)
{
    if (n < 1 || n > 8) return post_range(1, 8, n);
    *result = kFloatMachine[n - 1];
}

void l_machine_i(int n, int* result)
{
    if (n < 0 || n > 12) return post_range(0, 12, n);
    *result = kIntMachine[n];
}

}  // namespace nml::detail

using namespace nml::detail;

extern "C" double nml_dmach(int i)
{
    if (i >= 1 && i <= 8) return kDoubleMachine[i - 1];
    post_ints("nml_dmach", kTerminal, 12009, {i});
    return 0.0;
}

extern "C" float nml_amach(int i)
{
    if (i >= 1 && i <= 8) return kFloatMachine[i - 1];
    post_ints("nml_amach", kTerminal, 12009, {i});
    return 0.0f;
}

extern "C" int nml_is_nan_d(double x)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return (bits & 0x7FF0000000000000u) == 0x7FF0000000000000u && (bits & 0x000FFFFFFFFFFFFFu) != 0;
}

extern "C" int nml_is_nan_f(float x)
{
    const auto bits = std::bit_cast<std::uint32_t>(x);
    return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
}
