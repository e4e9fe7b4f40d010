// Expansion of message templates: "%(Ln)" placeholders of parameter slot n,
// optionally "%(Ln%fmt)" with a format of their own, and "%/" for a newline.
#include <cctype>
#include <cstring>

#include "numlib/core/error_context.h"
#include "numlib/core/format.h"

namespace nml::detail {
namespace {

enum class Kind { Int, Real, Complex, String, Unknown };

Kind Kind_Of(char letter)
{
    switch (letter) {
        case 'C': case 'Z': case 'c': case 'z': return Kind::Complex;
        case 'D': case 'F': case 'R': case 'd': case 'f': case 'r': return Kind::Real;
        case 'I': case 'i': return Kind::Int;
        case 'L': case 'S': case 'l': case 's': return Kind::String;
        default: return Kind::Unknown;
    }
}

// A format of a placeholder is used only when its conversions are the ones
// the slot's kind can feed: the message file is outside data.
bool Format_Fits(const std::string& format, Kind kind)
{
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        }
        if (i >= format.size()) return false;
        char conversion = format[i];
        if ((kind == Kind::Real || kind == Kind::Complex) && conversion == 'l' && i + 1 < format.size()) {
            conversion = format[++i];
        }
        const char* allowed = kind == Kind::Int      ? "dioxXu"
                              : kind == Kind::String ? "s"
                                                     : "eEfFgGaA";
        if (std::strchr(allowed, conversion) == nullptr || conversion == '\0') return false;
        ++conversions;
    }
    return conversions == (kind == Kind::Complex ? 2 : 1);
}

std::string Expand_Slot(Kind kind, const std::string& custom, int slot, const Params& p)
{
    const auto s = static_cast<std::size_t>(slot);
    const bool own = !custom.empty() && Format_Fits(custom, kind);
    switch (kind) {
        case Kind::Int: return Format(own ? custom.c_str() : "%d", p.ints[s]);
        case Kind::Real: return Format(own ? custom.c_str() : "%e", p.reals[s]);
        case Kind::Complex:
            return Format(own ? custom.c_str() : "(%e,%e)", p.complexes[s][0], p.complexes[s][1]);
        case Kind::String: return Format(own ? custom.c_str() : "%s", p.strings[s].c_str());
        case Kind::Unknown: break;
    }
    return {};
}

}  // namespace

std::string Expand_Message(const char* message_template, const Params& params)
{
    std::string out;
    const std::size_t n = std::strlen(message_template);
    const char* t = message_template;
    for (std::size_t i = 0; i < n;) {
        if (t[i] == '%' && i + 1 < n && t[i + 1] == '/') {
            out += '\n';
            i += 2;
            continue;
        }
        // "%(" letter digit then ")" or a format up to the next ")".
        if (t[i] == '%' && i + 3 < n && t[i + 1] == '(' &&
            std::isdigit(static_cast<unsigned char>(t[i + 3]))) {
            const char letter = t[i + 2];
            const int slot = t[i + 3] - '0';
            std::size_t end = std::string::npos;
            std::string custom;
            if (i + 4 < n && t[i + 4] == ')') {
                end = i + 4;
            } else if (i + 4 < n && t[i + 4] == '%') {
                const char* close = static_cast<const char*>(std::memchr(t + i + 4, ')', n - (i + 4)));
                if (close != nullptr) {
                    end = static_cast<std::size_t>(close - t);
                    custom.assign(t + i + 4, close);
                }
            }
            if (end != std::string::npos) {
                const Kind kind = Kind_Of(letter);
                if (kind == Kind::Unknown) {
                    out += "%(";
                    out += letter;
                    out += t[i + 3];
                    out += ')';
                } else {
                    out += Expand_Slot(kind, custom, slot, params);
                }
                i = end + 1;
                continue;
            }
        }
        out += t[i++];
    }
    return out;
}

}  // namespace nml::detail
