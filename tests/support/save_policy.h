// The cases of the save policy that every save path keeps (Replacing_File
// for SAC, SACS, plot and text files; the image library's saves): who may
// be written to, what a file keeps besides its bytes, and where a save may
// go. Each check runs a save given as a function, as root or, in a child
// process, as another user, and looks at the file afterwards; it skips
// itself with a message where the machine lacks what it needs.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fifo_reader.h"
#include "tests/support/file_attributes.h"
#include "tests/support/long_path.h"
#include "tests/support/run_as.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace save_policy {

constexpr uid_t kNobody = 65534, kOther = 4244, kMember = 4245;
constexpr gid_t kGroup = 4242;
inline const std::string kOld = "old bytes";

// A save under test: saves its content to `path`; 0 when it did, its own
// code (1 to 76) when it did not.
using Save = std::function<int(const std::string& path)>;

inline void Write_Old(const std::string& path) { std::ofstream(path, std::ios::binary) << kOld; }

// What a file holds, short enough for a failure message.
inline std::string Shown(const std::string& bytes)
{
    if (bytes.size() <= 40) return bytes;
    return bytes.substr(0, 12) + "..." + bytes.substr(bytes.size() - 12) + " (" + std::to_string(bytes.size()) +
           " bytes)";
}

inline std::string Content(const std::string& path) { return Shown(Read_All(path)); }

inline struct stat Stat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

inline std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `save` on `path` as `saver`, who is also in the group kGroup: its
// result, or 77 when the save cannot run as that user.
inline int Save_As(uid_t saver, const Save& save, const std::string& path)
{
    return Run_As(saver, saver, {kGroup}, [&] { return save(path); });
}

// The kernel's protected_regular rule: in a sticky folder that everyone may
// write (/tmp), a file that is neither the saver's nor the folder owner's
// may have been made there first to catch what is saved. The save refuses
// it with `refused` and leaves it as it was, whether root could have
// replaced it or a user would have written it in place; other files there,
// and such a file in a folder that is not sticky, are saved.
inline void Check_Planted_Files(const Save& save, const std::string& content, int refused)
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
        const std::string shared = Owned_Folder(dir.Path(), c.folder_owner), path = shared + "planted";
        if (shared.empty()) GTEST_SKIP() << "giving a folder another owner needs root";
        ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
        Write_Old(path);
        ASSERT_EQ(Give_File(path, c.file_owner, c.file_owner, 0666, {}), "");
        if (c.linked) {
            ASSERT_EQ(link(path.c_str(), (shared + "other").c_str()), 0);
        }
        const auto names = Names(shared);
        const int status = Save_As(c.saver, save, path);
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        EXPECT_EQ(status, c.saved ? 0 : refused);
        EXPECT_EQ(Content(path), Shown(c.saved ? content : kOld));
        EXPECT_EQ(Stat(path).st_uid, c.file_owner);
        EXPECT_EQ(Names(shared), names);
    }
}

// A replacement takes the old file's ACL and extended attributes before it
// takes the name, and a file written in place keeps them (file
// capabilities, which the write takes away, are given back). Root's own
// attributes (trusted.*, capabilities) come through when root saves; a file
// with an attribute its saver may not give a new file (security.* to a
// saver who is not root) is written in place, which keeps it.
inline void Check_Attributes_Kept(const Save& save, const std::string& content)
{
    Temp_Dir dir;
    if (const std::string missing = Missing_Attribute_Support(dir.Path()); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const Attribute_List users = {{"user.station", "KUM"}, {"user.binary", std::string("\0\1\xff", 3)}};
    Attribute_List acl = users;
    acl.push_back({kAccessAcl, Wide_Mask_Acl(kOther)});
    Attribute_List roots = acl;
    roots.push_back({"trusted.origin", "catalogue"});
    roots.push_back({"security.capability", Net_Bind_Capability()});
    Attribute_List security = users;
    security.push_back({"security.quorvel", "kept"});
    struct Case {
        const char* name;
        uid_t saver;
        bool linked;    // a second hard link
        bool in_place;  // written in place: the file keeps its inode
        const Attribute_List& attributes;
    };
    for (const Case& c : {Case{"user attributes", 0, false, false, users},
                          Case{"an ACL, saved by its owner who is not root", kNobody, false, false, acl},
                          Case{"root's attributes", 0, false, false, roots},
                          Case{"root's attributes, written in place", 0, true, true, roots},
                          Case{"an ACL, written in place by its owner", kNobody, true, true, acl},
                          Case{"an attribute its owner may not give", kNobody, false, true, security}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir run;
        const std::string folder = Owned_Folder(run.Path(), c.saver), path = folder + "kept";
        if (folder.empty()) GTEST_SKIP() << "giving a folder another owner needs root";
        Write_Old(path);
        if (const std::string why = Give_File(path, c.saver, c.saver, 0644, c.attributes); !why.empty()) {
            GTEST_SKIP() << why;
        }
        if (c.linked) {
            ASSERT_EQ(link(path.c_str(), (folder + "alias").c_str()), 0);
        }
        const struct stat before = Stat(path);
        const int status = Save_As(c.saver, save, path);
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Content(path), Shown(content));
        for (const auto& [name, value] : c.attributes) EXPECT_EQ(Attribute(path, name), value) << name;
        EXPECT_EQ(Stat(path).st_mode, before.st_mode);
        EXPECT_EQ(Stat(path).st_ino == before.st_ino, c.in_place);
    }
}

// Who may read or write a file is the same after a save: a replacement does
// not turn an ACL's mask into group bits (the group would gain write) nor
// take the folder's default ACL (a named user would gain read). The kernel
// itself says who may open the file.
inline void Check_No_Widening(const Save& save, const std::string& content)
{
    Temp_Dir dir;
    if (const std::string missing = Missing_Attribute_Support(dir.Path()); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const std::string file_acl = Wide_Mask_Acl(kOther), none;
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
    for (const Case& c : {Case{"a mask wider than the group's entry", 0, file_acl, none, kMember, kGroup, O_WRONLY},
                          Case{"the same, saved by the owner", kNobody, file_acl, none, kMember, kGroup, O_WRONLY},
                          Case{"a folder with a default ACL", 0, none, folder_acl, kOther, kOther, O_RDONLY},
                          Case{"the same, saved by the owner", kNobody, none, folder_acl, kOther, kOther, O_RDONLY}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir run;
        const std::string folder = Owned_Folder(run.Path(), c.saver), path = folder + "kept";
        if (folder.empty()) GTEST_SKIP() << "giving a folder another owner needs root";
        Attribute_List attributes;
        if (!c.file_acl.empty()) attributes.push_back({kAccessAcl, c.file_acl});
        Write_Old(path);
        if (const std::string why = Give_File(path, c.saver, kGroup, 0640, attributes); !why.empty()) {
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
        const int status = Save_As(c.saver, save, path);
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Content(path), Shown(content));
        EXPECT_EQ(may_open(), 0);
        EXPECT_EQ(Stat(path).st_mode, mode);
        EXPECT_EQ(Attribute(path, kAccessAcl).value_or(""), c.file_acl);
    }
}

// The kernel clears the set-id bits when a saver who is not root writes a
// file; the mode is given once everything is written (and given back after
// an in-place save), so the saver's own set-id file keeps its bits.
inline void Check_Set_Id_Bits(const Save& save, const std::string& content)
{
    // A file capability, which the saver may not give back, does not cost
    // the set-id bits, which it may.
    const Attribute_List none, capability = {{"security.capability", Net_Bind_Capability()}};
    const Attribute_List capability_and_acl = {{kAccessAcl, Wide_Mask_Acl(kOther)},
                                               {"security.capability", Net_Bind_Capability()}};
    struct Case {
        const char* name;
        mode_t mode;
        bool linked;
        const Attribute_List& attributes;
    };
    for (const Case& c : {Case{"set-user-ID", 04755, false, none},
                          Case{"set-group-ID of the saver's group", 02755, false, none},
                          Case{"both", 06750, false, none},
                          Case{"set-user-ID, written in place", 04755, true, none},
                          Case{"set-group-ID, written in place", 02755, true, none},
                          Case{"set-user-ID and a file capability", 04755, false, capability},
                          Case{"set-group-ID, a file capability and an ACL", 02750, false, capability_and_acl},
                          Case{"both and a file capability, written in place", 06750, true, capability}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        const std::string folder = Owned_Folder(dir.Path(), kNobody), path = folder + "tool";
        if (folder.empty()) GTEST_SKIP() << "giving a folder another owner needs root";
        Write_Old(path);
        if (const std::string why = Give_File(path, kNobody, kGroup, c.mode, c.attributes); !why.empty()) {
            GTEST_SKIP() << why;
        }
        if (c.linked) {
            ASSERT_EQ(link(path.c_str(), (folder + "alias").c_str()), 0);
        }
        const mode_t mode = Stat(path).st_mode & 07777;  // an ACL's mask is in the group bits
        const int status = Save_As(kNobody, save, path);
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Content(path), Shown(content));
        const struct stat st = Stat(path);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_gid, kGroup);
    }
}

// A path of 4,090 bytes: a save works relative to the file's folder, so
// only a temporary's name has to fit the folder's name limit (its whole
// path would not fit in a path). New, replaced and written in place.
inline void Check_Long_Path(const Save& save, const std::string& content)
{
    Temp_Dir dir;
    const std::string name = "waveform.file";
    const std::string folder = Make_Deep_Folder(dir.Path(), 4090, name.size());
    ASSERT_FALSE(folder.empty()) << "cannot make the nested folders";
    const std::string path = folder + name, alias = folder + "alias";
    ASSERT_EQ(path.size(), 4090u);
    EXPECT_EQ(save(path), 0);
    EXPECT_EQ(Content(path), Shown(content));
    // A file with one name is replaced (not written in place for want of
    // room for its temporary's path); one with two is written in place.
    Write_Old(path);
    const ino_t old = Stat(path).st_ino;
    EXPECT_EQ(save(path), 0);
    EXPECT_EQ(Content(path), Shown(content));
    EXPECT_NE(Stat(path).st_ino, old);
    EXPECT_EQ(Names(folder), std::vector<std::string>{name});
    Write_Old(path);
    ASSERT_EQ(link(path.c_str(), alias.c_str()), 0);
    EXPECT_EQ(save(alias), 0);
    EXPECT_EQ(Content(path), Shown(content));
    EXPECT_EQ(Stat(path).st_ino, Stat(alias).st_ino);
}

// A FIFO that another user made in a shared sticky folder (/tmp) may have
// been put there to catch what is saved: a save (as root) refuses it with
// `refused` as it refuses a planted file, and its reader gets nothing.
inline void Check_Planted_Fifo(const Save& save, int refused)
{
    Temp_Dir dir;
    const std::string shared = Owned_Folder(dir.Path(), 0), fifo = shared + "planted";
    ASSERT_FALSE(shared.empty());
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    if (chown(fifo.c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "giving a FIFO another owner needs root";
    Fifo_Reader reader(fifo);
    ASSERT_TRUE(reader.Ok());
    EXPECT_EQ(save(fifo), refused);
    usleep(100000);
    EXPECT_EQ(reader.Bytes(), 0u);
}

// The kernel's protected_symlinks rule holds for every part of a path, not
// only its last: a link that another user put in a shared sticky folder
// (/tmp) is not followed as a folder either, nor where the text of the
// saver's own link leads through it. Such a save is refused with `refused`
// and makes or changes nothing where the link leads (a folder of that user's,
// with a file of hers the save would otherwise write); the saver's own link
// there, or the folder owner's, is followed.
inline void Check_Links_In_Folder_Parts(const Save& save, const std::string& content, int refused)
{
    struct Case {
        const char* name;
        uid_t link_owner;  // of shared/results, which leads to catch/
        const char* path;
        const char* made;  // the file in catch/ a save through the link writes
        bool saved;
    };
    for (const Case c : {Case{"another user's link as a folder, a new file", kOther, "shared/results/new", "new", false},
                         Case{"another user's link as a folder, a file of hers", kOther, "shared/results/planted",
                              "planted", false},
                         Case{"the saver's link whose text passes another user's", kOther, "own/via", "new", false},
                         Case{"the saver's own link as a folder", kNobody, "shared/results/new", "new", true},
                         Case{"the folder owner's link as a folder", 0, "shared/results/new", "new", true}}) {
        SCOPED_TRACE(c.name);
        Temp_Dir dir;
        const std::string top = Owned_Folder(dir.Path(), 0);
        if (top.empty()) GTEST_SKIP() << "giving a folder another owner needs root";
        const std::string shared = top + "shared", caught = top + "catch/", own = top + "own";
        ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(mkdir(caught.c_str(), 0755), 0);
        ASSERT_EQ(chown(caught.c_str(), kOther, kOther), 0);
        ASSERT_EQ(chmod(caught.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
        ASSERT_EQ(chown(own.c_str(), kNobody, kNobody), 0);
        Write_Old(caught + "planted");
        ASSERT_EQ(Give_File(caught + "planted", kOther, kOther, 0666, {}), "");
        ASSERT_EQ(symlink("../catch", (shared + "/results").c_str()), 0);
        ASSERT_EQ(lchown((shared + "/results").c_str(), c.link_owner, c.link_owner), 0);
        ASSERT_EQ(symlink((shared + "/results/new").c_str(), (own + "/via").c_str()), 0);
        ASSERT_EQ(lchown((own + "/via").c_str(), kNobody, kNobody), 0);
        const auto names = Names(caught);
        const int status = Save_As(kNobody, save, top + c.path);
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        if (c.saved) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(Content(caught + c.made), Shown(content));
        } else {
            EXPECT_EQ(status, refused);
            EXPECT_EQ(Names(caught), names);
            EXPECT_EQ(Content(caught + "planted"), kOld);
        }
    }
}

// An in-place save waits while another saver holds the file's write lock
// (as each in-place save does while it writes), so two never interleave;
// it goes on once the lock is let go.
inline void Check_Waits_For_Another_Saver(const Save& save, const std::string& content)
{
    Temp_Dir dir;
    const std::string first = dir.Path() + "first", second = dir.Path() + "second";
    Write_Old(first);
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
        _exit(save(second));
    }
    usleep(500000);
    EXPECT_EQ(Content(first), kOld) << "the save did not wait";
    close(held);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Content(first), Shown(content));
}

// Sets the inode flags `flags` (FS_APPEND_FL, FS_IMMUTABLE_FL) of a folder
// while it lives, and takes them away again so that it can be removed.
class Folder_Flags {
public:
    Folder_Flags(const std::string& folder, int flags) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        int now = 0;
        if (fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &now) == 0) {
            now |= flags;
            set_ = ioctl(fd_, FS_IOC_SETFLAGS, &now) == 0;
        }
        if (!set_) why_ = std::string("cannot mark a folder (needs root and inode flags): ") + std::strerror(errno);
    }
    ~Folder_Flags()
    {
        int none = 0;
        if (set_) ioctl(fd_, FS_IOC_SETFLAGS, &none);
        if (fd_ >= 0) close(fd_);
    }
    Folder_Flags(const Folder_Flags&) = delete;
    Folder_Flags& operator=(const Folder_Flags&) = delete;
    // Empty when the flags are set; otherwise why not.
    const std::string& Why_Not() const { return why_; }

private:
    int fd_;
    bool set_ = false;
    std::string why_;
};

// A folder marked append-only (chattr +a) takes new names but lets none be
// renamed or removed, and an immutable one (+i) takes none: a temporary
// could not take the file's place, nor be removed. A file there is written
// in place, and nothing is left beside it.
inline void Check_Marked_Folders(const Save& save, const std::string& content)
{
    for (const auto& [name, flag] : {std::pair{"append-only", FS_APPEND_FL}, std::pair{"immutable", FS_IMMUTABLE_FL}}) {
        SCOPED_TRACE(name);
        Temp_Dir dir;
        const std::string folder = dir.Path() + "marked/", path = folder + "file";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        Write_Old(path);
        const ino_t inode = Stat(path).st_ino;
        const Folder_Flags marked(folder, flag);
        if (!marked.Why_Not().empty()) GTEST_SKIP() << marked.Why_Not();
        EXPECT_EQ(save(path), 0);
        EXPECT_EQ(Content(path), Shown(content));
        EXPECT_EQ(Stat(path).st_ino, inode);
        EXPECT_EQ(Names(folder), std::vector<std::string>{"file"});
    }
}

// Another user may make names that a save would take for its temporaries
// ("<name>.part-<pid>-<n>", the pid and the count guessed) in a folder they
// share: the save still saves a new file and replaces an existing one, and
// leaves those files alone.
inline void Check_Taken_Temporary_Names(const Save& save, const std::string& content)
{
    Temp_Dir dir;
    const std::string fresh = dir.Path() + "fresh", kept = dir.Path() + "kept";
    Write_Old(kept);
    const ino_t inode = Stat(kept).st_ino;
    for (const std::string& name : {fresh, kept})
        for (int n = 0; n < 1000; ++n) {
            const std::string taken = name + ".part-" + std::to_string(getpid()) + "-" + std::to_string(n);
            const int fd = open(taken.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0) << taken;
            close(fd);
        }
    const auto names = Names(dir.Path());
    EXPECT_EQ(save(fresh), 0);
    EXPECT_EQ(Content(fresh), Shown(content));
    EXPECT_EQ(save(kept), 0);
    EXPECT_EQ(Content(kept), Shown(content));
    EXPECT_NE(Stat(kept).st_ino, inode) << "written in place, not replaced";
    auto now = Names(dir.Path());
    now.erase(std::remove(now.begin(), now.end(), "fresh"), now.end());
    EXPECT_EQ(now, names);
}

// The names of the process's own descriptors (/proc/self/fd/N, /dev/fd/N;
// /dev/stdout is /dev/fd/1) are links whose text need not be a path
// ("pipe:[7]", "/data/name (deleted)"): the kernel opens them, and what it
// opened decides. A file whose name is gone is written in place, never a new
// file named after the link's text; a pipe takes the bytes where the save
// writes to streams (`streams`) and refuses the save otherwise.
inline void Check_Descriptor_Names(const Save& save, const std::string& content, bool streams)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "gone";
    Write_Old(path);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(unlink(path.c_str()), 0);
    auto held = [&] {
        std::string bytes(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
        return pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) ? bytes : "?";
    };
    for (const std::string folder : {"/proc/self/fd/", "/dev/fd/"}) {
        SCOPED_TRACE(folder);
        ASSERT_EQ(ftruncate(fd, 0), 0);
        EXPECT_EQ(save(folder + std::to_string(fd)), 0);
        EXPECT_EQ(Shown(held()), Shown(content));
        EXPECT_TRUE(Names(dir.Path()).empty());
    }
    close(fd);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);  // room for the whole content
    ASSERT_EQ(fcntl(ends[1], F_SETFL, 0), 0);
    const int status = save("/dev/fd/" + std::to_string(ends[1]));
    close(ends[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    if (streams) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Shown(got), Shown(content));
    } else {
        EXPECT_NE(status, 0);
        EXPECT_EQ(got, "");
    }
}

}  // namespace save_policy
