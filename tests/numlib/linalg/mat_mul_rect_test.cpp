// Products of matrices and vectors written as expressions, against products
// worked out by hand, and every error of the expression and its operands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

// A 2 x 3, B 3 x 2, C (as B) 2 x 2, x of 3, y of 2.
float A[6] = {1, 2, 3, 4, 5, 6};
float B[6] = {7, 8, 9, 10, 11, 12};
float X[3] = {1, -1, 2};
float Y[2] = {3, -2};

TEST(MatMulRect, ExpressionTable)
{
    struct Case {
        const char* expr;
        int result_cd;  // -1: default
        std::vector<float> want;
    };
    const std::vector<Case> cases = {
        {"A*B", -1, {58, 64, 139, 154}},
        {"A*B", 3, {58, 64, 0, 139, 154, 0}},
        {"A*x", -1, {5, 11}},
        {"trans(A)*y", -1, {-5, -4, -3}},
        {"trans(y)*A", -1, {-5, -4, -3}},
        {"trans(x)*x", -1, {6}},
        {"trans(y)*A*x", -1, {-7}},
        {"A*B*y", -1, {46, 109}},
        {"A", -1, {1, 2, 3, 4, 5, 6}},
        {"trans(A)", -1, {1, 4, 2, 5, 3, 6}},
        {"trans(B)*trans(A)", -1, {58, 139, 64, 154}},
        // Outer product: every element, not only a first column.
        {"y*trans(x)", -1, {3, -3, 6, -2, 2, -4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        nml_test::ErrorCapture capture;
        float* r = nml_f_mat_mul_rect(c.expr, NML_A_MATRIX, 2, 3, A, NML_B_MATRIX, 3, 2, B, NML_X_VECTOR, 3, X,
                                      NML_Y_VECTOR, 2, Y, NML_RESULT_COL_DIM, c.result_cd, 0);
        ASSERT_NE(r, nullptr);
        for (std::size_t k = 0; k < c.want.size(); ++k) EXPECT_EQ(r[k], c.want[k]) << k;
        EXPECT_TRUE(capture.posted().empty());
        std::free(r);
    }
    // Column dimensions of the operands and a result in the caller's array.
    float a_wide[8] = {1, 2, 3, -1, 4, 5, 6, -1};
    float out[4] = {9, 9, 9, 9};
    EXPECT_EQ(nml_f_mat_mul_rect("A*B", NML_A_MATRIX, 2, 3, a_wide, NML_A_COL_DIM, 4, NML_B_MATRIX, 3, 2, B,
                                 NML_RETURN_USER, out, 0),
              out);
    EXPECT_EQ(out[0], 58);
    EXPECT_EQ(out[3], 154);
}

TEST(MatMulRect, ErrorTable)
{
    struct Case {
        const char* name;
        int code;
        std::vector<int> ints;
        float* (*call)(float*);
    };
    static float bsq[4] = {1, 2, 3, 4};
    const std::vector<Case> cases = {
        {"blanks", 1078, {}, [](float* u) { return nml_f_mat_mul_rect("A * B", NML_A_MATRIX, 2, 3, A, NML_RETURN_USER, u, 0); }},
        {"unknown letter", 1078, {}, [](float* u) { return nml_f_mat_mul_rect("C", NML_A_MATRIX, 2, 3, A, NML_RETURN_USER, u, 0); }},
        {"four operands", 1078, {}, [](float* u) { return nml_f_mat_mul_rect("A*A*A*A", NML_A_MATRIX, 2, 2, A, NML_RETURN_USER, u, 0); }},
        {"empty token", 1078, {}, [](float* u) { return nml_f_mat_mul_rect("A**B", NML_A_MATRIX, 2, 2, A, NML_RETURN_USER, u, 0); }},
        {"do not conform", 1079, {2, 3, 2, 2},
         [](float* u) { return nml_f_mat_mul_rect("A*B", NML_A_MATRIX, 2, 3, A, NML_B_MATRIX, 2, 2, bsq, NML_RETURN_USER, u, 0); }},
        {"three do not conform", 1080, {2, 3, 3, 2, 3, 1},
         [](float* u) { return nml_f_mat_mul_rect("A*B*x", NML_A_MATRIX, 2, 3, A, NML_B_MATRIX, 3, 2, B, NML_X_VECTOR, 3, X, NML_RETURN_USER, u, 0); }},
        {"missing operand", 1090, {}, [](float* u) { return nml_f_mat_mul_rect("A*x", NML_A_MATRIX, 2, 3, A, NML_RETURN_USER, u, 0); }},
        {"result too narrow", 1095, {1, 2},
         [](float* u) { return nml_f_mat_mul_rect("A*B", NML_A_MATRIX, 2, 3, A, NML_B_MATRIX, 3, 2, B, NML_RESULT_COL_DIM, 1, NML_RETURN_USER, u, 0); }},
        {"A column dimension", 1024, {3, 2}, [](float* u) { return nml_f_mat_mul_rect("A", NML_A_MATRIX, 2, 3, A, NML_A_COL_DIM, 2, NML_RETURN_USER, u, 0); }},
        {"NULL array", 104, {}, [](float* u) { return nml_f_mat_mul_rect("A", NML_A_MATRIX, 2, 3, nullptr, NML_RETURN_USER, u, 0); }},
        {"unknown code", 103, {4321, 4}, [](float* u) { return nml_f_mat_mul_rect("A", NML_RETURN_USER, u, 4321, 0); }},
        {"empty operand", 1010, {0}, [](float* u) { return nml_f_mat_mul_rect("A", NML_A_MATRIX, 0, 3, A, NML_RETURN_USER, u, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nml_test::ErrorCapture capture;
        float user[8] = {};
        EXPECT_EQ(c.call(user), user);  // the caller's array after any error
        ASSERT_FALSE(capture.posted().empty());
        EXPECT_EQ(capture.posted().front().code, c.code);
        for (std::size_t k = 0; k < c.ints.size(); ++k) EXPECT_EQ(capture.posted().front().ints[k + 1], c.ints[k]) << k;
    }
    // A product that does not conform allocates nothing to hand back.
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_f_mat_mul_rect("A*B", NML_A_MATRIX, 2, 3, A, NML_B_MATRIX, 2, 2, bsq, 0), nullptr);
}

// An unknown code is reported, takes no value, and the list is read on; a
// code below 0 ends the list like 0.
TEST(MatMulRect, OptionListReadOnAfterAnUnknownCode)
{
    {
        nml_test::ErrorCapture capture;
        float user[2] = {-1, -1};
        EXPECT_EQ(nml_f_mat_mul_rect("A*x", 4321, NML_A_MATRIX, 2, 3, A, 4322, NML_X_VECTOR, 3, X, NML_RETURN_USER,
                                     user, 0),
                  user);
        ASSERT_EQ(capture.posted().size(), 2u);
        EXPECT_EQ(capture.posted()[0].ints[1], 4321);
        EXPECT_EQ(capture.posted()[0].ints[2], 2);
        EXPECT_EQ(capture.posted()[1].ints[1], 4322);
        EXPECT_EQ(capture.posted()[1].ints[2], 7);
        EXPECT_EQ(user[0], -1.0f);  // nothing computed after the error
    }
    nml_test::ErrorCapture capture;
    float* r = nml_f_mat_mul_rect("A*x", NML_A_MATRIX, 2, 3, A, NML_X_VECTOR, 3, X, -1, 4321, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 5.0f);
    EXPECT_EQ(r[1], 11.0f);
    EXPECT_TRUE(capture.posted().empty());
    std::free(r);
}

}  // namespace
