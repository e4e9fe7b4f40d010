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

#include "tests/support/full_disk.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/run_as.h"
#include "tests/support/save_policy.h"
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

// Replace as the save policy's checks take it: 0 when it saved, 1 when it
// was refused as the kernel refuses another user's planted file (EACCES),
// 2 otherwise.
int Save_New(const std::string& path)
{
    if (Replace(path, kNew)) return 0;
    return errno == EACCES ? 1 : 2;
}

TEST(ReplacingFile, FilePlantedInASharedStickyFolderIsRefused) { save_policy::Check_Planted_Files(Save_New, kNew, 1); }

TEST(ReplacingFile, KeepsTheAclAndExtendedAttributes) { save_policy::Check_Attributes_Kept(Save_New, kNew); }

TEST(ReplacingFile, NoSaveWidensWhoMayUseTheFile) { save_policy::Check_No_Widening(Save_New, kNew); }

TEST(ReplacingFile, SetIdBitsSurviveASaverWhoIsNotRoot) { save_policy::Check_Set_Id_Bits(Save_New, kNew); }

TEST(ReplacingFile, PathNearPathMaxIsSaved) { save_policy::Check_Long_Path(Save_New, kNew); }

// An in-place save waits while another saver holds the file's write lock
// (as each in-place save does while it writes), so two never interleave.
TEST(ReplacingFile, InPlaceSaveWaitsForAnotherSaverOfTheFile)
{
    save_policy::Check_Waits_For_Another_Saver(Save_New, kNew);
}

TEST(ReplacingFile, LinkPlantedAsAFolderOfThePathIsRefused)
{
    save_policy::Check_Links_In_Folder_Parts(Save_New, kNew, 1);
}

TEST(ReplacingFile, FileInAnAppendOnlyOrImmutableFolderIsWrittenInPlace)
{
    save_policy::Check_Marked_Folders(Save_New, kNew);
}

TEST(ReplacingFile, TemporaryNamesTakenByAnotherUserDoNotStopTheSave)
{
    save_policy::Check_Taken_Temporary_Names(Save_New, kNew);
}

// Regular files only: a pipe is refused, as any stream is.
TEST(ReplacingFile, DescriptorNamesOpenWhatTheDescriptorHolds)
{
    save_policy::Check_Descriptor_Names(Save_New, kNew, false);
}

// A new file in an append-only folder could not be renamed from its
// temporary, nor the temporary removed: refused before anything is made.
TEST(ReplacingFile, NewFileInAnAppendOnlyFolderIsRefusedAndLeavesNothing)
{
    Temp_Dir dir;
    const std::string folder = dir.Path() + "marked/";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const save_policy::Folder_Flags marked(folder, FS_APPEND_FL);
    if (!marked.Why_Not().empty()) GTEST_SKIP() << marked.Why_Not();
    EXPECT_FALSE(Replace(folder + "new.txt", kNew));
    EXPECT_TRUE(Names(folder).empty());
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
