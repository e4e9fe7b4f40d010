#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "signal/arrays2d.h"
#include "signal/byte_swap.h"
#include "signal/lead_rounding.h"
#include "signal/smooth.h"

namespace {

TEST(LeadRounding, Table)
{
    struct Case {
        double x, up, down;
    } cases[] = {
        {0.0234, 0.03, 0.02}, {345, 400, 300},   {100, 100, 100}, {-345, -300, -400},
        {7, 7, 7},            {9.5, 10, 9},      {1e-30, 0, 0},   {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(Round_Up_Lead(c.x), c.up, 1e-12 * std::fabs(c.up));
        EXPECT_NEAR(Round_Down_Lead(c.x), c.down, 1e-12 * std::fabs(c.down));
        float xf = static_cast<float>(c.x);
        EXPECT_NEAR(Round_Up_Lead_F(xf), c.up, 1e-6 * std::fabs(c.up));
        EXPECT_NEAR(Round_Down_Lead_F(xf), c.down, 1e-6 * std::fabs(c.down));
    }
}

TEST(LeadRounding, NonFiniteAndExtremeValuesEnd)
{
    EXPECT_TRUE(std::isnan(Round_Up_Lead(NAN)));
    EXPECT_TRUE(std::isnan(Round_Down_Lead_F(NAN)));
    EXPECT_EQ(Round_Down_Lead(-INFINITY), -INFINITY);
    EXPECT_EQ(Round_Up_Lead_F(INFINITY), INFINITY);
    // 10 * leading decade overflows here.
    float big = 3e38f;
    float down = Round_Down_Lead_F(big);
    EXPECT_TRUE(std::isfinite(down));
    EXPECT_LE(down, big);
    EXPECT_GE(down, 1.9e38f);
    double huge = 1.5e308;
    EXPECT_NEAR(Round_Down_Lead(huge), 1e308, 1e296);
    EXPECT_EQ(Round_Up_Lead(huge), INFINITY);  // the next multiple, 2e308, is past double
}

TEST(ByteSwap, ReversesBytes)
{
    std::int16_t s = 0x1234;
    Swap_Bytes2(&s);
    EXPECT_EQ(s, 0x3412);
    std::uint16_t us = 0xFF01;
    Swap_Bytes2(&us);
    EXPECT_EQ(us, 0x01FF);
    std::int32_t i = 0x01020304;
    Swap_Bytes4(&i);
    EXPECT_EQ(i, 0x04030201);
    Swap_Int4(&i);
    EXPECT_EQ(i, 0x01020304);
    // 1.0f as stored big-endian.
    const unsigned char big_endian_one[4] = {0x3F, 0x80, 0x00, 0x00};
    float f;
    std::memcpy(&f, big_endian_one, 4);
    EXPECT_EQ(Swap_Float4(&f), &f);
    EXPECT_EQ(f, 1.0f);
}

TEST(Arrays2D, RowsOverOneZeroedBlock)
{
    double** a = Alloc2D_Double(3, 4);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i], a[0] + i * 4);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(a[i][j], 0.0);
    }
    a[2][3] = 1;
    Free2D(a);

    std::int16_t** s = Alloc2D_Short(2, 5);
    char** c = Alloc2D_Char(4, 16);
    int** n = Alloc2D_Int(1, 1);
    float** f = Alloc2D_Float(2, 2);
    ASSERT_TRUE(s && c && n && f);
    EXPECT_EQ(c[3], c[0] + 48);
    Free2D(s);
    Free2D(c);
    Free2D(n);
    Free2D(f);

    double*** v = Alloc3D_Double(2, 3, 4);
    ASSERT_NE(v, nullptr);
    double* block = v[0][0];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(v[i][j], block + (i * 3 + j) * 4);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(v[i][j][k], 0.0);
        }
    v[1][2][3] = 5;
    EXPECT_EQ(block[23], 5.0);
    Free3D(v, 2);
}

TEST(Arrays2D, OverflowZeroSizesAndFree)
{
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(Alloc2D_Double(max / 4, 3), nullptr);
    EXPECT_EQ(Alloc2D_Char(max, 2), nullptr);
    EXPECT_EQ(Alloc3D_Double(max / 2, 3, 1), nullptr);
    EXPECT_EQ(Alloc3D_Double(1, 1, max), nullptr);

    // Zero counts still give tables that can be released.
    Free2D(Alloc2D_Double(0, 5));
    Free2D(Alloc2D_Int(5, 0));
    Free3D(Alloc3D_Double(0, 2, 2), 0);
    Free3D(Alloc3D_Double(2, 0, 2), 2);

    // A table whose block is gone is still released (the leak checker of
    // the sanitizer build would report it otherwise).
    double** a = Alloc2D_Double(2, 2);
    ASSERT_NE(a, nullptr);
    std::free(a[0]);
    a[0] = nullptr;
    Free2D(a);
    Free2D(nullptr);
    Free2D(static_cast<double**>(nullptr));
    Free3D(nullptr, 3);
}

TEST(Smooth3, UsesValuesBeforeEachPass)
{
    const double third = 0.333333333;  // not an exact third
    std::vector<double> x{0, 3, 0, 0};
    Smooth3_Double(x.data(), 4, 1);
    EXPECT_EQ(x, (std::vector<double>{0, 3 * third, 3 * third, 0}));
    Smooth3_Double(x.data(), 4, 1);
    EXPECT_EQ(x[1], (3 * third + 3 * third + 0) * third);

    std::vector<double> y{0, 3, 0, 0};
    Smooth3_Double(y.data(), 4, 2);
    EXPECT_EQ(y, x);

    std::vector<double> two{1, 9};
    Smooth3_Double(two.data(), 2, 5);
    EXPECT_EQ(two, (std::vector<double>{1, 9}));
}

}  // namespace
