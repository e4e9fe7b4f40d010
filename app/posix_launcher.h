// Child processes started with posix_spawn: no shell, every argument one
// argv element, each child reaped by its own waiting thread so no zombie is
// left and the caller never blocks.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher.h"

// Starts `program` with argv {program, args...} and the current environment,
// searching PATH when `search_path` is set (posix_spawnp), and reaps it in
// the background. Returns the child's pid (> 0); -1 with *error (when given)
// naming the program and the kernel's reason when it could not be started.
pid_t Spawn_Reaped(const std::string& program, const std::vector<std::string>& args, bool search_path,
                   std::string* error);

// One child started by a Posix_Launcher.
struct Child_Run {
    pid_t pid = -1;
    std::string argument;
    bool ended = false;     // reaped
    int status = 0;         // waitpid status once ended
    std::string err;        // the last kStderr_Kept bytes of its standard error
};

// Bytes of a child's standard error kept for its end report.
constexpr std::size_t kStderr_Kept = 8192;

class Posix_Launcher : public Launcher {
public:
    // Children run `program`; by default this process's own executable
    // (/proc/self/exe, resolved now so children run the same file).
    explicit Posix_Launcher(std::string program = "/proc/self/exe");
    // Returns at once; children still running go on and are reaped by
    // their threads.
    ~Posix_Launcher() override;
    Posix_Launcher(const Posix_Launcher&) = delete;
    Posix_Launcher& operator=(const Posix_Launcher&) = delete;

    // Starts `program` with `argument` as its single argument, its standard
    // error through a pipe: what it writes there is passed on to ours and
    // its end kept. Returns true when the child started; false with *error
    // naming the program and the reason otherwise.
    bool Launch(const std::string& argument, std::string* error) override;
    std::vector<Child_End> Take_Ended() override;

    // The program children run.
    const std::string& Program() const { return program_; }
    // The children started so far, in order, with their state now.
    std::vector<Child_Run> Children() const;
    // Blocks until every child started so far has ended and been reaped.
    void Wait_For_Children() const;

private:
    struct State;
    std::string program_;
    std::shared_ptr<State> state_;
};
