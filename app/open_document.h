// Opening a file with the desktop's program for it.
#pragma once

#include <string>

// Starts xdg-open on `path` (found through PATH, one argv element, no
// shell); the opener is reaped in the background. Returns true when it
// started; false with *error (when given) otherwise. Whether the desktop
// finds a program for the file is not awaited.
bool Open_Document(const std::string& path, std::string* error);
