// Saving and loading the values of a plotting variable as text or binary.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "earth/plot_bytes.h"
#include "earth/plot_var1d.h"
#include "wavedata/replacing_file.h"

namespace {

// "%e" with the fewest digits (at least the usual six after the point) that
// read back to the same double, so a saved file loses nothing.
std::string Exact_Text(double v)
{
    char text[64];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits, v);
        const double back = std::strtod(text, nullptr);
        if (std::memcmp(&back, &v, sizeof v) == 0 || std::isnan(v)) break;
    }
    return text;
}

// The numbers of one text line, or false when a field is not a number.
bool Line_Numbers(const std::string& line, std::vector<double>* out)
{
    out->clear();
    const char* at = line.c_str();
    for (;;) {
        while (*at == ' ' || *at == '\t' || *at == '\r') ++at;
        if (!*at) return true;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(at, &end);
        if (end == at || (*end && *end != ' ' && *end != '\t' && *end != '\r')) return false;
        out->push_back(v);
        at = end;
    }
}

// Parses the head and the first `elements` lines of values of a text file
// into *head and *values; "" or what is wrong. What follows is not read.
std::string Parse_Text(const std::string& text, std::size_t elements, int numbers, bool indexed, double* head,
                       std::vector<double>* values)
{
    const std::size_t per_line = static_cast<std::size_t>(numbers) + (indexed ? 1 : 0);
    std::vector<double> fields;
    std::size_t from = 0;
    for (std::size_t line = 0; line <= elements; ++line) {
        if (from >= text.size()) {
            if (line == 0) return "line 1 does not hold one number";
            return "ends after " + std::to_string(line - 1) + " of " + std::to_string(elements) + " values";
        }
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string content = text.substr(from, end - from);
        from = end + 1;
        if (content.find('\0') != std::string::npos) return "not a text file";
        if (line == 0) {
            if (!Line_Numbers(content, &fields) || fields.size() != 1) return "line 1 does not hold one number";
            *head = fields[0];
            continue;
        }
        const std::string where = "line " + std::to_string(line + 1);
        if (!Line_Numbers(content, &fields) || fields.size() != per_line)
            return where + " does not hold " + std::to_string(per_line) + " numbers";
        if (indexed && fields[0] != std::floor(fields[0])) return where + " has no whole index";
        values->insert(values->end(), fields.end() - numbers, fields.end());
    }
    return "";
}

}  // namespace

int ZQ_Var1D::Write(std::FILE* f, char mode, int size, double head) const
{
    const int n = Used();
    if (n <= 0) return 0;
    const std::size_t numbers = static_cast<std::size_t>(n) * static_cast<std::size_t>(Numbers());
    std::string out;
    if (mode == 'b') {
        plot_bytes::Put_F64(out, head);
        for (std::size_t i = 0; i < numbers; ++i) {
            if (size == 8)
                plot_bytes::Put_F64(out, data[i]);
            else
                plot_bytes::Put_F32(out, static_cast<float>(data[i]));
        }
    } else {
        out = Exact_Text(head) + "\n";
        for (int i = 0; i < n; ++i) {
            if (kind <= 0) {
                out += std::to_string(i) + " " + Exact_Text(data[i]) + "\n";
                continue;
            }
            const double* v = data + static_cast<std::size_t>(i) * static_cast<std::size_t>(Numbers());
            for (int k = 0; k < Numbers(); ++k) out += (k ? " " : "") + Exact_Text(v[k]);
            out += "\n";
        }
    }
    return std::fwrite(out.data(), 1, out.size(), f) == out.size() ? 1 : 0;
}

int ZQ_Var1D::Save(const std::string& path, char mode, int size, double head, std::string* error) const
{
    const auto fail = [&](const char* what) {
        if (error) *error = path + ": " + what;
        return 0;
    };
    if (Used() <= 0) return fail("the variable holds no values to save");
    // Written beside the file and renamed over it, so a failed save keeps
    // the old one.
    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f) return fail("cannot be created");
    if (!Write(f, mode, size, head) || !file.Commit()) return fail("cannot be written completely");
    return 1;
}

int ZQ_Var1D::Load(const std::string& path, double* head, char mode, int size, std::string* error)
{
    const auto fail = [&](const std::string& what) {
        if (error) *error = path + ": " + what;
        return 0;
    };
    const int n = Used();
    if (n <= 0) return fail("the variable has no room for values");
    const std::size_t numbers = static_cast<std::size_t>(n) * static_cast<std::size_t>(Numbers());
    const std::size_t width = size == 8 ? 8 : 4;
    // Only the first count values are read; whatever follows is not looked at.
    std::string bytes;
    const bool read = mode == 'b' ? plot_bytes::Read_File_Start(path, 8 + numbers * width, &bytes)
                                  : plot_bytes::Read_Whole_File(path, &bytes);
    if (!read) return fail("cannot be read");
    double read_head = 0;
    std::vector<double> values;
    values.reserve(numbers);
    if (mode == 'b') {
        if (bytes.size() < 8 + numbers * width)
            return fail(std::to_string(bytes.size()) + " bytes where " + std::to_string(n) + " values take " +
                        std::to_string(8 + numbers * width));
        plot_bytes::Reader in(bytes);
        read_head = in.F64();
        for (std::size_t i = 0; i < numbers; ++i) values.push_back(width == 8 ? in.F64() : double{in.F32()});
    } else {
        const std::string fault = Parse_Text(bytes, static_cast<std::size_t>(n), Numbers(), kind <= 0, &read_head,
                                             &values);
        if (!fault.empty()) return fail(fault);
    }
    std::memcpy(data, values.data(), numbers * sizeof(double));
    if (head) *head = read_head;
    return 1;
}
