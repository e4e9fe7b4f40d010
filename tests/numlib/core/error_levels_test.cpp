// Routine stack, pass-up of errors and the two levels callers read.
#include <gtest/gtest.h>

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

TEST(ErrorLevelsDeathTest, LevelOutsideZeroAndOneIsAnInternalError)
{
    EXPECT_EXIT(nml_err_type_at_level(2), testing::ExitedWithCode(NML_INTERNAL), "INTERNAL");
}

}  // namespace
