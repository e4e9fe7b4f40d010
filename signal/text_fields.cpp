#include "signal/text_fields.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

bool Is_Space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// from_chars takes no '+' and no white space; scanf takes both.
template <class T>
bool Scan_Number(std::string_view text, std::size_t* pos, T* out, int width)
{
    std::size_t at = *pos;
    if (at > text.size()) return false;
    while (at < text.size() && Is_Space(text[at])) ++at;
    std::string_view s = text.substr(at);
    if (width > 0 && s.size() > static_cast<std::size_t>(width)) s = s.substr(0, width);
    std::size_t skip = 0;
    if (!s.empty() && s[0] == '+') {
        skip = 1;
        if (s.size() > 1 && s[1] == '-') return false;
    }
    const char* begin = s.data() + skip;
    const char* end = s.data() + s.size();
    if (begin >= end) return false;
    T v{};
    std::from_chars_result r = std::from_chars(begin, end, v);
    if (r.ec != std::errc() || r.ptr == begin) return false;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v)) return false;
    }
    *out = v;
    *pos = static_cast<std::size_t>(r.ptr - text.data());
    return true;
}

template <class T>
T Field_Number(std::string_view line, int first, int last, T def)
{
    if (first < 0 || last < first || static_cast<std::size_t>(first) >= line.size()) return def;
    std::size_t count = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
    std::string_view columns = line.substr(static_cast<std::size_t>(first), count);
    std::size_t pos = 0;
    T v = def;
    Scan_Number(columns, &pos, &v, 0);
    return v;
}

std::string_view After_Delimiters(std::string_view text, std::size_t at, char delim)
{
    std::size_t next = text.find_first_not_of(delim, at);
    return next == std::string_view::npos ? text.substr(text.size()) : text.substr(next);
}

template <class T>
Token_Rest Token_Number(Token_Rest text, char delim, T* out)
{
    if (!text) return std::nullopt;
    std::string_view t = *text;
    std::size_t start = t.find_first_not_of(" \t");
    t = start == std::string_view::npos ? t.substr(t.size()) : t.substr(start);
    std::size_t pos = 0;
    Scan_Number(t, &pos, out, 0);
    std::size_t at = t.find(delim);
    if (at == std::string_view::npos) return std::nullopt;
    return After_Delimiters(t, at, delim);
}

}  // namespace

bool Scan_Int(std::string_view text, std::size_t* pos, int* out, int width)
{
    return Scan_Number(text, pos, out, width);
}

bool Scan_Float(std::string_view text, std::size_t* pos, float* out, int width)
{
    return Scan_Number(text, pos, out, width);
}

bool Scan_Double(std::string_view text, std::size_t* pos, double* out, int width)
{
    return Scan_Number(text, pos, out, width);
}

int Field_Int(std::string_view line, int first, int last, int def)
{
    return Field_Number(line, first, last, def);
}

float Field_Float(std::string_view line, int first, int last, float def)
{
    return Field_Number(line, first, last, def);
}

double Field_Double(std::string_view line, int first, int last, double def)
{
    return Field_Number(line, first, last, def);
}

Token_Rest Token_Int(Token_Rest text, char delim, int* out) { return Token_Number(text, delim, out); }

Token_Rest Token_Float(Token_Rest text, char delim, float* out)
{
    return Token_Number(text, delim, out);
}

Token_Rest Token_String(Token_Rest text, char delim, std::string* out)
{
    out->clear();
    if (!text) return std::nullopt;
    std::string_view t = *text;
    std::size_t at = t.find(delim);
    if (at == 0) return std::nullopt;
    if (at != std::string_view::npos) {
        out->assign(t.substr(0, at));
        return After_Delimiters(t, at, delim);
    }
    // The last token. Its trailing line end and blanks are not part of it;
    // bytes above 127 (UTF-8 letters) are.
    std::size_t end = t.size();
    while (end > 0 && static_cast<unsigned char>(t[end - 1]) <= 32) --end;
    out->assign(t.substr(0, end));
    return std::nullopt;
}

void Trim_Separators(char* text, int n)
{
    if (!text) return;
    std::size_t len = n < 1 ? std::strlen(text) : static_cast<std::size_t>(n);
    while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\t' || text[len - 1] == ','))
        text[--len] = '\0';
}

void Trim_Separators(std::string& text)
{
    std::size_t end = text.find_last_not_of(" \t,");
    text.erase(end == std::string::npos ? 0 : end + 1);
}

int Copy_To_Char(std::string_view text, char stop, std::string* out)
{
    out->assign(text.substr(0, text.find(stop)));
    return static_cast<int>(out->size());
}

std::string Copy_Range(std::string_view text, int first, int last)
{
    if (last < first || last < 0) return std::string();
    std::size_t from = first < 0 ? 0 : static_cast<std::size_t>(first);
    if (from >= text.size()) return std::string();
    std::size_t count = static_cast<std::size_t>(last) - from + 1;
    return std::string(text.substr(from, count));
}

std::string Copy_Padded(std::string_view text, int len)
{
    if (len < 1) return std::string();
    std::string field(text.substr(0, static_cast<std::size_t>(len)));
    field.resize(static_cast<std::size_t>(len), ' ');
    return field;
}
