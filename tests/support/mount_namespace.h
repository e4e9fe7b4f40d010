// Runs a piece of a test in a child process with mounts of its own, so that
// it may mount small file systems or bind-mount files without touching the
// machine's mounts; they vanish with the child.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// What `body` returned (0 to 255) in the child; -1 when the child could not
// be made or did not end normally, 77 when it may not have mounts of its own
// (not root, or a container that forbids it).
inline int Run_With_Own_Mounts(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Mounts a file system of `type` ("tmpfs", "ramfs") with `options` on the
// folder `at`. True when it worked.
inline bool Mount_Small(const std::string& type, const std::string& at, const std::string& options)
{
    return mount(type.c_str(), at.c_str(), type.c_str(), 0, options.empty() ? nullptr : options.c_str()) == 0;
}

// Bind-mounts the file `from` onto the file `onto` (the same file is fine).
inline bool Bind_File(const std::string& from, const std::string& onto)
{
    return mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) == 0;
}
