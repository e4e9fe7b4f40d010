// Expansion of message templates with the stored parameters.
#include <gtest/gtest.h>

#include <string>

#include "numlib/core/error_context.h"

namespace {

struct Case {
    const char* message_template;
    const char* expected;
};

TEST(ErrorExpand, PlaceholdersTakeTheirSlots)
{
    nml::detail::Params p;
    p.ints[1] = 5;
    p.reals[2] = 1.5;
    p.complexes[3] = {1.0, -2.0};
    p.strings[1] = "tol";
    const Case cases[] = {
        {"n = %(I1).", "n = 5."},
        {"%(L1) is bad", "tol is bad"},
        {"[%(R2%8.3f)]", "[   1.500]"},
        {"%(R2)", "1.500000e+00"},
        {"%(C3)", "(1.000000e+00,-2.000000e+00)"},
        {"%(Q1) stays", "%(Q1) stays"},
        {"a%/b", "a\nb"},
        // A format that does not fit the slot's kind falls back to the default.
        {"%(I1%s)", "5"},
        {"%(R2%d)", "1.500000e+00"},
        {"%(L1%s%s)", "tol"},
        // Unfinished placeholders are copied, never read past the end.
        {"end %(", "end %("},
        {"end %(I", "end %(I"},
        {"end %(I1", "end %(I1"},
        {"end %(I1%5d", "end %(I1%5d"},
        {"100%", "100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nml::detail::Expand_Message(c.message_template, p), c.expected) << c.message_template;
    }
}

TEST(ErrorExpand, LongStringParameterIsCopiedWhole)
{
    const std::string text(3000, 'a');
    nml::detail::Params p;
    p.strings[4] = text;
    EXPECT_EQ(nml::detail::Expand_Message("<%(S4)>", p), "<" + text + ">");
}

}  // namespace
