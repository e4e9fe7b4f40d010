#include "signal/choosers.h"

#include "platform/chooser.h"
#include "platform/list_files.h"

int Browse_Folder(const std::string& title, std::string* folder)
{
    platform::Choice c = platform::Current_Chooser().Choose_Folder(title);
    if (c.outcome != platform::Choice::Outcome::path || c.path.empty()) return 0;
    *folder = c.path;
    return 1;
}

std::string Select_Folder(const std::string& title, int warn)
{
    std::string folder;
    if (!Browse_Folder(title, &folder)) return std::string();
    // A chosen root ("/") already ends with its separator.
    char last = folder.back();
    if (last != '/' && last != '\\') folder += folder.find('/') != std::string::npos ? "/" : "\\";
    if (warn > 0) {
        std::size_t count = platform::List_Files(folder, "*.sg2").size();
        if (count > 0 &&
            !platform::Current_Chooser().Ask_Yes_No(
                std::to_string(count) + " sg2 file found in " + folder + ", are you sure?"))
            return std::string();
    }
    return folder;
}

std::string Select_File(const std::string& title, const std::string& filter)
{
    platform::Choice c = platform::Current_Chooser().Choose_File(title, filter);
    if (c.outcome != platform::Choice::Outcome::path) return std::string();
    return c.path;
}
