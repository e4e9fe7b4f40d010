// Posting helpers for the core's inner routines: each enters its own
// traceback name, sets the message parameters, posts, and leaves.
#pragma once

#include "numlib/core/nml_error.h"

#include <initializer_list>

namespace nml::detail {

inline constexpr int kWarning = NML_WARNING;
inline constexpr int kTerminal = NML_TERMINAL;

// Posts type/code for the current routine with int parameters 1, 2, ...
inline void post_with(int type, int code, std::initializer_list<int> ints)
{
    int slot = 1;
    for (int v : ints) nml_err_param_int(slot++, v);
    nml_err_post(type, code);
}

// The same under its own traceback name.
inline void post_ints(const char* name, int type, int code, std::initializer_list<int> ints)
{
    nml_err_push_name(name);
    post_with(type, code, ints);
    nml_err_pop_name(name);
}

// False after posting TERMINAL 150 (string parameter 1 = name) when a
// required array or text argument is NULL.
inline bool Given(const void* argument, const char* name)
{
    if (argument != nullptr) return true;
    nml_err_param_string(1, name);
    nml_err_post(NML_TERMINAL, 150);
    return false;
}

}  // namespace nml::detail
