// The places where the user is asked for a folder or a file. Each goes
// through the process's current chooser (platform/chooser.h); without an
// installed one every choice comes back cancelled.
#pragma once

#include <string>

// Asks for a folder under `title`. Returns 1 with its path (as the chooser
// gives it) in `*folder`; 0 when the user cancelled or chose an item that has
// no file-system path, `*folder` then left as it was.
int Browse_Folder(const std::string& title, std::string* folder);

// Asks for a folder under `title`. Returns its path with a trailing separator
// ('/' when the path holds one, else '\\'), or "" on cancel or for an item
// without a file-system path. With `warn` > 0 and "*.sg2" files in the
// folder, asks "%d sg2 file found in %s, are you sure?"; no gives "".
std::string Select_Folder(const std::string& title, int warn);

// Asks for an existing file under `title` with the chooser filter `filter`
// ("(*.inp)|*.inp||"). Returns its full path, or "" on cancel or for an item
// without a file-system path.
std::string Select_File(const std::string& title, const std::string& filter);
