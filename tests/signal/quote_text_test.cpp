#include "signal/quote_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(QuoteText, EscapesAndBounds)
{
    struct Case {
        std::string in;
        std::size_t max;
        std::string out;
    };
    const Case cases[] = {
        {"phase= 1", 100, "\"phase= 1\""},
        {"", 100, "\"\""},
        {std::string("a\0b", 3), 100, "\"a\\x00b\""},
        {"tab\there\r\n", 100, "\"tab\\there\\r\\n\""},
        {"back\\slash", 100, "\"back\\\\slash\""},
        {"\x1b[2J\x7f\xc3\xa9", 100, "\"\\x1B[2J\\x7F\\xC3\\xA9\""},
        {"abcdef", 3, "\"abc\"... (6 bytes)"},
        {"abc", 3, "\"abc\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Quote_Text(c.in, c.max), c.out) << c.in;
}

TEST(QuoteText, HugeLineStaysShort)
{
    const std::string line(50u << 20, 'x');
    const std::string q = Quote_Text(line);
    EXPECT_LT(q.size(), 140u);
    EXPECT_NE(q.find("(52428800 bytes)"), std::string::npos);
}
