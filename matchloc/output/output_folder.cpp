#include "matchloc/output/output_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "matchloc/output/detection_catalogue.h"

namespace {

std::string Folder_Of(const std::string& path_out)
{
    const std::size_t slash = path_out.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path_out.substr(0, slash);
}

}  // namespace

bool Check_Output_Folder(const std::string& path_out, bool catalogue, std::string* error)
{
    const std::string folder = Folder_Of(path_out);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        *error = "output folder " + folder + " cannot be used: " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = "output folder " + folder + " is not a folder";
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        *error = "output folder " + folder + " cannot be written: " + std::strerror(errno);
        return false;
    }
    if (!catalogue) return true;
    const std::string path = Catalogue_Path(path_out);
    if (::stat(path.c_str(), &st) != 0) return true;  // the first detection creates it
    if (S_ISDIR(st.st_mode)) {
        *error = "catalogue " + path + " is a folder";
        return false;
    }
    if (::access(path.c_str(), W_OK) != 0) {
        *error = "catalogue " + path + " cannot be written: " + std::strerror(errno);
        return false;
    }
    return true;
}
