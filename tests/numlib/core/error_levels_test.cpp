// Routine stack, pass-up of errors and the two levels callers read.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

void Inner_Posts(int type, int code)
{
    nml_err_push_name("inner");
    nml_err_param_int(1, 42);
    nml_err_param_string(1, "arg");
    nml_err_post(type, code);
    nml_err_pop_name("inner");
}

TEST(ErrorLevels, CallerTakesTheHigherTypeAndLevelsTrackTheLastCallee)
{
    nml_test::ErrorCapture capture;
    nml_err_push_name("outer");
    EXPECT_EQ(nml_err_type_at_level(0), 0);

    Inner_Posts(NML_WARNING, 3001);
    EXPECT_EQ(nml_err_type_at_level(0), NML_WARNING);
    EXPECT_EQ(nml_err_code_at_level(0), 3001);
    EXPECT_EQ(nml_err_type_at_level(1), NML_WARNING);

    // A lower callee error does not replace the caller's; level 0 keeps
    // what the callee left, level 1 what it returned.
    Inner_Posts(NML_NOTE, 1001);
    EXPECT_EQ(nml_err_current_type(), NML_WARNING);
    EXPECT_EQ(nml_err_type_at_level(1), NML_NOTE);
    EXPECT_EQ(nml_err_code_at_level(1), 1001);
    EXPECT_EQ(nml_err_last_code(), 1001);

    // The record holds the latest posting, not the highest.
    nml_err_post(NML_ALERT, 2002);
    EXPECT_EQ(nml_err_current_type(), NML_ALERT);
    nml_e1mes(0, 0, " ");
    EXPECT_EQ(nml_err_type_at_level(0), 0);
    nml_e1mes(-1, 77, " ");
    EXPECT_EQ(nml_err_code_at_level(0), 77);
    nml_err_pop_name("outer");

    ASSERT_EQ(capture.posted().size(), 3u);
    const nml_test::PostedError& first = capture.posted()[0];
    EXPECT_EQ(first.routine, "inner");
    EXPECT_EQ(first.ints[1], 42);
    EXPECT_EQ(first.strings[1], "arg");
    EXPECT_TRUE(capture.has(NML_ALERT, 2002));
}

TEST(ErrorLevels, PushClearsBothLevels)
{
    nml_test::ErrorCapture capture;
    nml_err_push_name("outer");
    Inner_Posts(NML_FATAL, 4004);
    nml_err_push_name("next");
    EXPECT_EQ(nml_err_type_at_level(0), 0);
    EXPECT_EQ(nml_err_type_at_level(1), 0);
    nml_err_pop_name("next");
    nml_err_pop_name("outer");
}

// What a program reads after a call with stopping off: level 1 is that
// call's outcome; the type held at user level keeps the highest of all
// calls until cleared.
TEST(ErrorLevels, AtUserLevelLevelOneIsTheLastCallsOutcome)
{
    nml_test::ErrorCapture capture;
    nml_e1mes(0, 0, " ");
    int flag = 0;
    nml_error_options(12345, 0);
    EXPECT_EQ(nml_err_type_at_level(1), NML_TERMINAL);
    EXPECT_EQ(nml_err_code_at_level(1), 103);
    EXPECT_EQ(nml_err_last_code(), 103);
    EXPECT_EQ(nml_err_current_type(), NML_TERMINAL);

    nml_error_options(NML_GET_PRINT, NML_WARNING, &flag, 0);
    EXPECT_EQ(nml_err_type_at_level(1), 0);
    EXPECT_EQ(nml_err_code_at_level(1), 0);
    EXPECT_EQ(nml_err_current_type(), NML_TERMINAL);
    nml_e1mes(0, 0, " ");
    EXPECT_EQ(nml_err_current_type(), 0);
}

struct Heard {
    int type, code;
    bool message;  // a message came with it
};
std::vector<Heard> g_heard;
void Hear(int type, int code, const char* message) { g_heard.push_back({type, code, *message != '\0'}); }

// The publics without an entry frame leave the levels of the call before
// when they succeed, and the callback does not hear them; one that posts
// sets level 1 and is heard. A TERMINAL error is heard twice: posted, with
// its message, and on return, without.
TEST(ErrorLevels, PublicsWithoutAFrameAreSeenOnlyWhenTheyPost)
{
    nml_test::ErrorCapture capture;
    nml_err_set_callback(&Hear);
    g_heard.clear();
    nml_error_options(12345, 0);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_TRUE(g_heard[0].type == NML_TERMINAL && g_heard[0].code == 103 && g_heard[0].message);
    EXPECT_TRUE(g_heard[1].type == NML_TERMINAL && g_heard[1].code == 103 && !g_heard[1].message);

    g_heard.clear();
    const nml_cplx_d z = nml_cplx_make_d(1, 1), two = nml_cplx_make_d(2, 0), zero = nml_cplx_make_d(0, 0);
    const double v[2] = {3, 4};
    EXPECT_EQ(nml_c_div_d(z, two).re, 0.5);
    EXPECT_EQ(nml_cplx_add_d(z, two).re, 3);
    EXPECT_EQ(nml_vec_norm2_d(2, v, 1), 5);
    EXPECT_EQ(nml_max2_d(1, 2), 2);
    EXPECT_EQ(nml_pow_int_d(2, 3), 8);
    EXPECT_EQ(nml_dmach(2), DBL_MAX);
    EXPECT_EQ(nml_is_nan_d(1), 0);
    EXPECT_EQ(nml_err_type_at_level(1), NML_TERMINAL);
    EXPECT_EQ(nml_err_code_at_level(1), 103);
    EXPECT_TRUE(g_heard.empty());

    EXPECT_EQ(nml_d_machine(2), DBL_MAX);
    EXPECT_EQ(nml_err_type_at_level(1), 0);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].type, 0);

    g_heard.clear();
    EXPECT_TRUE(std::isnan(nml_c_div_d(z, zero).re));
    EXPECT_EQ(nml_err_type_at_level(1), NML_TERMINAL);
    EXPECT_EQ(nml_err_code_at_level(1), 607);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_TRUE(g_heard[0].code == 607 && g_heard[0].message && g_heard[1].code == 607 && !g_heard[1].message);
    nml_err_set_callback(nullptr);
    nml_e1mes(0, 0, " ");
}

TEST(ErrorLevelsDeathTest, LevelOutsideZeroAndOneIsAnInternalError)
{
    EXPECT_EXIT(nml_err_type_at_level(2), testing::ExitedWithCode(NML_INTERNAL), "INTERNAL");
}

}  // namespace
