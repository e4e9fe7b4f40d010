// How the statistics weigh the error type a call left: WARNING_IMMEDIATE is
// a warning printed at once, so it ranks with WARNING although its number is
// above TERMINAL and FATAL.
#pragma once

#include "numlib/core/nml_error.h"

namespace nml::stats {

inline int Severity(int type) { return type == NML_WARNING_IMMEDIATE ? NML_WARNING : type; }

// A type that stops the work: FATAL, TERMINAL or worse, never a warning.
inline bool Failed(int type) { return Severity(type) >= NML_FATAL; }

}  // namespace nml::stats
