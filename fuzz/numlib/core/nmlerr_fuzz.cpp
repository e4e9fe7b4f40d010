// The message-file reader over arbitrary bytes: loading and every block
// read stay inside the file and the block buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "numlib/core/message_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("nmlerr", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    nml::detail::MessageFile file;
    std::string reason;
    if (!file.Load(fd, &reason)) return 0;
    std::string text, name;
    for (std::size_t i = 0; i < file.Size() && i < 4096; ++i) file.Read(static_cast<int>(i), &text, &name, &reason);
    file.Index(static_cast<int>(size));
    return 0;
}
