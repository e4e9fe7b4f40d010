// Listing a folder by wildcard, with the meaning the patterns have on Windows
// (parameter files and file tools were written for it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct List_Options {
    bool skip_folders = true;    // leave out folders (symbolic links to folders too)
    bool skip_dot_names = true;  // leave out names that begin with '.'
    // Leave out what is not a regular file once links are followed (a FIFO,
    // whose opening waits for a writer, a socket, a device, a link leading
    // nowhere; a folder too when folders are not skipped). Their names, in
    // the listing's order, go to *not_regular when it is set.
    bool regular_files_only = false;
    std::vector<std::string>* not_regular = nullptr;
};

// True when `name` matches `pattern`: '*' any run of characters, '?' exactly
// one, ASCII case ignored; a pattern ending in ".*" also matches names
// without that dot, so "*.*" matches every name.
bool Wildcard_Match(std::string_view name, std::string_view pattern);

// Names (not paths) of the entries of `folder` that match `pattern`, sorted
// by byte order after ASCII lower-casing (ties by the names' own bytes).
// An unreadable folder gives an empty list and a message naming it in
// `*error` when given; otherwise `*error` is cleared. Never changes the
// current directory.
std::vector<std::string> List_Files(const std::string& folder, std::string_view pattern,
                                    const List_Options& options = {},
                                    std::string* error = nullptr);

}  // namespace platform
