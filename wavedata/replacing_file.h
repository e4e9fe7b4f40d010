// Saving a file so that a failed save never costs the old one, and the file
// keeps what makes it the user's: its owner, group, mode and hard links.
//
// The bytes go where the name leads: symbolic links are followed (also a
// link to a file that does not exist yet) and stay as they are. Then:
//  - a new file, or an existing one with a single name whose owner, group
//    and mode the caller may give a new file, is written as a temporary
//    beside it and renamed into place once complete and synced, so a failed
//    save leaves the old file, or no file, as it was;
//  - any other existing file (more hard links, an owner or group the caller
//    cannot give, no temporary possible beside it, a file mounted in place
//    that a rename cannot replace) is written in place: the content is first
//    completed in an unnamed file of the system's temporary folder, then the
//    file's new length is reserved on its disk, and only then are its bytes
//    overwritten. A full disk refuses the save before any old byte changes;
//    only a failure while overwriting (an I/O error) can damage the file.
// A temporary is named after its file, that name shortened where the suffix
// would not fit in a name of the folder's file system.
#pragma once

#include <cstdio>
#include <string>

#include <sys/types.h>

class Replacing_File {
public:
    explicit Replacing_File(std::string target) : target_(std::move(target)) {}
    ~Replacing_File() { Discard(); }
    Replacing_File(const Replacing_File&) = delete;
    Replacing_File& operator=(const Replacing_File&) = delete;

    // Prepares the save. Returns the stream to write (seekable), or null when
    // the target names something other than a regular file or a free name in
    // an existing folder, a link loop, a link another user planted in a
    // shared sticky folder, a file the caller may not write, or when no
    // temporary can be made; nothing is changed then.
    std::FILE* Open();

    // Puts what was written in the target's place (see the top of this
    // file). Returns true when that worked; otherwise any temporary is
    // removed and the target left as it was (but for an I/O error while
    // overwriting in place).
    bool Commit();

    // Drops an uncommitted save; the target is untouched.
    void Discard();

private:
    enum class Mode { none, create, replace, in_place };
    enum class Step { opened, refused, changed };
    Step Try_Open();
    bool Adopt_Temp(int fd);

    std::string target_;
    std::string resolved_;  // the file written: target_ with its links followed
    std::string temp_;      // the temporary beside it (create, replace)
    std::FILE* file_ = nullptr;
    int fd_ = -1;           // the target, open for writing (in_place)
    Mode mode_ = Mode::none;
};

// Gives the open regular file `fd`, now `old_size` bytes long, room on its
// disk for `size` bytes without changing any byte it holds: the blocks are
// allocated, or where the file system cannot allocate ahead, the file is
// extended past its end by zeros and synced. Returns true when the room is
// there (the file may then be longer than before); false, with the file back
// at `old_size` bytes, when the disk or a limit refuses.
bool Reserve_File_Length(int fd, off_t old_size, off_t size);
