// Unit expressions and the constant table behind nml_f_constant.
#pragma once

namespace nml::detail {

// The constant `name` in `unit` (NULL: the table's own unit); NaN and
// TERMINAL 12111 when the name is unknown or too long.
void l_constant(const char* name, const char* unit, float* result);

// x converted from unit expression `from` to `to`; NaN after an error.
void l_cunit(float x, const char* from, float* result, const char* to);

// Parses a unit expression into base exponents (m, kg, s, A, K) and a factor.
void l_c3nit(const char* unit, int exponents[5], float* factor);

// 0 when every character of a equals the one at the same place in b,
// letters compared without regard to case; 1 otherwise.
int l_unit_name_match(const char* a, const char* b);

// Cuts text at its first '*', '/' or '^' and returns text.
char* l_unit_cut_token(char* text);

}  // namespace nml::detail
