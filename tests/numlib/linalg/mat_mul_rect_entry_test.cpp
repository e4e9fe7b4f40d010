// The entry of the matrix product: every operand column dimension below
// its column count is refused, -1 included (the result's -1 stays "the
// column count"), and a fault trapped while reading
// an operand frees the result it had allocated.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

const float kA[6] = {1, 2, 3, 4, 5, 6};

TEST(MatMulRectEntry, ColumnDimensionBelowTheColumnsIsRefused)
{
    struct Case {
        int option, code;
    };
    for (const Case c : {Case{NML_A_COL_DIM, 1024}, Case{NML_RESULT_COL_DIM, 1095}}) {
        for (int cd : {-2, -1, 0, 2}) {
            if (c.option == NML_RESULT_COL_DIM && cd == -1) continue;
            SCOPED_TRACE(testing::Message() << c.option << " " << cd);
            nml_test::ErrorCapture capture;
            float* r = nml_f_mat_mul_rect("A", NML_A_MATRIX, 2, 3, kA, c.option, cd, 0);
            EXPECT_EQ(r, nullptr);
            std::free(r);
            EXPECT_TRUE(capture.has(NML_TERMINAL, c.code));
        }
    }
}

TEST(MatMulRectEntry, FaultReadingAnOperandFreesTheResult)
{
    nml_test::ErrorCapture capture;
    constexpr int n = 80;  // a result of 25 kB, on the heap proper
    std::vector<float> a(n * n, 1.0F);
    std::free(nml_f_mat_mul_rect("A*A", NML_A_MATRIX, n, n, a.data(), 0));
    const std::size_t before = mallinfo2().uordblks;
    const auto* bad = reinterpret_cast<const float*>(8);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(nml_f_mat_mul_rect("A*B", NML_A_MATRIX, n, n, a.data(), NML_B_MATRIX, n, n, bad, 0), nullptr);
    EXPECT_TRUE(capture.has(NML_TERMINAL, 511));
    EXPECT_LT(mallinfo2().uordblks, before + sizeof(float) * n * n);
}

}  // namespace
