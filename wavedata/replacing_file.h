// Saving a file so that a failed save never costs the old one, and the file
// keeps what makes it the user's: its owner, group, mode (set-id bits too),
// POSIX ACL, extended attributes and hard links.
//
// The bytes go where the name leads: symbolic links are followed (also a
// link to a file that does not exist yet) and stay as they are. The save
// follows the path a part at a time and opens the folder it ends in once,
// then does every step relative to it, so a folder renamed or swapped for a
// link meanwhile does not move the save, and only the temporary's name has
// to fit the folder's name limit. Then:
//  - a new file, or an existing one with a single name whose owner and group
//    the caller may give a new file, is written as a temporary beside it;
//    once complete it is given the old file's owner, group, extended
//    attributes and ACL, then its mode (a write, a new owner or an ACL
//    would clear set-id bits given earlier; an attribute that cannot be
//    given does not keep the mode from being given), synced and renamed
//    into place, so a failed save leaves the old file, or no file, as it was;
//  - any other existing file (more hard links, an owner or group the caller
//    cannot give, an attribute the replacement cannot take, no temporary
//    possible beside it, a folder marked append-only or immutable, a file
//    mounted in place that a rename cannot replace) is written in place:
//    the content is first completed in an unnamed file of the
//    temporary folder (or in the temporary beside it), then the file's new
//    length is reserved on its disk, and only then are its bytes
//    overwritten, under the write lock every in-place save of the file
//    takes; its mode and attributes are given back where the write cleared
//    them and the saver may. A full disk refuses the save before any old
//    byte changes; only a failure while overwriting (an I/O error) can
//    damage the file. A new file in a folder marked append-only is refused:
//    its temporary could neither take the name nor be removed.
// A name of the process's own descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N), whose link text need not be a path ("pipe:[7]",
// "/data/name (deleted)"), is opened once through the kernel, and what it
// opened decides: a regular file is written in place, never a new file
// named after the link's text; a FIFO or device is a stream.
// No save leaves a file wider permissions than it had: a replacement that
// cannot take the old ACL as it was is not used. Nothing is written into an
// existing file in a sticky folder that everyone may write (/tmp) that
// belongs neither to the saver nor to the folder's owner (the kernel's
// protected_regular rule), nor through a link there of such a user,
// wherever the link stands in the path, as a folder too, or in another
// link's text (its protected_symlinks rule): another user may have put it
// there to catch what is saved.
// A temporary is named after its file, "<name>.part-<pid>-<n>", that name
// shortened where the suffix would not fit in a name of the folder's file
// system; n is a count, or a random number where those names are taken.
//
// What a save cannot promise:
//  - on a file system that copies on write (btrfs), reserved blocks are not
//    the blocks an overwrite uses, so a full disk can still fail an in-place
//    save after some old bytes have changed;
//  - a save killed outright (SIGKILL, a power cut) leaves its temporary
//    behind, and one killed while writing in place leaves a file part old
//    and part new;
//  - extended attributes the saver cannot see (trusted.* to a saver who is
//    not root) are not given to a replacement, and file capabilities, which
//    any write clears, come back only for a saver who may set them;
//  - an in-place save honours other programs' advisory locks of the file:
//    one that anybody who may read the file holds (a read lock) for more
//    than about ten seconds fails the save, which leaves the file as it was
//    (no lock that savers could share is out of a reader's reach, and
//    saving without it could interleave two saves);
//  - a saver who writes a file through its group (not its owner) cannot
//    give back set-id bits that the write cleared, nor an owner the
//    set-group-ID bit of a group it is not in (the kernel's rules);
//  - the rule on planted files and links covers sticky folders that
//    everyone may write, as the kernel's does: not a sticky folder that only
//    a group may write (1770), nor one everyone may write without the
//    sticky bit (0777), where whoever may write it may replace any name;
//  - an in-place save needs room for the whole content in the
//    temporary folder ($TMPDIR or /tmp) first;
//  - the stream is a stdio FILE, whose unwritten bytes a fork copies: a
//    child forked during a save should end through _exit(), since one that
//    ends through exit() writes those bytes a second time.
#pragma once

#include <cstdio>
#include <string>

#include <sys/types.h>

class Replacing_File {
public:
    // What an existing name may be: a regular file only, or also a FIFO or a
    // character device, which take the bytes as they are written (a FIFO's
    // open waits for a reader; a write that a signal interrupts goes on).
    enum class Accepts { files, files_and_streams };

    explicit Replacing_File(std::string target, Accepts accepts = Accepts::files)
        : target_(std::move(target)), accepts_(accepts)
    {
    }
    ~Replacing_File() { Discard(); }
    Replacing_File(const Replacing_File&) = delete;
    Replacing_File& operator=(const Replacing_File&) = delete;

    // Prepares the save. Returns the stream to write (seekable but for a
    // FIFO or device), or null with errno saying why when the target names
    // something other than it accepts or a free name in an existing folder,
    // a link loop, a link or file that another user planted in a shared
    // sticky folder (EACCES; also a link standing as a folder of the path),
    // a file the caller may not write, a new file in a folder marked
    // append-only or immutable (EPERM), or when no temporary can be made;
    // nothing is changed then. The caller's message
    // names the file.
    std::FILE* Open();

    // Puts what was written in the target's place (see the top of this
    // file). Returns true when that worked; otherwise any temporary is
    // removed and the target left as it was (but for an I/O error while
    // overwriting in place).
    bool Commit();

    // Drops an uncommitted save; the target is untouched (a FIFO or device
    // has had what was written).
    void Discard();

private:
    enum class Mode { none, create, replace, in_place, stream };
    enum class Step { opened, refused, changed };
    Step Try_Open();
    Step Open_By_Kernel();
    Step Take_Stream();
    Step Adopt_Temp(int fd);

    std::string target_;
    Accepts accepts_;
    int dir_ = -1;          // the folder of the file written, open while the save lasts
    std::string name_;      // the file's name in it: target_'s last part with its links followed
    std::string temp_;      // the temporary's name in it (create, replace)
    std::FILE* file_ = nullptr;
    int fd_ = -1;           // the existing file, open for writing (replace, in_place)
    Mode mode_ = Mode::none;
};

// Gives the open regular file `fd`, now `old_size` bytes long, room on its
// disk for `size` bytes without changing any byte it holds: the blocks are
// allocated, or where the file system cannot allocate ahead, the file is
// extended past its end by zeros and synced. Returns true when the room is
// there (the file may then be longer than before); false, with the file back
// at `old_size` bytes, when the disk or a limit refuses.
bool Reserve_File_Length(int fd, off_t old_size, off_t size);
