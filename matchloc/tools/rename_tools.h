// Renaming tools of the file-converting commands: SAC files and day folders
// to the time-based scheme, and time-stamped names from local time to UTC.
// Each works on a folder given by path and never changes the current
// directory. No rename ever replaces an existing file or folder.
#pragma once

#include <string>
#include <vector>

// What one renaming tool did.
struct Rename_Result {
    int collected = 0;  // names that qualified for renaming
    int renamed = 0;    // files or folders given their new name
    int skipped = 0;    // names passed over (each has a line in `messages`)
    std::string status;                 // the status-field text
    std::vector<std::string> messages;  // one line per name passed over, naming it
};

// Renames `folder` + `from` to `folder` + `to` unless `to` exists already.
// Both must be plain names (not empty, not "." or "..", no '/'). Returns ""
// on success, else a message naming the file and the reason; the source is
// then untouched.
std::string Rename_In_Folder(const std::string& folder, const std::string& from,
                             const std::string& to);

// Counts one name in `result`: renamed when `message` is empty, otherwise
// skipped with the message kept.
void Count_Rename(Rename_Result* result, std::string message);

// Renames `from` to `to` unless `to` exists (renameat2 RENAME_NOREPLACE, or
// link and unlink where the file system lacks it). Returns 0 or an errno
// value (EEXIST when the target exists).
int Rename_No_Replace(const std::string& from, const std::string& to);

// "5: Rename SAC files": in each day folder "%04d%02d%02d/" of `year_folder`
// (year from its last 5 characters) between the first and last month-day of
// `mmdd` ("%2d%2d %2d%2d", inclusive), files of at least 25 characters are
// renamed to "%04d%02d%02d.%s.%s.%s.sac" (network, station, channel taken
// from fixed places of the old name). Status: one line per day with names,
// then "%4d completed\n". `renamed` counts files renamed, and so does each
// day's line.
Rename_Result Rename_SAC_Files(const std::string& year_folder, const std::string& mmdd);

// "6: Rename SAC folder": renames every entry "%04d%02d%02d.%03d.000000.000"
// of `folder`, whatever its year, to "%04d%02d%02d"; a name whose date is no
// calendar date or disagrees with its day of year is passed over with a
// message. Status "%4d completed\n" for each year met, then "%d folders
// renamed\n". `renamed` counts folders renamed.
Rename_Result Rename_SAC_Folder(const std::string& folder);

// The new name of a time-stamped name ("%4d_%2d_%2d_%2d_%2d_%5d" when its
// fifth character is '_', else "%4d%2d%2d%2d%2d%5d") moved from `zone_names`
// to `zone_wanted` hours: "%04d_%02d_%02d_%02d_%02d_%05d" plus the old
// extension (".xxx" after the last '.'). "" when the name does not parse or
// holds no calendar date and time (2019_02_29, hour 24, minute 60), with the
// reason in `*why` when given.
std::string Local_To_UTC_Name(const std::string& name, float zone_names, float zone_wanted,
                              std::string* why = nullptr);

// "7: Renaming seed/SACs frm BTM(+8) to UTM": every file of `folder` whose
// name parses is renamed to Local_To_UTC_Name. The folder is listed once
// before any rename, so no file is shifted twice. `renamed` is the tool's
// result; the status text stays empty (the tool reports only its count).
Rename_Result Rename_Local_To_UTC(const std::string& folder, float zone_names, float zone_wanted);
