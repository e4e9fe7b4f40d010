#include "signal/line_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

Text_File* ZQ_LineReader::Open(const std::string& path, platform::Local_Input local)
{
    Close();
    error_.clear();
    file_ = platform::Open_Input(path, &error_, local);
    return file_.get();
}

void ZQ_LineReader::Close() { file_.reset(); }

int Read_Data_Line(std::string& line, Text_File* file)
{
    if (!file) return 0;
    std::string text;
    while (file->Read_Line(text)) {
        // A byte-order mark some editors put before the first line is no text.
        if (file->Line_Number() == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        if (text.compare(0, 5, "[END]") == 0) {
            line = std::move(text);
            return 0;
        }
        std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        unsigned char c = static_cast<unsigned char>(text[first]);
        if (c < 32) continue;
        // Stray control characters at the end (a lone CR, a form feed) are not data.
        while (text.size() > first + 1 && static_cast<unsigned char>(text.back()) < 32) text.pop_back();
        if (c == '/' || c == '!' || c == '#' || c == '%' || c == '*') continue;
        line = std::move(text);
        return 1;
    }
    return 0;
}

namespace {

// The text after the first occurrence of `key`, leading blanks skipped; npos
// when the keyword is absent.
std::size_t Value_Start(std::string_view line, std::string_view key)
{
    std::size_t at = line.find(key);
    if (at == std::string_view::npos) return at;
    at += key.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    return at;
}

// strtod/strtol need a terminated text: copy the number's candidate characters.
std::string Number_Text(std::string_view line, std::size_t at)
{
    std::size_t end = at;
    while (end < line.size() && end - at < 64) {
        char c = line[end];
        bool part = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' ||
                    c == 'E' || c == 'x' || c == 'X' || (c >= 'a' && c <= 'f') ||
                    (c >= 'A' && c <= 'F') || c == 'n' || c == 'N' || c == 'i' || c == 'I';
        if (!part) break;
        ++end;
    }
    return std::string(line.substr(at, end - at));
}

}  // namespace

Key_Status Key_Find_Double(std::string_view line, std::string_view key, double* out)
{
    std::size_t at = Value_Start(line, key);
    if (at == std::string_view::npos) return Key_Status::absent;
    std::string text = Number_Text(line, at);
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(v)) return Key_Status::unreadable;
    *out = v;
    return Key_Status::ok;
}

Key_Status Key_Find_Float(std::string_view line, std::string_view key, float* out)
{
    double v;
    Key_Status s = Key_Find_Double(line, key, &v);
    if (s != Key_Status::ok) return s;
    if (std::fabs(v) > std::numeric_limits<float>::max()) return Key_Status::unreadable;
    *out = static_cast<float>(v);
    return s;
}

Key_Status Key_Find_Int(std::string_view line, std::string_view key, int* out)
{
    std::size_t at = Value_Start(line, key);
    if (at == std::string_view::npos) return Key_Status::absent;
    std::string text = Number_Text(line, at);
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return Key_Status::unreadable;
    *out = static_cast<int>(v);
    return Key_Status::ok;
}

float Key_Float(std::string_view line, std::string_view key, float def)
{
    Key_Find_Float(line, key, &def);
    return def;
}

int Key_Int(std::string_view line, std::string_view key, int def)
{
    Key_Find_Int(line, key, &def);
    return def;
}

std::string Key_String(std::string_view line, std::string_view key, const std::string& def)
{
    std::size_t at = line.find(key);
    if (at == std::string_view::npos) return def;
    std::string_view rest = line.substr(at + key.size());
    std::size_t first = rest.find_first_not_of(" \"");
    if (first == std::string_view::npos) return std::string();
    rest = rest.substr(first);
    std::size_t cut = rest.find_first_of("\"<");
    if (cut == std::string_view::npos) cut = rest.find_first_of(" ,;\t\r\n");
    return std::string(rest.substr(0, cut));
}
