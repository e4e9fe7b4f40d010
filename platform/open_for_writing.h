// Opening an output file without waiting on what it turns out to be. The
// open of a FIFO for writing waits for a reader that may never come: a run
// never waits on its environment, so its outputs are opened without
// blocking. A FIFO without a reader then fails at once (ENXIO); one with a
// reader, and a device such as /dev/full, are written as before.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// open(2) of `path` for writing with `flags` (O_WRONLY or O_RDWR, O_CREAT,
// O_APPEND, O_TRUNC ...) and `mode`, close-on-exec, never making a terminal
// the process's own. Returns the descriptor in blocking mode, or -1 with
// errno set (ENXIO for a FIFO nobody reads).
int Open_For_Writing(const std::string& path, int flags, mode_t mode = 0666);

}  // namespace platform
