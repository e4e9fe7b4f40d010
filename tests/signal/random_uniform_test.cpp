#include "signal/random_uniform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

// The first draws of a fresh thread (gtest's own thread has drawn already).
std::vector<double> First_Draws(int count, double a, double b)
{
    std::vector<double> draws;
    std::thread([&] {
        for (int i = 0; i < count; ++i) draws.push_back(Random_Uniform(a, b));
    }).join();
    return draws;
}

TEST(RandomUniform, FollowsTheRuntimeGeneratorFromStateOne)
{
    // The first values of the C runtime's rand() after start-up.
    std::vector<double> first = First_Draws(6, 0, 32768);
    EXPECT_EQ(first, (std::vector<double>{41, 18467, 6334, 26500, 19169, 15724}));

    // The recurrence computed again in 64-bit arithmetic, reduced mod 2^32.
    std::vector<double> draws = First_Draws(5000, 0, 32768);
    std::uint64_t state = 1;
    for (double d : draws) {
        state = (state * 214013 + 2531011) % 4294967296ULL;
        ASSERT_EQ(d, static_cast<double>((state >> 16) % 32768));
    }
}

TEST(RandomUniform, StaysInHalfOpenRange)
{
    for (double v : First_Draws(100000, -1, 1)) {
        ASSERT_GE(v, -1.0);
        ASSERT_LT(v, 1.0);
    }
    // Every thread starts from the same state.
    EXPECT_EQ(First_Draws(1, -1, 1), First_Draws(1, -1, 1));
    EXPECT_EQ(First_Draws(1, 10, 20)[0], 10 + 41 * 10.0 / 32768);
}

}  // namespace
