#include "numlib/core/format.h"

#include <cstdio>

namespace nml::detail {

std::string Format_V(const char* format, std::va_list args)
{
    std::va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size < 0) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string Format(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = Format_V(format, args);
    va_end(args);
    return text;
}

}  // namespace nml::detail
