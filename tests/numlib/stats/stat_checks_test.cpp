// Argument checks shared by the statistics and the regression: what each
// posts, with which parameters, and what it lets pass.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "numlib/core/nml_error.h"
#include "numlib/stats/stat_checks.h"
#include "tests/numlib/support/error_capture.h"

namespace {

struct Check_Case {
    const char* what;
    std::function<void(int*)> check;
    int code;  // 0: nothing posted
    int ints[3];
    const char* string1;
    const char* string2;
    int counted;
};

TEST(StatChecks, PostCodeAndParametersOrPass)
{
    const Check_Case cases[] = {
        {"range above hi", [](int* n) { nml_stat_check_range(5, "ido", 0, 3, n); }, 602, {5, 0, 3}, "ido", nullptr, 1},
        {"range at hi", [](int* n) { nml_stat_check_range(3, "ido", 0, 3, n); }, 0, {}, nullptr, nullptr, 1},
        {"range below lo", [](int* n) { nml_stat_check_range(-1, "ido", 0, 3, n); }, 602, {-1, 0, 3}, "ido", nullptr, 1},
        {"no upper bound", [](int* n) { nml_stat_check_range(0, "n_observations", 1, -2, n); }, 603, {0, 1, 0}, "n_observations", nullptr, 1},
        {"no upper bound, large", [](int* n) { nml_stat_check_range(1 << 30, "n", 1, -1, n); }, 0, {}, nullptr, nullptr, 1},
        {"size above ld", [](int* n) { nml_stat_check_size(4, "ncol", 3, "ldx", n); }, 601, {4, 3, 0}, "ncol", "ldx", 1},
        {"size equal ld", [](int* n) { nml_stat_check_size(3, "ncol", 3, "ldx", n); }, 0, {}, nullptr, nullptr, 1},
        {"index, limit off", [](int* n) { nml_stat_check_index(0, 7, "ifrq", 0, "ncol", n); }, 0, {}, nullptr, nullptr, 2},
        {"index above limit", [](int* n) { nml_stat_check_index(0, 7, "ifrq", 6, "ncol", n); }, 601, {7, 6, 0}, "ifrq", "ncol", 2},
        {"index below lo", [](int* n) { nml_stat_check_index(0, -1, "ifrq", 6, "ncol", n); }, 603, {-1, 0, 0}, "ifrq", nullptr, 2},
        {"dims, starred size", [](int* n) { nml_stat_check_dims(1, 3, "*nb", 2, "tdb", n); }, 601, {3, 2, 0}, "nb", "tdb", 3},
        {"dims, size too small", [](int* n) { nml_stat_check_dims(1, 0, "m", 2, "ldr", n); }, 603, {0, 1, 0}, "m", nullptr, 3},
        {"dims, ld not positive", [](int* n) { nml_stat_check_dims(1, 2, "m", 0, "ldr", n); }, 603, {0, 1, 0}, "ldr", nullptr, 3},
        {"dims pass", [](int* n) { nml_stat_check_dims(1, 2, "m", 2, "ldr", n); }, 0, {}, nullptr, nullptr, 3},
        {"negative double", [](int* n) { nml_stat_check_nonneg_d(-0.5, "s2", n); }, 11061, {}, "s2", nullptr, 1},
        {"negative float", [](int* n) { nml_stat_check_nonneg_f(-0.25f, "s2", n); }, 11061, {}, "s2", nullptr, 1},
        {"minus zero", [](int* n) { nml_stat_check_nonneg_d(-0.0, "s2", n); }, 0, {}, nullptr, nullptr, 1},
        {"NaN double", [](int* n) { nml_stat_check_nonneg_d(std::nan(""), "s2", n); }, 0, {}, nullptr, nullptr, 1},
        {"NaN float", [](int* n) { nml_stat_check_nonneg_f(std::nanf(""), "s2", n); }, 0, {}, nullptr, nullptr, 1},
    };
    for (const Check_Case& c : cases) {
        SCOPED_TRACE(c.what);
        nml_test::ErrorCapture capture;
        int counter = 1;
        nml_err_push_name("caller");
        c.check(&counter);
        EXPECT_EQ(nml_err_type_at_level(0), c.code == 0 ? 0 : NML_TERMINAL);
        nml_e1mes(0, 0, " ");
        nml_err_pop_name("caller");
        EXPECT_EQ(counter, 1 + c.counted);
        if (c.code == 0) {
            EXPECT_TRUE(capture.posted().empty());
            continue;
        }
        ASSERT_EQ(capture.posted().size(), 1u);
        const nml_test::PostedError& e = capture.posted()[0];
        EXPECT_EQ(e.type, NML_TERMINAL);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.routine, "caller");
        if (c.code == 11061) {
            EXPECT_EQ(e.reals[1], std::string(c.what) == "negative float" ? -0.25 : -0.5);
        } else {
            EXPECT_EQ(e.ints[1], c.ints[0]);
            EXPECT_EQ(e.ints[2], c.ints[1]);
            if (c.code == 602) {
                EXPECT_EQ(e.ints[3], c.ints[2]);
            }
        }
        EXPECT_EQ(e.strings[1], c.string1);
        if (c.string2 != nullptr) {
            EXPECT_EQ(e.strings[2], c.string2);
        }
    }
}

TEST(StatChecks, AllChecksOfACallerPost)
{
    nml_test::ErrorCapture capture;
    int counter = 1;
    nml_err_push_name("caller");
    nml_stat_check_range(0, "n", 1, -1, &counter);
    nml_stat_check_dims(1, 5, "m", 4, "ldr", &counter);
    nml_e1mes(0, 0, " ");
    nml_err_pop_name("caller");
    ASSERT_EQ(capture.posted().size(), 2u);
    EXPECT_EQ(capture.posted()[0].code, 603);
    EXPECT_EQ(capture.posted()[1].code, 601);
}

}  // namespace
