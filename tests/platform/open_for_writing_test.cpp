#include "platform/open_for_writing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/fifo_reader.h"
#include "tests/support/temp_dir.h"

namespace {

// A FIFO nobody reads is refused at once; one with a reader, a new file and
// a device are opened in blocking mode, as a plain open would give them.
TEST(OpenForWriting, RefusesAFifoNobodyReadsAndOpensTheRestBlocking)
{
    Temp_Dir dir;
    const std::string fifo = dir.Path() + "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    errno = 0;
    EXPECT_EQ(platform::Open_For_Writing(fifo, O_WRONLY), -1);
    EXPECT_EQ(errno, ENXIO);

    const Fifo_Reader reader(fifo);
    ASSERT_TRUE(reader.Ok());
    for (const std::string& path : {fifo, dir.Path() + "new.log", std::string("/dev/full")}) {
        const int fd = platform::Open_For_Writing(path, O_WRONLY | O_CREAT | O_APPEND);
        ASSERT_GE(fd, 0) << path;
        EXPECT_EQ(::fcntl(fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE | O_APPEND), O_WRONLY | O_APPEND) << path;
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << path;
        ::close(fd);
    }
}

}  // namespace
