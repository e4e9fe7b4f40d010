// A program started with standard input, output or error closed (`>&-`, a
// daemon's children) would hand those numbers to the next files it opens:
// a pipe or a log would then take what is written to standard error.
#pragma once

namespace platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (read
// for 0, write for 1 and 2). Call first thing in main.
void Open_Closed_Standard_Streams();

}  // namespace platform
