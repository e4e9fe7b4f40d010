// What a save does to the file that was there: every saver of the table
// writes where the name leads (through symbolic and hard links) and leaves
// the old file byte for byte as it was when the save fails; a device or FIFO
// is written in place or refused, never removed or replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "imagefile/bmp/bmp_file.h"
#include "imagefile/core/image_errors.h"
#include "imagefile/image_table.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/mount_namespace.h"
#include "tests/support/save_policy.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Image {
    ImageDescriptor d{};
    Image(int width, int height, int bits)
    {
        EXPECT_EQ(AllocateImage(&d, width, height, bits), 0);
        // Noise, so that no coder squeezes the image below a few kilobytes.
        uint32_t state = 12345;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < d.rowBytes; ++x) {
                state = state * 1103515245u + 12345u;
                d.pixels[y * d.rowBytes + x] = static_cast<uint8_t>(state >> 24);
            }
    }
    ~Image() { FreeImage(&d); }
};

struct Saver {
    const char* extension;
    ImageSaveFunction save;
    int bits;
};

// The nine writers, each with a depth it takes.
const Saver kSavers[] = {
    {".tif", Image_Save_Tiff, 8}, {".pcx", Image_Save_Pcx, 8}, {".gif", Image_Save_Gif, 8},
    {".tga", Image_Save_Tga, 24}, {".bmp", Image_Save_Bmp, 8}, {".jpg", Image_Save_Jpeg, 8},
    {".bif", Image_Save_Bif, 8},  {".png", Image_Save_Png, 8}, {".eps", Image_Save_Eps, 8},
};

const Bytes kOld = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's', '\n'};

void Write_File(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> Folder(const std::string& path)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.insert(entry.path().filename());
    return names;
}

// What the saver writes to a new file.
Bytes Expected(const Saver& s, Image& image, const std::string& folder)
{
    const std::string path = folder + "expected" + s.extension;
    EXPECT_EQ(s.save(path.c_str(), &image.d, 0), 0);
    Bytes bytes = Read_Bytes(path);
    std::filesystem::remove(path);
    EXPECT_GT(bytes.size(), 2048u);
    return bytes;
}

// Files may grow to `bytes` only while it lives: a disk that is full beyond
// that (writes fail with EFBIG instead of raising SIGXFSZ).
class Full_Disk {
public:
    explicit Full_Disk(rlim_t bytes)
    {
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~Full_Disk()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_signal_);
    }

private:
    rlimit previous_{};
    void (*previous_signal_)(int);
};

// A save through `path` on a full disk fails and leaves `kept` as it was.
void Expect_Full_Disk_Keeps(const Saver& s, Image& image, const std::string& path, const std::string& kept)
{
    {
        Full_Disk full(1024);
        EXPECT_EQ(s.save(path.c_str(), &image.d, 0), IMG_SHORT_WRITE);
    }
    EXPECT_EQ(Read_Bytes(kept), kOld);
}

TEST(SaveSafety, FailedSaveKeepsTheOldFile)
{
    Temp_Dir dir;
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Image image(64, 64, s.bits);
        const std::string path = dir.Path() + "old" + s.extension;
        Write_File(path, kOld);
        const auto before = Folder(dir.Path());
        Expect_Full_Disk_Keeps(s, image, path, path);
        EXPECT_EQ(Folder(dir.Path()), before);
        // The same save with room succeeds and keeps the file's mode.
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        EXPECT_EQ(s.save(path.c_str(), &image.d, 0), 0);
        EXPECT_EQ(Read_Bytes(path), Expected(s, image, dir.Path()));
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(Folder(dir.Path()), before);
    }
}

// A refusal found only after the destination was opened: run-length BMP of a
// 24-bit image.
TEST(SaveSafety, RefusalAfterOpeningKeepsTheOldFile)
{
    Temp_Dir dir;
    Image image(16, 16, 24);
    const std::string path = dir.Path() + "old.bmp";
    Write_File(path, kOld);
    EXPECT_EQ(BmpSave(path.c_str(), &image.d, 1), IMG_UNSUPPORTED);
    EXPECT_EQ(Read_Bytes(path), kOld);
    EXPECT_EQ(Folder(dir.Path()), std::set<std::string>{"old.bmp"});
}

TEST(SaveSafety, SavesThroughSymbolicLinks)
{
    Temp_Dir dir;
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Image image(64, 64, s.bits);
        const Bytes expected = Expected(s, image, dir.Path());
        const std::string target = dir.Path() + "target" + s.extension, link = dir.Path() + "link" + s.extension;
        Write_File(target, kOld);
        ASSERT_EQ(symlink(("target" + std::string(s.extension)).c_str(), link.c_str()), 0);
        Expect_Full_Disk_Keeps(s, image, link, target);
        EXPECT_EQ(s.save(link.c_str(), &image.d, 0), 0);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(Read_Bytes(target), expected);

        // A link whose target does not exist yet creates the target.
        const std::string dangling = dir.Path() + "dangling" + s.extension;
        const std::string fresh = dir.Path() + "fresh" + s.extension;
        ASSERT_EQ(symlink(fresh.c_str(), dangling.c_str()), 0);
        EXPECT_EQ(s.save(dangling.c_str(), &image.d, 0), 0);
        EXPECT_TRUE(std::filesystem::is_symlink(dangling));
        EXPECT_EQ(Read_Bytes(fresh), expected);
    }
}

TEST(SaveSafety, SavesThroughHardLinks)
{
    Temp_Dir dir;
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Image image(64, 64, s.bits);
        const Bytes expected = Expected(s, image, dir.Path());
        const std::string first = dir.Path() + "first" + s.extension, second = dir.Path() + "second" + s.extension;
        Write_File(first, kOld);
        ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
        Expect_Full_Disk_Keeps(s, image, second, first);
        EXPECT_EQ(s.save(second.c_str(), &image.d, 0), 0);
        EXPECT_EQ(Read_Bytes(first), expected);
        EXPECT_EQ(Read_Bytes(second), expected);
        EXPECT_EQ(std::filesystem::hard_link_count(first), 2u);
        // A shorter save over a longer file leaves nothing of the old tail.
        Write_File(first, Bytes(expected.size() * 2, 'x'));
        EXPECT_EQ(s.save(second.c_str(), &image.d, 0), 0);
        EXPECT_EQ(Read_Bytes(first), expected);
    }
}

// A file bind-mounted in place (as containers mount files) cannot be
// renamed over: each saver writes it in place, and a failed save keeps it.
TEST(SaveSafety, FileMountedInPlaceIsWrittenInPlace)
{
    Temp_Dir dir;
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Image image(64, 64, s.bits);
        const Bytes expected = Expected(s, image, dir.Path());
        const std::string path = dir.Path() + "mounted" + s.extension;
        Write_File(path, kOld);
        const int status = Run_With_Own_Mounts([&] {
            if (!Bind_File(path, path)) return 77;
            struct stat before {};
            if (stat(path.c_str(), &before) != 0) return 2;
            {
                Full_Disk full(1024);
                if (s.save(path.c_str(), &image.d, 0) != IMG_SHORT_WRITE) return 3;
            }
            if (Read_Bytes(path) != kOld) return 4;
            if (s.save(path.c_str(), &image.d, 0) != 0) return 5;
            struct stat after {};
            if (stat(path.c_str(), &after) != 0 || after.st_ino != before.st_ino) return 6;
            if (Read_Bytes(path) != expected) return 7;
            return Folder(dir.Path()) == std::set<std::string>{"mounted" + std::string(s.extension)} ? 0 : 8;
        });
        if (status == 77) GTEST_SKIP() << "cannot bind-mount a file here";
        EXPECT_EQ(status, 0);
        std::filesystem::remove(path);
    }
}

bool Is_Character_Device(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// On a file system that cannot allocate ahead (ramfs), the room for an
// in-place save is claimed by writing past the old end first: a full disk
// still fails the save before an old byte is overwritten.
TEST(SaveSafety, InPlaceSaveWithoutAllocationKeepsTheOldFileOnAFullDisk)
{
    Temp_Dir dir;
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Image image(64, 64, s.bits);
        const Bytes expected = Expected(s, image, dir.Path());
        const int status = Run_With_Own_Mounts([&] {
            if (!Mount_Small("ramfs", dir.Path(), "")) return 77;
            const std::string first = dir.Path() + "first" + s.extension, second = dir.Path() + "second" + s.extension;
            Write_File(first, kOld);
            if (link(first.c_str(), second.c_str()) != 0) return 2;
            {
                Full_Disk full(1024);
                if (s.save(second.c_str(), &image.d, 0) != IMG_SHORT_WRITE) return 3;
            }
            if (Read_Bytes(first) != kOld) return 4;
            if (s.save(second.c_str(), &image.d, 0) != 0) return 5;
            return Read_Bytes(first) == expected ? 0 : 6;
        });
        if (status == 77) GTEST_SKIP() << "cannot mount a file system here";
        EXPECT_EQ(status, 0);
    }
}

// Nodes like /dev/null and /dev/full made in the test's folder (root only).
TEST(SaveSafety, DevicesAreWrittenInPlaceNeverReplaced)
{
    Temp_Dir dir;
    const std::string null = dir.Path() + "null", full = dir.Path() + "full";
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 || mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno);
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Image image(64, 64, s.bits);
        EXPECT_EQ(s.save(null.c_str(), &image.d, 0), 0);
        EXPECT_TRUE(Is_Character_Device(null));
        EXPECT_EQ(s.save(full.c_str(), &image.d, 0), IMG_SHORT_WRITE);
        EXPECT_TRUE(Is_Character_Device(full));
        EXPECT_EQ(Folder(dir.Path()), (std::set<std::string>{"full", "null"}));
    }
}

TEST(SaveSafety, FifoIsWrittenWhenReadAndRefusedWithoutReader)
{
    Temp_Dir dir;
    const std::string fifo = dir.Path() + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Image image(64, 64, s.bits);
        const Bytes expected = Expected(s, image, dir.Path());
        EXPECT_EQ(s.save(fifo.c_str(), &image.d, 0), IMG_CANNOT_CREATE);
        Bytes got;
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        std::thread drain([&] {
            uint8_t buffer[4096];
            pollfd wait{reader, POLLIN, 0};
            // Until the writer has come and gone, or ten idle seconds.
            for (int idle = 0; idle < 10000;) {
                poll(&wait, 1, 1);
                const ssize_t n = read(reader, buffer, sizeof buffer);
                if (n > 0) {
                    got.insert(got.end(), buffer, buffer + n);
                    continue;
                }
                if ((n == 0 && !got.empty()) || (n < 0 && errno != EAGAIN)) break;
                ++idle;
                usleep(1000);
            }
        });
        EXPECT_EQ(s.save(fifo.c_str(), &image.d, 0), 0);
        drain.join();
        close(reader);
        EXPECT_EQ(got, expected);
        struct stat st {};
        ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

TEST(SaveSafety, OtherKindsOfFileAreRefused)
{
    Temp_Dir dir;
    Image image(64, 64, 8);
    const std::string folder = dir.Path() + "folder.bmp";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(Image_Save_Bmp(folder.c_str(), &image.d, 0), IMG_CANNOT_CREATE);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// Runs `body` in a child process as user nobody: its exit status, or 77
// when the child cannot change user.
template <class Body>
int Run_As_Nobody(Body&& body)
{
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A writable file in a folder that its user may not write: saved in place.
// Root ignores folder permissions, so the save runs in a child process as
// another user.
TEST(SaveSafety, WritableFileInReadOnlyFolder)
{
    Temp_Dir dir;
    const uid_t nobody = 65534;
    const std::string folder = dir.Path() + "locked/";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Image image(64, 64, s.bits);
        const Bytes expected = Expected(s, image, dir.Path());
        const std::string path = folder + "picture" + s.extension;
        Write_File(path, kOld);
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        const int status = Run_As_Nobody([&] {
            if (access(folder.c_str(), W_OK) == 0) return 77;
            int failed = 0;
            {
                Full_Disk full(1024);
                failed = s.save(path.c_str(), &image.d, 0);
            }
            if (failed != IMG_SHORT_WRITE || Read_Bytes(path) != kOld) return 1;
            return s.save(path.c_str(), &image.d, 0) == 0 ? 0 : 1;
        });
        if (status == 77) GTEST_SKIP() << "cannot run the save as a user other than root";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Read_Bytes(path), expected);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Folder(folder).size(), size_t(&s - kSavers) + 1);
    }
}

// Another user's file that the saver may write keeps its owner and mode:
// written in place, as the saver cannot give a new file that owner.
TEST(SaveSafety, AnotherUsersFileKeepsItsOwner)
{
    Temp_Dir dir;
    ASSERT_EQ(chown(dir.Path().c_str(), 65534, 65534), 0);
    Image image(64, 64, 8);
    const Saver& bmp = kSavers[4];
    const Bytes expected = Expected(bmp, image, dir.Path());
    const std::string path = dir.Path() + "shared.bmp";
    Write_File(path, kOld);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const int status = Run_As_Nobody([&] { return bmp.save(path.c_str(), &image.d, 0) == 0 ? 0 : 1; });
    if (status == 77) GTEST_SKIP() << "cannot run the save as a user other than root";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Read_Bytes(path), expected);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

// A read-only file is not replaced, even where its folder would allow it.
TEST(SaveSafety, ReadOnlyFileIsRefused)
{
    Temp_Dir dir;
    const uid_t nobody = 65534;
    ASSERT_EQ(chown(dir.Path().c_str(), nobody, nobody), 0);
    const std::string path = dir.Path() + "kept.bmp";
    Write_File(path, kOld);
    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    Image image(64, 64, 8);
    const int status = Run_As_Nobody([&] { return Image_Save_Bmp(path.c_str(), &image.d, 0) == IMG_CANNOT_CREATE ? 0 : 1; });
    if (status == 77) GTEST_SKIP() << "cannot run the save as a user other than root";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Read_Bytes(path), kOld);
}

// Runs one of the save policy's checks on every saver: the check gets the
// save as a function (0 when it saved, minus the saver's error code when it
// did not) and the bytes a save writes.
template <class Check>
void Check_Every_Saver(Check check)
{
    Temp_Dir dir;
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Image image(64, 64, s.bits);
        const Bytes expected = Expected(s, image, dir.Path());
        check([&](const std::string& path) { return -s.save(path.c_str(), &image.d, 0); },
              std::string(expected.begin(), expected.end()));
        if (testing::Test::HasFatalFailure() || testing::Test::IsSkipped()) return;
    }
}

TEST(SaveSafety, FilePlantedInASharedStickyFolderIsRefused)
{
    Check_Every_Saver([](const save_policy::Save& save, const std::string& content) {
        save_policy::Check_Planted_Files(save, content, -IMG_CANNOT_CREATE);
    });
}

TEST(SaveSafety, KeepsTheAclAndExtendedAttributes) { Check_Every_Saver(save_policy::Check_Attributes_Kept); }

TEST(SaveSafety, NoSaveWidensWhoMayUseTheFile) { Check_Every_Saver(save_policy::Check_No_Widening); }

TEST(SaveSafety, SetIdBitsSurviveASaverWhoIsNotRoot) { Check_Every_Saver(save_policy::Check_Set_Id_Bits); }

TEST(SaveSafety, PathNearPathMaxIsSaved) { Check_Every_Saver(save_policy::Check_Long_Path); }

TEST(SaveSafety, LinkPlantedAsAFolderOfThePathIsRefused)
{
    Check_Every_Saver([](const save_policy::Save& save, const std::string& content) {
        save_policy::Check_Links_In_Folder_Parts(save, content, -IMG_CANNOT_CREATE);
    });
}

// In-place saves of one file, by threads or by processes, never interleave.
TEST(SaveSafety, InPlaceSaveWaitsForAnotherSaverOfTheFile) { Check_Every_Saver(save_policy::Check_Waits_For_Another_Saver); }

TEST(SaveSafety, FileInAnAppendOnlyOrImmutableFolderIsWrittenInPlace) { Check_Every_Saver(save_policy::Check_Marked_Folders); }

TEST(SaveSafety, TemporaryNamesTakenByAnotherUserDoNotStopTheReplacement)
{
    Check_Every_Saver(save_policy::Check_Taken_Temporary_Names);
}

TEST(SaveSafety, DescriptorNamesOpenWhatTheDescriptorHolds)
{
    Check_Every_Saver([](const save_policy::Save& save, const std::string& content) {
        save_policy::Check_Descriptor_Names(save, content, true);
    });
}

TEST(SaveSafety, FifoPlantedInASharedStickyFolderIsRefused)
{
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Image image(64, 64, s.bits);
        save_policy::Check_Planted_Fifo([&](const std::string& path) { return -s.save(path.c_str(), &image.d, 0); },
                                        -IMG_CANNOT_CREATE);
    }
}

// What the handler below swaps when the disk fills: the folder of a save
// renamed, and a link to another folder put under its old name.
char g_folder[PATH_MAX], g_moved[PATH_MAX], g_other[PATH_MAX];

void Swap_Folder(int)
{
    static volatile sig_atomic_t swapped = 0;
    if (swapped) return;
    swapped = 1;
    rename(g_folder, g_moved);
    symlink(g_other, g_folder);
}

// A new file's save fails on a full disk, and at that moment (from the
// full disk's signal) its folder is renamed and a link to another folder
// put under the old name. The failed save removes the file it made, in the
// folder it started in; the file of the same name in the other folder,
// where the path now leads, stays.
TEST(SaveSafety, FailedSaveRemovesWhatItMadeInTheFolderItStartedIn)
{
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.extension);
        Temp_Dir dir;
        const std::string folder = dir.Path() + "data", moved = dir.Path() + "moved", other = dir.Path() + "other";
        const std::string name = std::string("/picture") + s.extension;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
        Write_File(other + name, kOld);
        std::snprintf(g_folder, sizeof g_folder, "%s", folder.c_str());
        std::snprintf(g_moved, sizeof g_moved, "%s", moved.c_str());
        std::snprintf(g_other, sizeof g_other, "%s", other.c_str());
        Image image(64, 64, s.bits);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct sigaction action {};
            action.sa_handler = Swap_Folder;
            const rlimit limit{1024, 1024};
            if (sigaction(SIGXFSZ, &action, nullptr) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(77);
            _exit(s.save((folder + name).c_str(), &image.d, 0) == IMG_SHORT_WRITE ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot limit the size of files here";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(std::filesystem::is_symlink(folder)) << "the folder was not swapped";
        EXPECT_EQ(Read_Bytes(other + name), kOld);
        EXPECT_TRUE(Folder(moved).empty());
    }
}

}  // namespace
