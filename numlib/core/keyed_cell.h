// The per-process cell of an owner in keyed storage, made on first use.
#pragma once

#include <cstddef>

namespace nml::detail {

// The cell under *key (the key made once through *flag by key_init),
// allocated zero-filled and passed to fill when there is none yet. NULL
// after posting TERMINAL 200 when it cannot be allocated. Two threads
// asking at once get the same cell.
void* Keyed_Cell(int* flag, void (*key_init)(), const int* key, std::size_t size,
                 void (*fill)(void*) = nullptr);

}  // namespace nml::detail
