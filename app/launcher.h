// Starting child runs of our own program.
#pragma once

#include <string>

class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts one child run of this program with `argument` as its single
    // argument ("<parameter file>;<start hour>;<end hour>;"), no shell.
    // Returns true when the child was started; false with a message in
    // *error (when given) otherwise.
    virtual bool Launch(const std::string& argument, std::string* error) = 0;
};
