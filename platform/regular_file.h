// Opening an input file without waiting on what it turns out to be. The open
// of a FIFO waits for a writer that may never come (and lets a waiting one
// go), and a device reads for ever or nothing: a reader of data files opens
// only regular files. The file is looked at without being opened and judged
// by that descriptor, then opened through it, so nothing can be put in its
// place between the check and the open.
#pragma once

#include <string>

namespace platform {

// Opens `path` for reading when, links followed, it is a regular file.
// Returns a close-on-exec descriptor in blocking mode, positioned at the
// start; or -1 with `*error` (when given) set to "cannot open <path>: " and
// the reason: the kernel's, or "it is a folder", or "it is a FIFO, not a
// regular file" (a character device, a block device, a socket likewise).
// errno is then the kernel's reason, or 0 where the file is no regular
// file. Never waits for a writer, and never opens what is not a regular
// file (a FIFO's writer waits on).
int Open_Regular_File(const std::string& path, std::string* error = nullptr);

// "cannot open <path>: it is a folder, not a regular file" where `path`,
// links followed, is a folder; "" otherwise. For a name a listing gave for
// a file (a template, a data file): the folder is named as a FIFO there is.
std::string Folder_In_Place_Of_File(const std::string& path);

}  // namespace platform
