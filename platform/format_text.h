// printf-style formatting into a std::string of the exact size.
#pragma once

#include <cstdarg>
#include <string>

// The text `format` makes of the arguments, whole whatever its length; ""
// when the format cannot be applied.
std::string Format_Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format_Text_V(const char* format, std::va_list args) __attribute__((format(printf, 1, 0)));
