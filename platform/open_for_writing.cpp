#include "platform/open_for_writing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int Open_For_Writing(const std::string& path, int flags, mode_t mode)
{
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    // Written as any file is: a FIFO's full buffer waits for its reader.
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0 && ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) == 0) return fd;
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
}

}  // namespace platform
