#include "platform/format_text.h"

#include <cstdio>

std::string Format_Text_V(const char* format, std::va_list args)
{
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return text;
}

std::string Format_Text(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = Format_Text_V(format, args);
    va_end(args);
    return text;
}
