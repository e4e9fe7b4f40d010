// Starting child runs of our own program.
#pragma once

#include <string>
#include <vector>

// How one child run ended.
struct Child_End {
    std::string argument;  // what it was started with
    int status = 0;        // its wait status (waitpid)
    std::string err;       // the end of what it wrote on standard error
};

class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts one child run of this program with `argument` as its single
    // argument ("<parameter file>;<start hour>;<end hour>;"), no shell.
    // Returns true when the child was started; false with a message in
    // *error (when given) otherwise.
    virtual bool Launch(const std::string& argument, std::string* error) = 0;

    // The children that ended since the last call, in the order they ended.
    // Never blocks.
    virtual std::vector<Child_End> Take_Ended() { return {}; }
};
