#include "signal/random_uniform.h"

#include <cstdint>

namespace {
thread_local std::uint32_t g_state = 1;
}

double Random_Uniform(double a, double b)
{
    g_state = g_state * 214013u + 2531011u;
    int r = static_cast<int>((g_state >> 16) & 0x7fffu);
    return a + r * (b - a) / 32768;
}
