// A file written through a temporary beside it and renamed over the target
// only once complete, so a failed write never leaves a half-written file in
// place of a good one.
#pragma once

#include <cstdio>
#include <string>

class Replacing_File {
public:
    explicit Replacing_File(std::string target) : target_(std::move(target)) {}
    ~Replacing_File() { Discard(); }
    Replacing_File(const Replacing_File&) = delete;
    Replacing_File& operator=(const Replacing_File&) = delete;

    // Creates the temporary in the folder of the file the target names: a
    // symbolic link is followed, so the file it leads to is replaced and the
    // link stays. An existing file keeps its permissions. Returns the stream
    // to write, or null when the target names something other than a regular
    // file, a link that leads nowhere, a file the caller may not write, or
    // when the temporary cannot be created.
    std::FILE* Open();

    // Flushes, syncs and closes the temporary, then renames it over the
    // target. Returns true when all of that worked; otherwise the temporary
    // is removed and the target left as it was.
    bool Commit();

    // Closes and removes an uncommitted temporary; the target is untouched.
    void Discard();

private:
    std::string target_;
    std::string resolved_;  // the file renamed over: target_ with links followed
    std::string temp_;
    std::FILE* file_ = nullptr;
};
