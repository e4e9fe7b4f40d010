#include "signal/quote_text.h"

#include <cstdio>

std::string Quote_Text(std::string_view text, std::size_t max_chars)
{
    const std::size_t n = text.size() < max_chars ? text.size() : max_chars;
    std::string out = "\"";
    out.reserve(n + 32);
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    if (n < text.size()) {
        char more[48];
        std::snprintf(more, sizeof more, "... (%zu bytes)", text.size());
        out += more;
    }
    return out;
}
