// Runs a call in a child process and tells whether it came back: a call
// that would loop for ever fails its test instead of stopping the suite.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace nml_test {

// True when f returned within the limit (far above any honest run time,
// even under the sanitizers); a child still running then is killed.
template <class F>
bool ends_in_time(F f, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        f();
        _exit(0);
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace nml_test
