// The cases of the save policy that every save path keeps (Replacing_File
// for SAC, SACS, plot and text files; the image library's saves): who may
// be written to, what a file keeps besides its bytes, and where a save may
// go. Each check runs a save given as a function, as root or, in a child
// process, as another user, and looks at the file afterwards; it skips
// itself with a message where the machine lacks what it needs.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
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
        const std::string folder = Owned_Folder(dir.Path(), kNobody), path = folder + "tool";
        if (folder.empty()) GTEST_SKIP() << "giving a folder another owner needs root";
        Write_Old(path);
        ASSERT_EQ(Give_File(path, kNobody, kGroup, c.mode, {}), "");
        if (c.linked) {
            ASSERT_EQ(link(path.c_str(), (folder + "alias").c_str()), 0);
        }
        const int status = Save_As(kNobody, save, path);
        if (status == 77) GTEST_SKIP() << "cannot run the save as another user here";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Content(path), Shown(content));
        const struct stat st = Stat(path);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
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

}  // namespace save_policy
