#include "platform/regular_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/non_regular_files.h"
#include "tests/support/temp_dir.h"

namespace {

// A regular file, or a link to one, comes back as a plain blocking
// descriptor at its first byte, not inherited by programs the caller starts.
TEST(OpenRegularFile, GivesABlockingDescriptorOfARegularFile)
{
    Temp_Dir dir;
    std::ofstream(dir.Path() + "a.sac") << "bytes";
    std::filesystem::create_symlink("a.sac", dir.Path() + "l.sac");
    for (const std::string name : {"a.sac", "l.sac"}) {
        std::string error = "stale";
        const int fd = platform::Open_Regular_File(dir.Path() + name, &error);
        ASSERT_GE(fd, 0) << error;
        EXPECT_EQ(::fcntl(fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY) << name;
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << name;
        char text[8] = {};
        EXPECT_EQ(::read(fd, text, sizeof text), 5) << name;
        EXPECT_STREQ(text, "bytes");
        ::close(fd);
    }
}

// Anything else is refused at once with the path and why; a FIFO without a
// writer too.
TEST(OpenRegularFile, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    Temp_Dir dir;
    const Non_Regular_Files files(dir.Path());
    ASSERT_TRUE(files.made);
    std::filesystem::create_symlink("gone.sac", dir.Path() + "gone_link.sac");
    std::filesystem::create_directory(dir.Path() + "dir.sac");
    std::vector<Non_Regular_Files::Input> cases = files.inputs;
    cases.push_back({dir.Path() + "dir.sac", "it is a folder"});
    cases.push_back({dir.Path() + "missing.sac", std::strerror(ENOENT)});
    cases.push_back({dir.Path() + "gone_link.sac", std::strerror(ENOENT)});
    for (const auto& c : cases) {
        const Fifo_Writer_Guard writer(files.fifo);  // a regression fails here, not hangs
        std::string error;
        const int fd = platform::Open_Regular_File(c.path, &error);
        EXPECT_EQ(fd, -1) << c.path;
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(error, "cannot open " + c.path + ": " + c.reason);
    }
}

}  // namespace
