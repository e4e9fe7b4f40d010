#include "platform/regular_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Why a file of mode `mode` (not a regular file) is not read.
const char* Not_Regular(mode_t mode)
{
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISCHR(mode)) return "it is a character device, not a regular file";
    if (S_ISBLK(mode)) return "it is a block device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

// Why a descriptor is no use: the kernel's reason, with its errno.
struct Fault {
    std::string why;
    int err = 0;  // 0 where the file is not what was looked at
};

Fault System_Fault() { return {std::strerror(errno), errno}; }

// The regular file whose status was `st` opened by its `path` again, kept
// only when the path still names that file.
int Open_Again(const std::string& path, const struct stat& st, Fault* fault)
{
    // O_NONBLOCK: whatever was put in its place must not hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *fault = System_Fault();
        return -1;
    }
    struct stat now {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &now) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        *fault = System_Fault();
    else if (now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        *fault = {"it was replaced while it was opened", 0};
    else
        return fd;
    ::close(fd);
    return -1;
}

}  // namespace

int Open_Regular_File(const std::string& path, std::string* error)
{
    // O_PATH: the file is looked at, not opened. A FIFO's waiting writer is
    // not let go (to meet a reader that leaves at once and die of SIGPIPE),
    // a device is not opened, a socket is told as a socket.
    int looked = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    Fault fault;
    int fd = -1;
    struct stat st {};
    if (looked < 0 || ::fstat(looked, &st) != 0)
        fault = System_Fault();
    else if (!S_ISREG(st.st_mode))
        fault = {Not_Regular(st.st_mode), 0};
    else {
        // Through the descriptor, so that nothing put in the file's place
        // since is opened. Where /proc is not mounted, or the one descriptor
        // more that takes is not to be had (a small `ulimit -n`), by its
        // path again once the looking one is closed.
        const std::string by_fd = "/proc/self/fd/" + std::to_string(looked);
        fd = ::open(by_fd.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT && errno != EMFILE) {
            fault = System_Fault();
        } else if (fd < 0) {
            ::close(looked);
            looked = -1;
            fd = Open_Again(path, st, &fault);
        }
    }
    if (looked >= 0) ::close(looked);
    if (fd >= 0) return fd;
    if (error) *error = "cannot open " + path + ": " + fault.why;
    errno = fault.err;
    return -1;
}

std::string Folder_In_Place_Of_File(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    return "cannot open " + path + ": " + Not_Regular(st.st_mode) + ", not a regular file";
}

}  // namespace platform
