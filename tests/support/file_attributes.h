// Extended attributes and POSIX ACLs of test files, through the raw xattr
// calls: an ACL is the value of system.posix_acl_access (of a file) or
// system.posix_acl_default (of a folder), laid out as the kernel keeps it.
#pragma once

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// One entry of an ACL: its tag, its permissions (4 read, 2 write, 1 execute)
// and, for a named user or group, the id.
struct Acl_Entry {
    enum Tag : std::uint16_t { user_obj = 0x01, user = 0x02, group_obj = 0x04, group = 0x08, mask = 0x10, other = 0x20 };
    Tag tag;
    std::uint16_t perm;
    std::uint32_t id = 0xFFFFFFFFu;
};

// The xattr value of an ACL: version 2, then each entry as little-endian
// tag (2 bytes), permissions (2) and id (4). The kernel takes the entries
// ordered by tag and, within a tag, by id.
inline std::string Acl_Value(const std::vector<Acl_Entry>& entries)
{
    std::string value;
    auto put = [&](std::uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) value.push_back(static_cast<char>((x >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const Acl_Entry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return value;
}

// The value of the attribute `name` of `path` (links not followed), or
// nothing when it has none or it cannot be read.
inline std::optional<std::string> Attribute(const std::string& path, const char* name)
{
    const ssize_t size = lgetxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = lgetxattr(path.c_str(), name, value.data(), value.size());
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
}

inline bool Set_Attribute(const std::string& path, const char* name, const std::string& value)
{
    return lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Empty when files in `folder` take user attributes and ACLs; otherwise a
// message saying which they lack, for a test to skip with.
inline std::string Missing_Attribute_Support(const std::string& folder)
{
    const std::string probe = folder + ".attribute-probe";
    std::string missing;
    if (FILE* f = std::fopen(probe.c_str(), "wb")) {
        std::fclose(f);
        const std::string acl = Acl_Value({{Acl_Entry::user_obj, 6}, {Acl_Entry::group_obj, 4},
                                           {Acl_Entry::mask, 6}, {Acl_Entry::other, 4}});
        if (!Set_Attribute(probe, "user.probe", "1"))
            missing = "user extended attributes";
        else if (!Set_Attribute(probe, kAccessAcl, acl))
            missing = "POSIX ACLs";
        std::remove(probe.c_str());
    } else {
        missing = "files (the folder cannot be written)";
    }
    return missing.empty() ? missing : "the file system of " + folder + " has no " + missing;
}

// An ACL whose mask lets more than the owning group's own entry: the owner
// reads and writes, the group reads, the user `named` reads and writes, the
// rest read (group bits of the mode: rw-).
inline std::string Wide_Mask_Acl(std::uint32_t named)
{
    return Acl_Value({{Acl_Entry::user_obj, 6},
                      {Acl_Entry::user, 6, named},
                      {Acl_Entry::group_obj, 4},
                      {Acl_Entry::mask, 6},
                      {Acl_Entry::other, 4}});
}

// File capabilities (version 2): cap_net_bind_service, permitted and
// effective. Any write takes them away; only root may give them.
inline std::string Net_Bind_Capability() { return std::string("\x01\x00\x00\x02\x00\x04\x00\x00", 8) + std::string(12, '\0'); }

using Attribute_List = std::vector<std::pair<const char*, std::string>>;

// Gives `path` its owner, group and mode and then `attributes`: empty, or
// why they could not be given.
inline std::string Give_File(const std::string& path, uid_t owner, gid_t group, mode_t mode,
                             const Attribute_List& attributes)
{
    if (chown(path.c_str(), owner, group) != 0 || chmod(path.c_str(), mode) != 0)
        return "giving a file another owner needs root";
    for (const auto& [name, value] : attributes)
        if (!Set_Attribute(path, name, value)) return std::string("cannot set ") + name + ": " + std::strerror(errno);
    return {};
}
