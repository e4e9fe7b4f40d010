#include "platform/regular_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/mount_namespace.h"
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

// Without /proc (a container's) the path is opened again, and kept only
// while it names the file looked at.
TEST(OpenRegularFile, OpensByThePathWhereProcIsNotMounted)
{
    Temp_Dir dir;
    std::ofstream(dir.Path() + "a.sac") << "bytes";
    const Non_Regular_Files files(dir.Path());
    const int outcome = Run_With_Own_Mounts([&] {
        if (!Mount_Small("tmpfs", "/proc", "size=64k")) return 77;
        const int fd = platform::Open_Regular_File(dir.Path() + "a.sac");
        char text[8] = {};
        if (fd < 0 || ::read(fd, text, sizeof text) != 5 || std::string(text) != "bytes") return 1;
        if ((::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0) return 2;
        std::string error;
        if (platform::Open_Regular_File(files.fifo, &error) != -1 ||
            error != "cannot open " + files.fifo + ": it is a FIFO, not a regular file")
            return 3;
        return 0;
    });
    if (outcome == 77) GTEST_SKIP() << "no mounts of its own here";
    EXPECT_EQ(outcome, 0);
}

// Opening through /proc takes a descriptor more than the file: where the
// open-file limit leaves room for one file alone (`ulimit -n` of a batch
// job), it is opened by its path once the one looked with is closed.
TEST(OpenRegularFile, OpensWhereTheLimitLeavesRoomForOneDescriptor)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "a.sac";
    std::ofstream(path) << "bytes";
    const pid_t child = ::fork();
    if (child == 0) {
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        const rlimit room{4, 4};  // 0, 1, 2 and one more
        if (::setrlimit(RLIMIT_NOFILE, &room) != 0) ::_exit(2);
        char text[8] = {};
        const int fd = platform::Open_Regular_File(path);
        ::_exit(fd >= 0 && ::read(fd, text, sizeof text) == 5 && std::string(text) == "bytes" ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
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
    // Neither is opened to be told: a socket's open fails, and so does the
    // terminal's of a process that has none.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir.Path() + "socket.sac";
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    cases.push_back({socket_path, "it is a socket, not a regular file"});
    cases.push_back({"/dev/tty", "it is a character device, not a regular file"});
    for (const auto& c : cases) {
        const Fifo_Writer_Guard writer(files.fifo);  // a regression fails here, not hangs
        std::string error;
        const int fd = platform::Open_Regular_File(c.path, &error);
        EXPECT_EQ(fd, -1) << c.path;
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(error, "cannot open " + c.path + ": " + c.reason);
    }
    ::close(listening);
}

// A FIFO a writer waits on is not opened to be told: its writer would be
// let go to meet a reader that leaves at once, and die of SIGPIPE.
TEST(OpenRegularFile, LeavesTheWriterOfAFifoWaiting)
{
    Temp_Dir dir;
    const Non_Regular_Files files(dir.Path());
    ASSERT_TRUE(files.made);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = ::open(files.fifo.c_str(), O_WRONLY);
        _exit(fd >= 0 && ::write(fd, "w", 1) == 1 ? 0 : 1);
    }
    // Until the writer waits in its open (10 s at most).
    const std::string waiting = std::to_string(SYS_openat) + " ";
    for (int tries = 0; tries < 1000; ++tries) {
        std::ifstream call("/proc/" + std::to_string(writer) + "/syscall");
        std::string text;
        std::getline(call, text);
        if (text.rfind(waiting, 0) == 0) break;
        ::usleep(10000);
    }
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, files.fifo.c_str(), IN_OPEN), 0);
    for (const std::string& path : {files.fifo, dir.Path() + "link_to_fifo"}) {
        std::string error;
        EXPECT_EQ(platform::Open_Regular_File(path, &error), -1);
        EXPECT_EQ(error, "cannot open " + path + ": it is a FIFO, not a regular file");
    }
    char event[sizeof(inotify_event) + 256];
    EXPECT_EQ(::read(watch, event, sizeof event), -1) << "the FIFO was opened";
    ::close(watch);

    // The writer still waits, and writes to the reader that comes.
    const int reader = ::open(files.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    pollfd p{reader, POLLIN, 0};
    char got = 0;
    EXPECT_EQ(::poll(&p, 1, 10000), 1);
    EXPECT_EQ(::read(reader, &got, 1), 1);
    EXPECT_EQ(got, 'w');
    ::close(reader);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer was let go before: " << status;
}

// A name a listing gave for a file that is a folder, or a link to one, is
// named as a FIFO there is; anything else is left to the open.
TEST(FolderInPlaceOfFile, NamesAFolderAsNoRegularFile)
{
    Temp_Dir dir;
    const Non_Regular_Files files(dir.Path());
    ASSERT_TRUE(files.made);
    std::filesystem::create_directory(dir.Path() + "dir.sacs");
    std::filesystem::create_directory_symlink(dir.Path() + "dir.sacs", dir.Path() + "link.sacs");
    std::ofstream(dir.Path() + "file.sacs") << "x";
    for (const char* name : {"dir.sacs", "link.sacs"}) {
        const std::string path = dir.Path() + name;
        EXPECT_EQ(platform::Folder_In_Place_Of_File(path), "cannot open " + path + ": it is a folder, not a regular file");
    }
    for (const std::string& path : {dir.Path() + "file.sacs", dir.Path() + "missing.sacs", files.fifo})
        EXPECT_EQ(platform::Folder_In_Place_Of_File(path), "") << path;
}

}  // namespace
