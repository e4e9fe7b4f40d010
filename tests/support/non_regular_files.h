// What a reader of input files meets that is no regular file: a FIFO (whose
// open waits for a writer), a link to it, and a link to a device; each with
// the reason the readers give for refusing it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fifo_writer_guard.h"

struct Non_Regular_Files {
    struct Input {
        std::string path;
        std::string reason;  // after "cannot open <path>: "
    };

    // Made in `folder` (ending in '/'), the FIFO named `fifo_name`.
    explicit Non_Regular_Files(const std::string& folder, const std::string& fifo_name = "fifo")
        : fifo(folder + fifo_name)
    {
        made = ::mkfifo(fifo.c_str(), 0644) == 0;
        std::filesystem::create_symlink(fifo, folder + "link_to_fifo");
        std::filesystem::create_symlink("/dev/null", folder + "link_to_device");
        inputs = {{fifo, "it is a FIFO, not a regular file"},
                  {folder + "link_to_fifo", "it is a FIFO, not a regular file"},
                  {folder + "link_to_device", "it is a character device, not a regular file"}};
    }

    std::string fifo;
    bool made = false;  // the FIFO could be made
    std::vector<Input> inputs;
};
