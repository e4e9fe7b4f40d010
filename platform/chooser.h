// The user's choice of folders and files, and yes/no questions, behind one
// interface: the application installs its window-system chooser at start-up;
// until then (and in headless runs) every question is cancelled.
#pragma once

#include <string>

namespace platform {

// What came back from a chooser.
struct Choice {
    enum class Outcome {
        cancelled,  // the user closed the chooser without a choice
        path,       // `path` holds the chosen item's file-system path
        no_path,    // an item was chosen that has no file-system path
    };
    Outcome outcome = Outcome::cancelled;
    std::string path;
};

class Chooser {
public:
    virtual ~Chooser() = default;

    // Asks for a folder under `title`.
    virtual Choice Choose_Folder(const std::string& title) = 0;

    // Asks for an existing file under `title`; `filter` is the list of
    // description and pattern pairs, each followed by '|', the whole ended by
    // a second '|' ("(*.inp)|*.inp||").
    virtual Choice Choose_File(const std::string& title, const std::string& filter) = 0;

    // Asks a yes/no question; true for yes.
    virtual bool Ask_Yes_No(const std::string& question) = 0;
};

// The chooser in use: the one last installed, or the headless one that
// cancels every choice and answers no.
Chooser& Current_Chooser();

// Installs `chooser` for the whole process (null restores the headless one)
// and returns the one it replaces (null for the headless one). The caller
// keeps ownership and keeps it alive while installed.
Chooser* Set_Current_Chooser(Chooser* chooser);

}  // namespace platform
