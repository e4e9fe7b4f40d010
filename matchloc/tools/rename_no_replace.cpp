#include "matchloc/tools/rename_tools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool Is_Plain_Name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

int Rename_No_Replace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
    // File systems without the flag: a hard link fails on an existing
    // target, so nothing is replaced; folders cannot be linked.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) {
        if (::lstat(to.c_str(), &st) == 0) return EEXIST;
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        const int unlink_err = errno;
        ::unlink(to.c_str());
        return unlink_err;
    }
    return 0;
}

std::string Rename_In_Folder(const std::string& folder, const std::string& from,
                             const std::string& to)
{
    if (!Is_Plain_Name(from)) return "Skipped \"" + from + "\" in " + folder + ": not a plain file name";
    if (!Is_Plain_Name(to))
        return "Skipped " + folder + from + ": new name \"" + to + "\" would leave the folder";
    const int err = Rename_No_Replace(folder + from, folder + to);
    if (err == 0) return {};
    if (err == EEXIST) return "Skipped " + folder + from + ": " + to + " exists already";
    return "Skipped " + folder + from + ": cannot rename to " + to + " (" + std::strerror(err) + ")";
}

void Count_Rename(Rename_Result* result, std::string message)
{
    if (message.empty()) {
        ++result->renamed;
        return;
    }
    ++result->skipped;
    result->messages.push_back(std::move(message));
}
