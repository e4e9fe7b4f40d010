// Runs a piece of a test in a child process as another user, for what only
// users other than root show (permissions, set-id bits, shared folders).
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

// What `body` returned (0 to 255) in a child running as `uid` with primary
// group `gid` and the extra `groups`; -1 when the child could not be made or
// did not end normally, 77 when it could not change user (not root).
inline int Run_As(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(77);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A folder "data/" below `parent` (which ends with '/') that `owner` owns
// and everyone may pass through: empty when it cannot have that owner (not
// root).
inline std::string Owned_Folder(const std::string& parent, uid_t owner)
{
    const std::string folder = parent + "data/";
    if (chmod(parent.c_str(), 0755) != 0 || mkdir(folder.c_str(), 0755) != 0 ||
        chown(folder.c_str(), owner, owner) != 0)
        return {};
    return folder;
}
