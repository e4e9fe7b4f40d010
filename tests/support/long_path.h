// Folders nested so deep that a path into them nears PATH_MAX (4,096 bytes
// with its terminator), made one level at a time relative to the level
// above, as a path that long cannot always be passed whole.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Makes folders below `base` (which ends with '/') so that the folder path
// returned, with its trailing '/' and a name of `name_length` bytes after
// it, is `total` bytes long. Empty when a level cannot be made.
inline std::string Make_Deep_Folder(const std::string& base, std::size_t total, std::size_t name_length)
{
    int at = open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::string path = base;
    while (at >= 0 && path.size() + name_length < total) {
        // Levels of at most 200 bytes and at least one, each with its '/'.
        const std::size_t left = total - name_length - path.size();
        const std::size_t level = left > 201 ? (left - 201 >= 2 ? 200 : left - 3) : left - 1;
        const std::string part(level, 'd');
        const int next = mkdirat(at, part.c_str(), 0755) == 0
                             ? openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        close(at);
        at = next;
        path += part + "/";
    }
    if (at < 0) return {};
    close(at);
    return path;
}
