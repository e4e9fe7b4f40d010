// nml_error_options and nml_e1pos.
#include <gtest/gtest.h>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

int Flag(int code, int type)
{
    int value = -99;
    nml_error_options(code, type, &value, 0);
    return value;
}

TEST(ErrorOptions, FlagsAreSetAndRead)
{
    EXPECT_EQ(Flag(NML_GET_PRINT, NML_TERMINAL), 1);
    EXPECT_EQ(Flag(NML_GET_STOP, NML_FATAL), 1);
    EXPECT_EQ(Flag(NML_GET_TRACEBACK, NML_WARNING), 0);
    nml_error_options(NML_SET_PRINT, 3, 0, NML_SET_STOP, 4, 0, 0);
    EXPECT_EQ(Flag(NML_GET_PRINT, NML_WARNING), 0);
    EXPECT_EQ(Flag(NML_GET_STOP, NML_FATAL), 0);
    nml_error_options(NML_SET_PRINT, 3, 1, NML_SET_STOP, 4, 1, 0);
}

TEST(ErrorOptions, TypeOutsideOneToSevenChangesNothing)
{
    nml_test::ErrorCapture capture;
    nml_error_options(NML_SET_PRINT, 8, 1, 0);
    ASSERT_TRUE(capture.has(NML_TERMINAL, 132));
    const auto& e = capture.posted().front();
    EXPECT_EQ(e.ints[1], 1);
    EXPECT_EQ(e.ints[2], 7);
    EXPECT_EQ(e.ints[3], 8);
    EXPECT_EQ(e.strings[1], "type");
    int value = -99;
    nml_error_options(NML_GET_PRINT, 0, &value, 0);
    EXPECT_EQ(value, -99);
}

TEST(ErrorOptions, UnknownCodeReportsItsPositionAndEndsTheList)
{
    nml_test::ErrorCapture capture;
    nml_error_options(NML_SET_PRINT, 3, 1, 4242, NML_SET_PRINT, 3, 0, 0);
    nml_error_options(NML_SIGNAL_TRAPPING, 1, 4343, 0);
    nml_error_options(4444, 0);
    ASSERT_EQ(capture.posted().size(), 3u);
    const int expected[][2] = {{4242, 4}, {4343, 3}, {4444, 1}};
    for (int i = 0; i < 3; ++i) {
        const auto& e = capture.posted()[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.type, NML_TERMINAL);
        EXPECT_EQ(e.code, 103);
        EXPECT_EQ(e.ints[1], expected[i][0]);
        EXPECT_EQ(e.ints[2], expected[i][1]);
        EXPECT_EQ(e.routine, "nml_error_options");
    }
    // The group after the unknown code was not applied.
    EXPECT_EQ(Flag(NML_GET_PRINT, NML_WARNING), 1);
}

TEST(ErrorOptions, PrintModeAndStream)
{
    int mode = 0;
    nml_error_options(NML_SET_PRINT_MODE, 12345, NML_GET_PRINT_MODE, &mode, 0);
    EXPECT_EQ(mode, NML_PRINT_STDERR);
    nml_error_options(NML_SET_PRINT_MODE, NML_PRINT_CONSOLE, NML_GET_PRINT_MODE, &mode, 0);
    EXPECT_EQ(mode, NML_PRINT_CONSOLE);
    nml_error_options(NML_SET_PRINT_MODE, NML_PRINT_STDERR, 0);

    FILE* file = std::tmpfile();
    FILE* got = nullptr;
    nml_error_options(NML_ERROR_STREAM, file, NML_GET_ERROR_STREAM, &got, 0);
    EXPECT_EQ(got, file);
    nml_error_options(NML_ERROR_STREAM, static_cast<FILE*>(nullptr), NML_GET_ERROR_STREAM, &got, 0);
    EXPECT_EQ(got, stderr);
    std::fclose(file);
}

TEST(ErrorOptions, E1posSetsAndReadsFlags)
{
    int print = 0, stop = 0;
    nml_e1pos(3, &print, &stop);  // zero leaves a flag as it is
    nml_e1pos(-3, &print, &stop);
    EXPECT_EQ(print, 1);
    EXPECT_EQ(stop, 0);

    print = 0;
    stop = -1;
    nml_e1pos(0, &print, &stop);  // printing off for types 1..7, stops kept
    for (int type = 1; type <= 7; ++type) {
        int p = -1, s = -1;
        nml_e1pos(-type, &p, &s);
        EXPECT_EQ(p, 0) << type;
        EXPECT_EQ(s, type == 4 || type == 5 ? 1 : 0) << type;
    }
    nml_e1pos(-8, &print, &stop);
    EXPECT_EQ(print, 1);
    print = 1;
    stop = -1;
    for (int type : {3, 4, 5, 6, 7}) nml_e1pos(type, &print, &stop);

    nml_test::ErrorCapture capture;
    nml_e1pos(9, &print, &stop);
    EXPECT_TRUE(capture.has(NML_TERMINAL, 132));
    EXPECT_EQ(capture.posted().front().routine, "nml_e1pos");
}

}  // namespace
