// A NULL where a public expects an array or a text posts the error for a
// missing argument (TERMINAL 150 naming it) instead of dereferencing it.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

struct Case {
    const char* call;
    std::function<void()> run;
    const char* argument;  // string parameter 1 of the posting
};

TEST(MissingArgument, NullTextOrArrayPostsTerminal150)
{
    double a[4] = {2, 0, 0, 2};
    double x[2] = {1, 1};
    float af[4] = {2, 0, 0, 2};
    float xf[2] = {1, 1};
    const int two = 2, one = 1;
    const double alpha = 1, beta = 0;
    double y[2] = {0, 0};
    const Case cases[] = {
        {"nml_f_constant(NULL, NULL)", [] { (void)nml_f_constant(nullptr, nullptr); }, "name"},
        {"nml_tri_solve_d(NULL, ...)", [&] { nml_tri_solve_d(nullptr, "N", "N", 2, a, 2, x, 1); }, "uplo"},
        {"nml_tri_solve_d(.., NULL, ..)", [&] { nml_tri_solve_d("U", nullptr, "N", 2, a, 2, x, 1); }, "trans"},
        {"nml_tri_solve_f(.., NULL)", [&] { nml_tri_solve_f("U", "N", nullptr, 2, af, 2, xf, 1); }, "diag"},
        {"DGEMV(NULL, ...)",
         [&] { DGEMV(nullptr, 1, &two, &two, &alpha, a, &two, x, &one, &beta, y, &one); }, "trans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        nml_test::ErrorCapture capture;
        c.run();
        ASSERT_EQ(capture.posted().size(), 1u);
        EXPECT_EQ(capture.posted()[0].type, NML_TERMINAL);
        EXPECT_EQ(capture.posted()[0].code, 150);
        EXPECT_EQ(capture.posted()[0].strings[1], c.argument);
    }
}

// Negative slots keep the text the same way as positive ones; INT_MIN has no
// positive counterpart and is ignored like any slot outside 1..9.
TEST(MissingArgument, StringSlotOfAnyIntIsSafe)
{
    for (int slot : {INT_MIN, INT_MIN + 1, -10, 0, 10, INT_MAX}) nml_err_param_string(slot, "ignored");
    SUCCEED();
}

}  // namespace
