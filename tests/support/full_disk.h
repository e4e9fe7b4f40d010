// Runs a piece of a test on a disk that is full beyond a few bytes: in a
// child process whose files may grow to `bytes` only, with SIGXFSZ ignored so
// that writes past the limit fail with EFBIG.
#pragma once

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// What `body` returned (0 to 255) in the child; -1 when the child could not
// be made or did not end normally, 77 when the limit could not be set.
inline int Run_On_Full_Disk(rlim_t bytes, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(77);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
