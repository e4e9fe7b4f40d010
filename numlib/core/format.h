// printf-style formatting into a std::string of the exact size.
#pragma once

#include <cstdarg>
#include <string>

namespace nml::detail {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format_V(const char* format, std::va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace nml::detail
