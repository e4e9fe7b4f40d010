// Checks that exactly one error was posted, with its type, code, routine
// and leading int parameters.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/numlib/support/error_capture.h"

namespace nml_test {

inline void expect_single_post(const ErrorCapture& errors, int type, int code, const std::string& routine,
                               std::initializer_list<int> ints = {})
{
    ASSERT_EQ(errors.posted().size(), 1u);
    const PostedError& e = errors.posted()[0];
    EXPECT_EQ(e.type, type);
    EXPECT_EQ(e.code, code);
    EXPECT_EQ(e.routine, routine);
    int slot = 1;
    for (int v : ints) EXPECT_EQ(e.ints[static_cast<std::size_t>(slot++)], v) << "int " << slot - 1;
}

}  // namespace nml_test
