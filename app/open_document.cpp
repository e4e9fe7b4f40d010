#include "app/open_document.h"

#include "app/posix_launcher.h"

bool Open_Document(const std::string& path, std::string* error)
{
    if (path.empty()) {
        if (error) *error = "no file to open";
        return false;
    }
    // A name beginning with '-' would be read as an option of xdg-open.
    const std::string arg = path[0] == '-' ? "./" + path : path;
    return Spawn_Reaped("xdg-open", {arg}, true, error) > 0;
}
