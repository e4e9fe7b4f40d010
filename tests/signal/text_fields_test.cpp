#include "signal/text_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The runtime's sscanf is the reference for what a number conversion reads.
TEST(ScanNumbers, ReadLikeScanf)
{
    const char* inputs[] = {"12",  "  -7x", "+5",   "+-5",   "-",     "",     "abc",  "1.5",
                            " .5", "1e3",  "4.e1", "\t42,", "-0",    "007",  "- 3",  "12 34",
                            "-.25e-1,", "2147483647", "-2147483648", "3.25e+2xyz"};
    for (const char* in : inputs) {
        int ref_i = -99, used_i = -1;
        bool ref_ok = std::sscanf(in, "%d%n", &ref_i, &used_i) == 1;
        int v = -99;
        std::size_t pos = 0;
        EXPECT_EQ(Scan_Int(in, &pos, &v), ref_ok) << in;
        EXPECT_EQ(v, ref_i) << in;
        if (ref_ok) {
            EXPECT_EQ(pos, static_cast<std::size_t>(used_i)) << in;
        }

        double ref_d = -99, d = -99;
        int used_d = -1;
        ref_ok = std::sscanf(in, "%lf%n", &ref_d, &used_d) == 1;
        pos = 0;
        EXPECT_EQ(Scan_Double(in, &pos, &d), ref_ok) << in;
        EXPECT_EQ(d, ref_d) << in;
        if (ref_ok) {
            EXPECT_EQ(pos, static_cast<std::size_t>(used_d)) << in;
        }
    }
}

TEST(ScanNumbers, WidthsOverflowAndNonFinite)
{
    // "%4d %2d %2d %2d" over the ten-digit hour form.
    std::string_view text = "2019010207";
    std::size_t pos = 0;
    int y = 0, m = 0, d = 0, h = 0;
    ASSERT_TRUE(Scan_Int(text, &pos, &y, 4) && Scan_Int(text, &pos, &m, 2) &&
                Scan_Int(text, &pos, &d, 2) && Scan_Int(text, &pos, &h, 2));
    EXPECT_EQ(y * 1000000 + m * 10000 + d * 100 + h, 2019010207);
    EXPECT_FALSE(Scan_Int(text, &pos, &h));
    EXPECT_EQ(pos, text.size());

    int v = 5;
    pos = 0;
    EXPECT_FALSE(Scan_Int("99999999999", &pos, &v));
    EXPECT_FALSE(Scan_Int("  ", &pos, &v));
    float f = 5;
    EXPECT_FALSE(Scan_Float("1e99", &pos, &f));
    EXPECT_FALSE(Scan_Float("inf", &pos, &f));
    EXPECT_FALSE(Scan_Float("nan", &pos, &f));
    EXPECT_EQ(v, 5);
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(pos, 0u);
    // A view that ends inside a longer buffer is never read past.
    std::string_view cut("123456", 3);
    EXPECT_TRUE(Scan_Int(cut, &pos, &v));
    EXPECT_EQ(v, 123);
}

TEST(FieldParsers, ReadOnlyTheirColumns)
{
    struct Case {
        const char* line;
        int first, last;
        double expected;
    } cases[] = {
        {"  123456", 2, 4, 123},     // stops at the last column
        {"  123456", 0, 4, 123},     // leading blanks skipped
        {"     456", 0, 4, -1},      // blank columns give the default
        {"12", 0, 9, 12},            // columns past the end of a short line
        {"12", 5, 9, -1},            // columns wholly past the end
        {"123", 2, 1, -1},           // empty range
        {"  -1.5e2xx", 0, 9, -150},  // a float field
        {" 29.500 104.250", 0, 6, 29.5},
        {" 29.500 104.250", 7, 14, 104.25},
    };
    for (const Case& c : cases) {
        std::string line = c.line;  // exact size: ASan catches any read beyond it
        EXPECT_DOUBLE_EQ(Field_Double(line, c.first, c.last, -1), c.expected) << c.line;
        EXPECT_FLOAT_EQ(Field_Float(line, c.first, c.last, -1), static_cast<float>(c.expected))
            << c.line;
        EXPECT_EQ(line, c.line);
    }
    EXPECT_EQ(Field_Int("  123456", 2, 4, 0), 123);
    EXPECT_EQ(Field_Int(" 1.9", 0, 3, 0), 1);
    EXPECT_EQ(Field_Int("abc", 0, 2, 7), 7);
}

std::vector<std::string> All_Tokens(std::string_view text, char delim)
{
    std::vector<std::string> tokens;
    Token_Rest rest = text;
    while (rest) {
        std::string token;
        rest = Token_String(rest, delim, &token);
        tokens.push_back(token);
    }
    return tokens;
}

TEST(TokenParsers, StringTokens)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(All_Tokens("a,,b", ','), (V{"a", "b"}));  // a run of delimiters is one
    EXPECT_EQ(All_Tokens(",b", ','), (V{""}));          // an empty first token ends at once
    // A last token with trailing blanks or a line end ends the walk (no
    // endless empty tokens) and keeps its non-ASCII letters.
    EXPECT_EQ(All_Tokens("XY,ABCD \r\n", ','), (V{"XY", "ABCD"}));
    EXPECT_EQ(All_Tokens("XY ABCD \r", ' '), (V{"XY", "ABCD", ""}));
    EXPECT_EQ(All_Tokens("a,caf\xc3\xa9", ','), (V{"a", "caf\xc3\xa9"}));
    std::string token = "old";
    EXPECT_FALSE(Token_String(std::nullopt, ',', &token));
    EXPECT_EQ(token, "");
}

TEST(TokenParsers, NumberTokensOfAStationLine)
{
    std::string_view line = "104.5 29.5  500 1 2 3 XY ABCD";
    float lon = 0, lat = 0, elev = 0;
    int skip = 0;
    Token_Rest rest = Token_Float(line, ' ', &lon);
    rest = Token_Float(rest, ' ', &lat);
    rest = Token_Float(rest, ' ', &elev);  // two blanks are one separator
    for (int i = 0; i < 3; ++i) rest = Token_Int(rest, ' ', &skip);
    std::string net, sta;
    rest = Token_String(rest, ' ', &net);
    rest = Token_String(rest, ' ', &sta);
    EXPECT_FLOAT_EQ(lon, 104.5f);
    EXPECT_FLOAT_EQ(lat, 29.5f);
    EXPECT_FLOAT_EQ(elev, 500.0f);
    EXPECT_EQ(skip, 3);
    EXPECT_EQ(net, "XY");
    EXPECT_EQ(sta, "ABCD");
    EXPECT_FALSE(rest);

    int v = 7;
    EXPECT_FALSE(Token_Int("abc", ',', &v));  // no number, no delimiter
    EXPECT_EQ(v, 7);
    Token_Rest after = Token_Int("x,5", ',', &v);  // unreadable value stays, walk goes on
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, "5");
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(Token_Int(std::nullopt, ',', &v));
}

TEST(TextCopies, TrimCopyAndPad)
{
    std::string s = "XY ,\t,";
    Trim_Separators(s);
    EXPECT_EQ(s, "XY");
    s = " ,";
    Trim_Separators(s);
    EXPECT_EQ(s, "");
    char field[9] = "AB, CD  ";
    Trim_Separators(field, 0);
    EXPECT_STREQ(field, "AB, CD");
    char fixed[8] = {'K', 'S', ' ', ' ', 'Z', 'Z', 'Z', 'Z'};  // not terminated
    Trim_Separators(fixed, 4);
    EXPECT_EQ(std::memcmp(fixed, "KS\0\0ZZZZ", 8), 0);

    std::string out = "old";
    EXPECT_EQ(Copy_To_Char("Site name~rest", '~', &out), 9);
    EXPECT_EQ(out, "Site name");
    EXPECT_EQ(Copy_To_Char("whole", '~', &out), 5);
    EXPECT_EQ(out, "whole");
    EXPECT_EQ(Copy_To_Char("~x", '~', &out), 0);
    EXPECT_EQ(out, "");

    EXPECT_EQ(Copy_Range("abc;def", 4, 6), "def");
    EXPECT_EQ(Copy_Range("abc;def", 4, 60), "def");  // stops at the text's end
    EXPECT_EQ(Copy_Range("abc;def", 9, 12), "");     // starts past the end
    EXPECT_EQ(Copy_Range("abc;def", 3, 2), "");

    EXPECT_EQ(Copy_Padded("SP", 4), "SP  ");
    EXPECT_EQ(Copy_Padded("CPZX", 3), "CPZ");
    EXPECT_EQ(Copy_Padded("x", 0), "");
}

}  // namespace
