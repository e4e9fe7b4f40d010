// Saving over a file: links are followed, the file keeps its owner, group,
// mode and hard links, a failed save keeps the old bytes (or leaves no new
// file), and what is not a plain writable file is refused without being
// touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/file_attributes.h"
#include "tests/support/full_disk.h"
#include "tests/support/long_path.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/run_as.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"
#include "wavedata/replacing_file.h"

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Replace(const std::string& path, const std::string& text)
{
    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f) return false;
    std::fputs(text.c_str(), f);
    return file.Commit();
}

std::string Link_Text(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::read_symlink(path, ec).string();
}

// A case of saving through links made in a fresh folder.
struct Link_Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds ('@': from the folder)
    const char* saved_through;
};

// What a link of a case holds in `dir`.
std::string Held(const Temp_Dir& dir, const std::string& to) { return to[0] == '@' ? dir.Path() + to.substr(1) : to; }

void Make_Links(const Temp_Dir& dir, const Link_Case& c)
{
    for (const auto& [link, to] : c.links) ASSERT_EQ(symlink(Held(dir, to).c_str(), (dir.Path() + link).c_str()), 0);
}

TEST(ReplacingFile, SaveThroughALinkWritesTheFileItLeadsTo)
{
    const Link_Case cases[] = {
        {"relative link into another folder", {{"link.txt", "real/data.txt"}}, "link.txt"},
        {"absolute link", {{"link.txt", "@real/data.txt"}}, "link.txt"},
        {"chain of links", {{"first.txt", "second.txt"}, {"second.txt", "real/data.txt"}}, "first.txt"},
        {"link to the folder", {{"alias", "real"}}, "alias/data.txt"},
    };
    for (const Link_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        ASSERT_EQ(mkdir((dir.Path() + "real").c_str(), 0755), 0);
        const std::string data = dir.Path() + "real/data.txt";
        Write(data, "old bytes");
        ASSERT_NO_FATAL_FAILURE(Make_Links(dir, c));
        ASSERT_TRUE(Replace(dir.Path() + c.saved_through, "new"));
        EXPECT_EQ(Read_All(data), "new");
        for (const auto& [link, to] : c.links) EXPECT_EQ(Link_Text(dir.Path() + link), Held(dir, to)) << link;
        EXPECT_EQ(Names(dir.Path() + "real"), std::vector<std::string>{"data.txt"});
    }
}

TEST(ReplacingFile, WhatIsNoPlainFileIsRefusedAndLeftAlone)
{
    Temp_Dir dir;
    const std::string folder = dir.Path() + "folder";
    const std::string fifo = dir.Path() + "fifo";
    const std::string dangling = dir.Path() + "dangling";
    const std::string loop = dir.Path() + "loop";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink("nowhere/file.txt", dangling.c_str()), 0);
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    const auto before = Names(dir.Path());
    for (const std::string& path : {folder, fifo, dangling, loop}) {
        SCOPED_TRACE(path);
        Replacing_File file(path);
        EXPECT_EQ(file.Open(), nullptr);
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Names(dir.Path()), before);
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Link_Text(dangling), "nowhere/file.txt");
    EXPECT_EQ(Link_Text(loop), "loop");
}

// A read-only file in a folder its user may write: the rename would succeed,
// but the file is not the caller's to change. Root may write anything, so the
// save runs in a child process as another user.
TEST(ReplacingFile, ReadOnlyFileIsRefused)
{
    Temp_Dir dir;
    const uid_t nobody = 65534;
    const std::string folder = dir.Path() + "open/";
    const std::string path = folder + "kept.txt";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    Write(path, "old bytes");
    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(77);
        // Only a user who cannot write the file shows the refusal.
        if (access(path.c_str(), W_OK) == 0 || access(folder.c_str(), W_OK) != 0) _exit(77);
        _exit(Replace(path, "new") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the read-only file was replaced";
    EXPECT_EQ(Read_All(path), "old bytes");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"kept.txt"});
}

// Saves that cannot succeed on a disk full beyond 1024 bytes.
const std::string kOld = "old bytes";
const std::string kNew = std::string(8192, 'n') + "new bytes";

const uid_t kNobody = 65534;
const gid_t kGroup = 4242, kOtherGroup = 4243;

// 0 when a save of kNew on a full disk fails and keeps kOld under every
// name, then succeeds with room: the steps below return what went wrong.
int Failed_Then_Saved(const std::string& path, const std::vector<std::string>& names)
{
    if (Run_On_Full_Disk(1024, [&] { return Replace(path, kNew) ? 1 : 0; }) != 0) return 2;
    for (const std::string& name : names)
        if (Read_All(name) != kOld) return 3;
    return Replace(path, kNew) ? 0 : 4;
}

// A long content shown by its length and ends, so a failure stays readable.
std::string Shown(const std::string& bytes)
{
    if (bytes.size() <= 40) return bytes;
    return bytes.substr(0, 12) + "..." + bytes.substr(bytes.size() - 12) + " (" + std::to_string(bytes.size()) +
           " bytes)";
}

std::string Content(const std::string& path) { return Shown(Read_All(path)); }

// The descriptors this process has open.
std::set<int> Open_Descriptors()
{
    std::set<int> fds;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) fds.insert(std::stoi(e.path().filename()));
    return fds;
}

struct stat Stat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// Root gives the replacement the old file's owner and group before its
// mode (a new owner clears the set-id bits).
TEST(ReplacingFile, KeepsTheOwnerGroupAndModeOfAnotherUsersFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
    struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    for (const Case c : {Case{"another user's private file", kNobody, kNobody, 0600},
                         Case{"writable by a group of its own", 0, kGroup, 0664},
                         Case{"set-id bits", kNobody, kGroup, 06755}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        const std::string path = dir.Path() + "kept.txt";
        Write(path, kOld);
        ASSERT_EQ(chown(path.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(Failed_Then_Saved(path, {path}), 0);
        EXPECT_EQ(Content(path), Shown(kNew));
        const struct stat st = Stat(path);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"kept.txt"});
    }
}

// A saver that may write a file but not give a new file its owner or group
// writes it in place; a group it belongs to is given to the replacement.
TEST(ReplacingFile, SaverWhoCannotGiveTheOwnerOrGroupWritesInPlace)
{
    struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
        bool in_place;
    };
    for (const Case c : {Case{"written through its group", 0, kGroup, 0664, true},
                         Case{"in a group the saver is not in", kNobody, kOtherGroup, 0664, true},
                         Case{"in another group of the saver", kNobody, kGroup, 0640, false}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
        const std::string path = dir.Path() + "shared.txt";
        Write(path, kOld);
        if (chown(path.c_str(), c.uid, c.gid) != 0) GTEST_SKIP() << "giving a file another owner needs root";
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const struct stat before = Stat(path);
        const int status = Run_As(kNobody, kNobody, {kGroup}, [&] { return Failed_Then_Saved(path, {path}); });
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Content(path), Shown(kNew));
        const struct stat after = Stat(path);
        EXPECT_EQ(after.st_uid, c.uid);
        EXPECT_EQ(after.st_gid, c.gid);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_ino == before.st_ino, c.in_place);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"shared.txt"});
    }
}

TEST(ReplacingFile, FileWithOtherHardLinksIsWrittenInPlace)
{
    Temp_Dir dir;
    const std::string first = dir.Path() + "first.txt", second = dir.Path() + "second.txt";
    Write(first, kOld);
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    EXPECT_EQ(Failed_Then_Saved(second, {first, second}), 0);
    EXPECT_EQ(Content(first), Shown(kNew));
    EXPECT_EQ(Stat(first).st_nlink, 2u);
    EXPECT_EQ(Stat(first).st_ino, Stat(second).st_ino);
    // A shorter save over a longer file leaves nothing of the old tail.
    ASSERT_TRUE(Replace(first, "short"));
    EXPECT_EQ(Read_All(second), "short");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"first.txt", "second.txt"}));
}

// Root may write any folder, so the save runs as another user.
TEST(ReplacingFile, FileInAFolderWithoutRoomForATemporaryIsWrittenInPlace)
{
    Temp_Dir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string path = dir.Path() + "mine.txt";
    Write(path, kOld);
    if (chown(path.c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "giving a file another owner needs root";
    const ino_t inode = Stat(path).st_ino;
    const int status = Run_As(kNobody, kNobody, {}, [&] {
        if (access(dir.Path().c_str(), W_OK) == 0) return 77;
        return Failed_Then_Saved(path, {path});
    });
    if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Content(path), Shown(kNew));
    EXPECT_EQ(Stat(path).st_ino, inode);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"mine.txt"});
}

// Every name the file system takes saves, new or replaced, however little
// room it leaves for a temporary's suffix.
TEST(ReplacingFile, NamesUpToTheLongestAllowedSave)
{
    std::string accents;
    while (accents.size() + 2 <= 254) accents += "\xC3\xA9";  // é
    for (const std::string& name : {std::string(200, 'a'), std::string(240, 'b'), std::string(255, 'c'),
                                    accents + "x", "." + std::string(254, 'd')}) {
        SCOPED_TRACE(name.size());
        Temp_Dir dir;
        const std::string path = dir.Path() + name;
        ASSERT_TRUE(Replace(path, kOld));
        EXPECT_EQ(Failed_Then_Saved(path, {path}), 0);
        EXPECT_EQ(Content(path), Shown(kNew));
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{name});
    }
}

// A file bind-mounted in place (as containers mount files) cannot be
// renamed over; it is written in place.
TEST(ReplacingFile, FileMountedInPlaceIsWrittenInPlace)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "mounted.txt";
    const int status = Run_With_Own_Mounts([&] {
        Write(path, kOld);
        if (!Bind_File(path, path)) return 77;
        const ino_t inode = Stat(path).st_ino;
        const int saved = Failed_Then_Saved(path, {path});
        if (saved != 0) return saved;
        if (Read_All(path) != kNew || Stat(path).st_ino != inode) return 5;
        return Names(dir.Path()) == std::vector<std::string>{"mounted.txt"} ? 0 : 6;
    });
    if (status == 77) GTEST_SKIP() << "cannot bind-mount a file here";
    EXPECT_EQ(status, 0);
}

// On a disk that is really full (a small tmpfs; the new content is
// completed elsewhere), an in-place save is refused before it overwrites.
TEST(ReplacingFile, FullDiskRefusesAnInPlaceSaveBeforeItOverwrites)
{
    Temp_Dir dir;
    const std::string folder = dir.Path() + "small/";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string first = folder + "first.txt", second = folder + "second.txt";
    std::string old(40000, '\0');
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>('a' + i % 26);
    const int status = Run_With_Own_Mounts([&] {
        if (!Mount_Small("tmpfs", folder, "size=64k")) return 77;
        Write(first, old);
        if (link(first.c_str(), second.c_str()) != 0) return 2;
        if (Replace(second, std::string(100000, 'n'))) return 3;
        if (Read_All(first) != old || Read_All(second) != old) return 4;
        if (Names(folder) != std::vector<std::string>{"first.txt", "second.txt"}) return 5;
        return Replace(second, std::string(20000, 'n')) && Read_All(first) == std::string(20000, 'n') ? 0 : 6;
    });
    if (status == 77) GTEST_SKIP() << "cannot mount a small file system here";
    EXPECT_EQ(status, 0);
}

// The reservation itself, where the file system allocates ahead (tmpfs) and
// where it cannot (ramfs: the file is extended by zeros instead), against a
// disk or a size limit that refuses.
TEST(ReplacingFile, ReservationFailsWithoutChangingTheFile)
{
    for (const char* type : {"tmpfs", "ramfs"}) {
        SCOPED_TRACE(type);
        Temp_Dir dir;
        const std::string path = dir.Path() + "file";
        const std::string old(1000, 'o');
        const int status = Run_With_Own_Mounts([&] {
            if (!Mount_Small(type, dir.Path(), std::string(type) == "tmpfs" ? "size=16k" : "")) return 77;
            Write(path, old);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16384, 16384};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
            const int fd = open(path.c_str(), O_WRONLY);
            if (fd < 0) return 2;
            if (Reserve_File_Length(fd, 1000, 100000)) return 3;
            if (Read_All(path) != old) return 4;
            if (!Reserve_File_Length(fd, 1000, 3000)) return 5;
            const std::string now = Read_All(path);
            close(fd);
            return now.size() >= 1000 && now.size() <= 3000 && now.compare(0, 1000, old) == 0 ? 0 : 6;
        });
        if (status == 77) GTEST_SKIP() << "cannot mount a small file system here";
        EXPECT_EQ(status, 0);
    }
}

// A save to a name that does not exist yet, or through a link to a file
// that does not: the file the link names is made with the umask's mode, and
// a failed save leaves no file and the link as it was.
TEST(ReplacingFile, NewFileIsMadeWhereTheNameLeads)
{
    const Link_Case cases[] = {
        {"plain name", {}, "real/new.txt"},
        {"dangling link into another folder", {{"link.txt", "real/new.txt"}}, "link.txt"},
        {"dangling absolute link", {{"link.txt", "@real/new.txt"}}, "link.txt"},
        {"chain ending nowhere", {{"first.txt", "second.txt"}, {"second.txt", "real/new.txt"}}, "first.txt"},
    };
    const mode_t umask_before = umask(027);
    for (const Link_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        ASSERT_EQ(mkdir((dir.Path() + "real").c_str(), 0755), 0);
        ASSERT_NO_FATAL_FAILURE(Make_Links(dir, c));
        const auto before = Names(dir.Path());
        const std::string path = dir.Path() + c.saved_through, made = dir.Path() + "real/new.txt";
        EXPECT_EQ(Run_On_Full_Disk(1024, [&] { return Replace(path, kNew) ? 1 : 0; }), 0);
        EXPECT_EQ(Names(dir.Path()), before);
        EXPECT_TRUE(Names(dir.Path() + "real").empty());
        ASSERT_TRUE(Replace(path, kNew));
        EXPECT_EQ(Content(made), Shown(kNew));
        EXPECT_EQ(Stat(made).st_mode & 07777, 0640u);
        EXPECT_EQ(Names(dir.Path()), before);
        for (const auto& [link, to] : c.links) EXPECT_EQ(Link_Text(dir.Path() + link), Held(dir, to)) << link;
    }
    umask(umask_before);
}

// A file that another program makes under the name while a new one is being
// written is not replaced by it: the save fails and leaves both alone.
TEST(ReplacingFile, NewFileDoesNotReplaceOneMadeMeanwhile)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "new.txt";
    Replacing_File file(path);
    std::FILE* f = file.Open();
    ASSERT_NE(f, nullptr);
    std::fputs(kNew.c_str(), f);
    Write(path, kOld);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Content(path), Shown(kOld));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"new.txt"});
}

// A link another user put in a shared sticky folder (/tmp) is not followed,
// as the kernel refuses it where protected_symlinks is set: it could make
// root's save overwrite or create any file. A link of the saver's own is.
TEST(ReplacingFile, LinkPlantedInASharedStickyFolderIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "giving a link another owner needs root";
    Temp_Dir dir;
    const std::string shared = dir.Path() + "shared/", secret = dir.Path() + "secret.txt";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    Write(secret, kOld);
    ASSERT_EQ(symlink("../secret.txt", (shared + "planted").c_str()), 0);
    ASSERT_EQ(symlink("../created.txt", (shared + "planted-new").c_str()), 0);
    ASSERT_EQ(symlink("../secret.txt", (shared + "own").c_str()), 0);
    ASSERT_EQ(lchown((shared + "planted").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(lchown((shared + "planted-new").c_str(), kNobody, kNobody), 0);
    EXPECT_FALSE(Replace(shared + "planted", kNew));
    EXPECT_FALSE(Replace(shared + "planted-new", kNew));
    EXPECT_EQ(Content(secret), kOld);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"secret.txt", "shared"}));
    EXPECT_TRUE(Replace(shared + "own", kNew));
    EXPECT_EQ(Content(secret), Shown(kNew));
}

// What a save holds open is closed on exec: a program the application
// starts meanwhile inherits neither the content nor the file.
TEST(ReplacingFile, WhatASaveHoldsOpenIsNotInherited)
{
    Temp_Dir dir;
    const std::string fresh = dir.Path() + "fresh.txt", single = dir.Path() + "single.txt";
    const std::string linked = dir.Path() + "linked.txt", other = dir.Path() + "other-name.txt";
    Write(single, kOld);
    Write(linked, kOld);
    ASSERT_EQ(link(linked.c_str(), other.c_str()), 0);
    for (const std::string& path : {fresh, single, linked}) {
        SCOPED_TRACE(path);
        const std::set<int> before = Open_Descriptors();
        Replacing_File file(path);
        std::FILE* f = file.Open();
        ASSERT_NE(f, nullptr);
        for (int fd : Open_Descriptors()) {
            const int flags = fcntl(fd, F_GETFD);  // -1: the listing's own, closed again
            if (!before.count(fd) && flags >= 0) {
                EXPECT_TRUE(flags & FD_CLOEXEC) << "descriptor " << fd;
            }
        }
        EXPECT_TRUE(file.Commit());
    }
}

// An in-place save waits while another saver holds the file's write lock
// (as each in-place save does while it writes), so two never interleave.
TEST(ReplacingFile, InPlaceSaveWaitsForAnotherSaverOfTheFile)
{
    Temp_Dir dir;
    const std::string first = dir.Path() + "first.txt", second = dir.Path() + "second.txt";
    Write(first, kOld);
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    const int held = open(first.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        close(held);  // the lock lives while any copy of its descriptor does
        _exit(Replace(second, kNew) ? 0 : 1);
    }
    usleep(500000);
    EXPECT_EQ(Content(first), kOld) << "the save did not wait";
    close(held);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Content(first), Shown(kNew));
}

const uid_t kOther = 4244, kMember = 4245;

// The kernel's protected_regular rule: in a sticky folder that everyone may
// write (/tmp), a file that is neither the saver's nor the folder owner's
// may have been made there first to catch what is saved. The save refuses it
// (EACCES) and leaves it as it was, whether root could have replaced it or a
// user would have written it in place; other files there, and such a file
// in a folder that is not sticky, are saved.
TEST(ReplacingFile, FilePlantedInASharedStickyFolderIsRefused)
{
    struct Case {
        const char* name;
        uid_t saver, folder_owner, file_owner;
        mode_t folder_mode;
        bool linked;  // a second hard link: written in place
        bool saved;
    };
    for (const Case c : {Case{"another user's file, saved by root", 0, 0, kNobody, 01777, false, false},
                         Case{"another user's linked file, saved by root", 0, 0, kNobody, 01777, true, false},
                         Case{"another user's file, saved by a user", kNobody, 0, kOther, 01777, false, false},
                         Case{"the saver's own file", kNobody, 0, kNobody, 01777, false, true},
                         Case{"the folder owner's file, saved by root", 0, kNobody, kNobody, 01777, false, true},
                         Case{"the folder owner's file, saved by a user", kNobody, kOther, kOther, 01777, false, true},
                         Case{"a folder that is not sticky", kNobody, 0, kOther, 0777, false, true}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        const std::string shared = dir.Path() + "shared/", path = shared + "planted.txt";
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        if (chown(shared.c_str(), c.folder_owner, c.folder_owner) != 0)
            GTEST_SKIP() << "giving a folder another owner needs root";
        ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
        Write(path, kOld);
        ASSERT_EQ(chown(path.c_str(), c.file_owner, c.file_owner), 0);
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        if (c.linked) {
            ASSERT_EQ(link(path.c_str(), (shared + "other.txt").c_str()), 0);
        }
        const auto names = Names(shared);
        const int status = Run_As(c.saver, c.saver, {}, [&] {
            if (Replace(path, kNew)) return 1;
            return errno == EACCES ? 0 : 2;
        });
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        EXPECT_EQ(status, c.saved ? 1 : 0);
        EXPECT_EQ(Content(path), c.saved ? Shown(kNew) : kOld);
        EXPECT_EQ(Stat(path).st_uid, c.file_owner);
        EXPECT_EQ(Names(shared), names);
    }
}

using Attributes = std::vector<std::pair<const char*, std::string>>;

// An ACL whose mask lets more than the owning group's own entry: the group
// reads, a named user reads and writes (group bits of the mode: rw-).
const std::string kWideMaskAcl = Acl_Value({{Acl_Entry::user_obj, 6},
                                            {Acl_Entry::user, 6, kOther},
                                            {Acl_Entry::group_obj, 4},
                                            {Acl_Entry::mask, 6},
                                            {Acl_Entry::other, 4}});
// File capabilities (version 2): cap_net_bind_service, permitted and
// effective. A write takes them away; only root may give them.
const std::string kCapability = std::string("\x01\x00\x00\x02\x00\x04\x00\x00", 8) + std::string(12, '\0');

// Makes `path` (kOld) owned by `owner` and `group` with `mode` and then
// `attributes`: empty, or why they could not be set.
std::string Make_File(const std::string& path, uid_t owner, gid_t group, mode_t mode, const Attributes& attributes)
{
    Write(path, kOld);
    if (chown(path.c_str(), owner, group) != 0 || chmod(path.c_str(), mode) != 0)
        return "giving a file another owner needs root";
    for (const auto& [name, value] : attributes)
        if (!Set_Attribute(path, name, value)) return std::string("cannot set ") + name + ": " + std::strerror(errno);
    return {};
}

// A folder in `dir` that `owner` owns and everyone may pass through: empty
// when it cannot have that owner (not root).
std::string Owned_Folder(const Temp_Dir& dir, uid_t owner)
{
    const std::string folder = dir.Path() + "data/";
    if (chmod(dir.Path().c_str(), 0755) != 0 || mkdir(folder.c_str(), 0755) != 0 ||
        chown(folder.c_str(), owner, owner) != 0)
        return {};
    return folder;
}

// A replacement takes the old file's ACL and extended attributes before it
// takes the name, and a file written in place keeps them (file capabilities,
// which the write takes away, are given back). Root's own attributes
// (trusted.*, capabilities) come through when root saves.
TEST(ReplacingFile, KeepsTheAclAndExtendedAttributes)
{
    Temp_Dir dir;
    if (const std::string missing = Missing_Attribute_Support(dir.Path()); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const Attributes users = {{"user.station", "KUM"}, {"user.binary", std::string("\0\1\xff", 3)}};
    Attributes acl = users;
    acl.push_back({kAccessAcl, kWideMaskAcl});
    Attributes roots = acl;
    roots.push_back({"trusted.origin", "catalogue"});
    roots.push_back({"security.capability", kCapability});
    struct Case {
        const char* name;
        uid_t saver;
        bool linked;
        const Attributes& attributes;
    };
    for (const Case& c : {Case{"user attributes", 0, false, users},
                          Case{"an ACL, saved by its owner who is not root", kNobody, false, acl},
                          Case{"root's attributes", 0, false, roots},
                          Case{"root's attributes, written in place", 0, true, roots},
                          Case{"an ACL, written in place by its owner", kNobody, true, acl}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir run;
        const std::string folder = Owned_Folder(run, c.saver), path = folder + "kept.txt";
        if (folder.empty()) GTEST_SKIP() << "giving a folder another owner needs root";
        if (const std::string why = Make_File(path, c.saver, c.saver, 0644, c.attributes); !why.empty()) {
            GTEST_SKIP() << why;
        }
        if (c.linked) {
            ASSERT_EQ(link(path.c_str(), (folder + "alias.txt").c_str()), 0);
        }
        const struct stat before = Stat(path);
        const int status = Run_As(c.saver, c.saver, {}, [&] { return Replace(path, kNew) ? 0 : 1; });
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Content(path), Shown(kNew));
        for (const auto& [name, value] : c.attributes) EXPECT_EQ(Attribute(path, name), value) << name;
        EXPECT_EQ(Stat(path).st_mode, before.st_mode);
        EXPECT_EQ(Stat(path).st_ino == before.st_ino, c.linked);
    }
}

// Who may read or write a file is the same after a save: a replacement does
// not turn an ACL's mask into group bits (the group would gain write) nor
// take the folder's default ACL (a named user would gain read). The kernel
// itself says who may open the file.
TEST(ReplacingFile, NoSaveWidensWhoMayUseTheFile)
{
    Temp_Dir dir;
    if (const std::string missing = Missing_Attribute_Support(dir.Path()); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const std::string folder_acl = Acl_Value({{Acl_Entry::user_obj, 7},
                                              {Acl_Entry::user, 7, kOther},
                                              {Acl_Entry::group_obj, 5},
                                              {Acl_Entry::mask, 7},
                                              {Acl_Entry::other, 5}});
    struct Case {
        const char* name;
        uid_t saver;
        const std::string& file_acl;    // empty: none
        const std::string& folder_acl;  // the folder's default ACL; empty: none
        uid_t probe;                    // a user who may not open the file...
        gid_t probe_group;
        int flags;  // ...so
    };
    const std::string none;
    for (const Case& c : {Case{"a mask wider than the group's entry", 0, kWideMaskAcl, none, kMember, kGroup, O_WRONLY},
                          Case{"the same, saved by the owner", kNobody, kWideMaskAcl, none, kMember, kGroup, O_WRONLY},
                          Case{"a folder with a default ACL", 0, none, folder_acl, kOther, kOther, O_RDONLY},
                          Case{"the same, saved by the owner", kNobody, none, folder_acl, kOther, kOther, O_RDONLY}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir run;
        const std::string folder = Owned_Folder(run, c.saver), path = folder + "kept.txt";
        if (folder.empty()) GTEST_SKIP() << "giving a folder another owner needs root";
        Attributes attributes;
        if (!c.file_acl.empty()) attributes.push_back({kAccessAcl, c.file_acl});
        if (const std::string why = Make_File(path, c.saver, kGroup, 0640, attributes); !why.empty()) {
            GTEST_SKIP() << why;
        }
        if (!c.folder_acl.empty()) {
            ASSERT_TRUE(Set_Attribute(folder, kDefaultAcl, c.folder_acl));
        }
        auto may_open = [&] {
            return Run_As(c.probe, c.probe_group, {}, [&] {
                const int fd = open(path.c_str(), c.flags);
                if (fd < 0) return 0;
                close(fd);
                return 1;
            });
        };
        ASSERT_EQ(may_open(), 0);
        const mode_t mode = Stat(path).st_mode;
        const int status = Run_As(c.saver, c.saver, {kGroup}, [&] { return Replace(path, kNew) ? 0 : 1; });
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Content(path), Shown(kNew));
        EXPECT_EQ(may_open(), 0);
        EXPECT_EQ(Stat(path).st_mode, mode);
        EXPECT_EQ(Attribute(path, kAccessAcl).value_or(""), c.file_acl);
    }
}

// The kernel clears the set-id bits when a saver who is not root writes a
// file; the mode is given once everything is written (and given back after
// an in-place save), so the saver's own set-id file keeps its bits.
TEST(ReplacingFile, SetIdBitsSurviveASaverWhoIsNotRoot)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool linked;
    };
    for (const Case c : {Case{"set-user-ID", 04755, false},
                         Case{"set-group-ID of the saver's group", 02755, false},
                         Case{"both", 06750, false},
                         Case{"set-user-ID, written in place", 04755, true},
                         Case{"set-group-ID, written in place", 02755, true}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        const std::string folder = Owned_Folder(dir, kNobody), path = folder + "tool";
        if (folder.empty()) GTEST_SKIP() << "giving a folder another owner needs root";
        ASSERT_EQ(Make_File(path, kNobody, kGroup, c.mode, {}), "");
        if (c.linked) {
            ASSERT_EQ(link(path.c_str(), (folder + "alias").c_str()), 0);
        }
        const int status = Run_As(kNobody, kNobody, {kGroup}, [&] { return Replace(path, kNew) ? 0 : 1; });
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Content(path), Shown(kNew));
        const struct stat st = Stat(path);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_gid, kGroup);
    }
}

// A path of 4,090 bytes: the save works relative to the file's folder, so
// only the temporary's name has to fit the folder's name limit (its whole
// path would not fit in a path). New, replaced and written in place.
TEST(ReplacingFile, PathNearPathMaxIsSaved)
{
    Temp_Dir dir;
    const std::string name = "waveform.sac";
    const std::string folder = Make_Deep_Folder(dir.Path(), 4090, name.size());
    ASSERT_FALSE(folder.empty()) << "cannot make the nested folders";
    const std::string path = folder + name;
    ASSERT_EQ(path.size(), 4090u);
    EXPECT_TRUE(Replace(path, kOld));
    EXPECT_EQ(Content(path), kOld);
    EXPECT_EQ(Failed_Then_Saved(path, {path}), 0);
    EXPECT_EQ(Content(path), Shown(kNew));
    EXPECT_EQ(Names(folder), std::vector<std::string>{name});
    const std::string alias = folder + "alias";
    ASSERT_EQ(link(path.c_str(), alias.c_str()), 0);
    EXPECT_TRUE(Replace(alias, kOld));
    EXPECT_EQ(Content(path), kOld);
}

// A save holds its folder from start to end: the folder renamed meanwhile,
// and a link to another folder put under its old name, do not move it; the
// file is saved in the folder the save started in.
TEST(ReplacingFile, SaveStaysInTheFolderItStartedIn)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a file replaced" : "a new file");
        Temp_Dir dir;
        const std::string folder = dir.Path() + "data/", moved = dir.Path() + "moved/", other = dir.Path() + "other/";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
        if (existing) Write(folder + "file.txt", kOld);
        Replacing_File file(folder + "file.txt");
        std::FILE* f = file.Open();
        ASSERT_NE(f, nullptr);
        std::fputs(kNew.c_str(), f);
        ASSERT_EQ(rename(folder.c_str(), moved.c_str()), 0);
        ASSERT_EQ(symlink("other", (dir.Path() + "data").c_str()), 0);
        EXPECT_TRUE(file.Commit());
        EXPECT_EQ(Content(moved + "file.txt"), Shown(kNew));
        EXPECT_EQ(Names(moved), std::vector<std::string>{"file.txt"});
        EXPECT_TRUE(Names(other).empty());
    }
}

}  // namespace
