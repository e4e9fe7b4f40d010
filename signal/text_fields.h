// Column, token and copy helpers of the text-input toolkit. Every function
// reads only inside the text it is given and never writes into it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Bounded forms of the runtime's "%d", "%f" and "%lf" conversions: skip
// white space from `*pos`, then read a number of at most `width` characters
// (0: no limit; the sign counts, as in scanf). On success store it, move
// `*pos` past it and return true; otherwise return false with `*out` and
// `*pos` untouched. Values out of the type's range, infinities and NaNs are
// not read.
bool Scan_Int(std::string_view text, std::size_t* pos, int* out, int width = 0);
bool Scan_Float(std::string_view text, std::size_t* pos, float* out, int width = 0);
bool Scan_Double(std::string_view text, std::size_t* pos, double* out, int width = 0);

// The number in columns first..last (0-based, inclusive) of `line`, leading
// white space skipped; `def` when those columns hold no number, lie beyond
// the line, or last < first.
int Field_Int(std::string_view line, int first, int last, int def);
float Field_Float(std::string_view line, int first, int last, float def);
double Field_Double(std::string_view line, int first, int last, double def);

// What is left of a text after one token: std::nullopt ends the walk.
using Token_Rest = std::optional<std::string_view>;

// Read one number token: skip leading blanks and tabs, read the number into
// `*out` (left unchanged when none can be read), then return the text after
// the run of `delim` characters that follows; nullopt when `text` is nullopt
// or holds no further `delim`.
Token_Rest Token_Int(Token_Rest text, char delim, int* out);
Token_Rest Token_Float(Token_Rest text, char delim, float* out);

// Read one text token into `*out`: the text before the first `delim`, and
// the rest after the run of delimiters. An empty token (text starting with
// `delim`) or a nullopt text gives "" and nullopt. Without a further `delim`
// this is the last token: trailing blanks and control characters are dropped
// and the result is nullopt.
Token_Rest Token_String(Token_Rest text, char delim, std::string* out);

// Cuts trailing blanks, tabs and commas in place. `n` below 1 means the
// text's own length; otherwise only the first `n` characters are looked at.
void Trim_Separators(char* text, int n);
void Trim_Separators(std::string& text);

// Copies `text` up to the first `stop` character (or whole) into `*out`;
// returns the copied length.
int Copy_To_Char(std::string_view text, char stop, std::string* out);

// Characters first..last (inclusive) of `text`, limited to those that exist:
// "" when the range lies outside the text or last < first.
std::string Copy_Range(std::string_view text, int first, int last);

// `text` cut or filled with blanks to exactly `len` characters ("" for
// len < 1).
std::string Copy_Padded(std::string_view text, int len);
